/*
 * Filters a relation by one attribute's value: marks the matching rows in one pass, then cuts the
 * by-value relation down to them and returns it.
 */
#include "store/Condition.h"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace dbms {

Relation equality(std::string attributeName, std::string value, Relation relation) {
    const Attribute& tested = relation.getAttributeByName(std::move(attributeName));
    std::vector<bool> keep(static_cast<std::size_t>(relation.getRowCount()), false);
    const auto testedRows = static_cast<std::size_t>(tested.getSize());
    // The smaller count keeps both the values read and the marks written in range; rows without a
    // tested value stay false.
    tested.forEachValue(0, std::min(testedRows, keep.size()),
                        [&](std::size_t row, std::string_view held) { keep[row] = held == value; });
    relation.keepRows(keep);
    relation.setTableName("TEMP");
    return relation;
}

}  // namespace dbms
