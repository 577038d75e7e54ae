// The CSV and TSV reader: records as RFC 4180 has them, and the place of
// every fault it stops at.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/file/CsvReader.h"

namespace dbms {
namespace {

// The records of text, each as its fields joined by "|", records by "/";
// or "error L:C message" at the first fault.
// What reader reads, each record as its fields joined by "|", records by "/".
std::string joined(CsvReader& reader) {
    std::vector<CsvField> fields;
    std::string shown;
    // next() returns false at the end of the text and at a fault alike, so the callers ask
    // failed() afterwards. Records read before a fault stay in the result.
    while (reader.next(fields)) {
        if (!shown.empty()) shown += "/";
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0) shown += "|";
            shown.append(fields[k].value);
        }
    }
    return shown;
}

std::string records(std::string_view text, CsvReader::Dialect dialect = CsvReader::Dialect::Csv) {
    CsvReader reader(text, dialect);
    std::string shown = joined(reader);
    if (reader.failed()) {
        // The reader gives a byte offset; positionOf turns it into a line and a column, both
        // counted from one. The error follows the records without a separator, which is why
        // expected texts below read "aerror 2:4".
        TextPosition at = positionOf(text, reader.errorOffset());
        shown += "error " + std::to_string(at.line) + ":" + std::to_string(at.column) + " " + reader.error();
    }
    return shown;
}

TEST(CsvReader, ReadsTheRecordsOfRfc4180) {
    struct Case {
        std::string text;
        std::string expected;
    };
    // A last line needs no line end, and a separator at the very end still opens an empty field:
    // "1," is two fields. Empty lines make no record, and a byte order mark is not part of the
    // first field.
    const Case cases[] = {
        {"a,b\n1,2\n", "a|b/1|2"},
        {"a,b\r\n1,2\r\n", "a|b/1|2"},
        {"a,b\n1,2", "a|b/1|2"},
        {"a,b\n1,\n", "a|b/1|"},
        {"a,b\n,\n", "a|b/|"},
        {"a,b\n1,", "a|b/1|"},
        {"\"x,y\",\"say \"\"hi\"\"\"\n", "x,y|say \"hi\""},
        {"\"\",\"\"\n", "|"},
        {"\"two\nlines\",z\r\n", "two\nlines|z"},
        {"\xEF\xBB\xBFid\n1\n", "id/1"},
        {"", ""},
        {"\n", ""},
        {"a\n\nb\n", "a/b"},
        {"a\r\n\r\n\r\n", "a"},
        {"\"a\"\"\",b", "a\"|b"},
    };
    for (const Case& c : cases) EXPECT_EQ(records(c.text), c.expected) << c.text;
}

// The records of text read with layout, as records() shows them.
std::string laidOut(std::string_view text, CsvLayout layout) {
    // layout is this function's own copy, so moving it leaves the layouts that several cases share
    // by reference untouched.
    CsvReader reader(text, std::move(layout));
    const std::string shown = joined(reader);
    return reader.failed() ? shown + " error " + reader.error() : shown;
}

