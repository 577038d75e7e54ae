// libFuzzer target: runs arbitrary bytes, split into lines, as a session of
// statements on a fresh engine, the way the program's prompt loop would.
//
// Each input runs in a private working directory, emptied afterwards, so that
// the files SAVE writes and OPEN reads belong to that input alone; every "/"
// in the input is read as "_", so that no statement can reach a file outside
// that directory. Output and messages go to a stream that drops them. A
// statement that ends the run ends the input. Any other exception that leaves
// parse, any sanitizer report, a leak or a time-out is a finding. Before the
// session, the byte scans (store/io/ByteScan.h) read the input in both their
// forms, which must agree.
//
// Three budgets keep an input from needing more memory or time than the
// fuzzer allows, which the statements would legitimately need: the engine's
// memory budget (a union or product past it fails as when memory runs out,
// which also exercises that path); a cap on the command history, which SAVE
// and OPEN can double with every pair of statements, and which also bounds
// the registry, whose every lookup is a scan; and, of the lines that a
// database file keeps although they begin SAVE or OPEN (those with white
// space before the keyword), no SAVE and at most two OPEN lines. A file that
// saves itself while another file opens it again and again doubles the
// history with every open, within one statement, until OPEN's guard stops it
// after millions of lines, far more than the fuzzer's time allows an input;
// the transcript and hostile tests cover SAVE inside a replay instead.
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>

#include "app/DemoTables.h"
#include "fuzz/FuzzSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/DBEngine.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/ByteScan.h"
#include "store/io/Output.h"

namespace {

constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;
constexpr std::size_t kMostHistory = 200;
constexpr int kMostReplayedOpens = 2;

dbms::fuzz::DiscardBuffer& discardBuffer = dbms::fuzz::discardBuffer();
std::ostream& discard = dbms::fuzz::discardStream();
std::string workingDirectory;

using dbms::isWhiteSpace;

// The first token of a line that SAVE would keep in a database file although
// it begins SAVE or OPEN: one with white space before the keyword. Empty for
// any other line.
std::string_view replayedKeyword(std::string_view line) {
    if (line.empty() || !isWhiteSpace(line.front())) return {};
    std::size_t start = 0;
    while (start < line.size() && isWhiteSpace(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !isWhiteSpace(line[end])) ++end;
    std::string_view keyword = line.substr(start, end - start);
    return keyword == "SAVE" || keyword == "OPEN" ? keyword : std::string_view{};
}

void runSession(const std::string& input) {
    dbms::DBEngine engine;
    engine.setMemoryBudget(kMemoryBudget);
    dbms::buildDemoTables(engine);
    int replayable = 0;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t feed = input.find('\n', start);
        std::size_t end = feed == std::string::npos ? input.size() : feed;
        std::string line = input.substr(start, end - start);
        std::string_view replayed = replayedKeyword(line);
        if (replayed == "SAVE") return;
        if (replayed == "OPEN" && ++replayable > kMostReplayedOpens) return;
        if (engine.viewCommands().size() > kMostHistory) return;
        dbms::parse(std::move(line), engine);
        start = end + 1;
    }
}

// The byte scans that the tokenizer and the line reader use, in the form the
// program runs (Scan) and in the plain one, must agree at every place of the
// input (followed by zero bytes, so that every window is whole).
void checkByteScans(std::string_view input) {
    namespace scan = dbms::byte_scan;
    std::string padded(input);
    padded.append(32, '\0');
    for (std::size_t at = 0; at < input.size(); ++at) {
        const char* bytes = padded.data() + at;
        char plainCopy[32];
        char scanCopy[32];
        const auto* lengths = reinterpret_cast<const char8_t*>(bytes);
        const std::size_t count = at % 17;
        if (scan::Portable::whiteSpace16(bytes) != scan::Scan::whiteSpace16(bytes) ||
            scan::Portable::firstAtMostBlank16(bytes) != scan::Scan::firstAtMostBlank16(bytes) ||
            scan::Portable::firstFeed32(bytes) != scan::Scan::firstFeed32(bytes) ||
            scan::Portable::firstFeed16(bytes) != scan::Scan::firstFeed16(bytes) ||
            scan::Portable::copyFirstFeed32(plainCopy, bytes) != scan::Scan::copyFirstFeed32(scanCopy, bytes) ||
            std::string_view(plainCopy, 32) != std::string_view(scanCopy, 32) ||
            scan::Portable::sumFirst16(lengths, count) != scan::Scan::sumFirst16(lengths, count)) {
            std::fprintf(stderr, "the plain byte scans differ from the program's at byte %zu\n", at);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    workingDirectory = dbms::fuzz::makeScratchDirectory("dbms-fuzz");
    std::atexit([] { ::rmdir(workingDirectory.c_str()); });
    dbms::redirectOutput(&discard);
    std::cerr.rdbuf(&discardBuffer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    checkByteScans(input);
    for (char& c : input) {
        if (c == '/') c = '_';
    }
    const dbms::fuzz::WorkingIn scratch(workingDirectory);
    try {
        dbms::RunEndCatcher catchesRunEnd;
        runSession(input);
    } catch (const dbms::RunEnd&) {
        // EXIT, an invalid statement or a rejected INSERT: the run would end here.
    }
    dbms::fuzz::emptyWorkingDirectory();
    return 0;
}
