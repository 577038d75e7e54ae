#include "store/Attribute.h"

#include <stdexcept>
#include <utility>

#include "store/Output.h"

namespace dbms {
namespace {

const char* const kAttributeRuler = "-------------\n";

std::size_t checkedIndex(int32_t index, std::size_t count) {
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        throw std::out_of_range("attribute has no value at index " + std::to_string(index));
    }
    return static_cast<std::size_t>(index);
}

}  // namespace

Attribute::Attribute(std::string name, std::string type, bool key) : Attribute(std::move(name), std::move(type), key, 20) {}

Attribute::Attribute(std::string name, std::string type, bool key, int32_t length)
    : name(std::move(name)), type(std::move(type)), key(key), length(length) {}

void Attribute::addCell(std::string value) { values.push_back(std::move(value)); }

void Attribute::removeCell(int32_t index) {
    std::size_t at = checkedIndex(index, values.size());
    out() << values[at] << ' ' << index << '\n';
    values.erase(values.begin() + static_cast<std::ptrdiff_t>(at));
}

std::string Attribute::operator[](int32_t index) const { return values[checkedIndex(index, values.size())]; }

std::vector<std::string> Attribute::getValues() const { return values; }

std::string Attribute::getName() const { return name; }

void Attribute::setName(std::string newName) { name = std::move(newName); }

std::string Attribute::getType() const { return type; }

bool Attribute::isKey() const { return key; }

int32_t Attribute::getLength() const { return length; }

int32_t Attribute::getSize() const { return static_cast<int32_t>(values.size()); }

std::string Attribute::getTypeLine() const {
    if (type == "VARCHAR") return type + "(" + std::to_string(length) + ")";
    return type;
}

void Attribute::display() const {
    std::ostream& os = out();
    os << kAttributeRuler << name << '\n' << getTypeLine() << "\n\n";
    std::streambuf& sink = *os.rdbuf();
    for (const std::string& value : values) {
        sink.sputn(value.data(), static_cast<std::streamsize>(value.size()));
        sink.sputc('\n');
    }
    os << kAttributeRuler;
}

void Attribute::clearAllValues() { values.clear(); }

Attribute Attribute::withoutValues() const { return Attribute(name, type, key, length); }

void Attribute::reserve(std::size_t count) { values.reserve(count); }

void Attribute::keepValues(const std::vector<bool>& keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i < keep.size() && keep[i]) {
            if (kept != i) values[kept] = std::move(values[i]);
            ++kept;
        }
    }
    values.resize(kept);
}

void Attribute::dropLastCell() {
    if (!values.empty()) values.pop_back();
}

}  // namespace dbms
