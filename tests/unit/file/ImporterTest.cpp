// The importer: the lines it writes, the types it chooses, what it refuses
// and where, and that OPEN's replay of its lines gives the values back.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../TestSupport.h"
#include "app/file/Importer.h"
#include "parser/Parser.h"
#include "parser/detail/InsertCheck.h"

namespace dbms {
namespace {

using testing::CapturedOutput;

// Cuts each block that writeLines hands over at its '\n' characters and gathers the pieces in
// order.
std::vector<std::string> linesOf(const Importer& importer) {
    std::vector<std::string> lines;
    importer.writeLines([&](std::string_view block) {
        for (std::size_t end = block.find('\n'); end != std::string_view::npos; end = block.find('\n')) {
            lines.emplace_back(block.substr(0, end));
            block.remove_prefix(end + 1);
        }
        // The rest after the last '\n' is a line of its own, pushed even when empty. A block that
        // ended in '\n' would so add an empty entry, and the exact lists the tests compare with
        // would no longer match.
        lines.emplace_back(block);
    });
    return lines;
}

// "L:C message" of the refusal of text, or "accepted".
std::string refusalOf(std::string_view text, ImportOptions options = {}, std::string name = "T") {
    Importer importer(text, std::move(name), std::move(options));
    if (importer.check()) return "accepted";
    const Importer::Refusal& refusal = importer.refusal();
    // An offset of npos marks a refusal that belongs to no place in the text, such as a bad option
    // or an empty file, so no position is put before the message.
    if (refusal.offset == std::string::npos) return refusal.message;
    TextPosition at = positionOf(text, refusal.offset);
    return std::to_string(at.line) + ":" + std::to_string(at.column) + " " + refusal.message;
}

// The widths come from the values without their CSV quoting: Pancakes gives VARCHAR(8), and
// """hi""" is the four characters "hi" with its quotes, so VARCHAR(4). A written string gets one
// pair of double quotes around it, and the quotes inside are not doubled, hence ""hi"". The empty
// last field of the second record becomes "".
TEST(Importer, WritesTheLinesAPersonWouldType) {
    ImportOptions options;
    options.key = {"id"};
    Importer importer("id,dish,note\n7,Pancakes,\"\"\"hi\"\"\"\n-12,\"a,b\",\n", "Meals", options);
    ASSERT_TRUE(importer.check()) << importer.refusal().message;
    EXPECT_EQ(linesOf(importer), (std::vector<std::string>{
                                     "CREATE TABLE Meals ( id INTEGER , dish VARCHAR(8) , note VARCHAR(4) ) "
                                     "PRIMARY KEY ( id ) ;",
                                     "INSERT INTO Meals VALUES FROM ( 7 , \"Pancakes\" , \"\"hi\"\" ) ;",
                                     "INSERT INTO Meals VALUES FROM ( -12 , \"a,b\" , \"\" ) ;",
                                 }));
}

// One value that is no whole number makes the whole column VARCHAR, as wide as its longest value.
// Column b has -1 and x, so VARCHAR(2); c has 007 and a lone minus sign, so VARCHAR(3); the empty
// value in e is enough to make it VARCHAR(1).
TEST(Importer, ChoosesIntegerOnlyForColumnsOfWholeNumbers) {
    Importer importer("a,b,c,d,e\n1,-1,007,1.5,\n22,x,-,2,3\n", "T", {});
    ASSERT_TRUE(importer.check());
    std::vector<std::string> types;
    for (const Importer::Column& column : importer.columns()) {
        types.push_back(column.integer ? "INTEGER" : "VARCHAR(" + std::to_string(column.longest) + ")");
    }
    EXPECT_EQ(types, (std::vector<std::string>{"INTEGER", "VARCHAR(2)", "VARCHAR(3)", "VARCHAR(3)", "VARCHAR(1)"}));
    // Leading zeros are kept: the value is text, written bare.
    Importer zeros("z\n007\n010\n", "T", {});
    ASSERT_TRUE(zeros.check());
    EXPECT_TRUE(zeros.columns()[0].integer);
    EXPECT_EQ(linesOf(zeros).back(), "INSERT INTO T VALUES FROM ( 010 ) ;");
}

TEST(Importer, RefusesWhatTheStatementsCannotCarryWithItsPlace) {
    ImportOptions keyed;
    keyed.key = {"a"};
    ImportOptions unknownKey;
    unknownKey.key = {"zz"};
    struct Case {
        std::string text;
        ImportOptions options;
        // Only the beginning of the refusal, since a hint may follow it.
        std::string expected;
    };
    // Columns count characters of the raw text from 1, not of the value: in "x""""y z" the blank
    // is the fifth character of the value but stands in column 8, as the opening quote and the
    // doubled ones count. A bad value is placed at the offending character, a bad header name at
    // its start, a surplus field where it begins and a short record at its end. The text with a
    // NUL needs its length of 6, as a plain literal would end at the NUL.
    const Case cases[] = {
        {"a,b\n1,New York\n", {}, "2:6 field 2 (b): the value \"New York\" holds a blank"},
        {"a,b\n1,\"x\ty\"\n", {}, "2:5 field 2 (b): the value \"x\ty\" holds a tab"},
        {"a\n\"x\ny\"\n", {}, "2:3 field 1 (a): the value \"x\ny\" holds a line end"},
        {"a\n\"x\"\"\"\"y z\"\n", {}, "2:8 field 1 (a): the value \"x\"\"y z\" holds a blank"},
        {std::string("a\nx\0y\n", 6), {}, "2:2 field 1 (a): the value holds a NUL byte"},
        {"a\nx\xFFy\n", {}, "2:2 field 1 (a): the value holds bytes that are not UTF-8"},
        {"a\n\xC0\xAF\n", {}, "2:1 field 1 (a): the value holds bytes that are not UTF-8"},
        {"a,b\n1,2,3\n", {}, "2:5 this record has 3 fields and the header 2"},
        {"a,b\n1\n", {}, "2:2 this record has 1 field and the header 2"},
        {"a,,c\n1,2,3\n", {}, "1:3 the header name \"\" of field 2 is empty"},
        {"a,(\n1,2\n", {}, "1:3 the header name \"(\" of field 2 is punctuation"},
        {"first name\nx\n", {}, "1:1 the header name \"first name\" of field 1 holds a blank"},
        {"a,b,a\n1,2,3\n", {}, "1:5 the header names two attributes \"a\" (fields 1 and 3)"},
        {"a,b\n1,x\n1,y\n", keyed, "3:1 the key repeats the values of the record on line 2"},
        {"a\n1\n", unknownKey, "--key names \"zz\", which is no attribute of the header (a)"},
        {"", {}, "the file is empty"},
        {"a,b\n", {}, "the header is the only record"},
        {"a\n\"open\n", {}, "2:1 the double quote that opens this field is never closed"},
    };
    for (const Case& c : cases) {
        std::string refusal = refusalOf(c.text, c.options);
        EXPECT_EQ(refusal.substr(0, c.expected.size()), c.expected) << c.text;
    }
    // The result begins with the message itself, so a bad relation name is refused without a
    // position. The 20 characters compared reach just past the m of the quoted name.
    EXPECT_EQ(refusalOf("a\n1\n", {}, "my table").substr(0, 20), "the relation name \"m");
}

// A key of several attributes, named in another order than the header's,
// repeats only when all its values do, as they are written (blanks replaced).
TEST(Importer, AKeyOfSeveralAttributesRepeatsOnlyWhenAllItsValuesDo) {
    ImportOptions options;
    options.key = {"b", "a"};
    options.blankAs = "_";
    // In the first case each key value occurs twice but no pair does. In the second, the values 1,
    // 2x and 12, x would both read 12x if joined in header order with nothing between them, yet
    // they are different keys. The third finds a repeat that is not in the neighbouring record. In
    // the fourth, "x y" turns into x_y and only then equals the later value. Both repeats are
    // placed at column 3, where b stands, the attribute the key names first.
    const std::pair<std::string, std::string> cases[] = {
        {"a,b,c\n1,x,p\n1,y,p\n2,x,p\n", "accepted"},
        {"a,b,c\n1,2x,p\n12,x,p\n", "accepted"},
        {"a,b,c\n1,x,p\n2,x,q\n1,x,r\n", "4:3 the key repeats the values of the record on line 2"},
        {"a,b,c\n1,x y,p\n1,x_y,q\n", "3:3 the key repeats the values of the record on line 2"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(refusalOf(text, options), expected) << text;
}

TEST(Importer, BlankAsReplacesBlanksInValuesNamesAndKey) {
    // The key is given as the header spells it, with its blank, and still finds the attribute that
    // is written as first_name.
    const ImportOptions options{.blankAs = "_", .key = {"first name"}};
    Importer importer("first name,town\nAnn Lee,New York\n", "People", options);
    ASSERT_TRUE(importer.check()) << importer.refusal().message;
    EXPECT_EQ(linesOf(importer),
              (std::vector<std::string>{
                  "CREATE TABLE People ( first_name VARCHAR(7) , town VARCHAR(8) ) PRIMARY KEY ( first_name ) ;",
                  "INSERT INTO People VALUES FROM ( \"Ann_Lee\" , \"New_York\" ) ;"}));
    ImportOptions badReplacement;
    // A replacement that itself holds a blank would bring back what it is meant to remove, so the
    // option is refused, without a position.
    badReplacement.blankAs = "a b";
    EXPECT_EQ(refusalOf("a\n1\n", badReplacement).substr(0, 11), "--blank-as ");
}

// The options of a file that does not begin with a clean header: each case
// the lines it writes, or its refusal.
TEST(Importer, TakesTheLayoutOfTheOptions) {
    struct Case {
        std::string text;
        // Changes only the options its case is about; the others keep their defaults.
        std::function<void(ImportOptions&)> set;
        std::vector<std::string> lines;
    };
    // With ';' as separator the comma is plain text, so "x,y" is one value of 3 characters. In the
    // second case the header comes from the options, so the first line left after the comment is
    // already data. In the third, the padded empty values turn b and c into VARCHAR(1), while a
    // stays INTEGER. In the last, widths are measured after mapping: the 9 characters of "two",
    // the line end and "lines" become 10, because ^n takes two.
    const Case cases[] = {
        {"a;b\n1;x,y\n",
         [](ImportOptions& o) { o.separator = ';'; },
         {"CREATE TABLE T ( a INTEGER , b VARCHAR(3) ) ;", "INSERT INTO T VALUES FROM ( 1 , \"x,y\" ) ;"}},
        {"# made by hand\n1\tx\n\n",
         [](ImportOptions& o) {
             o.dialect = CsvReader::Dialect::Tsv;
             o.comment = "#";
             o.header = {"n", "w"};
         },
         {"CREATE TABLE T ( n INTEGER , w VARCHAR(1) ) ;", "INSERT INTO T VALUES FROM ( 1 , \"x\" ) ;"}},
        {"report\n\na,b,c\n1\n2,3,4\n",
         [](ImportOptions& o) {
             o.skip = 2;
             o.pad = true;
         },
         {"CREATE TABLE T ( a INTEGER , b VARCHAR(1) , c VARCHAR(1) ) ;",
          "INSERT INTO T VALUES FROM ( 1 , \"\" , \"\" ) ;", "INSERT INTO T VALUES FROM ( 2 , \"3\" , \"4\" ) ;"}},
        {"a b\n\"x y\tz\"\n\"two\nlines\"\n",
         [](ImportOptions& o) { o.map.read("blank=~,tab=^t,newline=^n"); },
         {"CREATE TABLE T ( a~b VARCHAR(10) ) ;", "INSERT INTO T VALUES FROM ( \"x~y^tz\" ) ;",
          "INSERT INTO T VALUES FROM ( \"two^nlines\" ) ;"}},
    };
    for (const Case& c : cases) {
        // Fresh options for each case, so that no setting of one case reaches the next.
        ImportOptions options;
        c.set(options);
        Importer importer(c.text, "T", options);
        ASSERT_TRUE(importer.check()) << c.text << ": " << importer.refusal().message;
        EXPECT_EQ(linesOf(importer), c.lines) << c.text;
    }
}

TEST(Importer, RefusesWhatTheOptionsCannotGiveBack) {
    ImportOptions tilde;
    // A value that already holds ~ cannot be told from a mapped blank: "x~ y" would be written
    // x~~y and read back with two blanks.
    tilde.map.read("blank=~");
    ImportOptions repeats;
    repeats.map.read("blank=aa");
    ImportOptions both = tilde;
    // Starts from the map of tilde, so both ways of replacing a blank are set at once.
    both.blankAs = "_";
    ImportOptions oneText;
    oneText.map.read("blank=~,tab=~");
    ImportOptions quote;
    quote.separator = '"';
    struct Case {
        std::string text;
        // A reference, yet the options that {} makes in a row live as long as the array, because
        // braces that initialise an aggregate extend the life of such a temporary. A constructor
        // in Case would end that and leave the reference dangling.
        const ImportOptions& options;
        std::string refusal;
    };
    // The hints rest on how the text was split. Under the default comma, 1;2,5;3 falls into 1;2
    // and 5;3, two fields against the single header name a;b;c, and the second begins at column 5.
    // A value that holds a text of the map is placed at its start, here column 2 after the quote,
    // and not at the text found in it.
    const Case cases[] = {
        {"a\n\"x~ y\"\n", tilde, "2:2 field 1 (a): the value \"x~ y\" holds a text of --map"},
        // "a " would be written "aaa", which reads back as " a".
        {"v\n\"a \"\n", repeats, "2:2 field 1 (v): the value \"a \" holds a text of --map"},
        {"~\n1\n", tilde, "1:1 the header name \"~\" of field 1 holds a text of --map"},
        {"a\n1\n", both, "--blank-as and --map are one too many"},
        {"a\n1\n", oneText, "--map: blank and tab have one text"},
        {"a\n1\n", quote, "--delimiter cannot be"},
        {"a;b;c\n1;2,5;3\n",
         {},
         "2:5 this record has 2 fields and the header 1; is it ';'-separated? try --delimiter ';'"},
        {"a\tb\n1\t2\n",
         {},
         "1:1 the header name \"a\tb\" of field 1 holds a tab; is it tab-separated? try --delimiter '\\t'"},
        {"a,b\n1\n", {}, "2:2 this record has 1 field and the header 2; --pad fills a short record with empty values"},
        {"a\n\xE9\n", {}, "2:1 field 1 (a): the value holds bytes that are not UTF-8; --encoding E converts"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusalOf(c.text, c.options).substr(0, c.refusal.size()), c.refusal) << c.text;
}

TEST(Importer, NotesWhatItTookInAWayWorthSaying) {
    ImportOptions padded;
    padded.pad = true;
    Importer importer("a,b\n1\n\n2,3\n4\n\n", "T", padded);
    ASSERT_TRUE(importer.check()) << importer.refusal().message;
    EXPECT_EQ(importer.notes().padded, 2U);
    EXPECT_EQ(importer.notes().firstPaddedLine, 2U);
    EXPECT_EQ(importer.notes().blankLines, 1U);
    EXPECT_EQ(importer.notes().firstBlankLine, 3U);
    EXPECT_EQ(importer.notes().unendedLine, 0U);
    // The last line has no line end, and the text is still accepted. Without a comma each line is
    // one field, so a;b is a single attribute and the ';' is only hinted at.
    Importer cut("a;b\n1;2\n3", "T", {});
    ASSERT_TRUE(cut.check());
    EXPECT_EQ(cut.notes().unendedLine, 3U);
    EXPECT_EQ(cut.notes().separatorHint, ";");
}

class ImportReplay : public CapturedOutput {};

// The lines, replayed as OPEN replays them, give back every value as the CSV
// holds it, and each INSERT passes the statement's own check.
TEST_F(ImportReplay, OpenGivesTheValuesBack) {
    // The values are ones a tokenizer could take for syntax: lone and paired double quotes,
    // parentheses, a semicolon, a comma and an empty string. 003 shows that an INTEGER keeps its
    // leading zeros through the replay.
    const std::string text =
        "n,word,odd\n"
        "1,plain,\"\"\"\"\n"
        "-2,\"a,b\",\"x\"\"y\"\n"
        "003,\xC3\xA9t\xC3\xA9,)\n"
        "4,\"\",\"(\"\n"
        "5,;,\"\"\"\"\"\"\n";
    Importer importer(text, "T", {});
    ASSERT_TRUE(importer.check()) << importer.refusal().message;
    DBEngine engine;
    for (const std::string& line : linesOf(importer)) {
        if (line.starts_with("INSERT")) {
            // Checked before parse runs the same line, so the engine holds just the table and rows
            // of the lines before it. readInsert gets the tokens without the leading INSERT.
            TokenList tokens = tokenize(line);
            tokens.popFront();
            std::vector<std::string_view> values;
            EXPECT_EQ(readInsert(tokens, engine, values).kind, InsertVerdict::Kind::Accepted) << line;
        }
        parse(line, engine);
    }
    takeOutput();
    const Relation* table = engine.findTable("T");
    ASSERT_NE(table, nullptr);
    CsvReader reader(text, CsvReader::Dialect::Csv);
    std::vector<CsvField> fields;
    // Passes over the header, so that row 0 of the table meets the first record.
    reader.next(fields);
    int32_t row = 0;
    while (reader.next(fields)) {
        std::vector<std::string> expected;
        for (const CsvField& field : fields) expected.emplace_back(field.value);
        // Stops the test before getTuple is asked for a row the table does not have; the
        // comparison after the loop catches a table with too many.
        ASSERT_LT(row, table->getRowCount());
        EXPECT_EQ(table->getTuple(row), expected);
        ++row;
    }
    EXPECT_EQ(row, table->getRowCount());
}

}  // namespace
}  // namespace dbms
