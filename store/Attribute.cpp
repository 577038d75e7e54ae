#include "store/Attribute.h"

#include <algorithm>
#include <functional>
#include <new>
#include <stdexcept>
#include <utility>

#include "store/io/Interrupt.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/ResourceLimit.h"

namespace dbms {
namespace {

constexpr std::string_view kAttributeRuler = kText<Message::AttributeRuler>;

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
    : name(std::move(name)), type(std::move(type)), key(key), length(length), integer_(this->type == "INTEGER") {}

void Attribute::addCellGrowing(std::string_view value) {
    std::size_t end = text_.size() + value.size();
    if (end > kMaxText) throw ResourceLimit(kColumnFull);
    // The end first, taken back if the text cannot be added. The text may be
    // one of this attribute's own values, which the block keeps track of as it grows.
    ends_.push_back(static_cast<uint32_t>(end));
    try {
        text_.append(value);
    } catch (...) {
        ends_.pop_back();
        throw;
    }
}

void Attribute::addReadableCellCounting(std::string_view value) {
    const std::size_t end = text_.size() + value.size();
    if (end <= kMaxText && value.size() <= TextBlock::kShort && text_.hasShortRoom()) {
        ends_.push_back(static_cast<uint32_t>(end));
        text_.appendShortWithinRoom(value);
    } else {
        addCell(value);
    }
    // After k more such values the text has grown by at most k * kShort,
    // and each needs kShort bytes of room and the 4 GiB not passed.
    const std::size_t used = text_.size();
    const std::size_t byText = (text_.capacity() - used) / TextBlock::kShort;
    const std::size_t byLimit = used <= kMaxText ? (kMaxText - used) / TextBlock::kShort : 0;
    shortRoom_.left = static_cast<uint32_t>(std::min({byText, byLimit, ends_.room()}));
}

void Attribute::removeCell(int32_t index) {
    shortRoom_.left = 0;
    std::size_t at = checkedIndex(index, ends_.size());
    const OutputCall call;
    out() << viewValue(at) << ' ' << index << '\n';
    std::size_t from = start(at);
    std::size_t length = ends_[at] - from;
    // The ends without the value's, the later ones less its length: made
    // before anything changes, as making them may fail.
    const std::size_t count = ends_.size();
    ValueEnds kept;
    kept.reserve(count - 1);
    ends_.forEachEnd(0, count, [&](std::size_t i, uint32_t, uint32_t end) {
        if (i != at) kept.push_back(static_cast<uint32_t>(i < at ? end : end - length));
    });
    text_.erase(from, length);
    ends_ = std::move(kept);
}

std::string Attribute::operator[](int32_t index) const {
    return std::string(viewValue(checkedIndex(index, ends_.size())));
}

std::vector<std::string> Attribute::getValues() const {
    std::vector<std::string> values;
    values.reserve(ends_.size());
    for (std::size_t i = 0; i < ends_.size(); ++i) values.emplace_back(viewValue(i));
    return values;
}

std::string Attribute::getName() const { return name; }

void Attribute::setName(std::string newName) { name = std::move(newName); }

std::string Attribute::getType() const { return type; }

bool Attribute::isKey() const { return key; }

int32_t Attribute::getLength() const { return length; }

int32_t Attribute::getSize() const { return static_cast<int32_t>(ends_.size()); }

std::string Attribute::getTypeLine() const {
    if (type == "VARCHAR") return type + "(" + std::to_string(length) + ")";
    return type;
}

void Attribute::display() const {
    const OutputCall call;
    std::ostream& os = out();
    os << kAttributeRuler << name << '\n' << getTypeLine() << "\n\n";
    std::streambuf& sink = *os.rdbuf();
    forEachBlockPolled(ends_.size(), [&](std::size_t first, std::size_t last) { writeValues(sink, first, last); });
    os << kAttributeRuler;
}

void Attribute::writeValues(std::streambuf& sink, std::size_t first, std::size_t last) const {
    forEachValue(first, last, [&](std::size_t, std::string_view value) {
        sink.sputn(value.data(), static_cast<std::streamsize>(value.size()));
        sink.sputc('\n');
    });
}

void Attribute::clearAllValues() {
    shortRoom_.left = 0;
    text_.clear();
    ends_.clear();
}

Attribute Attribute::withoutValues() const { return Attribute(name, type, key, length); }

void Attribute::reserve(std::size_t count, std::size_t textBytes) {
    shortRoom_.left = 0;
    ends_.reserve(count);
    text_.reserve(textBytes);
}

void Attribute::reserveExactly(std::size_t count, std::size_t textBytes) {
    shortRoom_.left = 0;
    if (textBytes > kMaxText) throw ResourceLimit(kColumnFull);
    ends_.reserveFilled(count);
    text_.reserveFilled(textBytes);
}

void Attribute::appendRange(const Attribute& source, std::size_t first, std::size_t last) {
    shortRoom_.left = 0;
    if (first >= last) return;
    const std::size_t from = source.start(first);
    const std::size_t bytes = source.start(last) - from;
    const std::size_t base = text_.size();
    if (base + bytes > kMaxText) throw ResourceLimit(kColumnFull);
    // Room for the text first, then the ends, which are all appended or none;
    // the text, which cannot fail, last. The places are taken first, for
    // source may be this attribute.
    growTextFor(bytes);
    ends_.appendMoved(source.ends_, first, last, static_cast<uint32_t>(from), static_cast<uint32_t>(base));
    text_.append(std::string_view(source.text_.data() + from, bytes));
}

char* Attribute::roomForWritten(std::size_t bytes) {
    shortRoom_.left = 0;
    if (bytes > kMaxText - text_.size()) throw ResourceLimit(kColumnFull);
    growTextFor(bytes);
    return text_.begin() + text_.size();
}

void Attribute::appendWrittenEnds(const uint32_t* lengths, std::size_t count, std::size_t bytes) {
    shortRoom_.left = 0;
    const std::size_t before = ends_.size();
    // A block of lengths at a time: as bytes, copied at once, when every one
    // of them is short, as nearly always; else an end at a time.
    constexpr std::size_t kBlock = 256;
    char8_t shortLengths[kBlock];
    try {
        ends_.reserve(before + count);
        for (std::size_t at = 0; at < count; at += kBlock) {
            const std::size_t block = std::min(kBlock, count - at);
            uint32_t bits = 0;
            for (std::size_t i = 0; i < block; ++i) {
                bits |= lengths[at + i];
                shortLengths[i] = static_cast<char8_t>(lengths[at + i]);
            }
            if (bits < ValueEnds::kLongLength) {
                ends_.appendShortLengths(shortLengths, block);
            } else {
                for (std::size_t i = 0; i < block; ++i) ends_.push_back(ends_.back() + lengths[at + i]);
            }
        }
    } catch (...) {
        ends_.truncate(before);
        throw;
    }
    text_.takeWritten(bytes);
}

void Attribute::appendRepeated(std::string_view value, std::size_t times) {
    shortRoom_.left = 0;
    const std::size_t base = text_.size();
    if (times == 0) return;
    if (value.size() > (kMaxText - base) / times) throw ResourceLimit(kColumnFull);
    growTextFor(value.size() * times);
    const auto first = static_cast<uint32_t>(base);
    const auto step = static_cast<uint32_t>(value.size());
    ends_.appendSteps(first, step, times);
    if (value.size() == 1) {
        text_.append(times, value.front());
    } else {
        // The value once, then the copies made so far doubled, up to the count.
        text_.append(value);
        std::size_t made = 1;
        while (made < times) {
            std::size_t more = std::min(made, times - made);
            text_.append(std::string_view(text_.data() + base, more * value.size()));
            made += more;
        }
    }
}

void Attribute::growTextFor(std::size_t more) {
    const std::size_t needed = text_.size() + more;
    if (needed > text_.capacity()) text_.reserve(std::max(needed, 2 * text_.capacity()));
}

void Attribute::keepValues(const std::vector<bool>& keep) {
    shortRoom_.left = 0;
    // The ends of the values kept first, as making them may fail; then the
    // text moves down, which cannot.
    ValueEnds keptEnds;
    std::size_t written = 0;
    ends_.forEachEnd(0, ends_.size(), [&](std::size_t i, uint32_t from, uint32_t end) {
        if (i < keep.size() && keep[i]) {
            written += end - from;
            keptEnds.push_back(static_cast<uint32_t>(written));
        }
    });
    written = 0;
    ends_.forEachEnd(0, ends_.size(), [&](std::size_t i, uint32_t from, uint32_t end) {
        if (i < keep.size() && keep[i]) {
            // Forward, onto earlier places: the ranges may overlap.
            if (written != from) std::copy(text_.begin() + from, text_.begin() + end, text_.begin() + written);
            written += end - from;
        }
    });
    text_.truncate(written);
    ends_ = std::move(keptEnds);
}

void Attribute::dropLastCell() {
    shortRoom_.left = 0;
    if (ends_.empty()) return;
    ends_.pop_back();
    text_.truncate(ends_.empty() ? 0 : ends_.back());
}

}  // namespace dbms
