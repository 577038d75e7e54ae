#pragma once

#include "store/DBEngine.h"

namespace dbms {

// Registers the relations Food and MoarFood and displays their product.
void buildDemoTables(DBEngine& engine);

}  // namespace dbms
