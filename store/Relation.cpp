/*
 * Works on a table held as a list of columns: a row is read by taking the same index from each
 * column, and a row is changed by applying the same step to column after column. The row count
 * comes from the first column alone, so the code relies on the columns staying equally long.
 * Adding a tuple undoes its partial work on failure, merging a relation builds its result aside,
 * and removing a tuple checks the columns before touching them. Bad arguments are met by a written
 * message, an exception or, in appendRows, a quiet return.
 */
#include "store/Relation.h"

#include <stdexcept>
#include <utility>

#include "store/io/Messages.h"
#include "store/io/Output.h"

namespace dbms {
namespace {

constexpr std::string_view kRelationRuler = kText<Message::RelationRuler>;
constexpr std::string_view kSizeMismatch = kText<Message::SizeMismatch>;
constexpr std::string_view kOutOfBounds = kText<Message::OutOfBounds>;

}  // namespace

// Inside the parentheses tableName means the parameter, which hides the member of the same name.
Relation::Relation(std::string tableName) : tableName(std::move(tableName)) {}

Relation::Relation(std::string tableName, std::vector<Attribute> attributes)
    : tableName(std::move(tableName)), attributes(std::move(attributes)) {}

// Lengths are not compared here: for rows to stay whole, the new columns must hold as many values
// as those already present.
void Relation::insertAttributes(std::vector<Attribute> more) {
    // Growing the list may move the stored attributes, so a reference got earlier from
    // getAttributeByName must not be used afterwards.
    attributes.reserve(attributes.size() + more.size());
    for (Attribute& attribute : more) attributes.push_back(std::move(attribute));
}

std::string Relation::getTableName() const { return tableName; }

void Relation::setTableName(std::string name) { tableName = std::move(name); }

Attribute Relation::operator[](int32_t index) const {
    if (index < 0 || index >= getSize()) {
        throw std::out_of_range("relation has no attribute at index " + std::to_string(index));
    }
    return attributes[static_cast<std::size_t>(index)];
}

std::vector<std::string> Relation::getTuple(int32_t row) const {
    // Checked against the row count too, since a relation without attributes has no rows.
    if (row < 0 || row >= getRowCount()) {
        throw std::out_of_range("relation has no row at index " + std::to_string(row));
    }
    std::vector<std::string> tuple;
    tuple.reserve(attributes.size());
    for (const Attribute& attribute : attributes) tuple.push_back(attribute[row]);
    return tuple;
}

std::vector<Attribute> Relation::getAttributes() const { return attributes; }

std::vector<std::string> Relation::getAttributeNames() const {
    std::vector<std::string> names;
    names.reserve(attributes.size());
    for (const Attribute& attribute : attributes) names.push_back(attribute.getName());
    return names;
}

Attribute& Relation::getAttributeByName(std::string name) {
    for (Attribute& attribute : attributes) {
        if (attribute.getName() == name) return attribute;
    }
    writeOutCall(kText<Message::NoSuchAttribute>);
    // A scratch attribute, written over at every such call, so it carries
    // nothing from one call to the next: a reference has to point somewhere.
    static Attribute detached;
    detached = Attribute();
    return detached;
}

void Relation::renameAttribute(std::string oldName, std::string newName) {
    // An unknown oldName needs no test here: the lookup writes its message and the new name lands
    // on the scratch attribute.
    getAttributeByName(std::move(oldName)).setName(std::move(newName));
}

int32_t Relation::getSize() const { return static_cast<int32_t>(attributes.size()); }

// front() is undefined on an empty list, hence the test.
int32_t Relation::getRowCount() const { return attributes.empty() ? 0 : attributes.front().getSize(); }

void Relation::display() const {
    const OutputCall call;
    out() << kRelationRuler << tableName << '\n';
    for (const Attribute& attribute : attributes) attribute.display();
    out() << kRelationRuler;
}

void Relation::insertTuple(const std::vector<std::string>& tuple) { appendTuple(tuple); }

void Relation::insertViews(const std::vector<std::string_view>& tuple) { appendTuple(tuple); }

// The definition can stay out of the header because its callers, insertTuple and insertViews, are
// in this file.
template <typename Tuple>
void Relation::appendTuple(const Tuple& tuple) {
    if (tuple.size() != attributes.size()) {
        writeOutCall(kSizeMismatch);
        return;
    }
    // Counts the columns that have taken their value. If addCell throws at index 2, appended is 2
    // and the handler shortens columns 1 and 0; column 2 is not touched, so addCell must leave its
    // own column unchanged when it throws.
    std::size_t appended = 0;
    try {
        for (; appended < attributes.size(); ++appended) attributes[appended].addCell(tuple[appended]);
    } catch (...) {
        while (appended > 0) attributes[--appended].dropLastCell();
        throw;
    }
}

// Taking other by value lets a relation be inserted into itself, since the rows are then read from
// a copy.
void Relation::insertFromRelation(Relation other) {
    if (other.getSize() != getSize()) {
        writeOutCall(kSizeMismatch);
        return;
    }
    // Names are compared position by position: (a, b) does not accept rows from (b, a).
    if (other.getAttributeNames() != getAttributeNames()) {
        writeOutCall(kText<Message::AttributesMismatch>);
        return;
    }
    // Built aside, so that running out of memory halfway leaves this relation as it was.
    std::vector<Attribute> grown = attributes;
    for (std::size_t i = 0; i < grown.size(); ++i) grown[i].appendValues(other.attributes[i]);
    attributes = std::move(grown);
}

void Relation::removeTuple(int32_t row) {
    if (row < 0 || row >= getRowCount()) {
        writeOutCall(kOutOfBounds);
        return;
    }
    // A column shortened by removeFromTuple may lack the row: refuse before changing any.
    for (const Attribute& attribute : attributes) {
        // With columns of 3 and 2 values, row 2 passes the test above, which knows the first
        // column only, and is caught here.
        if (row >= attribute.getSize())
            throw std::out_of_range("attribute has no value at index " + std::to_string(row));
    }
    for (Attribute& attribute : attributes) attribute.removeCell(row);
}

void Relation::removeFromTuple(int32_t attributeIndex, int32_t row) {
    if (attributeIndex < 0 || attributeIndex >= getSize()) {
        writeOutCall(kOutOfBounds);
        return;
    }
    Attribute& attribute = attributes[static_cast<std::size_t>(attributeIndex)];
    // The bound is this column's own length, which earlier calls may have made different from the
    // row count.
    if (row < 0 || row >= attribute.getSize()) {
        throw std::out_of_range("attribute has no value at index " + std::to_string(row));
    }
    const OutputCall call;
    out() << row << '\n';
    attribute.removeCell(row);
}

void Relation::appendRows(const Relation& source, const std::vector<std::size_t>& rows) {
    if (source.attributes.size() != attributes.size()) return;
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        const Attribute& from = source.attributes[k];
        Attribute& to = attributes[k];
        to.reserve(to.getSize() + rows.size());
        // Row numbers may repeat or go backwards: {4, 0, 4} appends row 4, row 0 and row 4 again.
        for (std::size_t row : rows) to.addCell(from.viewValue(row));
    }
}

// Call it only after a tuple was really appended: insertTuple refuses a wrong value count without
// reporting it to the caller, and this would then take away an older row.
void Relation::dropLastTuple() {
    for (Attribute& attribute : attributes) attribute.dropLastCell();
}

void Relation::keepRows(const std::vector<bool>& keep) {
    // The same marks go to each column, which keeps values of one row together: {true, false,
    // true} leaves old rows 0 and 2 as rows 0 and 1.
    for (Attribute& attribute : attributes) attribute.keepValues(keep);
}

}  // namespace dbms
