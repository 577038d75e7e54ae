// libFuzzer target of dbms-file's commands, run here as its main runs them:
// the input is imported as a CSV or TSV file, and the database file made is
// shown in every format, listed and checked; the input is also checked as a
// script, run, and compared with the database file; the database file is
// compared with itself; and the input is imported as stanzas without
// --force, twice. The first byte chooses the import's options, the second show's:
//   byte 0: bit 0 --tsv, 1 --blank-as _, 2 --key (the text before the first
//           separator), 3 --pad, 4 --collapse, 5 --skip 1, 6 --comment #,
//           7 --empty-as-null for show;
//   byte 1: bits 0-5 --max-width (8 + 4 times their value), 6 --expanded,
//           7 --limit 3.
// The checks: nothing aborts; every status is 0, 1 or 2; no command writes
// more than kGrowth times the input and kSlack bytes on standard output or
// standard error; and the SQL export, read by a model of a loader (below)
// that takes exactly what SqlFormat writes and refuses anything else, gives
// back the CSV export's names and tuples and nothing else, or, when it
// leaves the relation out, holds no table at all and has status 1; a
// database file never differs from itself; and the second import without
// --force is refused (status 1) and leaves the first one's file as it was.
// Standard output and standard error of each command go to files in memory;
// a command whose output outgrows kMostFileBytes fails to write (SIGXFSZ is
// ignored) and is caught by the bound.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/CommandLine.h"
#include "app/file/CompareCommand.h"
#include "app/file/FileCommands.h"
#include "fuzz/FuzzSupport.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr std::size_t kGrowth = 64;
constexpr std::size_t kSlack = std::size_t{64} << 10;
// No file of the process may grow past this: a command whose output would
// outgrow it fails to write instead of filling memory.
constexpr rlim_t kMostFileBytes = rlim_t{256} << 20;

std::string scratch;
int savedOutput = -1;
int savedError = -1;
int outputCapture = -1;
int errorCapture = -1;

[[noreturn]] void finding(const std::string& what, std::string_view output = {}) {
    const std::string text = "fuzz_file: " + what + "\n" + std::string(output.substr(0, 2000)) + "\n";
    if (savedError >= 0) {
        [[maybe_unused]] const ssize_t written = ::write(savedError, text.data(), text.size());
        ::dup2(savedError, STDERR_FILENO);
    }
    std::abort();
}

struct Run {
    int status = 0;
    std::string output;
    std::string errors;
};

void emptyCapture(int capture) {
    if (::ftruncate(capture, 0) != 0 || ::lseek(capture, 0, SEEK_SET) != 0) finding("cannot empty a capture");
}

