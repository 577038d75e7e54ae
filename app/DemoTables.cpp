/*
 * Registers two small sample relations, of three and two rows, then looks them up by name and
 * displays their cross product.
 */
#include "app/DemoTables.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace dbms {
namespace {

// Cells are added in list order, so the position in the list is the row: Pancakes, Turkey Sandwich
// and Steak form the first one. The lists of one table therefore need equal lengths.
Attribute column(const char* name, bool key, std::initializer_list<const char*> values) {
    Attribute attribute(name, "VARCHAR(20)", key);
    for (const char* value : values) attribute.addCell(value);
    return attribute;
}

}  // namespace

void buildDemoTables(DBEngine& engine) {
    engine.createTable("Food", {
                                   column("Breakfast", true, {"Pancakes", "Waffles", "Biscuits"}),
                                   column("Lunch", false, {"Turkey Sandwich", "Caesar Salad", "Pizza"}),
                                   column("Dinner", false, {"Steak", "Shrimp", "Ribs"}),
                               });
    engine.createTable("MoarFood", {
                                       column("Dessert", true, {"Ice Cream Sundae", "Chocolate Bar"}),
                                       column("Midnight Snack", false, {"Hummus and Carrots", "Potato Chips"}),
                                   });
    // The lookups go by name, so they must follow both createTable calls.
    Relation food = engine.getTableFromName("Food");
    Relation moarFood = engine.getTableFromName("MoarFood");
    engine.crossProduct(food, moarFood).display();
}

}  // namespace dbms
