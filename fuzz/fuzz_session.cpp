// libFuzzer target: runs the input as a session of statements in a private
// scratch directory laid out with files that a user's directory might hold,
// then checks that what the session built survives SAVE and OPEN.
//
// The first byte of an input chooses how it runs; the rest are the lines:
//   bit 0  hints on, as at a terminal (they go to standard error);
//   bit 1  big inputs: "~d" (d a digit) stands for 2^(d+8) letters, and a line
//          that begins "~~d " runs 2^(d+2) times, to reach wide value ends, a
//          history of many blocks, the registry's packing and the memory budget;
//   bit 2  a small memory budget (4 MB instead of 64 MB).
//
// The scratch directory holds, as laid out for every input (once, and after
// each input again where the session changed it): plain database files;
// symbolic links to them, to a missing file, to themselves in a loop, to
// /dev/null and /dev/full; a hard link; a read-only file; a directory named
// like a database file; files that open one another in a chain and in a
// fan-out; files that SAVE and OPEN within their replay; a folder sub/; and,
// run as root, a link and a file of another user. The directory is sticky
// and writable for all, as /tmp is.
// A "/" in the input is kept only in "sub/" at the start of a name, so no
// statement reaches a file outside the directory.
//
// After the session, the oracles: SAVE to a file, OPEN it on a fresh engine,
// and compare the display of every relation of the two engines, in order;
// SAVE the fresh engine, and compare the two files. With hints on, one input
// in four (by a hash of its bytes) runs again without them, and standard
// output must be the same.
// Every line of standard error must begin "dbms: ". A difference aborts, as
// does any exception other than the end of a run, any sanitizer report, a
// leak or a time-out.
//
// What keeps an input within the fuzzer's time and memory: the engine's
// memory budget; the history checked between typed lines (at most 2,000
// lines and 1 MB, so that files which save the history and open it again
// cannot double it without end), and a second of running (four times each
// for one input in 32, chosen by a hash of its bytes); the replayed SAVEs of
// the fixtures never write a file that is being replayed through another of
// its names, and a driver opens a self-saving file at most three times; a
// file-size limit of 64 MB on every file written; and no typed OPEN of
// full.txt is run.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/DemoTables.h"
#include "fuzz/FuzzSupport.h"
#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "parser/detail/Hints.h"
#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace {

constexpr std::size_t kMemoryBudget = std::size_t{64} << 20;
constexpr std::size_t kSmallMemoryBudget = std::size_t{4} << 20;
// A typed OPEN may replay what a SAVE wrote several times over (the fan-out
// opens data.txt four times), and every replayed CREATE TABLE makes one more
// relation of its name that each later INSERT reaches: the work of one
// statement can grow with the square of the history, so the history is kept
// short, and a session stops once it has run for a second.
constexpr std::size_t kMostHistoryLines = 2000;
constexpr auto kMostSessionTime = std::chrono::seconds(1);
constexpr std::size_t kMostHistoryBytes = std::size_t{1} << 20;
// One input in kLongOneIn (by a hash of its bytes, so that a replay runs it
// alike) may run past those caps, to kLongTimes as many lines and bytes of
// history and as much time: large replays are reached, and the fuzzer's
// time-out (30 s in fuzz/run.sh) still ends one that never stops.
constexpr uint64_t kLongOneIn = 32;
constexpr std::size_t kLongTimes = 4;
// One input with hints in kPlainAgainOneIn runs again without them (below),
// and one in kUnchangedOneIn whose session changed no relation has its
// round trip all the same (checkRoundTrip).
constexpr uint64_t kPlainAgainOneIn = 4;
constexpr uint64_t kUnchangedOneIn = 8;

// The caps of the input being run.
struct SessionCaps {
    std::size_t lines = kMostHistoryLines;
    std::size_t bytes = kMostHistoryBytes;
    std::chrono::steady_clock::duration time = kMostSessionTime;
};
SessionCaps caps;
constexpr std::size_t kMostExpandedBytes = std::size_t{2} << 20;
constexpr rlim_t kMostFileBytes = rlim_t{64} << 20;
const char* const kOracleName = "oracle-round-trip";

std::ostream& discard = dbms::fuzz::discardStream();
std::string scratch;
// Every relation's display on an engine that has only the demonstration
// relations (displayAll), for telling a session that changed none.
std::string demonstrationDisplay;