std::string captured(int capture) {
    struct stat status {};
    if (::fstat(capture, &status) != 0) finding("cannot read a capture");
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    if (::pread(capture, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
        finding("cannot read a capture");
    }
    return text;
}

// Runs dbms-file with words, its standard output and standard error each
// going to a file of memory, read back afterwards.
Run runFile(std::vector<std::string> words) {
    words.insert(words.begin(), "dbms-file");
    std::vector<const char*> argv;
    argv.reserve(words.size());
    for (const std::string& word : words) argv.push_back(word.c_str());
    Run run;
    dbms::CommandLine command;
    std::cout.flush();
    std::cerr.flush();
    emptyCapture(outputCapture);
    emptyCapture(errorCapture);
    ::dup2(outputCapture, STDOUT_FILENO);
    ::dup2(errorCapture, STDERR_FILENO);
    if (!command.read(static_cast<int>(argv.size()), argv.data())) {
        std::cerr << "dbms-file: " << command.error() << '\n';
        run.status = 2;
    } else {
        using Action = dbms::CommandLine::Action;
        switch (command.action) {
            case Action::Import:
                run.status = dbms::runImport(command);
                break;
            case Action::Show:
                run.status = dbms::runShow(command);
                break;
            case Action::List:
                run.status = dbms::runList(command);
                break;
            case Action::Check:
                run.status = dbms::runCheck(command);
                break;
            case Action::Run:
                run.status = dbms::runScript(command);
                break;
            case Action::Compare:
                run.status = dbms::runCompare(command);
                break;
            default:
                finding("a command line that runs no command of this target");
        }
    }
    std::cout.flush();
    std::cerr.flush();
    ::dup2(savedError, STDERR_FILENO);
    ::dup2(savedOutput, STDOUT_FILENO);
    run.output = captured(outputCapture);
    run.errors = captured(errorCapture);
    if (run.status < 0 || run.status > 2) finding("status " + std::to_string(run.status) + " of " + words[1]);
    return run;
}

void checkBound(const Run& run, std::size_t input, const std::string& what) {
    for (const std::string* text : {&run.output, &run.errors}) {
        if (text->size() > kGrowth * input + kSlack) {
            finding(what + " wrote " + std::to_string(text->size()) + " bytes for an input of " +
                    std::to_string(input));
        }
    }
}

// The CSV export (CsvFormat): fields quoted with '"' or bare, "\r\n" after each tuple.
Rows readCsv(std::string_view text) {
    Rows rows;
    std::vector<std::string> row;
    std::string field;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            ++i;
            while (true) {
                if (i >= text.size()) finding("an unended quote in the CSV export", text);
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
        } else {
            while (i < text.size() && text[i] != ',' && text[i] != '\r') field += text[i++];
        }
        row.push_back(std::move(field));
        field.clear();
        if (i < text.size() && text[i] == ',') {
            ++i;
            continue;
        }
        if (!text.substr(i).starts_with("\r\n")) finding("a field of the CSV export ends in neither , nor CRLF", text);
        i += 2;
        rows.push_back(std::move(row));
        row.clear();
    }
    return rows;
}

// A model of a loader of the SQL export: reads exactly the statements
// SqlFormat writes, BEGIN; CREATE TABLE "name" ("a" TYPE, ..., PRIMARY KEY
// ("a", ...)); INSERT INTO "name" VALUES (...), ...; COMMIT; and gives the
// column names and then the tuples (NULL read as ""). Any other text, a NUL
// byte (where a shell would end the line) or bytes that are not UTF-8 are
// findings.
class SqlLoader {
public:
    explicit SqlLoader(std::string_view text) : text_(text) {}

