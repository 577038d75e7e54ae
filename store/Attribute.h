#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "store/detail/TextBlock.h"
#include "store/detail/ValueEnds.h"

namespace dbms {

// One column of a relation: a name, a type text, a key flag, a declared length
// and the column's values, one per tuple, all held as text. The type text is
// never parsed; the key flag and the length are recorded and limit nothing.
// Copies are independent: copying an attribute copies its values.
//
// The values lie end to end in one block of text, with the end of each kept
// beside it (in about a byte a value, see ValueEnds), so that a column costs a
// few allocations however many values it holds, and copying it copies a few
// blocks. A column holds at most 4 GiB of text; adding past that throws
// ResourceLimit, a std::bad_alloc.
class Attribute {
public:
    Attribute() = default;
    // Declared length 20.
    Attribute(std::string name, std::string type, bool key);
    Attribute(std::string name, std::string type, bool key, int32_t length);

    // Appends a copy of the value, which may be a value of this attribute.
    void addCell(std::string_view value) {
        shortRoom_.left = 0;
        const std::size_t end = text_.size() + value.size();
        // With room in the text, the end is recorded first (which may fail and
        // change nothing), then the text, which cannot fail or move the value.
        if (end <= text_.capacity() && end <= kMaxText) {
            ends_.push_back(static_cast<uint32_t>(end));
            text_.append(value);
        } else {
            addCellGrowing(value);
        }
    }
    // addCell for a value of another text that may be read up to 32 bytes
    // from the value's start (a value within a line of the command history):
    // while the room counted for such values lasts, one test of it and one
    // fixed-size copy.
    void addReadableCell(std::string_view value) {
        if (shortRoom_.left != 0 && value.size() <= TextBlock::kShort) {
            --shortRoom_.left;
            ends_.pushLengthWithinRoom(static_cast<uint32_t>(value.size()));
            text_.appendShortWithinRoom(value);
            return;
        }
        addReadableCellCounting(value);
    }
    // Writes "<value> <index>\n" to out(), then removes the value; later values
    // move down one place. Throws std::out_of_range for an index that holds no value.
    void removeCell(int32_t index);
    // A copy of the value at index. Throws std::out_of_range for an index that holds no value.
    std::string operator[](int32_t index) const;

    std::vector<std::string> getValues() const;
    std::string getName() const;
    void setName(std::string name);
    std::string getType() const;
    // Whether the type text is exactly "INTEGER", tested once when the attribute is made.
    bool isInteger() const { return integer_; }
    bool isKey() const;
    int32_t getLength() const;
    // The number of values held.
    int32_t getSize() const;

    void display() const;
    void clearAllValues();

    // The type as listings show it: the type text, followed by "(<length>)"
    // only when the type text is exactly "VARCHAR".
    std::string getTypeLine() const;