// Keeps a hash and a count of the bytes written, for comparing outputs too
// large to hold.
class HashBuffer : public dbms::fuzz::ByteSink {
public:
    uint64_t hash() const { return hash_; }
    uint64_t count() const { return count_; }

private:
    void add(char c) override {
        hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 1099511628211u;
        ++count_;
    }
    uint64_t hash_ = 14695981039346656037u;
    uint64_t count_ = 0;
};

// Standard error: aborts on a line that does not begin "dbms: ".
class ProgramLinesBuffer : public dbms::fuzz::ByteSink {
private:
    void add(char c) override {
        static constexpr std::string_view kLead = "dbms: ";
        if (c == '\n') {
            if (column_ < kLead.size()) fault();
            column_ = 0;
            return;
        }
        if (column_ < kLead.size() && c != kLead[column_]) fault();
        ++column_;
    }
    [[noreturn]] static void fault() {
        std::fputs("fuzz_session: standard error holds a line that does not begin \"dbms: \"\n", stderr);
        std::abort();
    }
    std::size_t column_ = 0;
};

ProgramLinesBuffer programLines;

void removeTree(const std::string& path) {
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr) return;
    while (const dirent* entry = ::readdir(directory)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        const std::string inner = path + "/" + name;
        struct stat status {};
        if (::lstat(inner.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
            ::chmod(inner.c_str(), 0700);
            removeTree(inner);
            ::rmdir(inner.c_str());
        } else {
            ::unlink(inner.c_str());
        }
    }
    ::closedir(directory);
}

// Writes a new file; leaves one that is there as it is.
void writeFile(const char* name, std::string_view text) {
    int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST) return;
    if (fd < 0) std::abort();
    if (::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
    ::close(fd);
}

// The fixtures, in the current directory, each made only where it is
// missing. The names are the words the dictionary (dbms.dict) offers the
// fuzzer.
void layOutFixtures() {
    writeFile("data.txt",
              "CREATE TABLE Pets ( id INTEGER , name VARCHAR(8) ) PRIMARY KEY ( id ) ;\n"
              "INSERT INTO Pets VALUES FROM ( 1 , \"Rex\" ) ;\n"
              "INSERT INTO Pets VALUES FROM ( 2 , \"Tom\" ) ;\n");
    writeFile("more.txt",
              "CREATE TABLE Kin ( id INTEGER , name VARCHAR(8) ) PRIMARY KEY ( id ) ;\n"
              "INSERT INTO Kin VALUES FROM ( 3 , \"Ann\" ) ;\n"
              "Both <- Pets + Kin ;\n");
    ::symlink("data.txt", "link.txt");
    ::symlink("link.txt", "linklink.txt");
    ::symlink("missing.txt", "dangling.txt");
    ::symlink("loop.txt", "loop.txt");
    ::symlink("loopb.txt", "loopa.txt");
    ::symlink("loopa.txt", "loopb.txt");
    ::symlink("/dev/null", "null.txt");
    ::symlink("/dev/full", "full.txt");
    ::link("data.txt", "hard.txt");
    writeFile("ro.txt", "CREATE TABLE Ro ( k INTEGER ) PRIMARY KEY ( k ) ;\nINSERT INTO Ro VALUES FROM ( 9 ) ;\n");
    ::chmod("ro.txt", 0444);
    ::mkdir("dir.txt", 0755);
    // A chain of files, each opening the next, and a fan-out that opens each
    // level twice.
    writeFile("chain1.txt", "OPEN chain2 ;\nSHOW Pets ;\n");
    writeFile("chain2.txt", "OPEN chain3 ;\n");
    writeFile("chain3.txt", "OPEN data ;\nOPEN chain1 ;\n");
    writeFile("fan.txt", "OPEN fan1 ;\nOPEN fan1 ;\n");
    writeFile("fan1.txt", "OPEN fan2 ;\nOPEN fan2 ;\n");
    writeFile("fan2.txt", "OPEN more ;\nOPEN data ;\n");
    // Files that SAVE within their replay: one saves the history and opens
    // what it saved; a driver opens a file that saves itself.
    writeFile("saver.txt", "INSERT INTO Pets VALUES FROM ( 5 , \"Sam\" ) ;\n SAVE saved ;\nOPEN saved ;\n");
    writeFile("driver.txt", "OPEN self ;\nOPEN self ;\nOPEN self ;\n");
    writeFile("self.txt", "SAVE self ;\nSHOW Pets ;\n");
    ::mkdir("sub", 0755);
    writeFile("sub/data.txt", "CREATE TABLE Sub ( a VARCHAR(4) ) PRIMARY KEY ( a ) ;\nOPEN sub/deeper ;\n");
    writeFile("sub/deeper.txt", "INSERT INTO Sub VALUES FROM ( \"x\" ) ;\nSAVE sub/written ;\n");
    ::symlink("../data.txt", "sub/up.txt");
    // Run as root, a link and a world-writable file of another user (nobody,
    // 65534): in the sticky, world-writable scratch directory the kernel's
    // link protections (fs.protected_symlinks, fs.protected_regular) refuse
    // to follow the one and to open the other for writing, where they are on.
    if (::geteuid() == 0) {
        constexpr uid_t kNobody = 65534;
        if (::symlink("data.txt", "theirlink.txt") == 0 && ::lchown("theirlink.txt", kNobody, kNobody) != 0) {
            std::abort();
        }
        struct stat theirs {};
        if (::lstat("theirs.txt", &theirs) != 0) {
            writeFile("theirs.txt", "CREATE TABLE Theirs ( t INTEGER ) PRIMARY KEY ( t ) ;\n");
            if (::chmod("theirs.txt", 0666) != 0 || ::chown("theirs.txt", kNobody, kNobody) != 0) std::abort();
        }
    }
}

