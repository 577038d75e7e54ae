// What the SQL exports refuse and how they write what they take, how a
// table for people fits a width, and the widths of text on a terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../TestSupport.h"
#include "FileTestSupport.h"
#include "app/file/BoxFormat.h"
#include "app/file/PgCopyFormat.h"
#include "app/file/SqlFormat.h"
#include "app/file/SqlTable.h"
#include "app/file/TextCells.h"

namespace dbms {
namespace {

using testing::column;
using testing::rendered;

TEST(Exports, RelationsNoLoaderReadsAsTheyAreAreRefusedWithTheReason) {
    // 63 bytes are all PostgreSQL keeps of a name, so the "a" or "b" added below falls away and
    // two names become one.
    const std::string longName(63, 'L');
    struct Case {
        Relation relation;
        const char* note;
    };
    // Tuples in the notes count from one. Values with a NUL byte are built with their length, as
    // the bare literal would end there.
    const std::vector<Case> cases = {
        {Relation("N", {column("v", {"ok", std::string("a\0b", 3)})}), "a value of v (tuple 2) holds a NUL byte"},
        {Relation("U", {column("v", {"caf\xE9"})}), "a value of v (tuple 1) holds bytes that are not UTF-8"},
        {Relation(std::string("R\0", 2), {column("v", {"x"})}), "its name holds a NUL byte"},
        {Relation("C", {column("x", {"1"}), column("X", {"2"})}), "its attributes x and X are one column to sqlite3"},
        {Relation("P", {column(longName + "a", {"1"}), column(longName + "b", {"2"})}),
         "are one column to PostgreSQL, which keeps the first 63 bytes of a name"},
        {Relation("D", {column("a", {"1"}), column("a", {"2"})}), "it has two attributes named a"},
    };
    for (const Case& refused : cases) {
        // Apart from C, each relation is refused for both targets, with the same reason: plain
        // statements are also held to the name length of PostgreSQL.
        for (SqlOptions::Target target : {SqlOptions::Target::Statements, SqlOptions::Target::PgCopy}) {
            SqlOptions options;
            options.target = target;
            const SqlTable table(refused.relation, options);
            // PostgreSQL tells names apart by case.
            if (target == SqlOptions::Target::PgCopy && refused.relation.viewTableName() == "C") {
                EXPECT_TRUE(table.writable());
                continue;
            }
            EXPECT_FALSE(table.writable()) << refused.note;
            EXPECT_NE(table.note().find(refused.note), std::string::npos) << table.note();
        }
    }
}

TEST(Exports, NamesAreFiledAsTheLoadersFileThem) {
    using Target = SqlOptions::Target;
    EXPECT_EQ(SqlTable::loaderKey("Meals", Target::Statements), "meals");
    EXPECT_EQ(SqlTable::loaderKey("Meals", Target::PgCopy), "Meals");
    // Only ASCII letters are folded, as sqlite3 folds them.
    EXPECT_EQ(SqlTable::loaderKey("\xC3\x89T\xC3\x89", Target::Statements), "\xC3\x89t\xC3\x89");
    // The cut falls between characters: a two-byte character at byte 63 goes whole.
    const std::string name = std::string(62, 'a') + "\xC3\xA9" + "z";
    // The two-byte character takes bytes 63 and 64. Keeping 63 bytes would split it, so the key
    // ends after 62.
    EXPECT_EQ(SqlTable::loaderKey(name, Target::PgCopy), std::string(62, 'a'));
}

TEST(Exports, SqlWritesBigintsNullsAndInsertsOfAThousandTuples) {
    std::vector<std::string> numbers;
    numbers.reserve(1001);
    // From 5000000000 on the values are past the 32-bit limit of 2147483647, which is why the
    // INTEGER attribute is written as BIGINT.
    for (int i = 0; i < 1001; ++i) numbers.push_back(std::to_string(5000000000LL + i));
    Attribute n("n", "INTEGER", true, 0);
    Attribute v("v", "VARCHAR", false, 2);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        n.addCell(numbers[i]);
        // Even tuples are empty and become NULL through emptyAsNull, so the tuples around the cut
        // tell themselves apart: 999 has 'x', 1000 has NULL.
        v.addCell(i % 2 == 0 ? "" : "x");
    }
    SqlOptions options;
    options.emptyAsNull = true;
    const std::string sql = rendered([&](OutputBlock& sink) {
        SqlFormat::write(Relation("Big", {n, v}), sink, options);
    });
    EXPECT_TRUE(
        sql.starts_with("CREATE TABLE \"Big\" (\"n\" BIGINT, \"v\" VARCHAR(2), PRIMARY KEY (\"n\"));\n"
                        "INSERT INTO \"Big\" VALUES\n(5000000000, NULL),\n(5000000001, 'x'),\n"))
        << sql.substr(0, 200);
    // 1001 tuples: two statements, the second of one tuple.
    EXPECT_NE(sql.find("(5000000999, 'x');\nINSERT INTO \"Big\" VALUES\n(5000001000, NULL);\n"), std::string::npos);
    // The last tuple with its bracket, semicolon and line end is 20 characters long, so this shows
    // that nothing follows it.
    EXPECT_EQ(sql.size(), sql.find("(5000001000, NULL);\n") + 20);
}

TEST(Exports, PgCopyEscapesBackslashesAndControlBytes) {
    Attribute a("a", "VARCHAR", false, 3);
    // A value of backslash and dot would read as the end of the data if its backslash were not
    // doubled. The literal with byte 01 is split because the b would otherwise be taken as a
    // further hex digit.
    for (const char* value : {"\\.",
                              "a\x01"
                              "b",
                              "", "\x7F\\N"})
        a.addCell(value);
    SqlOptions options;
    options.target = SqlOptions::Target::PgCopy;
    EXPECT_EQ(rendered([&](OutputBlock& sink) { PgCopyFormat::write(Relation("T", {a}), sink, options); }),
              "CREATE TABLE \"T\" (\"a\" VARCHAR(3));\n"
              "COPY \"T\" (\"a\") FROM stdin;\n"
              "\\\\.\na\\x01b\n\n\\x7f\\\\N\n\\.\n");
    // Empty values now become \N, the NULL of COPY. A value that itself holds \N has its backslash
    // doubled and so remains text; without the option the empty value is an empty line.
    options.emptyAsNull = true;
    EXPECT_NE(rendered([&](OutputBlock& sink) {
                  PgCopyFormat::write(Relation("T", {a}), sink, options);
              }).find("a\\x01b\n\\N\n"),
              std::string::npos);
}

TEST(Exports, ColumnsAreCutWidestFirstToFitTheLine) {
    // The frame of n columns takes 3n + 1.
    EXPECT_EQ(BoxFormat::fitted({5, 10}, 0), (std::vector<std::size_t>{5, 10}));
    // Two columns have a frame of 7, so 5 + 10 + 7 = 22 just fits. At 20 there are 13 left, and
    // the wider column gives up both. A width of 0, as above, sets no limit.
    EXPECT_EQ(BoxFormat::fitted({5, 10}, 22), (std::vector<std::size_t>{5, 10}));
    EXPECT_EQ(BoxFormat::fitted({5, 10}, 20), (std::vector<std::size_t>{5, 8}));
    // The frame takes 10 of 30. The narrow column keeps its 3, and the wide ones share the
    // remaining 17 as 9 and 8.
    EXPECT_EQ(BoxFormat::fitted({3, 30, 30}, 30), (std::vector<std::size_t>{3, 9, 8}));
    // No column goes below 1, even though the table is then wider than the 3 asked for.
    EXPECT_EQ(BoxFormat::fitted({4, 4}, 3), (std::vector<std::size_t>{1, 1}));
}

TEST(Exports, WidthsAreThoseOfATerminal) {
    EXPECT_EQ(displayWidth("abc"), 3U);
    EXPECT_EQ(displayWidth("\xE6\x97\xA5\xE6\x9C\xAC"), 4U);  // 日本
    EXPECT_EQ(displayWidth("e\xCC\x81"), 1U);                 // e and a combining acute accent
    EXPECT_EQ(displayWidth("\xFF"
                           "a"),
              2U);  // a byte that is no UTF-8 takes a column
    std::size_t width = 0;
    // The result is in bytes, width in terminal columns. The first character takes 3 bytes and 2
    // columns; the second would need 4 columns, so one column stays unused.
    EXPECT_EQ(prefixWithin("\xE6\x97\xA5\xE6\x9C\xAC", 3, width), 3U);
    EXPECT_EQ(width, 2U);
    EXPECT_EQ(prefixWithin("ae\xCC\x81z", 2, width), 4U);  // the mark stays with its letter
    EXPECT_TRUE(isUtf8("\xC3\xA9\xF0\x9F\x98\x80"));
    // In turn an overlong form, a surrogate, a value past U+10FFFF, a cut sequence and a lone
    // continuation byte.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE2\x82", "\x80"}) {
        EXPECT_FALSE(isUtf8(bad)) << bad;
    }
}

