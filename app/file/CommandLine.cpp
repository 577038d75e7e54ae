#include "app/file/CommandLine.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace dbms {
namespace {

struct Subcommand {
    std::string_view name;
    CommandLine::Action action;
    // The options it takes, and how many operands: at least, at most (npos: any).
    std::vector<std::string_view> options;
    std::size_t least;
    std::size_t most;
    std::string_view form;
};

const std::vector<Subcommand>& subcommands() {
    static const std::vector<Subcommand> kSubcommands = {
        {"import",
         CommandLine::Action::Import,
         {"--tsv", "--key", "--blank-as", "--force"},
         2,
         2,
         "dbms-file import [--tsv] [--key A,B] [--blank-as C] [--force] FILE NAME"},
        {"show",
         CommandLine::Action::Show,
         {"--format", "--all"},
         1,
         std::string::npos,
         "dbms-file show [--format box|csv|markdown|sql] [--all] NAME [RELATION...]"},
        {"list", CommandLine::Action::List, {}, 1, 1, "dbms-file list NAME"},
        {"check", CommandLine::Action::Check, {}, 1, 1, "dbms-file check SCRIPT"},
    };
    return kSubcommands;
}

std::vector<std::string> splitNames(std::string_view list) {
    std::vector<std::string> names;
    while (true) {
        std::size_t comma = list.find(',');
        names.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace

const char* CommandLine::usage() {
    return R"(Usage:
  dbms-file import [--tsv] [--key A,B] [--blank-as C] [--force] FILE NAME
  dbms-file show [--format box|csv|markdown|sql] [--all] NAME [RELATION...]
  dbms-file list NAME
  dbms-file check SCRIPT
  dbms-file --help | --version

Works on the database files of dbms. NAME is a database name as OPEN takes
it, without ".txt": the file is NAME.txt.

import     Makes NAME.txt from the CSV (RFC 4180) or TSV file FILE, whose first
           record names the attributes: a CREATE TABLE line and an INSERT line
           a record, so that OPEN NAME ; rebuilds the relation, named after the
           last part of NAME. A column of whole numbers is INTEGER, any other
           VARCHAR of its longest value. Nothing is written when a value cannot
           be carried; the message gives the file, line and column.
  --tsv          FILE is tab-separated, without quoting
  --key A,B      the attributes A and B make the PRIMARY KEY (their values must not repeat)
  --blank-as C   write each blank of a value or a header name as C (a value cannot hold a blank)
  --force        replace NAME.txt when it exists

show       Replays NAME.txt as dbms would, saving nothing, and writes each
           relation it made (or those named RELATION), in registry order.
  --format F     box (a table for people, the default), csv, markdown or sql
                 (CREATE TABLE and INSERT statements for sqlite3 and PostgreSQL)
  --all          the demonstration relations Food and MoarFood too

list       Each relation of NAME.txt with its attributes, types, key and tuples.

check      Runs the statement script SCRIPT in a scratch engine, writing no file,
           and lists each line that writes an error message, is rejected or ends
           the run, as FILE:LINE: message, with the hint dbms gives at a terminal;
           also an OPEN that dbms refuses or cannot open, and one of a file that a
           SAVE before it would have written, whose replay it cannot tell.

Exit status: 0 when all went well; 1 when an import was refused, show left a
relation out or its replay ended early, or check found a problem; 2 for a
command line that cannot run, a file that cannot be read or written, or
memory that ran out (in the command or in its replay).

Examples:
  dbms-file import --blank-as _ --key id staff.csv shop
  dbms-file show --format sql shop > shop.sql
  dbms-file list shop
  dbms-file check script.txt
)";
}

bool CommandLine::fail(std::string message) {
    error_ = std::move(message);
    return false;
}

bool CommandLine::read(int argc, const char* const* argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    for (const std::string& word : words) {
        if (word == "--") break;
        if (word == "--help" || word == "-h") {
            action = Action::Help;
            return true;
        }
        if (word == "--version") {
            action = Action::Version;
            return true;
        }
    }
    if (words.empty()) return fail("no subcommand (import, show, list or check); dbms-file --help tells more");
    const Subcommand* chosen = nullptr;
    for (const Subcommand& subcommand : subcommands()) {
        if (subcommand.name == words.front()) chosen = &subcommand;
    }
    if (chosen == nullptr) {
        if (words.front().starts_with("-"))
            return fail("unknown option " + words.front() + "; dbms-file --help lists them");
        return fail("unknown subcommand \"" + words.front() + "\" (import, show, list or check)");
    }
    action = chosen->action;
    bool optionsEnd = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (optionsEnd || word == "-" || !word.starts_with("-")) {
            operands.push_back(word);
            continue;
        }
        if (word == "--") {
            optionsEnd = true;
            continue;
        }
        std::string option = word;
        std::optional<std::string> value;
        if (std::size_t equals = word.find('='); equals != std::string::npos) {
            option = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        if (std::ranges::find(chosen->options, option) == chosen->options.end()) {
            return fail("unknown option " + option + " for " + std::string(chosen->name) + " (" +
                        std::string(chosen->form) + ")");
        }
        const bool needsValue = option == "--key" || option == "--blank-as" || option == "--format";
        if (needsValue && !value) {
            if (i + 1 == words.size()) return fail(option + " needs a value (" + std::string(chosen->form) + ")");
            value = words[++i];
        }
        if (!needsValue && value) return fail(option + " takes no value");
        if (option == "--tsv") tsv = true;
        if (option == "--force") force = true;
        if (option == "--all") all = true;
        if (option == "--key") key = splitNames(*value);
        if (option == "--blank-as") blankAs = *value;
        if (option == "--format") {
            if (*value == "box") {
                format = Format::Box;
            } else if (*value == "csv") {
                format = Format::Csv;
            } else if (*value == "markdown") {
                format = Format::Markdown;
            } else if (*value == "sql") {
                format = Format::Sql;
            } else {
                return fail("unknown format \"" + *value + "\" (box, csv, markdown or sql)");
            }
        }
    }
    if (operands.size() < chosen->least || operands.size() > chosen->most) {
        return fail(std::string(operands.size() < chosen->least ? "missing operand" : "too many operands") + " (" +
                    std::string(chosen->form) + ")");
    }
    return true;
}

}  // namespace dbms
