// The four ways show writes a relation: box, CSV, Markdown and SQL.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../TestSupport.h"
#include "FileTestSupport.h"
#include "app/file/BoxFormat.h"
#include "app/file/CsvFormat.h"
#include "app/file/MarkdownFormat.h"
#include "app/file/SqlFormat.h"

namespace dbms {
namespace {

using testing::column;
using testing::rendered;

// Meals: id INTEGER (key), dish VARCHAR(8), with values that each format must escape.
Relation meals() {
    Attribute id("id", "INTEGER", true, 0);
    Attribute dish("dish", "VARCHAR", false, 8);
    for (const char* value : {"7", "12"}) id.addCell(value);
    for (const char* value : {"a|b,\"c\"", "\xC3\xA9t\xC3\xA9"}) dish.addCell(value);
    return Relation("Meals", {id, dish});
}

TEST(Formats, BoxAlignsByCharactersWithTypesInTheHeader) {
    EXPECT_EQ(rendered([](OutputBlock& sink) { BoxFormat::write(meals(), sink); }),
              "Meals\n"
              "┌─────────┬────────────┐\n"
              "│ id      │ dish       │\n"
              "│ INTEGER │ VARCHAR(8) │\n"
              "├─────────┼────────────┤\n"
              "│       7 │ a|b,\"c\"    │\n"
              "│      12 │ été        │\n"
              "└─────────┴────────────┘\n"
              "2 tuples\n");
    Relation control("C", {column("v", {"a\x1b[2Jb"})});
    const std::string box = rendered([&](OutputBlock& sink) { BoxFormat::write(control, sink); });
    EXPECT_NE(box.find("│ a\\x1b[2Jb   │"), std::string::npos) << box;
    EXPECT_EQ(box.find('\x1b'), std::string::npos);
    EXPECT_EQ(rendered([](OutputBlock& sink) { BoxFormat::write(Relation("E"), sink); }),
              "E\n(no attributes, 0 tuples)\n");
}

TEST(Formats, CsvQuotesAsRfc4180Asks) {
    EXPECT_EQ(rendered([](OutputBlock& sink) { CsvFormat::write(meals(), sink); }),
              "id,dish\r\n7,\"a|b,\"\"c\"\"\"\r\n12,été\r\n");
    // An empty value alone on its record is quoted, so the record is no empty line.
    Relation single("S", {column("v", {"", "x"})});
    EXPECT_EQ(rendered([&](OutputBlock& sink) { CsvFormat::write(single, sink); }), "v\r\n\"\"\r\nx\r\n");
}

// An empty value may be a view of no text at all; the sanitizer build catches a copy from it.
TEST(Formats, EmptyViewsAreWrittenAsNothing) {
    EXPECT_EQ(rendered([](OutputBlock& sink) {
                  sink.append(std::string_view());
                  CsvFormat::field(std::string_view(), false, sink);
                  sink.append('.');
              }),
              ".");
}

TEST(Formats, MarkdownEscapesThePipe) {
    EXPECT_EQ(rendered([](OutputBlock& sink) { MarkdownFormat::write(meals(), sink); }),
              "### Meals\n\n| id | dish |\n| ---: | --- |\n| 7 | a\\|b,\"c\" |\n| 12 | été |\n");
}

TEST(Formats, SqlQuotesIdentifiersAndStringsAndKeepsTheText) {
    EXPECT_EQ(rendered([](OutputBlock& sink) { SqlFormat::write(meals(), sink); }),
              "CREATE TABLE \"Meals\" (\"id\" INTEGER, \"dish\" VARCHAR(8), PRIMARY KEY (\"id\"));\n"
              "INSERT INTO \"Meals\" VALUES\n"
              "(7, 'a|b,\"c\"'),\n"
              "(12, 'été');\n");
    // INTEGER attributes whose text a database would change become VARCHAR;
    // a key that repeats is left out.
    Attribute n("n", "INTEGER", true, 0);
    for (const char* value : {"007", "abc", "007"}) n.addCell(value);
    Attribute quote("it's", "VARCHAR", false, 2);
    for (const char* value : {"'", "''", "x"}) quote.addCell(value);
    SqlFormat::Outcome outcome;
    std::string sql = rendered([&](OutputBlock& sink) {
        outcome = SqlFormat::write(Relation("we\"ird", {n, quote}), sink);
    });
    EXPECT_EQ(sql,
              "CREATE TABLE \"we\"\"ird\" (\"n\" VARCHAR(3), \"it's\" VARCHAR(2));\n"
              "INSERT INTO \"we\"\"ird\" VALUES\n"
              "('007', ''''),\n"
              "('abc', ''''''),\n"
              "('007', 'x');\n");
    EXPECT_TRUE(outcome.written);
    EXPECT_NE(outcome.note.find("without PRIMARY KEY"), std::string::npos);
    // What SQL cannot hold is left out whole.
    Relation twice("D", {column("a", {"1"}), column("a", {"2"})});
    EXPECT_EQ(rendered([&](OutputBlock& sink) { outcome = SqlFormat::write(twice, sink); }), "");
    EXPECT_FALSE(outcome.written);
}

TEST(Formats, SqlIntegersAreThoseADatabaseWritesTheSame) {
    for (const char* value : {"0", "7", "-7", "2147483647", "-2147483648"}) EXPECT_TRUE(SqlTable::isSqlInteger(value));
    for (const char* value : {"", "-", "-0", "007", "+7", "2147483648", "-2147483649", "1e3", "99999999999"}) {
        EXPECT_FALSE(SqlTable::isSqlInteger(value)) << value;
    }
}

}  // namespace
}  // namespace dbms