TEST(CsvReader, ReadsTheLayoutItIsGiven) {
    // Quoting stays on as the default, so "x;y" in quotes is one field, and the comma in 1,5 is
    // ordinary text.
    CsvLayout semicolons;
    semicolons.separator = ';';
    // With collapse a run of tabs separates once, and tabs at either end of a line make no empty
    // field: tab 1 tab tab tab 2 is two fields. A line of tabs alone gives no record, whereas the
    // lone ";" above gives two empty fields.
    CsvLayout tabRuns;
    tabRuns.separator = '\t';
    tabRuns.quoting = false;
    tabRuns.collapse = true;
    // The first two lines are dropped whatever they hold, then lines that begin with "#", so
    // "#1,2" is not a record. A text of just two lines leaves nothing.
    CsvLayout commented;
    commented.comment = "#";
    commented.skip = 2;
    struct Case {
        std::string text;
        const CsvLayout& layout;
        std::string expected;
    };
    const Case cases[] = {
        {"a;b\n\"x;y\";2\n1,5;3", semicolons, "a|b/x;y|2/1,5|3"},
        {"a;b\n1;\n;", semicolons, "a|b/1|/|"},
        {"a\t\tb\t\n\t1\t\t\t2\r\n\t\t\n3\t\"4\"\t", tabRuns, "a|b/1|2/3|\"4\""},
        {"title\nmade 2024\n# x\na,b\n#1,2\n\n3,4\n# end", commented, "a|b/3|4"},
        {"only\none", commented, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(laidOut(c.text, c.layout), c.expected) << c.text;
}

TEST(CsvReader, CountsEmptyLinesWithinAndKnowsAnUnendedRecord) {
    CsvReader reader("a\n1\n\n\n2\n\n3\n\n\n", CsvReader::Dialect::Csv);
    std::vector<CsvField> fields;
    while (reader.next(fields)) EXPECT_FALSE(reader.recordUnended());
    EXPECT_EQ(reader.blankLinesWithin(), 3U);
    EXPECT_EQ(reader.firstBlankLine(), 3U);

    for (std::string_view text : {"a\n1", "a\n\"1\"", "a,b\n1,"}) {
        CsvReader cut(text, CsvReader::Dialect::Csv);
        while (cut.next(fields)) {
        }
        // Asked after next() has returned false, the reader still answers for the last record it
        // read, which had no line end.
        EXPECT_TRUE(cut.recordUnended()) << text;
        EXPECT_EQ(cut.recordLine(), 2U) << text;
    }
}

// Fields of every length up to past two words, so that the separator falls
// at each place of an eight-byte word, also for a stray quote.
TEST(CsvReader, FindsEachSeparatorWhereverItFalls) {
    std::string text;
    std::string expected;
    for (std::size_t length = 0; length <= 20; ++length) {
        // Each length has its own letter, so a separator missed or found a byte off shows in the
        // comparison.
        const std::string field(length, static_cast<char>('a' + length % 26));
        text += (length > 0 ? "," : "") + field;
        expected += (length > 0 ? "|" : "") + field;
    }
    // The first copy ends in a line end, the second at the end of the text, so the last field is
    // found both ways.
    EXPECT_EQ(records(text + "\n" + text), expected + "/" + expected);
    for (std::size_t at = 0; at < 17; ++at) {
        std::string line(17, 'x');
        line[at] = '"';
        // At place 0 the quote opens a field that is never closed, later it is a stray one. The
        // messages differ, so the comparison stops after the line number.
        EXPECT_EQ(records("a\n" + line + "\n").substr(0, 8), "aerror 2") << at;
        EXPECT_EQ(records("a\n" + line + "\n", CsvReader::Dialect::Tsv), "a/" + line) << at;
    }
}

TEST(CsvReader, StopsAtMalformedCsvWithItsPlace) {
    // The fault is placed at the opening quote, column 3, not at the end of the text, where it
    // becomes certain.
    EXPECT_EQ(records("a,b\n1,\"open\n2,3\n"), "a|berror 2:3 the double quote that opens this field is never closed");
    EXPECT_EQ(records("a\n\"x\"y\n"),
              "aerror 2:4 text after the double quote that closes the field (a quote "
              "inside a quoted field is doubled)");
    EXPECT_EQ(records("a,b\n1,x\"y\n").substr(0, 16), "a|berror 2:4 a d");
    // The column counts characters, not bytes.
    EXPECT_EQ(records("a,b\n\xC3\xA9,\"x\n").substr(0, 12), "a|berror 2:3");
}

TEST(CsvReader, TabSeparatedValuesHaveNoQuoting) {
    EXPECT_EQ(records("a\tb\n\"x\"\t\"y,z\n", CsvReader::Dialect::Tsv), "a|b/\"x\"|\"y,z");
    // The carriage return belongs to the line end, so the last field is empty and does not hold
    // it.
    EXPECT_EQ(records("a\tb\r\n1\t\r\n", CsvReader::Dialect::Tsv), "a|b/1|");
}

TEST(CsvReader, KnowsTheLineOfEachRecord) {
    CsvReader reader("a\n\"1\n2\"\n3\n", CsvReader::Dialect::Csv);
    std::vector<CsvField> fields;
    std::vector<std::size_t> lines;
    while (reader.next(fields)) lines.push_back(reader.recordLine());
    EXPECT_EQ(lines, (std::vector<std::size_t>{1, 2, 4}));
}

}  // namespace
}  // namespace dbms
