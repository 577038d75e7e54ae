#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/ParseRecords.h"

namespace dbms {
namespace {

// name type key size
std::string fields(const PAttribute& a) {
    return a.getPAttribute() + " " + a.getPAttributeType() + " " + (a.getPAttributeKey() ? "key" : "nokey") + " " +
           std::to_string(a.getPAttributeSize());
}

TEST(PRelation, HoldsTheTildeUntilANameIsGiven) {
    EXPECT_EQ(PRelation().getName(), "~");
    EXPECT_EQ(PRelation("").getName(), "");
    EXPECT_EQ(PRelation("Food").getName(), "Food");

    PRelation relation;
    relation.setPRelation("Meals");
    EXPECT_EQ(relation.getName(), "Meals");
    relation.setPRelation("");
    EXPECT_EQ(relation.getName(), "");
}

TEST(PAttribute, StartsUnsetAndReadsBackEachFieldFromItsOwnSetter) {
    PAttribute attribute;
    EXPECT_EQ(fields(attribute), "~ ~ nokey 0");

    attribute.setPAttributeName("dish");
    EXPECT_EQ(fields(attribute), "dish ~ nokey 0");
    attribute.setPAttributeType("VARCHAR");
    attribute.setPAttributeSize(-3);
    EXPECT_EQ(fields(attribute), "dish VARCHAR nokey -3");
    attribute.setPAttributeKey();
    attribute.setPAttributeKey();
    EXPECT_EQ(fields(attribute), "dish VARCHAR key -3");

    EXPECT_EQ(fields(PAttribute()), "~ ~ nokey 0");
}

TEST(PAttribute, CopiesInAListAreIndependentOfTheRecordTheyCameFrom) {
    std::vector<PAttribute> definitions;
    PAttribute definition;
    definition.setPAttributeName("id");
    definition.setPAttributeType("INTEGER");
    definitions.push_back(definition);

    definition.setPAttributeName("name");
    definition.setPAttributeKey();
    definitions.push_back(definition);
    definitions.push_back(PAttribute());

    definitions[1].setPAttributeSize(20);
    EXPECT_EQ(fields(definitions[0]), "id INTEGER nokey 0");
    EXPECT_EQ(fields(definitions[1]), "name INTEGER key 20");
    EXPECT_EQ(fields(definitions[2]), "~ ~ nokey 0");
    EXPECT_EQ(fields(definition), "name INTEGER key 0");
}

TEST(POperandAndPOp, HoldTheTildeUntilSet) {
    POperand operand;
    POp op;
    EXPECT_EQ(operand.getPOperand(), "~");
    EXPECT_EQ(op.getPOp(), "~");
    operand.setPOperand("dish");
    op.setPOp("==");
    POperand copy = operand;
    operand.setPOperand("");
    EXPECT_EQ(copy.getPOperand(), "dish");
    EXPECT_EQ(operand.getPOperand(), "");
    EXPECT_EQ(op.getPOp(), "==");
}

}  // namespace
}  // namespace dbms
