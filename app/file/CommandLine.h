#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dbms {

// The command line of dbms-file, read whole before anything runs:
//   dbms-file import [--tsv] [--key A,B] [--blank-as C] [--force] FILE NAME
//   dbms-file show [--format box|csv|markdown|sql] [--all] NAME [RELATION...]
//   dbms-file list NAME
//   dbms-file check SCRIPT
//   dbms-file compare [--unordered | --set] [--format text|json] EXPECTED ACTUAL [RELATION...]
// and --help and --version. Options may stand anywhere after the
// subcommand, as --opt VALUE or --opt=VALUE; "--" ends them.
class CommandLine {
public:
    enum class Action { Help, Version, Import, Show, List, Check, Compare };
    enum class Format { Box, Csv, Markdown, Sql };

    // Reads argv; false, with error() set, for a line that asks for nothing that can run.
    bool read(int argc, const char* const* argv);

    Action action = Action::Help;
    std::vector<std::string> operands;
    bool tsv = false;
    bool force = false;
    bool all = false;
    std::vector<std::string> key;
    std::optional<std::string> blankAs;
    Format format = Format::Box;
    // compare: tuples as multisets or as sets rather than lists; the report as JSON.
    bool unordered = false;
    bool asSets = false;
    bool json = false;

    const std::string& error() const { return error_; }
    static const char* usage();

private:
    bool fail(std::string message);

    std::string error_;
};

}  // namespace dbms
