#pragma once

#include <string>

#include "store/Relation.h"

namespace dbms {

// The tuples of relation whose value of the first attribute named
// attributeName equals value exactly, in row order, in a relation named
// "TEMP" with all of relation's attributes. With no such attribute: the
// lookup's message, and "TEMP" with all attributes and no tuples.
Relation equality(std::string attributeName, std::string value, Relation relation);

}  // namespace dbms
