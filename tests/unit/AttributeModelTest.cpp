// Random sequences of the operations that change an attribute's values, held
// against a plain vector of strings doing the same. Empty values, values that
// repeat and long values are frequent, since they are where value ends and
// text blocks have their edge cases.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "store/Attribute.h"

namespace dbms {
namespace {

class AttributeAgainstModel : public testing::CapturedOutput {};

std::string randomValue(std::mt19937& random) {
    switch (random() % 4) {
        case 0:
            return "";
        case 1:
            return std::string(1, static_cast<char>('a' + random() % 3));
        case 2:
            return std::string(random() % 40, 'x');
        default:
            return std::string(70000 + random() % 5000, static_cast<char>('A' + random() % 26));
    }
}

TEST_F(AttributeAgainstModel, EveryOperationKeepsTheSameValuesInTheSameOrder) {
    for (uint32_t seed = 1; seed <= 60; ++seed) {
        std::mt19937 random(seed);
        Attribute column("a", "VARCHAR", false);
        std::vector<std::string> model;
        for (int step = 0; step < 200; ++step) {
            switch (random() % 7) {
                case 0:
                case 1: {
                    std::string value = randomValue(random);
                    column.addCell(value);
                    model.push_back(value);
                    break;
                }
                case 2:
                    if (!model.empty()) {
                        const auto index = static_cast<int32_t>(random() % model.size());
                        column.removeCell(index);
                        ASSERT_EQ(takeOutput(), model[index] + " " + std::to_string(index) + "\n")
                            << "seed " << seed << " step " << step;
                        model.erase(model.begin() + index);
                    }
                    break;
                case 3: {
                    // Doubles the column from itself; kept small by clearing first when it is large.
                    if (model.size() > 64) {
                        column.clearAllValues();
                        model.clear();
                    }
                    column.appendValues(column);
                    const std::vector<std::string> before = model;
                    model.insert(model.end(), before.begin(), before.end());
                    break;
                }
                case 4: {
                    std::string value = randomValue(random);
                    const std::size_t times = random() % 5;
                    column.appendRepeated(value, times);
                    model.insert(model.end(), times, value);
                    break;
                }
                case 5:
                    if (!model.empty()) {
                        column.dropLastCell();
                        model.pop_back();
                    }
                    break;
                default: {
                    Attribute other("b", "VARCHAR", false);
                    const int count = static_cast<int>(random() % 4);
                    for (int k = 0; k < count; ++k) {
                        std::string value = randomValue(random);
                        other.addCell(value);
                        model.push_back(value);
                    }
                    column.appendValues(other);
                    break;
                }
            }
            ASSERT_EQ(column.getSize(), static_cast<int32_t>(model.size())) << "seed " << seed << " step " << step;
        }
        EXPECT_EQ(column.getValues(), model) << "seed " << seed;
    }
}

// A column of empty values holds no text at all; removing one moves nothing.
TEST_F(AttributeAgainstModel, RemovingFromAColumnOfOnlyEmptyValues) {
    Attribute column("a", "VARCHAR", false);
    column.addCell("");
    column.addCell("");
    column.removeCell(0);
    column.removeCell(0);
    EXPECT_EQ(column.getSize(), 0);
    EXPECT_EQ(takeOutput(), " 0\n 0\n");
}

}  // namespace
}  // namespace dbms
