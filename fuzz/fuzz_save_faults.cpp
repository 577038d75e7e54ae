// libFuzzer target: SAVE (DurableFile) while system calls fail as the input
// chooses (tests/faults/SystemCallFaults.h). The first bytes choose the file
// that the name holds (none, a file of one name, of two names, with an
// extended attribute), the faults' setting (no O_TMPFILE, no /proc, short
// transfers) and the length of the new text; each three bytes after them
// fail one kind of call, at its nth use, with one errno of a list (EINTR,
// EAGAIN, ENOSPC, EDQUOT, EIO, EMFILE, EXDEV, EBUSY, EPERM, ERANGE, ...).
// After the SAVE the name must hold the new text whole when it succeeded,
// and otherwise the old text byte for byte (or, for a file written in place,
// the new text's first part over the old, or all of it); no other name may be left in the
// directory, and a failure carries the path and an errno of the faults, and
// is described with its operation, the path and the reason.
// Anything else aborts.
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "faults/SystemCallFaults.h"
#include "fuzz/FuzzSupport.h"
#include "store/io/DurableFile.h"

namespace {

using dbms::DurableFile;
using dbms::IoStatus;
namespace faults = dbms::faults;

constexpr int kErrors[] = {EINTR, EAGAIN, ENOSPC, EDQUOT, EIO, EMFILE, EXDEV, EBUSY, EPERM, ERANGE, EEXIST, EINVAL};
constexpr std::size_t kMostLines = 40000;

[[noreturn]] void wrong(const char* what, const IoStatus& status) {
    std::fprintf(stderr, "fuzz_save_faults: %s (status: %s)\n", what, status.describe().c_str());
    std::abort();
}

std::string contentOf(const char* name) {
    std::ifstream file(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> entries() {
    std::vector<std::string> names;
    DIR* directory = ::opendir(".");
    if (directory == nullptr) std::abort();
    while (const dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

// Whether file is the new text's first part written over the old text.
bool newOverOld(const std::string& file, const std::string& before, const std::string& after) {
    if (file.size() != before.size()) {
        return file.size() > before.size() && file.size() <= after.size() && after.compare(0, file.size(), file) == 0;
    }
    std::size_t same = 0;
    while (same < file.size() && same < after.size() && file[same] == after[same]) ++same;
    std::size_t old = file.size();
    while (old > 0 && file[old - 1] == before[old - 1]) --old;
    return old <= same;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const std::string scratch = dbms::fuzz::makeScratchDirectory("dbms-fuzz-save");
    if (size < 2) return 0;
    dbms::fuzz::WorkingIn working(scratch);
    dbms::fuzz::emptyWorkingDirectory();
    faults::reset();

    const unsigned kind = data[0] & 3U;
    const std::string before = kind == 0 ? "" : std::string(1 + (data[0] >> 4) * 4096, 'o') + "\n";
    if (kind != 0) {
        std::ofstream("db.txt", std::ios::binary) << before;
        if (kind == 2 && ::link("db.txt", "other.txt") != 0) std::abort();
        if (kind == 3) ::setxattr("db.txt", "user.note", "kept", 4, 0);
    }
    std::vector<std::string> expectedNames;
    if (kind != 0) expectedNames.emplace_back("db.txt");
    if (kind == 2) expectedNames.emplace_back("other.txt");

    const std::size_t lines = std::min<std::size_t>(kMostLines, std::size_t{data[1]} * 160 + 1);
    std::string after;
    for (std::size_t i = 0; i < lines; ++i) after += "INSERT INTO T VALUES FROM ( " + std::to_string(i) + " ) ;\n";

    std::vector<int> injected;
    faults::noUnnamedFiles((data[0] & 4U) != 0);
    faults::noProc((data[0] & 8U) != 0 && ::geteuid() == 0);
    for (std::size_t at = 2; at + 3 <= size && injected.size() < 8; at += 3) {
        const auto call = static_cast<faults::Call>(data[at] % faults::kCalls);
        if (data[at] >= 0xF0) {
            faults::shortTransfers(std::size_t{1} << (data[at + 1] % 20));
            continue;
        }
        const int error = kErrors[data[at + 2] % std::size(kErrors)];
        faults::failCall(call, 1U + data[at + 1] % 24, error, (data[at + 2] & 0x80U) != 0);
        injected.push_back(error);
    }

    IoStatus status;
    bool inPlace = kind == 2;
    {
        DurableFile file("db.txt");
        status = file.open();
        if (status.ok()) {
            std::size_t start = 0;
            while (start < after.size()) {
                std::size_t end = after.find('\n', start);
                file.writeLine(std::string_view(after).substr(start, end - start));
                start = end + 1;
            }
            status = file.commit();
            inPlace = inPlace || file.wroteInPlace();
        }
    }
    faults::reset();

    std::vector<std::string> names = entries();
    if (status.ok()) {
        if (contentOf("db.txt") != after) wrong("a SAVE that succeeded left another text", status);
        if (kind == 2 && contentOf("other.txt") != after) wrong("the other name holds another text", status);
        if (kind == 0) expectedNames.emplace_back("db.txt");
    } else {
        if (status.path != "db.txt") wrong("a failure without the path", status);
        // As logs and test failures give it: "VERB db.txt: REASON".
        const std::string described = status.describe();
        if (!described.ends_with(" db.txt: " + status.reason()) || described.starts_with("none ")) {
            wrong("a failure described without its operation, path or reason", status);
        }
        if (std::find(injected.begin(), injected.end(), status.error) == injected.end() && status.error != ENOENT &&
            status.error != EEXIST && status.error != EMFILE) {
            wrong("a failure with an errno that no fault gave", status);
        }
        if (kind != 0) {
            const std::string left = contentOf("db.txt");
            // In place, a sync that fails after the write leaves the new text whole.
            if (left != before && !(inPlace && (left == after || newOverOld(left, before, after)))) {
                wrong("a failed SAVE changed the file", status);
            }
        }
    }
    if (names != expectedNames) wrong("a name is left in the directory, or one is missing", status);
    return 0;
}
