#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dbms {

// The command line of dbms-file, read whole before anything runs:
//   dbms-file import [--tsv] [--key A,B] [--blank-as C] [--force] [--quiet] [layout options] FILE NAME
//   dbms-file show [SHOW OPTIONS] NAME [RELATION...]
//   dbms-file run [SHOW OPTIONS] FILE|- [RELATION...]
//   dbms-file list NAME
//   dbms-file check SCRIPT
//   dbms-file compare [--unordered | --set] [--format text|json] EXPECTED ACTUAL [RELATION...]
// and --help and --version. Options may stand anywhere after the
// subcommand, as --opt VALUE or --opt=VALUE; "--" ends them.
class CommandLine {
public:
    enum class Action { Help, Version, Import, Show, Run, List, Check, Compare };
    enum class Format { Box, Csv, Markdown, Sql, PgCopy };

    // Reads argv; false, with error() set, for a line that asks for nothing that can run.
    bool read(int argc, const char* const* argv);

    Action action = Action::Help;
    std::vector<std::string> operands;
    bool tsv = false;
    bool force = false;
    bool all = false;
    std::vector<std::string> key;
    std::optional<std::string> blankAs;
    // The layout and the text of an import: --delimiter, --collapse, --comment, --skip, --header, --pad, --encoding,
    // --as.
    std::optional<char> delimiter;
    bool collapse = false;
    std::string comment;
    std::size_t skip = 0;
    std::vector<std::string> header;
    bool pad = false;
    bool stanzas = false;
    std::string encoding;
    std::string as;
    // --map's lists, joined by commas (import and show).
    std::string map;
    Format format = Format::Box;
    // Of show and run: empty values as NULL (sql, pgcopy); at most maxWidth
    // columns a line and limit tuples a relation, or a field a line (box).
    bool emptyAsNull = false;
    bool expanded = false;
    std::optional<std::size_t> maxWidth;
    std::optional<std::size_t> limit;
    // compare: tuples as multisets or as sets rather than lists; the report as JSON.
    bool unordered = false;
    bool asSets = false;
    bool json = false;
    // No progress line on standard error, even at a terminal.
    bool quiet = false;

    const std::string& error() const { return error_; }
    static const char* usage();

private:
    bool fail(std::string message);
    bool readValue(const std::string& option, const std::string& value);
    bool readNumber(const std::string& option, const std::string& value, std::size_t& number);
    bool fitsFormat();

    std::string error_;
};

}  // namespace dbms