    // The names and tuples; false when the export holds no table.
    bool load(Rows& rows) {
        if (text_.find('\0') != std::string_view::npos) finding("a NUL byte in the SQL export", text_);
        if (!validUtf8()) finding("bytes that are not UTF-8 in the SQL export", text_);
        expect("BEGIN;\n");
        if (take("COMMIT;\n")) {
            if (at_ != text_.size()) finding("text after COMMIT in the SQL export", text_);
            return false;
        }
        expect("CREATE TABLE ");
        const std::string name = identifier();
        expect(" (");
        std::vector<std::string> names;
        std::vector<bool> bare;
        do {
            if (take("PRIMARY KEY (")) {
                do identifier();
                while (take(", "));
                expect(")");
                break;
            }
            names.push_back(identifier());
            expect(" ");
            const std::string type = word();
            bare.push_back(type == "INTEGER" || type == "BIGINT");
            if (type == "VARCHAR") {
                expect("(");
                if (word().empty()) fail("a VARCHAR without its length");
                expect(")");
            } else if (!bare.back() && type != "TEXT") {
                fail("a column type");
            }
        } while (take(", "));
        expect(");\n");
        rows.push_back(names);
        while (take("INSERT INTO ")) {
            if (identifier() != name) fail("an INSERT into another table");
            expect(" VALUES\n(");
            while (true) {
                std::vector<std::string> tuple;
                for (std::size_t k = 0; k < names.size(); ++k) {
                    if (k > 0) expect(", ");
                    tuple.push_back(value(bare[k]));
                }
                expect(")");
                rows.push_back(std::move(tuple));
                if (take(";\n")) break;
                expect(",\n(");
            }
        }
        expect("COMMIT;\n");
        if (at_ != text_.size()) fail("text after COMMIT");
        return true;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        finding(what + " at byte " + std::to_string(at_) + " of the SQL export", text_);
    }
    bool take(std::string_view expected) {
        if (!text_.substr(at_).starts_with(expected)) return false;
        at_ += expected.size();
        return true;
    }
    void expect(std::string_view expected) {
        if (!take(expected)) fail("not \"" + std::string(expected) + "\"");
    }
    // Text in quote, the quote doubled within.
    std::string quoted(char quote) {
        expect(std::string_view(&quote, 1));
        std::string text;
        while (true) {
            if (at_ >= text_.size()) fail("an unended quote");
            const char c = text_[at_++];
            if (c == quote) {
                if (at_ < text_.size() && text_[at_] == quote) {
                    ++at_;
                } else {
                    return text;
                }
            }
            text += c;
        }
    }
    std::string identifier() { return quoted('"'); }
    // Letters and digits, as a type or a length.
    std::string word() {
        const std::size_t start = at_;
        while (at_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[at_])) != 0)) ++at_;
        return std::string(text_.substr(start, at_ - start));
    }
    std::string value(bool bareColumn) {
        if (take("NULL")) return "";
        if (!bareColumn) return quoted('\'');
        const std::size_t start = at_;
        take("-");
        if (word().empty()) fail("an integer without digits");
        for (std::size_t i = start; i < at_; ++i) {
            if (std::isdigit(static_cast<unsigned char>(text_[i])) == 0 && !(i == start && text_[i] == '-')) {
                fail("an integer that is not digits");
            }
        }
        return std::string(text_.substr(start, at_ - start));
    }
    bool validUtf8() const {
        std::size_t i = 0;
        while (i < text_.size()) {
            const auto lead = static_cast<unsigned char>(text_[i]);
            const std::size_t length = lead < 0x80                   ? 1
                                       : lead >= 0xC2 && lead < 0xE0 ? 2
                                       : lead >= 0xE0 && lead < 0xF0 ? 3
                                       : lead >= 0xF0 && lead < 0xF5 ? 4
                                                                     : 0;
            if (length == 0 || i + length > text_.size()) return false;
            for (std::size_t k = 1; k < length; ++k) {
                if ((static_cast<unsigned char>(text_[i + k]) & 0xC0) != 0x80) return false;
            }
            i += length;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

std::string fileText(const char* name) {
    const int file = ::open(name, O_RDONLY | O_CLOEXEC);
    if (file < 0) finding(std::string("cannot open ") + name);
    const std::string text = captured(file);
    ::close(file);
    return text;
}

void writeFile(const char* name, std::string_view text) {
    const int file = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0 || ::write(file, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        finding(std::string("cannot write ") + name);
    }
    ::close(file);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch = dbms::fuzz::makeScratchDirectory("dbms-fuzz-file");
    savedOutput = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 10);
    savedError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    outputCapture = ::memfd_create("dbms-file-output", MFD_CLOEXEC);
    errorCapture = ::memfd_create("dbms-file-errors", MFD_CLOEXEC);
    if (savedOutput < 0 || savedError < 0 || outputCapture < 0 || errorCapture < 0) {
        std::perror("fuzz_file: cannot set up the capture");
        std::exit(1);
    }
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit files{};
    if (::getrlimit(RLIMIT_FSIZE, &files) == 0 &&
        (files.rlim_max == RLIM_INFINITY || files.rlim_max > kMostFileBytes)) {
        files.rlim_cur = kMostFileBytes;
        ::setrlimit(RLIMIT_FSIZE, &files);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 2 || size > 65536) return 0;
    const unsigned importChoice = data[0];
    const unsigned showChoice = data[1];
    const std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    dbms::fuzz::WorkingIn here(scratch);
    dbms::fuzz::emptyWorkingDirectory();
    writeFile("in.csv", input);

    std::vector<std::string> import = {"import", "--force"};
    if ((importChoice & 1U) != 0) import.emplace_back("--tsv");
    if ((importChoice & 2U) != 0) import.emplace_back("--blank-as=_");
    if ((importChoice & 4U) != 0) {
        const std::string_view first =
            input.substr(0, input.find_first_of((importChoice & 1U) != 0 ? "\t\r\n" : ",\r\n"));
        import.push_back("--key=" + std::string(first));
    }
    if ((importChoice & 8U) != 0) import.emplace_back("--pad");
    if ((importChoice & 16U) != 0) import.emplace_back("--collapse");
    if ((importChoice & 32U) != 0) import.emplace_back("--skip=1");
    if ((importChoice & 64U) != 0) import.emplace_back("--comment=#");
    import.emplace_back("--");
    import.emplace_back("in.csv");
    import.emplace_back("db");
    checkBound(runFile(import), size, "import");

    // The input as a script, each "/" read as "_" so that no OPEN leaves the directory.
    std::string script(input);
    for (char& c : script) c = c == '/' ? '_' : c;
    writeFile("script.txt", script);
    checkBound(runFile({"check", "script.txt"}), size, "check of the input");
    checkBound(runFile({"run", "--format=csv", "script.txt"}), size, "run of the input");
    // Without --force an import makes a new file, and leaves one that is there as it is.
    checkBound(runFile({"import", "--stanzas", "--", "in.csv", "stanzas"}), size, "import --stanzas");
    if (::access("stanzas.txt", F_OK) == 0) {
        const std::string made = fileText("stanzas.txt");
        const Run again = runFile({"import", "--stanzas", "--", "in.csv", "stanzas"});
        if (again.status != 1 || fileText("stanzas.txt") != made) {
            finding("an import without --force over a file of status " + std::to_string(again.status), again.errors);
        }
    }
    if (::access("db.txt", F_OK) != 0) return 0;

    struct stat made {};
    ::stat("db.txt", &made);
    const std::size_t base = size + static_cast<std::size_t>(made.st_size);
    std::vector<std::string> options = {"--max-width=" + std::to_string(8 + 4 * (showChoice & 63U))};
    if ((showChoice & 64U) != 0) options.emplace_back("--expanded");
    if ((showChoice & 128U) != 0) options.emplace_back("--limit=3");
    for (const char* format : {"box", "markdown", "pgcopy"}) {
        std::vector<std::string> show = {"show", std::string("--format=") + format};
        if (std::string_view(format) == "box") show.insert(show.end(), options.begin(), options.end());
        if (std::string_view(format) == "markdown" && (showChoice & 128U) != 0) show.emplace_back("--limit=3");
        show.emplace_back("db");
        checkBound(runFile(show), base, std::string("show --format ") + format);
    }
    checkBound(runFile({"list", "db"}), base, "list");
    checkBound(runFile({"check", "db.txt"}), base, "check of the database file");
    checkBound(runFile({"compare", "db.txt", "script.txt"}), base, "compare with the input");
    const Run same = runFile({"compare", "--set", "--format=json", "db.txt", "db.txt"});
    checkBound(same, base, "compare --set of the file with itself");
    if (same.status == 1) finding("a database file differs from itself", same.output);

    const Run csv = runFile({"show", "--format=csv", "db"});
    checkBound(csv, base, "show --format csv");
    std::vector<std::string> sqlWords = {"show", "--format=sql", "db"};
    if ((importChoice & 128U) != 0) sqlWords.insert(sqlWords.begin() + 1, "--empty-as-null");
    const Run sql = runFile(sqlWords);
    checkBound(sql, base, "show --format sql");
    Rows loaded;
    if (SqlLoader(sql.output).load(loaded)) {
        if (loaded != readCsv(csv.output))
            finding("the SQL export loads other tuples than the CSV export holds", sql.output);
    } else if (!csv.output.empty() && sql.status != 1) {
        finding("an SQL export without its table, of status " + std::to_string(sql.status), sql.errors);
    }
    return 0;
}
