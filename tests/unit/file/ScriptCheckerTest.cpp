// check: the findings of a script, with the messages and hints of dbms.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "app/file/ScriptChecker.h"

namespace dbms {
namespace {

// The name "s" given to write stands before the line number in each finding.
std::string findingsOf(std::string_view script) {
    ScriptChecker checker;
    std::vector<ScriptChecker::Finding> findings = checker.check(script);
    return testing::rendered([&](OutputBlock& sink) { ScriptChecker::write(findings, "s", sink); });
}

TEST(ScriptChecker, ListsEachFaultWithItsHint) {
    EXPECT_EQ(findingsOf("CREATE TABLE T ( a INTEGER ) ;\n"
                         "INSERT INTO T VALUES FROM ( 1 ) ;\n"
                         "SHOW T\n"
                         "INSERT INTO T VALUES FROM ( \"1\" ) ;\n"
                         "show T ;\n"
                         "SAVE kept ;\n"
                         "SHOW T ;\n"),
              "s:3: ERROR! missing semicolon\n"
              "s:3: hint: a statement ends with the token \";\" after a blank; this line ends with \"T\"\n"
              "s:4: Incorrect type matching. Tried to insert string. The values should be: INTEGER\n"
              "s:4: hint: the value \"1\" for attribute a (INTEGER) is in double quotes; INTEGER values are "
              "written without them\n"
              "s:4: the run ends here with status 1\n"
              "s:5: Not a valid command or query.\n"
              "s:5: hint: \"show\" is not a statement keyword (keywords are upper case: SHOW)\n"
              "s:5: the run ends here with status 1\n");
}

// The blank line after the first EXIT does not count as a line that is lost; the SHOW after the
// second does.
TEST(ScriptChecker, AnExitIsAFindingOnlyWithLinesAfterIt) {
    EXPECT_EQ(findingsOf("SHOW Food ;\nEXIT ;\n\n"), "");
    EXPECT_EQ(findingsOf("EXIT ;\nSHOW Food ;\n"), "s:1: the run ends here, and the lines after it do not run\n");
}

TEST(ScriptChecker, SavesWriteNothingAndTheDemonstrationRelationsAreThere) {
    // Neither relation is created by the script, so no finding means that the checker knows both
    // from the start.
    EXPECT_EQ(findingsOf("X <- Food * MoarFood ;\nSAVE checker_must_not_write ;\n"), "");
    EXPECT_NE(::access("checker_must_not_write.txt", F_OK), 0);
    // OPEN does look for its file, unlike SAVE, which leaves none behind.
    EXPECT_NE(findingsOf("OPEN checker_no_such_file ;\n").find("s:1: cannot open checker_no_such_file.txt"),
              std::string::npos);
}

}  // namespace
}  // namespace dbms