// The fixtures as laid out: what lstat said of each.
std::map<std::string, struct stat> laidOut;

// Whether what is at path is the fixture as it was laid out: the same
// inode, type, mode, number of links, size, and times of modification and
// of change. The kernel sets the time of change on every write, truncation,
// chmod, chown and link, and no call sets it back, so a fixture written and
// then given its old times again (which SAVE never does) is still seen as
// changed; its text need not be read. Hard links break together: a
// replaced data.txt leaves hard.txt with one link fewer.
bool isAsLaidOut(const std::string& path, const struct stat& status) {
    const auto found = laidOut.find(path);
    if (found == laidOut.end()) return false;
    const struct stat& was = found->second;
    if (status.st_ino != was.st_ino || status.st_mode != was.st_mode) return false;
    if (S_ISDIR(status.st_mode)) return true;
    return status.st_nlink == was.st_nlink && status.st_size == was.st_size &&
           status.st_mtim.tv_sec == was.st_mtim.tv_sec && status.st_mtim.tv_nsec == was.st_mtim.tv_nsec &&
           status.st_ctim.tv_sec == was.st_ctim.tv_sec && status.st_ctim.tv_nsec == was.st_ctim.tv_nsec;
}

// Calls visit(path, status) for each entry under directory ("." for the
// scratch directory), and descends into each directory that visit keeps.
template <typename Visit>
void walk(const std::string& directory, Visit visit) {
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr) return;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(directory == "." ? name : directory + "/" + name);
    }
    ::closedir(listing);
    for (const std::string& path : names) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) continue;
        if (visit(path, status) && S_ISDIR(status.st_mode)) walk(path, visit);
    }
}

// Notes the fixtures as they are now.
void recordFixtures() {
    laidOut.clear();
    walk(".", [](const std::string& path, const struct stat& status) {
        laidOut[path] = status;
        return true;
    });
}

// Puts the scratch directory back as layOutFixtures left it, removing what
// a session made or changed and making again only that: most inputs change
// a few files at most, and the lay-out itself is most of the system calls.
void restoreFixtures() {
    bool changed = false;
    walk(".", [&changed](const std::string& path, const struct stat& status) {
        if (isAsLaidOut(path, status)) return true;
        changed = true;
        if (S_ISDIR(status.st_mode)) {
            ::chmod(path.c_str(), 0700);
            removeTree(path);
            ::rmdir(path.c_str());
        } else {
            ::unlink(path.c_str());
        }
        return false;
    });
    for (const auto& [path, was] : laidOut) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) changed = true;
    }
    if (!changed) return;
    layOutFixtures();
    recordFixtures();
}

bool isNameCharacter(char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r'; }

// Keeps a "/" only as the one after "sub" at the start of a token.
void confine(std::string& input) {
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] != '/') continue;
        const bool kept = i >= 3 && input.compare(i - 3, 3, "sub") == 0 && (i == 3 || !isNameCharacter(input[i - 4]));
        if (!kept) input[i] = '_';
    }
}