    // For the engine's own loops, which must not copy a value or a column per step.
    // The value at index, which must be below getSize(); valid until the attribute changes.
    std::string_view viewValue(std::size_t index) const {
        const ValueEnds::Span span = ends_.span(index);
        return std::string_view(text_.data() + span.start, span.end - span.start);
    }
    // The characters of all values together.
    std::size_t textSize() const { return text_.size(); }
    // About the bytes of memory that the values take.
    std::size_t footprint() const { return text_.size() + ends_.footprint(); }
    // The same definition (name, type, key, length) with no values.
    Attribute withoutValues() const;
    // Makes room for count values in all, of textBytes characters in all.
    void reserve(std::size_t count, std::size_t textBytes = 0);
    // The same for an attribute with no values, which is about to get exactly
    // count values of textBytes characters in all.
    void reserveExactly(std::size_t count, std::size_t textBytes);
    // Appends every value of source, in order; source may be this attribute.
    void appendValues(const Attribute& source) { appendRange(source, 0, source.ends_.size()); }
    // Appends the values first to last - 1 of source, in order, as one copy of
    // their text and runs of their ends; source may be this attribute.
    void appendRange(const Attribute& source, std::size_t first, std::size_t last);
    // The characters of the values first to last - 1 together.
    std::size_t textOf(std::size_t first, std::size_t last) const { return start(last) - start(first); }
    // The characters of all values together, end to end.
    const char* text() const { return text_.data(); }
    // Writes where values first to last - 1 end in text() to to[0 .. last - first - 1].
    void copyEnds(std::size_t first, std::size_t last, uint32_t* to) const { ends_.copyEnds(first, last, to); }
    // forEachValue over kColumns attributes of as many values together, a row at a
    // time: for i from first to last - 1, in order, and within a row for each
    // k from 0 to kColumns - 1, calls visit(i, k, value), value being value i of
    // columns[k] and k a constant of its own type (std::integral_constant).
    // One pass over the texts and the lengths of all kColumns: where every column
    // keeps its values' lengths (a group of values of fewer than 256
    // characters each), a value is one length read and a pointer moved on.
    template <std::size_t kColumns, typename Visit>
    static void forEachRow(const std::array<const Attribute*, kColumns>& columns, std::size_t first, std::size_t last,
                           Visit visit) {
        if (first >= last) return;
        std::array<const char*, kColumns> at{};
        std::array<const char8_t*, kColumns> lengths{};
        for (std::size_t k = 0; k < kColumns; ++k) {
            at[k] = columns[k]->text_.data() + columns[k]->ends_.span(first).start;
            lengths[k] = columns[k]->ends_.lengths();
        }
        std::size_t i = first;
        while (i < last) {
            const std::size_t stop = std::min(last, (i | (ValueEnds::kGroupSize - 1)) + 1);
            bool narrow = true;
            for (std::size_t k = 0; k < kColumns; ++k) narrow = narrow && columns[k]->ends_.keepsLengths(i);
            if (narrow) {
                for (; i < stop; ++i) {
                    eachOf<kColumns>([&](auto k) {
                        const std::size_t length = lengths[k][i];
                        visit(i, k, std::string_view(at[k], length));
                        at[k] += length;
                    });
                }
                continue;
            }
            for (; i < stop; ++i) {
                eachOf<kColumns>([&](auto k) {
                    const std::string_view value = columns[k]->viewValue(i);
                    visit(i, k, value);
                    at[k] = value.data() + value.size();
                });
            }
        }
    }
    // Calls visit(i, value) for i from first to last - 1, in order: one pass
    // over the text and the ends.
    template <typename Visit>
    void forEachValue(std::size_t first, std::size_t last, Visit visit) const {
        const char* const values = text_.data();
        ends_.forEachEnd(first, last, [&](std::size_t i, uint32_t from, uint32_t end) {
            visit(i, std::string_view(values + from, end - from));
        });
    }
    // Appends count values, value i of lengths[i] characters, bytes in all,
    // whose text write(to) writes at to, in order; write must not change this
    // attribute. What write throws leaves the attribute as it was.
    template <typename Write>
    void appendWritten(const uint32_t* lengths, std::size_t count, std::size_t bytes, Write write) {
        write(roomForWritten(bytes));
        appendWrittenEnds(lengths, count, bytes);
    }
    // Appends value times over; value must not lie within this attribute.
    void appendRepeated(std::string_view value, std::size_t times);
    // Keeps the values whose position is marked true, in order; values past the end of keep go.
    void keepValues(const std::vector<bool>& keep);
    // Removes the last value; used to undo an append that could not be completed.
    void dropLastCell();

private:
    // step(k) for each k from 0 to kCount - 1, k a constant of its own type.
    template <std::size_t kCount, typename Step>
    static void eachOf(Step step) {
        [&]<std::size_t... kIndex>(std::index_sequence<kIndex...>) {
            (step(std::integral_constant<std::size_t, kIndex>{}), ...);
        }
        (std::make_index_sequence<kCount>{});
    }

    // Writes the values first to last - 1, a line each, to sink.
    void writeValues(std::streambuf& sink, std::size_t first, std::size_t last) const;
    // The ends of the values are kept in 32 bits.
    static constexpr std::size_t kMaxText = UINT32_MAX;

    void addCellGrowing(std::string_view value);
    // addReadableCell past the room counted: the value as addCell takes it,
    // then the room counted again.
    void addReadableCellCounting(std::string_view value);
    // For appendWritten: room for bytes more characters, where they go; then
    // the ends of the values written there, and the characters counted.
    char* roomForWritten(std::size_t bytes);
    void appendWrittenEnds(const uint32_t* lengths, std::size_t count, std::size_t bytes);
    // Room in the text for more characters, at least doubling it when it grows.
    void growTextFor(std::size_t more);
    std::size_t start(std::size_t index) const { return index == 0 ? 0 : ends_[index - 1]; }

    // How many values of at most TextBlock::kShort characters addReadableCell
    // may append, each with one fixed-size copy, before the room is looked
    // at again: within the text's room, the 4 GiB and the ends' room. Every
    // other change of the values sets it to 0; a copy, and both sides of a
    // move, start at 0.
    struct ShortRoom {
        uint32_t left = 0;
        ShortRoom() = default;
        ~ShortRoom() = default;
        ShortRoom(const ShortRoom&) noexcept {}
        // The attribute moved from has its room moved too.
        ShortRoom(ShortRoom&& other) noexcept { other.left = 0; }
        ShortRoom& operator=(const ShortRoom& other) noexcept {
            if (this != &other) left = 0;
            return *this;
        }
        ShortRoom& operator=(ShortRoom&& other) noexcept {
            if (this != &other) {
                left = 0;
                other.left = 0;
            }
            return *this;
        }
    };

    // Value i is text_[start(i), ends_[i]).
    TextBlock text_;
    ValueEnds ends_;
    ShortRoom shortRoom_;
    std::string name;
    std::string type;
    bool key = false;
    int32_t length = 0;
    bool integer_ = false;
};

}  // namespace dbms
