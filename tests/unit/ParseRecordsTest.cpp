// The parse records: what a statement's handler reads into them is what the
// engine is given, field by field. CREATE TABLE reads a relation name and an
// attribute definition a type token (name, type, key flag, declared length),
// which become the relation and its attributes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "parser/ParseRecords.h"
#include "parser/Parser.h"

namespace dbms {
namespace {

using testing::CapturedOutput;
using testing::definitionsOf;

struct CreateCase {
    std::string line;
    // The relation made, with its definitions: "T {id:INTEGER/0/key dish:VARCHAR/20}";
    // "" when the statement makes none.
    std::string made;
    std::string output;
};

void PrintTo(const CreateCase& c, std::ostream* os) { *os << c.line; }

class CreateTableRecords : public CapturedOutput, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(CreateTableRecords, BecomeTheRelationAndItsAttributesFieldByField) {
    const CreateCase& c = GetParam();
    DBEngine engine;
    parse(c.line, engine);
    const std::string echo = "\nPassing the following arguments to dbEngine: \nCommand: CREATE\n";
    EXPECT_EQ(takeOutput(), echo + c.output);
    std::string made;
    for (const Relation& relation : engine.getRelations()) {
        made += relation.getTableName() + " {" + definitionsOf(relation) + "}";
    }
    EXPECT_EQ(made, c.made);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, CreateTableRecords,
    ::testing::Values(CreateCase{"CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;",
                                 "Meals {id:INTEGER/0/key dish:VARCHAR/20}", ""},
                      // Commas are optional, in the definitions and in the key list; the
                      // key list names attributes in any order.
                      CreateCase{"CREATE TABLE T ( a INTEGER b CHAR(8) c VARCHAR(1) ) PRIMARY KEY ( c , a ) ;",
                                 "T {a:INTEGER/0/key b:CHAR/8 c:VARCHAR/1/key}", ""},
                      CreateCase{"CREATE TABLE T ( a INTEGER , b VARCHAR(4) ) PRIMARY KEY ( b a ) ;",
                                 "T {a:INTEGER/0/key b:VARCHAR/4/key}", ""},
                      // Without a key list, or with one that names nothing defined, no key.
                      CreateCase{"CREATE TABLE T ( a INTEGER , b VARCHAR(4) ) ;", "T {a:INTEGER/0 b:VARCHAR/4}", ""},
                      CreateCase{"CREATE TABLE T ( a INTEGER ) PRIMARY KEY ( A ) ;", "T {a:INTEGER/0}", ""},
                      CreateCase{"CREATE TABLE T ( a INTEGER ) PRIMARY KEY a ;", "T {a:INTEGER/0}", ""},
                      // A name defined twice is two attributes, and a key names both.
                      CreateCase{"CREATE TABLE T ( a INTEGER , a VARCHAR(3) , b INTEGER ) PRIMARY KEY ( a ) ;",
                                 "T {a:INTEGER/0/key a:VARCHAR/3/key b:INTEGER/0}", ""},
                      // The declared length: a sign and digits after the "(", up to the
                      // first other character; the type is what comes before the "(".
                      CreateCase{"CREATE TABLE T ( a VARCHAR(-3) , b VARCHAR(+7) , c VARCHAR(12)x ) ;",
                                 "T {a:VARCHAR/-3 b:VARCHAR/7 c:VARCHAR/12}", ""},
                      CreateCase{"CREATE TABLE T ( a VARCHAR(2147483647) , b VARCHAR(-2147483648) ) ;",
                                 "T {a:VARCHAR/2147483647 b:VARCHAR/-2147483648}", ""},
                      CreateCase{"CREATE TABLE T ( a INTEGER(5) , b 12 ) ;", "T {a:INTEGER/5 b:12/12}", ""},
                      CreateCase{"CREATE TABLE T ( ) ;", "T {}", ""},
                      // A type whose length cannot be read makes no relation.
                      CreateCase{"CREATE TABLE T ( a VARCHAR(2147483648) ) ;", "",
                                 "Failure to create: the declared length in VARCHAR(2147483648) cannot be read.\n"},
                      CreateCase{"CREATE TABLE T ( a TEXT ) ;", "",
                                 "Failure to create: the declared length in TEXT cannot be read.\n"}));

// The records of a comparison give back what was set, and "~" before.
TEST(ComparisonRecords, GiveBackWhatWasSet) {
    POperand operand;
    POp op;
    EXPECT_EQ(operand.getPOperand(), "~");
    EXPECT_EQ(op.getPOp(), "~");
    operand.setPOperand("Breakfast");
    op.setPOp("==");
    EXPECT_EQ(operand.getPOperand(), "Breakfast");
    EXPECT_EQ(op.getPOp(), "==");
}

}  // namespace
}  // namespace dbms