// The big-input notation of the header.
std::string expand(std::string_view input) {
    std::string lines;
    std::size_t start = 0;
    while (start <= input.size() && lines.size() < kMostExpandedBytes) {
        std::size_t feed = input.find('\n', start);
        std::size_t end = feed == std::string_view::npos ? input.size() : feed;
        std::string_view line = input.substr(start, end - start);
        std::size_t times = 1;
        if (line.size() >= 4 && line.substr(0, 2) == "~~" && line[2] >= '0' && line[2] <= '9' && line[3] == ' ') {
            times = std::size_t{1} << (line[2] - '0' + 2);
            line.remove_prefix(4);
        }
        std::string expanded;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '~' && i + 1 < line.size() && line[i + 1] >= '0' && line[i + 1] <= '9') {
                expanded.append(std::size_t{1} << (line[i + 1] - '0' + 8), 'w');
                ++i;
            } else {
                expanded.push_back(line[i]);
            }
        }
        for (std::size_t k = 0; k < times && lines.size() < kMostExpandedBytes; ++k) {
            lines += expanded;
            lines.push_back('\n');
        }
        if (feed == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// Whether the line is an OPEN of full.txt, the link to /dev/full, which
// reads zeros without end: OPEN holds up to 1 GiB of that one line before it
// gives the file up, too much memory and time for a fuzz input. Those lines
// are not run; tests/hostile/open_budgets.sh has the case.
bool opensEndlessFile(std::string_view line) {
    auto token = [&line](std::size_t& at) {
        while (at < line.size() && !isNameCharacter(line[at])) ++at;
        const std::size_t first = at;
        while (at < line.size() && isNameCharacter(line[at])) ++at;
        return line.substr(first, at - first);
    };
    std::size_t at = 0;
    return token(at) == "OPEN" && token(at) == "full";
}

// Runs the lines; false once a statement has ended the run.
bool runSession(const std::string& input, dbms::DBEngine& engine, dbms::Session& session) {
    std::size_t historyBytes = 0;
    std::size_t counted = 0;
    std::size_t start = 0;
    const auto began = std::chrono::steady_clock::now();
    try {
        while (start < input.size()) {
            if (std::chrono::steady_clock::now() - began > caps.time) return true;
            std::size_t feed = input.find('\n', start);
            std::size_t end = feed == std::string::npos ? input.size() : feed;
            const dbms::CommandHistory& history = engine.viewCommands();
            for (; counted < history.size(); ++counted) historyBytes += history[counted].size() + 1;
            if (history.size() > caps.lines || historyBytes > caps.bytes) return true;
            const std::string_view line = std::string_view(input).substr(start, end - start);
            if (!opensEndlessFile(line)) dbms::parseLine(line, engine, session);
            start = end + 1;
        }
    } catch (const dbms::RunEnd&) {
        return false;
    }
    return true;
}

// Every relation's display, in registry order.
std::string displayAll(const dbms::DBEngine& engine) {
    std::ostringstream shown;
    {
        dbms::OutputRedirect redirect(shown);
        for (const dbms::Relation& relation : engine.getRelations()) {
            shown << "== " << relation.getTableName() << " (" << relation.getSize() << " attributes)\n";
            relation.display();
        }
    }
    return shown.str();
}

std::string fileText(const char* path) {
    std::string text;
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[1 << 16];
    ssize_t got = 0;
    while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    return text;
}

// SAVE, then OPEN on a fresh engine: every relation displays as before, and
// a SAVE of the fresh engine writes the same file again. The OPEN replays
// the whole session and costs as much again: a session that left the
// relations as they were at its start (only queries, statements refused,
// or changes undone) is checked only when evenIfUnchanged, so that a replay
// that makes what the session did not is still caught, less often.
void checkRoundTrip(dbms::DBEngine& engine, std::size_t budget, bool evenIfUnchanged) {
    const std::string before = displayAll(engine);
    if (!evenIfUnchanged && before == demonstrationDisplay) return;
    const std::string saveLine = std::string("SAVE ") + kOracleName + " ;";
    const std::string openLine = std::string("OPEN ") + kOracleName + " ;";
    const std::string saveAgainLine = std::string("SAVE ") + kOracleName + "-again ;";
    try {
        dbms::parse(saveLine, engine);
    } catch (const dbms::RunEnd&) {
        return;
    }
    // A save that succeeds has seen the whole history, its own line included;
    // one that failed (the file-size limit) leaves nothing to compare.
    if (engine.getSavedCount() != engine.viewCommands().size()) return;
    dbms::DBEngine fresh;
    fresh.setMemoryBudget(budget);
    dbms::buildDemoTables(fresh);
    {
        dbms::OutputRedirect quiet(discard);
        try {
            dbms::parse(openLine, fresh);
        } catch (const dbms::RunEnd&) {
            // The saved session ended its run at the same statement.
        }
    }
    const std::string after = displayAll(fresh);
    if (before != after) {
        std::fprintf(stderr, "round trip differs\n--- the session:\n%s\n--- after SAVE and OPEN:\n%s\n", before.c_str(),
                     after.c_str());
        std::abort();
    }
    try {
        dbms::parse(saveAgainLine, fresh);
    } catch (const dbms::RunEnd&) {
        return;
    }
    if (fresh.getSavedCount() != fresh.viewCommands().size()) return;
    const std::string first = fileText((std::string(kOracleName) + ".txt").c_str());
    const std::string again = fileText((std::string(kOracleName) + "-again.txt").c_str());
    if (first != again) {
        std::fprintf(stderr, "a saved file saved again differs\n--- first:\n%s\n--- again:\n%s\n", first.c_str(),
                     again.c_str());
        std::abort();
    }
}

struct Outcome {
    uint64_t hash;
    uint64_t bytes;
};

// Runs the session in a freshly laid out scratch directory; its standard
// output as a hash.
Outcome runInScratch(const std::string& input, std::size_t budget, bool hints, bool roundTrip, bool evenIfUnchanged) {
    HashBuffer hashed;
    std::ostream output(&hashed);
    {
        dbms::RunEndCatcher catchesRunEnd;
        dbms::DBEngine engine;
        engine.setMemoryBudget(budget);
        dbms::Session session;
        session.setHints(hints);
        {
            dbms::OutputRedirect redirect(output);
            dbms::buildDemoTables(engine);
            runSession(input, engine, session);
        }
        if (roundTrip) checkRoundTrip(engine, budget, evenIfUnchanged);
    }
    restoreFixtures();
    return {hashed.hash(), hashed.count()};
}

}  // namespace

