#include "store/Condition.h"

#include <utility>
#include <vector>

namespace dbms {

Relation equality(std::string attributeName, std::string value, Relation relation) {
    const std::vector<std::string>& tested = relation.getAttributeByName(std::move(attributeName)).viewValues();
    std::vector<bool> keep(static_cast<std::size_t>(relation.getRowCount()), false);
    for (std::size_t row = 0; row < tested.size() && row < keep.size(); ++row) keep[row] = tested[row] == value;
    relation.keepRows(keep);
    relation.setTableName("TEMP");
    return relation;
}

}  // namespace dbms
