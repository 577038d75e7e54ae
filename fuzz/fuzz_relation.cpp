// libFuzzer target: drives the programming interface of the store (Attribute,
// Relation, and the engine's selection, projection and renaming) with a
// sequence of operations read from the input, and checks every result
// against a plain model: a column is a std::vector<std::string>. Each byte
// chooses an operation; the bytes after it give its arguments. A value is
// short (its bytes from the input) or long (up to 128 KiB of one letter), so
// that a column's values cross the 64 KiB groups of its value ends. Any
// difference from the model aborts.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "store/Attribute.h"
#include "store/DBEngine.h"
#include "store/Relation.h"
#include "store/io/Output.h"

namespace {

// Both limits are tested before an operation runs, so a single operation may still end past them;
// the next one on the same object then ends the input.
constexpr std::size_t kMostText = std::size_t{8} << 20;
constexpr std::size_t kMostValues = 20000;

std::ostream& discard = dbms::fuzz::discardStream();

// The step is the zero-based number of the operation, counted over both the attribute and the
// relation. Since this does not return, a caller may go on as if the comparison had held.
[[noreturn]] void differs(const char* what, std::size_t step) {
    std::fprintf(stderr, "fuzz_relation: %s differs from the model at operation %zu\n", what, step);
    std::abort();
}

// Reads the input front to back without owning it, so the bytes must outlive this object.
// Operations need not ask whether their arguments are there: the main loop tests empty() between
// operations, and arguments past the end read as zero.
class Input {
public:
    Input(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return at_ >= size_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // The top bit of the first byte chooses a long value. For 0x8F the low three bits are 7, which
    // gives 2^17 = 131072 letters plus the next byte's value; bits 3 to 6 are 1, so the letter is
    // 'b'.
    std::string value() {
        const uint8_t head = byte();
        if ((head & 0x80) != 0) {
            // Long: 2^(head&7 + 10) letters at most 128 KiB, less a little.
            const std::size_t length = (std::size_t{1} << ((head & 7) + 10)) + byte();
            return std::string(length, static_cast<char>('a' + (head >> 3 & 15)));
        }
        // A short value has 0 to 15 bytes, cut to what the input still holds. The inner min keeps
        // the unsigned subtraction from wrapping.
        const std::size_t length = std::min<std::size_t>(head & 15, size_ - std::min(at_, size_));
        std::string text(reinterpret_cast<const char*>(data_ + at_), length);
        at_ += length;
        return text;
    }
    // A name from a small set, so that names meet.
    std::string name() {
        // "a" stands here twice, so it comes up more often and columns of equal name are likely;
        // the empty name is tried too. An exhausted input gives "a".
        static const char* const names[] = {"a", "b", "c", "a", "", "id"};
        return names[byte() % 6];
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    // Does not pass size_: byte() stops there and value() cuts its length to the bytes left.
    std::size_t at_ = 0;
};

struct Column {
    std::string name;
    std::string type;
    bool key = false;
    // Columns of one model may differ in length, because removeFromTuple takes a value out of a
    // single column.
    std::vector<std::string> values;
};

struct Model {
    std::string name;
    std::vector<Column> columns;
    // The first column alone decides the row count, even when others are shorter or longer, and
    // the relation is held to the same rule.
    std::size_t rows() const { return columns.empty() ? 0 : columns.front().values.size(); }
    // Bytes of all values, names not counted. It is summed anew at every call and serves the limit
    // on text.
    std::size_t text() const {
        std::size_t total = 0;
        for (const Column& column : columns) {
            for (const std::string& value : column.values) total += value.size();
        }
        return total;
    }
};

// The size is compared first, so that every index given to viewValue exists. The text size is
// checked apart from the values, as the attribute reports it by a call of its own.
void check(const dbms::Attribute& attribute, const std::vector<std::string>& values, std::size_t step) {
    if (attribute.getSize() != static_cast<int32_t>(values.size())) differs("an attribute's size", step);
    std::size_t text = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (attribute.viewValue(i) != values[i]) differs("a value", step);
        text += values[i].size();
    }
    if (attribute.textSize() != text) differs("an attribute's text size", step);
}

// The attribute count must be compared before the loop, which indexes the relation's attributes by
// the model's positions. The values of each column are then left to the other check.
void check(const dbms::Relation& relation, const Model& model, std::size_t step) {
    if (relation.getTableName() != model.name) differs("a relation's name", step);
    if (relation.getSize() != static_cast<int32_t>(model.columns.size())) differs("the attribute count", step);
    if (relation.getRowCount() != static_cast<int32_t>(model.rows())) differs("the row count", step);
    const std::vector<dbms::Attribute>& attributes = relation.viewAttributes();
    for (std::size_t k = 0; k < model.columns.size(); ++k) {
        const Column& column = model.columns[k];
        if (attributes[k].getName() != column.name || attributes[k].getType() != column.type ||
            attributes[k].isKey() != column.key) {
            differs("an attribute's definition", step);
        }
        check(attributes[k], column.values, step);
    }
}

// Keeps the values whose position is marked, as keepValues does: those past keep go.
void keepValues(std::vector<std::string>& values, const std::vector<bool>& keep) {
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // With values x, y, z and marks {true, false} only x stays: y is marked false and z has no
        // mark. Marks beyond the last value are not read.
        if (i < keep.size() && keep[i]) kept.push_back(values[i]);
    }
    values = std::move(kept);
}

// Names may repeat, and the first match wins, which the renaming and selection models rely on. The
// pointer goes into model.columns, so it must not be kept across an insertion there; it is null
// when no column has the name.
Column* firstNamed(Model& model, const std::string& name) {
    for (Column& column : model.columns) {
        if (column.name == name) return &column;
    }
    return nullptr;
}

// Operations on one attribute against a vector of its values.
void attributeStep(uint8_t op, Input& input, dbms::Attribute& attribute, std::vector<std::string>& values,
                   std::size_t step) {
    // The caller has cleared the top bit, but bit 0x40 still counts here: the input byte 0xC3
    // arrives as 67 and runs case 7, and its 0x40 also asks for the copy test afterwards.
    switch (op % 10) {
        case 0: {
            std::string value = input.value();
            attribute.addCell(value);
            values.push_back(value);
            break;
        }
        case 1:
            // A value of the attribute itself, which may move as the text grows.
            if (!values.empty()) {
                // The position is one byte, so the value comes from the first 256 at most.
                const std::size_t index = input.byte() % values.size();
                attribute.addCell(attribute.viewValue(index));
                values.push_back(values[index]);
            }
            break;
        case 2: {
            // The range is -2 to 253, so that negative positions and positions past the end are
            // tried as well as valid ones.
            const int32_t index = static_cast<int32_t>(input.byte()) - 2;
            bool thrown = false;
            try {
                attribute.removeCell(index);
            } catch (const std::out_of_range&) {
                thrown = true;
            }
            const bool valid = index >= 0 && static_cast<std::size_t>(index) < values.size();
            // Exactly one of the two must hold: a valid position is removed without an exception,
            // and an invalid one throws. Equal flags mean that one of these rules was broken.
            if (thrown == valid) differs("removeCell's refusal", step);
            if (valid) values.erase(values.begin() + index);
            break;
        }
        case 3: {
            const int32_t index = static_cast<int32_t>(input.byte()) - 2;
            const bool valid = index >= 0 && static_cast<std::size_t>(index) < values.size();
            try {
                if (attribute[index] != values.at(static_cast<std::size_t>(index))) differs("operator[]", step);
                if (!valid) differs("operator[]'s refusal", step);
            } catch (const std::out_of_range&) {
                if (valid) differs("operator[]'s refusal", step);
            }
            break;
        }
        case 4: {
            // This operation doubles the attribute, so the doubled sizes are tested beforehand:
            // 10000 values may grow to 20000, while 10001 are left as they are.
            if (values.size() * 2 > kMostValues || attribute.textSize() * 2 > kMostText) break;
            const dbms::Attribute copy = attribute;
            // Appending the attribute to itself must give the same result as appending an equal
            // copy, although its values are then read while it grows.
            attribute.appendValues((input.byte() & 1) != 0 ? attribute : copy);
            // A vector's insert may not take its range from the vector itself, so the model needs
            // this copy.
            const std::vector<std::string> before = values;
            values.insert(values.end(), before.begin(), before.end());
            break;
        }
        case 5: {
            std::string value = input.value();
            // From 0 to 39 times; with 0 the attribute must stay as it was.
            const std::size_t times = input.byte() % 40;
            attribute.appendRepeated(value, times);
            values.insert(values.end(), times, value);
            break;
        }
        case 6: {
            // As many marks as values, up to two more or fewer.
            const std::size_t marks = values.size() + input.byte() % 5;
            // With 5 values and an argument byte of 4, marks is 9 and keep gets 7 entries, two too
            // many; a byte of 0 gives 3, two too few. The test for 2 keeps the size from wrapping
            // when there are hardly any values.
            std::vector<bool> keep(marks >= 2 ? marks - 2 : 0);
            const uint8_t pattern = input.byte();
            // The eight bits of the pattern repeat along the column, so one input byte marks any
            // number of values.
            for (std::size_t i = 0; i < keep.size(); ++i) keep[i] = ((pattern >> (i % 8)) & 1) != 0;
            attribute.keepValues(keep);
            keepValues(values, keep);
            break;
        }
        case 7:
            // Called on an empty attribute too, which must then stay empty; the model needs the
            // test because pop_back on an empty vector is undefined.
            attribute.dropLastCell();
            if (!values.empty()) values.pop_back();
            break;
        case 8:
            // The arguments go up to 4080 and 130560. The model is left alone, so the check after
            // the step shows that reserving changed no value.
            attribute.reserve(input.byte() * 16u, input.byte() * 512u);
            break;
        case 9:
            // One byte value in eight clears the attribute; the others compare the whole list that
            // getValues returns, which the check after each step does not call for an attribute.
            if ((input.byte() & 7) == 0) {
                attribute.clearAllValues();
                values.clear();
            } else if (attribute.getValues() != values) {
                differs("getValues", step);
            }
            break;
        default:
            break;
    }
}

// Operations on a relation, and the engine's algebra on it, against the model.
void relationStep(uint8_t op, Input& input, dbms::Relation& relation, Model& model, std::size_t step) {
    // The algebra gets its relation as an argument, so a fresh engine with nothing added to it is
    // enough for each step.
    const dbms::DBEngine engine;
    switch (op % 12) {
        case 0: {
            // A tuple, now and then of the wrong size.
            std::size_t count = model.columns.size();
            // The low three bits choose the size: 0 gives one value too many, 1 one too few, the
            // rest the right number. Bit 0x10 chooses the insertion method. So 0x11 passes a tuple
            // one value short to insertTuple.
            const uint8_t skew = input.byte();
            if (skew % 8 == 0) count += 1;
            if (skew % 8 == 1 && count > 0) count -= 1;
            std::vector<std::string> tuple;
            for (std::size_t i = 0; i < count; ++i) tuple.push_back(input.value());
            if ((skew & 0x10) != 0) {
                relation.insertTuple(tuple);
            } else {
                // The views point into the strings of tuple, which must stay unchanged until
                // insertViews has returned.
                std::vector<std::string_view> views(tuple.begin(), tuple.end());
                relation.insertViews(views);
            }
            // A tuple of the wrong size leaves the model as it is, so the relation must add
            // nothing, not even to some of its columns.
            if (count == model.columns.size()) {
                for (std::size_t i = 0; i < count; ++i) model.columns[i].values.push_back(tuple[i]);
            }
            break;
        }
        case 1: {
            const int32_t row = static_cast<int32_t>(input.byte()) - 2;
            bool thrown = false;
            try {
                relation.removeTuple(row);
            } catch (const std::out_of_range&) {
                thrown = true;
            }
            // A row outside the first column's range must be passed over in silence: here an
            // exception is the difference, unlike in removeCell.
            if (row < 0 || static_cast<std::size_t>(row) >= model.rows()) {
                if (thrown) differs("removeTuple's refusal", step);
                break;
            }
            bool ragged = false;
            for (const Column& column : model.columns)
                ragged = ragged || static_cast<std::size_t>(row) >= column.values.size();
            // With columns of 3 and 2 values, row 2 exists by the row count but not in the second
            // column. The call must then throw and, as the model stays unchanged, leave the first
            // column whole too.
            if (thrown != ragged) differs("removeTuple on a short column", step);
            if (!ragged) {
                for (Column& column : model.columns) column.values.erase(column.values.begin() + row);
            }
            break;
        }
        case 2: {
            // The index runs from -1 to 3 and the row from -1 to 6, small enough to hit existing
            // places often and still miss on both sides.
            const int32_t index = static_cast<int32_t>(input.byte() % 5) - 1;
            const int32_t row = static_cast<int32_t>(input.byte() % 8) - 1;
            // The attribute at index, as a copy of the model's column, or out_of_range.
            const bool named = index >= 0 && static_cast<std::size_t>(index) < model.columns.size();
            try {
                const dbms::Attribute copy = relation[index];
                const Column& column = model.columns.at(static_cast<std::size_t>(index));
                if (!named || copy.getName() != column.name || copy.getValues() != column.values) {
                    differs("the attribute at an index", step);
                }
            } catch (const std::out_of_range&) {
                if (named) differs("the attribute at an index", step);
            }
            bool thrown = false;
            try {
                relation.removeFromTuple(index, row);
            } catch (const std::out_of_range&) {
                thrown = true;
            }
            // The two arguments are refused differently: a missing attribute does nothing and must
            // not throw, while a missing row in an existing attribute must throw.
            if (index < 0 || static_cast<std::size_t>(index) >= model.columns.size()) {
                if (thrown) differs("removeFromTuple's refusal", step);
                break;
            }
            std::vector<std::string>& values = model.columns[static_cast<std::size_t>(index)].values;
            const bool valid = row >= 0 && static_cast<std::size_t>(row) < values.size();
            if (thrown == valid) differs("removeFromTuple on a missing row", step);
            // Only this column gets shorter. The uneven columns that the other operations have to
            // cope with start here.
            if (valid) values.erase(values.begin() + row);
            break;
        }
        case 3: {
            const int32_t row = static_cast<int32_t>(input.byte() % 8) - 1;
            std::vector<std::string> expected;
            // A tuple exists only if the row lies within the first column and every other column
            // reaches it. A longer later column does not make a further row valid.
            bool valid = row >= 0 && static_cast<std::size_t>(row) < model.rows();
            for (const Column& column : model.columns) {
                if (!valid) break;
                if (static_cast<std::size_t>(row) >= column.values.size()) {
                    valid = false;
                } else {
                    expected.push_back(column.values[static_cast<std::size_t>(row)]);
                }
            }
            try {
                // Without an exception the tuple must match and the row must have been valid; with
                // one, the row must have been invalid.
                if (relation.getTuple(row) != expected || !valid) differs("getTuple", step);
            } catch (const std::out_of_range&) {
                if (valid) differs("getTuple's refusal", step);
            }
            break;
        }
        case 4: {
            // Columns are added one at a time and no operation takes one away, so a relation has
            // from two to six of them.
            if (model.columns.size() >= 6) break;
            // A new attribute as long as the others, as a relation is built.
            dbms::Attribute attribute(input.name(), (input.byte() & 1) != 0 ? "INTEGER" : "VARCHAR", true);
            Column column{attribute.getName(), attribute.getType(), true, {}};
            for (std::size_t i = 0; i < model.rows(); ++i) {
                // The values are the row numbers as text, so the value "0" that the selection
                // often looks for is found in the first row.
                column.values.push_back(std::to_string(i));
                attribute.addCell(column.values.back());
            }
            relation.insertAttributes({attribute});
            model.columns.push_back(column);
            break;
        }
        case 5: {
            const std::string oldName = input.name();
            const std::string newName = input.name();
            // Only the first attribute of the old name may change, and an unknown name changes
            // nothing.
            relation.renameAttribute(oldName, newName);
            if (Column* column = firstNamed(model, oldName)) column->name = newName;
            break;
        }
        case 6: {
            // rename, with the relation's own list or another.
            std::vector<std::string> oldNames;
            for (const Column& column : model.columns) oldNames.push_back(column.name);
            // This extra old name, or the new name dropped below, makes the lists unfit, in which
            // case the relation must keep all its names.
            if ((input.byte() & 3) == 0) oldNames.push_back(input.name());
            std::vector<std::string> newNames;
            for (std::size_t i = 0; i < oldNames.size(); ++i) newNames.push_back(input.name());
            if ((input.byte() & 3) == 0 && !newNames.empty()) newNames.pop_back();
            engine.rename(relation, oldNames, newNames);
            // The renaming counts only if both lists are as long as the relation has attributes
            // and the old names are its own, in order.
            bool whole = oldNames.size() == newNames.size() && oldNames.size() == model.columns.size();
            for (std::size_t i = 0; whole && i < oldNames.size(); ++i) whole = oldNames[i] == model.columns[i].name;
            // Names are replaced one after another, each at the first match at that moment.
            // Columns a, b renamed to b, c become b, b after the first step; the second then finds
            // the first column again, so the result is c, b.
            for (std::size_t i = 0; whole && i < oldNames.size(); ++i) {
                if (Column* column = firstNamed(model, oldNames[i])) column->name = newNames[i];
            }
            break;
        }
        case 7: {
            const std::string name = input.name();
            const std::string value = (input.byte() & 1) != 0 ? std::string("0") : input.value();
            const dbms::Relation chosen = engine.selection(name, value, relation);
            Model expected = model;
            expected.name = "TEMP";
            // If no column has the name, every mark stays false: the result still has all its
            // columns, but no rows.
            const Column* tested = firstNamed(expected, name);
            std::vector<bool> keep(model.rows(), false);
            // Rows past the end of the tested column do not match. All marks are set before any
            // column is filtered, because tested points into expected, whose values the next loop
            // changes.
            for (std::size_t r = 0; tested != nullptr && r < keep.size() && r < tested->values.size(); ++r) {
                keep[r] = tested->values[r] == value;
            }
            for (Column& column : expected.columns) keepValues(column.values, keep);
            check(chosen, expected, step);
            break;
        }
        case 8: {
            std::vector<std::string> names;
            const std::size_t count = input.byte() % 4;
            for (std::size_t i = 0; i < count; ++i) names.push_back(input.name());
            const dbms::Relation projected = engine.projection(names, relation);
            Model expected{model.name + " Projection", {}};
            for (const std::string& name : names) {
                // Every column of a wanted name is taken, in the order of the names asked for.
                // Asking for a, a on columns a, b, a gives four columns; an unknown name gives
                // none.
                for (const Column& column : model.columns) {
                    if (column.name == name) expected.columns.push_back(column);
                }
            }
            check(projected, expected, step);
            break;
        }
        case 9: {
            // The rows at some row numbers, appended from a copy of the relation.
            std::size_t shortest = model.rows();
            // Taking the shortest column makes every chosen row exist in all columns. Zero must
            // leave the case early, since it would be the divisor below.
            for (const Column& column : model.columns) shortest = std::min(shortest, column.values.size());
            if (shortest == 0 || model.text() * 2 > kMostText) break;
            std::vector<std::size_t> rows;
            const std::size_t count = input.byte() % 6;
            for (std::size_t i = 0; i < count; ++i) rows.push_back(input.byte() % shortest);
            const dbms::Relation source = relation;
            relation.appendRows(source, rows);
            for (Column& column : model.columns) {
                const std::vector<std::string> before = column.values;
                // Row numbers may repeat and come in any order, and the rows must be appended
                // exactly as listed.
                for (std::size_t row : rows) column.values.push_back(before[row]);
            }
            break;
        }
        case 10: {
            // A relation of one tuple and another number of attributes, or of other names, adds nothing.
            const uint8_t other = input.byte();
            // Remainder 1 gives a source with one attribute more, remainder 2 one with the same
            // number but other names. The added "x" cannot meet an existing name, since none of
            // the names in use ends in it.
            if (other % 4 == 1 || (other % 4 == 2 && !model.columns.empty())) {
                std::vector<dbms::Attribute> columns;
                for (const Column& column : model.columns) columns.emplace_back(column.name + "x", column.type, false);
                if (other % 4 == 1) columns.emplace_back("extra", "INTEGER", false);
                dbms::Relation source("S", std::move(columns));
                source.insertTuple(std::vector<std::string>(static_cast<std::size_t>(source.getSize()), "1"));
                relation.insertFromRelation(source);
                // The model is not touched, so the check after the step fails if any part of the
                // source's tuple was added.
                break;
            }
            if (model.text() * 2 > kMostText || model.rows() * 2 > kMostValues) break;
            // The relation is source and target at once, so it must append the rows it had at the
            // start and not those it is adding.
            relation.insertFromRelation(relation);
            // The copy's attribute names are the same, so it is appended whole.
            for (Column& column : model.columns) {
                const std::vector<std::string> before = column.values;
                column.values.insert(column.values.end(), before.begin(), before.end());
            }
            break;
        }
        case 11: {
            // Only when every column has a value is the last tuple dropped, as pop_back needs one.
            // In uneven columns each loses its own last value, whatever its row.
            bool full = !model.columns.empty();
            for (const Column& column : model.columns) full = full && !column.values.empty();
            if ((input.byte() & 1) != 0 && full) {
                relation.dropLastTuple();
                for (Column& column : model.columns) column.values.pop_back();
            } else {
                // There are as many marks as the first column has values. If that is 2 and another
                // column has 3, the third value goes whatever the pattern says.
                std::vector<bool> keep(model.rows());
                const uint8_t pattern = input.byte();
                for (std::size_t i = 0; i < keep.size(); ++i) keep[i] = ((pattern >> (i % 8)) & 1) != 0;
                relation.keepRows(keep);
                for (Column& column : model.columns) keepValues(column.values, keep);
            }
            break;
        }
        default:
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Done once, before the first input, so that what the store prints is dropped in every run.
    dbms::redirectOutput(&discard);
    return 0;
}

// The attribute, the relation and their models are made anew for each input, so no input depends
// on an earlier one. One step counter serves both, and every operation is followed by a full
// comparison, so that a difference is reported at the operation that caused it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Input input(data, size);
    dbms::Attribute attribute("solo", "VARCHAR", false);
    std::vector<std::string> values;
    dbms::Relation relation("R", {dbms::Attribute("a", "INTEGER", true), dbms::Attribute("b", "VARCHAR", false)});
    // Must describe the same name, columns, types and keys as the relation above, since the first
    // check compares them all.
    Model model{"R", {{"a", "INTEGER", true, {}}, {"b", "VARCHAR", false, {}}}};
    std::size_t step = 0;
    while (!input.empty()) {
        const uint8_t op = input.byte();
        // The top bit sends the operation to the attribute, otherwise it goes to the relation; the
        // two do not affect each other.
        if ((op & 0x80) != 0) {
            // Reaching a limit ends the whole input, even if the other object is still small.
            if (values.size() > kMostValues || attribute.textSize() > kMostText) break;
            attributeStep(op & 0x7f, input, attribute, values, step);
            check(attribute, values, step);
            // A copy is independent of what it was copied from.
            if ((op & 0x40) != 0) {
                dbms::Attribute copy = attribute;
                // Adding to the copy must not show in the original, which is compared with its
                // unchanged model again.
                copy.addCell("copy");
                check(attribute, values, step);
            }
        } else {
            if (model.text() > kMostText || model.rows() > kMostValues) break;
            relationStep(op, input, relation, model, step);
            check(relation, model, step);
        }
        ++step;
    }
    return 0;
}