TEST(Exports, BoxCutsCellsAndShowsTuplesAFieldALine) {
    Relation meals("M", {column("id", {"1", "2", "3"}), column("dish", {"Pancakes", "Fish", "Soup"})});
    BoxOptions options;
    // The frame takes 7 of the 16 columns, leaving 9 for the two cells. A cut cell ends in "…",
    // which counts within its width: Pancakes becomes "Pan…" in 4.
    options.maxWidth = 16;
    options.limit = 2;
    EXPECT_EQ(rendered([&](OutputBlock& sink) { BoxFormat::write(meals, sink, options); }),
              // 16 columns: the types, 11 wide, are cut to 5 and 4.
              "M\n"
              "┌───────┬──────┐\n"
              "│ id    │ dish │\n"
              "│ VARC… │ VAR… │\n"
              "├───────┼──────┤\n"
              "│ 1     │ Pan… │\n"
              "│ 2     │ Fish │\n"
              "└───────┴──────┘\n"
              "3 tuples, the first 2 shown\n");
    // Resets the width and the limit as well, so the expanded form shows all three tuples and
    // Pancakes uncut.
    options = {};
    options.expanded = true;
    EXPECT_EQ(rendered([&](OutputBlock& sink) { BoxFormat::write(meals, sink, options); }),
              "M\n"
              "─[ tuple 1 ]────\n"
              "id   │ 1\n"
              "dish │ Pancakes\n"
              "─[ tuple 2 ]────\n"
              "id   │ 2\n"
              "dish │ Fish\n"
              "─[ tuple 3 ]────\n"
              "id   │ 3\n"
              "dish │ Soup\n"
              "3 tuples\n");
}

}  // namespace
}  // namespace dbms
