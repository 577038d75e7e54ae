// What import's --map and --stanzas make of a text, and the file that an
// import without --force makes: never in place of one that took its name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/file/ExclusiveFile.h"
#include "app/file/Recoding.h"
#include "app/file/Stanzas.h"
#include "app/file/WhiteSpaceMap.h"

namespace dbms {
namespace {

TEST(WhiteSpaceMap, DecodeGivesBackWhatEncodeWrote) {
    WhiteSpaceMap map;
    // In the C++ literal \\t is a backslash and a t, so tab, newline and cr are each written as
    // two visible characters. The value x\y passes because its backslash begins none of these
    // texts.
    ASSERT_EQ(map.read("blank=~,tab=\\t,newline=\\n,cr=\\r"), "");
    EXPECT_EQ(map.whyUnusable(), "");
    for (std::string value : {"", "plain", "a b", " \t\r\n", "two\r\nlines\n", "x\\y"}) {
        EXPECT_EQ(map.decode(map.encode(value)), value) << value;
    }
    EXPECT_EQ(map.encode("a b\tc\n"), "a~b\\tc\\n");
    // The longest text is read where two begin at one place.
    WhiteSpaceMap nested;
    // At the first underscore of a__b_c both texts fit; the longer one wins and gives a tab, and
    // the single underscore later gives a blank.
    ASSERT_EQ(nested.read("blank=_,tab=__"), "");
    EXPECT_EQ(nested.decode("a__b_c"), "a\tb c");
    // An item without '=', an unknown name, and a good item followed by a bad one.
    for (std::string_view bad : {"blank", "space=_", "blank=_,tab"}) EXPECT_NE(WhiteSpaceMap().read(bad), "") << bad;
    WhiteSpaceMap comma;
    // An empty text is no error; it leaves the character unmapped.
    ASSERT_EQ(comma.read("blank="), "");
    EXPECT_TRUE(comma.empty());
}

TEST(Stanzas, EachParagraphIsARecordOfItsNames) {
    // Columns stand in the order in which names first appear, over all paragraphs. A name that a
    // paragraph lacks is written as nothing, while one with an empty value, as Depends here, is
    // written "". Continuation lines keep their line end and leading blank.
    const StanzaText read =
        stanzasAsCsv("Package: a\nDescription: short\n long \"one\"\n .\n\n\n# note\nPackage: b\nDepends:\nSize: 3\n");
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.csv,
              "\"Package\",\"Description\",\"Depends\",\"Size\"\n"
              "\"a\",\"short\n long \"\"one\"\"\n .\",,\n"
              "\"b\",,\"\",\"3\"\n");
    EXPECT_EQ(read.lines, (std::vector<std::size_t>{1, 8}));
    EXPECT_EQ(stanzasAsCsv("Package: a\nno colon\n").errorLine, 2U);
    // A continuation line needs a field before it.
    EXPECT_EQ(stanzasAsCsv(" lead\n").errorLine, 1U);
}

TEST(Recoding, ConvertsToUtf8OrSaysWhereItCannot) {
    std::string latin = "caf\xE9";
    EXPECT_EQ(convertToUtf8(latin, "latin1"), "");
    EXPECT_EQ(latin, "caf\xC3\xA9");
    // The length is given because the text ends in a NUL byte that belongs to it.
    std::string utf16("\xFF\xFEz\0", 4);
    EXPECT_EQ(encodingOfMark(utf16), "UTF-16");
    EXPECT_EQ(convertToUtf8(utf16, std::string(encodingOfMark(utf16))), "");
    EXPECT_EQ(utf16, "z");
    std::string bad = "ok\xFF";
    EXPECT_NE(convertToUtf8(bad, "UTF-8"), "");
    // A failed conversion leaves the text as it was.
    EXPECT_EQ(bad, "ok\xFF");
    EXPECT_NE(convertToUtf8(bad, "no-such-encoding"), "");
    // The mark of UTF-8 names no encoding, as nothing has to be converted.
    EXPECT_EQ(encodingOfMark("\xEF\xBB\xBFid"), "");
    // A text that grows more than twice: each CP1252 euro sign is three bytes of UTF-8.
    std::string euros(1000, '\x80');
    EXPECT_EQ(convertToUtf8(euros, "CP1252"), "");
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "\xE2\x82\xAC";
    EXPECT_EQ(euros, expected);
}

TEST(ExclusiveFile, NeverTakesTheNameOfAFileMadeMeanwhile) {
    // An array and not a pointer to a literal, since mkdtemp writes the name it chose over the
    // X's.
    char directory[] = "/tmp/newfile-XXXXXX";
    ASSERT_NE(::mkdtemp(directory), nullptr);
    const std::string path = std::string(directory) + "/db.txt";
    {
        ExclusiveFile file(path);
        ASSERT_TRUE(file.open().ok());
        file.writeLine("CREATE TABLE T ( a INTEGER ) ;");
        // Takes the name after open has succeeded and before commit, which is when the name is
        // claimed: commit fails with EEXIST in its Name step.
        std::FILE* other = std::fopen(path.c_str(), "w");
        ASSERT_NE(other, nullptr);
        std::fputs("theirs\n", other);
        std::fclose(other);
        const IoStatus committed = file.commit();
        EXPECT_EQ(committed.error, EEXIST);
        EXPECT_EQ(committed.operation, IoOperation::Name);
    }
    // The ExclusiveFile is destroyed by now, so its destructor too must have left the other file
    // alone.
    std::FILE* read = std::fopen(path.c_str(), "r");
    ASSERT_NE(read, nullptr);
    char line[16] = {};
    EXPECT_NE(std::fgets(line, sizeof line, read), nullptr);
    std::fclose(read);
    EXPECT_STREQ(line, "theirs\n");
    ::unlink(path.c_str());
    {
        ExclusiveFile file(path);
        ASSERT_TRUE(file.open().ok());
        file.writeLine("x");
        EXPECT_TRUE(file.commit().ok());
    }
    EXPECT_EQ(::access(path.c_str(), F_OK), 0);
    ::unlink(path.c_str());
    ::rmdir(directory);
}

}  // namespace
}  // namespace dbms
