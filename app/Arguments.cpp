/*
 * Joins the arguments with blanks into one message on standard error, then checks each against the
 * file system for a second one.
 */
#include "app/Arguments.h"

#include <sys/stat.h>

#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/PathStatus.h"

namespace dbms {
namespace {

bool isDatabaseFile(const std::string& path) {
    struct stat status {};
    return statPath(path, status) && S_ISREG(status.st_mode);
}

}  // namespace

void answerArguments(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return;
    std::string named;
    for (const std::string& argument : arguments) named += (named.empty() ? "" : " ") + argument;
    reportError(fillText(Message::ArgumentsIgnored, {named}));
    for (const std::string& argument : arguments) {
        // "uni" and "uni.txt" both give "uni"; ".txt" alone gives an empty name, which the test
        // below skips.
        const std::string name = argument.ends_with(".txt") ? argument.substr(0, argument.size() - 4) : argument;
        if (!name.empty() && isDatabaseFile(name + ".txt"))
            reportError(fillText(Message::DatabaseFileArgument, {name}));
    }
}

}  // namespace dbms