// AddressSanitizer's quarantine of freed memory is 256 MB by default: each
// input here frees many blocks of file text and relations, and a full
// quarantine makes every free a walk and every fork a copy of its pages.
// 16 MB still holds what a use after free of one statement reaches.
extern "C" const char* __asan_default_options() {  // NOLINT(bugprone-reserved-identifier)
    return "quarantine_size_mb=16";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch = dbms::fuzz::makeScratchDirectory("dbms-session");
    // Sticky and writable for all, as /tmp is: where the link protections apply.
    if (::chmod(scratch.c_str(), 01777) != 0) std::abort();
    std::atexit([] {
        removeTree(scratch);
        ::rmdir(scratch.c_str());
    });
    {
        const dbms::fuzz::WorkingIn inScratch(scratch);
        layOutFixtures();
        recordFixtures();
    }
    // A write past the limit fails, as on a full disk, rather than ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit fileSize{kMostFileBytes, kMostFileBytes};
    ::setrlimit(RLIMIT_FSIZE, &fileSize);
    dbms::redirectOutput(&discard);
    std::cerr.rdbuf(&programLines);
    dbms::DBEngine demonstration;
    dbms::buildDemoTables(demonstration);
    demonstrationDisplay = displayAll(demonstration);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    confine(input);
    if ((mode & 2) != 0) input = expand(input);
    const std::size_t budget = (mode & 4) != 0 ? kSmallMemoryBudget : kMemoryBudget;
    uint64_t hash = 14695981039346656037U;
    for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211U;
    caps = SessionCaps{};
    if (hash % kLongOneIn == 0) {
        caps.lines *= kLongTimes;
        caps.bytes *= kLongTimes;
        caps.time *= kLongTimes;
    }

    const dbms::fuzz::WorkingIn inScratch(scratch);
    const bool hints = (mode & 1) != 0;
    const Outcome outcome = runInScratch(input, budget, hints, true, (hash >> 16) % kUnchangedOneIn == 0);
    // Hints write to standard error alone: without them standard output is
    // the same. Checked for one input with hints in kPlainAgainOneIn, by the
    // hash, for it runs the whole session again: a hint that reaches standard
    // output does so wherever its branch runs, in many inputs, while the
    // hints run itself, with all its other checks, is every such input's.
    if (hints && (hash >> 8) % kPlainAgainOneIn == 0) {
        const Outcome plain = runInScratch(input, budget, false, false, false);
        if (plain.hash != outcome.hash || plain.bytes != outcome.bytes) {
            std::fprintf(stderr, "standard output differs with hints (%llu bytes) and without (%llu bytes)\n",
                         static_cast<unsigned long long>(outcome.bytes), static_cast<unsigned long long>(plain.bytes));
            std::abort();
        }
    }
    return 0;
}
