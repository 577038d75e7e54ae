#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "store/Attribute.h"

namespace dbms {

// The rows first to last - 1 of a relation (or any run of consecutive numbers: lines of the history).
struct RowRun {
    std::size_t first;
    std::size_t last;
};

// Adds row to the runs, which end before it: it extends the last run when it follows it.
inline void addToRuns(std::vector<RowRun>& runs, std::size_t row) {
    if (!runs.empty() && runs.back().last == row) {
        ++runs.back().last;
    } else {
        runs.push_back(RowRun{row, row + 1});
    }
}

// A named table stored by column. Tuple i is the i-th value of every
// attribute; the row count is the value count of the first attribute (0
// without attributes). The tuple operations change every attribute alike,
// so all attributes hold the same number of values (removeFromTuple alone
// changes one column). Copies are independent, values included.
class Relation {
public:
    explicit Relation(std::string tableName);
    Relation(std::string tableName, std::vector<Attribute> attributes);

    void insertAttributes(std::vector<Attribute> more);
    std::string getTableName() const;
    // The name itself, for lookups that must not copy it.
    const std::string& viewTableName() const { return tableName; }
    void setTableName(std::string name);

    // A copy of the attribute at index. Throws std::out_of_range for an index that is no attribute.
    Attribute operator[](int32_t index) const;
    // The values of row `row`, in attribute order. Throws std::out_of_range for a row that does not exist.
    std::vector<std::string> getTuple(int32_t row) const;
    std::vector<Attribute> getAttributes() const;
    std::vector<std::string> getAttributeNames() const;

    // The stored attribute (not a copy) first in order whose name equals name.
    // When none has it, writes the lookup failure message and returns a blank
    // attribute that belongs to no relation, so changes made through it are lost.
    Attribute& getAttributeByName(std::string name);
    // Renames the first attribute called oldName; changes nothing when there is none.
    void renameAttribute(std::string oldName, std::string newName);

    // The number of attributes.
    int32_t getSize() const;
    // The number of tuples: the first attribute's value count, 0 without attributes.
    int32_t getRowCount() const;

    void display() const;

    // Appends one value to each attribute. Refused, with its message, when the
    // number of values differs from the attribute count. All or nothing.
    void insertTuple(const std::vector<std::string>& tuple);
    // insertTuple for values that are views of text held elsewhere.
    void insertViews(const std::vector<std::string_view>& tuple);
    // Appends one tuple value by value, in attribute order, as
    // valueFor(attribute, value) supplies each value: a view of a text that
    // may be read up to 32 bytes from the view's start (a line of the command
    // history), read while the values are being appended. Then complete() says
    // whether the tuple stands. When valueFor or complete gives up (returns
    // false) or memory runs out, the values appended are taken back and the
    // result is false: the relation is as it was.
    template <typename ValueFor, typename Complete>
    bool appendReadableTuple(ValueFor valueFor, Complete complete);
    void insertFromRelation(Relation other);
    void removeTuple(int32_t row);
    void removeFromTuple(int32_t attributeIndex, int32_t row);

    // For the engine's own loops, which must not copy a relation per step.
    const std::vector<Attribute>& viewAttributes() const { return attributes; }
    // Keeps the rows whose position is marked true, in order; keep has one entry per row.
    void keepRows(const std::vector<bool>& keep);
    // Appends the rows of source (which has as many attributes) at the given
    // row numbers, in order, column by column. For a result being built: when
    // memory runs out it is left part appended, to be thrown away.
    void appendRows(const Relation& source, const std::vector<std::size_t>& rows);
    // Removes the last value of every attribute: undoes an insertTuple.
    void dropLastTuple();

private:
    template <typename Tuple>
    void appendTuple(const Tuple& tuple);

    std::string tableName;
    std::vector<Attribute> attributes;
};

template <typename ValueFor, typename Complete>
bool Relation::appendReadableTuple(ValueFor valueFor, Complete complete) {
    // Taken once: writing a value's text may alias anything, which would
    // otherwise have the list read again for every value.
    Attribute* const first = attributes.data();
    Attribute* const last = first + attributes.size();
    // The columns before it have the value appended.
    Attribute* column = first;
    bool stands = false;
    try {
        for (; column != last; ++column) {
            std::string_view value;
            if (!valueFor(static_cast<const Attribute&>(*column), value)) break;
            column->addReadableCell(value);
        }
        stands = column == last && complete();
    } catch (const std::bad_alloc&) {
        stands = false;
    }
    if (stands) return true;
    while (column != first) (--column)->dropLastCell();
    return false;
}

}  // namespace dbms
