#include "store/Condition.h"

#include <utility>
#include <vector>

namespace dbms {

Relation equality(std::string attributeName, std::string value, Relation relation) {
    const Attribute& tested = relation.getAttributeByName(std::move(attributeName));
    std::vector<bool> keep(static_cast<std::size_t>(relation.getRowCount()), false);
    const auto testedRows = static_cast<std::size_t>(tested.getSize());
    for (std::size_t row = 0; row < testedRows && row < keep.size(); ++row) keep[row] = tested.viewValue(row) == value;
    relation.keepRows(keep);
    relation.setTableName("TEMP");
    return relation;
}

}  // namespace dbms
