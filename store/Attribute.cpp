#include "store/Attribute.h"

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "store/Interrupt.h"
#include "store/ResourceLimit.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

const char* const kAttributeRuler = "-------------\n";

const char* const kColumnFull = "a column holds at most 4 GiB of text";

std::size_t checkedIndex(int32_t index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw std::out_of_range("attribute has no value at index " + std::to_string(index));
    }
    return static_cast<std::size_t>(index);
}

}  // namespace

Attribute::Attribute(std::string name, std::string type, bool key)
    : Attribute(std::move(name), std::move(type), key, 20) {}

Attribute::Attribute(std::string name, std::string type, bool key, int32_t length)
    : name(std::move(name)), type(std::move(type)), key(key), length(length), integer(this->type == "INTEGER") {}

void Attribute::addCellGrowing(std::string_view value) {
    std::size_t end = text.size() + value.size();
    if (end > kMaxText) throw ResourceLimit(kColumnFull);
    // Room in both blocks first: once the end is recorded, nothing can fail.
    // The end first: once the text is in, nothing can fail. The text may be one
    // of this attribute's own values, which the block keeps track of as it grows.
    ends.push_back(static_cast<uint32_t>(end));
    try {
        text.append(value);
    } catch (...) {
        ends.pop_back();
        throw;
    }
}

void Attribute::removeCell(int32_t index) {
    std::size_t at = checkedIndex(index, ends.size());
    out() << viewValue(at) << ' ' << index << '\n';
    std::size_t from = start(at);
    std::size_t length = ends[at] - from;
    text.erase(from, length);
    ends.erase(at);
    for (std::size_t i = at; i < ends.size(); ++i) ends[i] -= static_cast<uint32_t>(length);
}

std::string Attribute::operator[](int32_t index) const {
    return std::string(viewValue(checkedIndex(index, ends.size())));
}

std::vector<std::string> Attribute::getValues() const {
    std::vector<std::string> values;
    values.reserve(ends.size());
    for (std::size_t i = 0; i < ends.size(); ++i) values.emplace_back(viewValue(i));
    return values;
}

std::string Attribute::getName() const { return name; }

void Attribute::setName(std::string newName) { name = std::move(newName); }

std::string Attribute::getType() const { return type; }

bool Attribute::isKey() const { return key; }

int32_t Attribute::getLength() const { return length; }

int32_t Attribute::getSize() const { return static_cast<int32_t>(ends.size()); }

std::string Attribute::getTypeLine() const {
    if (type == "VARCHAR") return type + "(" + std::to_string(length) + ")";
    return type;
}

void Attribute::display() const {
    std::ostream& os = out();
    os << kAttributeRuler << name << '\n' << getTypeLine() << "\n\n";
    std::streambuf& sink = *os.rdbuf();
    forEachBlockPolled(ends.size(), [&](std::size_t first, std::size_t last) { writeValues(sink, first, last); });
    os << kAttributeRuler;
}

void Attribute::writeValues(std::streambuf& sink, std::size_t first, std::size_t last) const {
    // Each value runs from the end of the one before it.
    const char* const values = text.data();
    const uint32_t* const valueEnds = ends.data();
    std::size_t from = start(first);
    for (std::size_t i = first; i < last; ++i) {
        const std::size_t end = valueEnds[i];
        sink.sputn(values + from, static_cast<std::streamsize>(end - from));
        sink.sputc('\n');
        from = end;
    }
}

void Attribute::clearAllValues() {
    text.clear();
    ends.clear();
}

Attribute Attribute::withoutValues() const { return Attribute(name, type, key, length); }

void Attribute::reserve(std::size_t count, std::size_t textBytes) {
    ends.reserve(count);
    text.reserve(textBytes);
}

void Attribute::reserveExactly(std::size_t count, std::size_t textBytes) {
    if (textBytes > kMaxText) throw ResourceLimit(kColumnFull);
    ends.reserveFilled(count);
    text.reserveFilled(textBytes);
}

void Attribute::appendValues(const Attribute& source) {
    const std::size_t base = text.size();
    const std::size_t count = source.ends.size();
    if (base + source.text.size() > kMaxText) throw ResourceLimit(kColumnFull);
    // Both blocks have room before either changes, so a failure changes nothing;
    // and the counts are taken first, for source may be this attribute.
    ends.reserve(ends.size() + count);
    text.append(source.text.view());
    // Written in place, a plain loop over the whole run.
    uint32_t* to = ends.makeRoom(count);
    const uint32_t* from = source.ends.data();
    const auto shift = static_cast<uint32_t>(base);
    for (std::size_t i = 0; i < count; ++i) to[i] = shift + from[i];
    ends.endAt(to + count);
}

void Attribute::appendRepeated(std::string_view value, std::size_t times) {
    const std::size_t base = text.size();
    if (times == 0) return;
    if (value.size() > (kMaxText - base) / times) throw ResourceLimit(kColumnFull);
    ends.reserve(ends.size() + times);
    if (value.size() == 1) {
        text.append(times, value.front());
    } else {
        // The value once, then the copies made so far doubled, up to the count.
        text.append(value);
        std::size_t made = 1;
        while (made < times) {
            std::size_t more = std::min(made, times - made);
            text.append(std::string_view(text.data() + base, more * value.size()));
            made += more;
        }
    }
    uint32_t* to = ends.makeRoom(times);
    auto end = static_cast<uint32_t>(base);
    const auto step = static_cast<uint32_t>(value.size());
    for (std::size_t i = 0; i < times; ++i) {
        end += step;
        to[i] = end;
    }
    ends.endAt(to + times);
}

void Attribute::keepValues(const std::vector<bool>& keep) {
    std::size_t kept = 0;
    std::size_t written = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        std::size_t end = ends[i];
        if (i < keep.size() && keep[i]) {
            // Forward, onto earlier places: the ranges may overlap.
            if (written != from) std::copy(text.begin() + from, text.begin() + end, text.begin() + written);
            written += end - from;
            ends[kept++] = static_cast<uint32_t>(written);
        }
        from = end;
    }
    text.truncate(written);
    ends.truncate(kept);
}

void Attribute::dropLastCell() {
    if (ends.empty()) return;
    ends.pop_back();
    text.truncate(ends.empty() ? 0 : ends.back());
}

}  // namespace dbms
