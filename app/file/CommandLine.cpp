/*
 * Turns the arguments of dbms-file into the fields of a CommandLine, and holds its help text. read
 * looks up the subcommand in a table that says which options and how many operands it takes, then
 * goes through the words once, setting flags itself and handing values to readValue; the checks
 * that need all the words, operand count and format, come last. The first error ends the reading:
 * fail keeps its message and the false it returns is passed up. Fields set before an error stay
 * set, and operands and maps are appended, so an object serves for one command line.
 */
#include "app/file/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace dbms {
namespace {

// A row of the table that read checks a command line against. The views point to string literals,
// which outlive the table.
struct Subcommand {
    std::string_view name;
    CommandLine::Action action;
    // The options it takes, and how many operands: at least, at most (npos: any).
    std::vector<std::string_view> options;
    std::size_t least;
    std::size_t most;
    // The usage line that messages about a wrong option or operand quote in parentheses.
    std::string_view form;
};

// The table is built at the first call and kept, so read may hold a pointer to a row. show and run
// share one list of options, which has to be declared before the table that copies it.
const std::vector<Subcommand>& subcommands() {
    static const std::vector<std::string_view> kShowOptions = {"--format",    "--all",   "--empty-as-null",
                                                               "--max-width", "--limit", "--expanded",
                                                               "--map",       "--quiet"};
    // An option listed here is merely accepted: its effect is in read or readValue, and one that
    // takes a value must also stand in kValued. An option listed here but handled nowhere would be
    // taken without a word and do nothing. The text of usage repeats these forms and is kept in
    // step by hand.
    static const std::vector<Subcommand> kSubcommands = {
        {"import",
         CommandLine::Action::Import,
         {"--tsv", "--key", "--blank-as", "--force", "--delimiter", "--collapse", "--comment", "--skip", "--header",
          "--pad", "--stanzas", "--encoding", "--map", "--as", "--quiet"},
         2,
         2,
         "dbms-file import [--tsv] [--key A,B] [--blank-as C] [--force] [--quiet] [layout options] FILE NAME"},
        {"show", CommandLine::Action::Show, kShowOptions, 1, std::string::npos,
         "dbms-file show [--format F] [--all] [--map M] [--quiet] [box and SQL options] NAME [RELATION...]"},
        {"run", CommandLine::Action::Run, kShowOptions, 1, std::string::npos,
         "dbms-file run [--format F] [--all] [--map M] [--quiet] [box and SQL options] FILE|- [RELATION...]"},
        {"list", CommandLine::Action::List, {"--quiet"}, 1, 1, "dbms-file list [--quiet] NAME"},
        {"check", CommandLine::Action::Check, {"--quiet"}, 1, 1, "dbms-file check [--quiet] SCRIPT"},
        {"compare",
         CommandLine::Action::Compare,
         {"--unordered", "--set", "--format", "--quiet"},
         2,
         std::string::npos,
         "dbms-file compare [--unordered | --set] [--format text|json] [--quiet] EXPECTED ACTUAL [RELATION...]"},
    };
    return kSubcommands;
}

// Empty names are kept, not skipped: "A,,B" gives "A", "" and "B", and an empty list gives one
// empty name, so the result has one name more than the list has commas.
std::vector<std::string> splitNames(std::string_view list) {
    std::vector<std::string> names;
    while (true) {
        std::size_t comma = list.find(',');
        // Without a comma the count is npos, and substr takes all that is left.
        names.emplace_back(list.substr(0, comma));
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return names;
}

}  // namespace

const char* CommandLine::usage() {
    // A raw string: quotes and backslashes print as they stand, so the \n of the printf example
    // reaches the reader as two characters. The text starts right after the parenthesis, or the
    // help would begin with an empty line, and it must not hold a closing parenthesis followed by
    // a quote, which would end it.
    return R"(Usage:
  dbms-file import [--tsv] [--key A,B] [--blank-as C] [--force] [--quiet] [layout options] FILE NAME
  dbms-file show [--format F] [--all] [--map M] [OPTIONS] NAME [RELATION...]
  dbms-file run [--format F] [--all] [--map M] [OPTIONS] FILE|- [RELATION...]
  dbms-file list [--quiet] NAME
  dbms-file check [--quiet] SCRIPT
  dbms-file compare [--unordered | --set] [--format text|json] [--quiet] EXPECTED ACTUAL [RELATION...]
  dbms-file --help | --version

Works on the database files of dbms. NAME is a database name as OPEN takes
it, without ".txt": the file is NAME.txt.

import     Makes NAME.txt from the CSV (RFC 4180) or TSV file FILE, whose first
           record names the attributes: a CREATE TABLE line and an INSERT line
           a record, so that OPEN NAME ; rebuilds the relation, named after the
           last part of NAME. A column of whole numbers is INTEGER, any other
           VARCHAR of its longest value. Nothing is written when a value cannot
           be carried; the message gives the file, line and column. The names
           Food and MoarFood, which dbms gives its own relations at start, are
           refused (OPEN would add the rows to those): --as names another.
  --tsv          FILE is tab-separated, without quoting
  --key A,B      the attributes A and B make the PRIMARY KEY (their values must not repeat)
  --blank-as C   write each blank of a value or a header name as C (a value cannot hold a blank)
  --force        replace NAME.txt when it exists (without, an import never
                 replaces a file, even one made while it runs)
  --as REL       name the relation REL rather than after NAME
  --quiet        no progress line (drawn on standard error when it is a
                 terminal and the import runs past a second: the stage, the
                 MB of FILE done, the rows so far, the rate and the time left)
 Layout options (empty lines are skipped, with a note when records follow):
  --delimiter C  fields are separated by the byte C (\t: a tab) instead of , or tab
  --collapse     a run of delimiters separates as one, and none at a line's ends
  --comment C    skip the lines that begin with the text C
  --skip N       skip the first N lines
  --header A,B   the attributes are A and B; the file's first record is data
  --pad          fill a record shorter than the header with empty values
  --stanzas      FILE is paragraphs of "Name: value" lines (dpkg's status,
                 Debian control files); each paragraph is a record
  --encoding E   convert FILE from E (latin1, CP1252, UTF-16, any iconv name)
                 to UTF-8; a byte-order mark of UTF-16 or UTF-32 is read without
  --map M        write white space as text, and show --map M gives it back:
                 M is blank=TEXT,tab=TEXT,newline=TEXT,cr=TEXT (any of them);
                 a value that already holds a TEXT is refused

show       Replays NAME.txt as dbms would, saving nothing, and writes each
           relation it made (or those named RELATION), in registry order.
           SCRIPT.txt that OPENs data and runs queries works too; run takes
           any script.
  --format F     box (a table for people, the default), csv, markdown,
                 sql (CREATE TABLE and multi-row INSERTs that sqlite3, psql and
                 DuckDB load) or pgcopy (CREATE TABLE and COPY ... FROM stdin
                 for psql); a relation no loader can take as it is (a NUL
                 byte, bytes that are not UTF-8, names alike once case is
                 ignored or in their first 63 bytes) is left out with a note
  --all          the demonstration relations Food and MoarFood too
  --empty-as-null  sql, pgcopy: write empty values as NULL
  --max-width N  box: lines of at most N columns, wider cells cut with "…"
                 (default: the terminal's width at a terminal, else no bound)
  --limit N      box, markdown: the first N tuples of each relation
  --expanded     box: a field a line, each tuple under its number
  --quiet        no progress line (drawn on standard error when it is a
                 terminal, standard output is not, and the replay runs past
                 a second: the lines replayed and the MB of the file they make)
           At a terminal, a table longer than the screen goes through $PAGER
           (or less -FRSX when PAGER is unset); never when piped.

run        Runs the statement script FILE (- for standard input) in an engine
           of its own, writing no file, and shows its relations as show does.
  --map M        turn each TEXT of import's --map M back into its white space

list       Each relation of NAME.txt with its attributes, types, key and tuples.
  --quiet        no progress line (as show's)

check      Runs the statement script SCRIPT in a scratch engine, writing no file,
           and lists each line that writes an error message, is rejected or ends
           the run, as FILE:LINE: message, with the hint dbms gives at a terminal;
           also an OPEN that dbms refuses or cannot open, and one of a file that a
           SAVE before it would have written, whose replay it cannot tell.
  --quiet        no progress line (drawn on standard error when it is a
                 terminal and the check runs past a second: the lines
                 replayed and the MB of SCRIPT they make)

A FIFO or a device is not read where a database file or script is named or
where a replayed OPEN would reach one (status 2).

compare    Runs EXPECTED and ACTUAL, each a database file or any script
           (FILE as named, else FILE.txt; - for standard input), each in an
           engine of its own as dbms runs a script, saving nothing, and says
           for each relation of EXPECTED (or each RELATION) whether
           ACTUAL holds one of that name with the same attributes (names and
           types, in order) and the same tuples: a line a relation, "R: equal"
           or what differs first. A script that ends its run early counts
           with what it had made by then; the report says where it ended.
  --unordered    tuples compared as multisets (any order, repeats counted)
  --set          tuples compared as sets (any order, repeats ignored);
                 without either, as lists in order, as a query's result is
  --format F     text (the default) or json (one object, for graders)
  --quiet        no progress line (drawn on standard error when it is a
                 terminal and a side's replay runs past a second: which
                 side, the lines replayed and the MB of its file they make)

Exit status: 0 when all went well; 1 when an import was refused, show left a
relation out or its replay ended early, check found a problem, or compare
found a relation that differs; 2 for a command line that cannot run, a file
that cannot be read or written, or memory that ran out (in the command or
in its replay).

Examples:
  dbms-file import --blank-as _ --key id staff.csv shop
  dbms-file import --tsv --comment '#' --header code,country --map 'blank=~' \
      /usr/share/zoneinfo/iso3166.tab countries
  dbms-file show --format sql shop > shop.sql
  dbms-file show --format pgcopy shop | psql -v ON_ERROR_STOP=1
  dbms-file show --max-width 80 --limit 20 shop
  printf 'OPEN shop ;\nR <- shop * Food ;\n' | dbms-file run - R
  dbms-file list shop
  dbms-file check script.txt
  dbms-file compare reference.txt answer.txt
)";
}

// Returns false whatever the message, so that a caller can record the error and give up in one
// return statement.
bool CommandLine::fail(std::string message) {
    error_ = std::move(message);
    return false;
}

bool CommandLine::read(int argc, const char* const* argv) {
    // The program's own name is left out, so argc must be at least 1.
    std::vector<std::string> words(argv + 1, argv + argc);
    // Help and version are looked for before anything is checked, so they work without a
    // subcommand and beside a mistake elsewhere on the line; the first of them wins. Even the word
    // after an option that takes a value counts: "import --key --help" shows the help. Words after
    // "--" are operands and do not count.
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
    if (words.empty())
        return fail("no subcommand (import, show, run, list, check or compare); dbms-file --help tells more");
    const Subcommand* chosen = nullptr;
    for (const Subcommand& subcommand : subcommands()) {
        if (subcommand.name == words.front()) chosen = &subcommand;
    }
    if (chosen == nullptr) {
        // The subcommand has to be the first word, so an option put before it ends up here and
        // gets a message of its own.
        if (words.front().starts_with("-"))
            return fail("unknown option " + words.front() + "; dbms-file --help lists them");
        return fail("unknown subcommand \"" + words.front() + "\" (import, show, run, list, check or compare)");
    }
    action = chosen->action;
    bool optionsEnd = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-" is an operand, the name for standard input, and after "--" so is any word,
        // which lets a file be called "-x.csv". Operands and options may come in any order.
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
        // Cut at the first equals sign, since a value can hold more of them: "--map=blank=~" is
        // the option --map with the value "blank=~".
        if (std::size_t equals = word.find('='); equals != std::string::npos) {
            option = word.substr(0, equals);
            value = word.substr(equals + 1);
        }
        // Looked up after the value is cut off, and in the chosen subcommand's own list, so an
        // option of another subcommand is refused rather than ignored.
        if (std::ranges::find(chosen->options, option) == chosen->options.end()) {
            return fail("unknown option " + option + " for " + std::string(chosen->name) + " (" +
                        std::string(chosen->form) + ")");
        }
        static const std::vector<std::string_view> kValued = {"--key",    "--blank-as",  "--format",  "--max-width",
                                                              "--limit",  "--delimiter", "--comment", "--skip",
                                                              "--header", "--encoding",  "--map",     "--as"};
        const bool needsValue = std::ranges::find(kValued, option) != kValued.end();
        // The next word is taken as the value whatever it begins with, so "--blank-as -" works,
        // and moving i past it keeps it from being read again as an operand. "--key=" has a value,
        // an empty one, and takes no further word.
        if (needsValue && !value) {
            if (i + 1 == words.size()) return fail(option + " needs a value (" + std::string(chosen->form) + ")");
            value = words[++i];
        }
        // Refuses "--force=no", which would otherwise turn the option on.
        if (!needsValue && value) return fail(option + " takes no value");
        // compare has formats of its own, text and json, which readValue would refuse; so its
        // options are dealt with here and the loop goes on before reaching it.
        if (action == Action::Compare) {
            if (option == "--format" && *value != "text" && *value != "json")
                return fail("unknown format \"" + *value + "\" for compare (text or json)");
            // value is read only for --format, which is sure to have one by now; for the other
            // options it may be unset. Of several --format the last one counts.
            json = option == "--format" ? *value == "json" : json;
            unordered = unordered || option == "--unordered";
            asSets = asSets || option == "--set";
            quiet = quiet || option == "--quiet";
            // Tested after each option, so the two are caught in either order.
            if (unordered && asSets) return fail("--unordered and --set exclude each other");
            continue;
        }
        // Plain tests rather than a chain: options reaching this point belong to the subcommand,
        // at most one line matches, and repeating a flag changes nothing.
        if (option == "--quiet") quiet = true;
        if (option == "--tsv") tsv = true;
        if (option == "--force") force = true;
        if (option == "--all") all = true;
        if (option == "--empty-as-null") emptyAsNull = true;
        if (option == "--expanded") expanded = true;
        if (option == "--collapse") collapse = true;
        if (option == "--pad") pad = true;
        if (option == "--stanzas") stanzas = true;
        if (needsValue && !readValue(option, *value)) return false;
    }
    // Counted after the loop, so a mistake in an option is reported before a missing or extra
    // operand.
    if (operands.size() < chosen->least || operands.size() > chosen->most) {
        return fail(std::string(operands.size() < chosen->least ? "missing operand" : "too many operands") + " (" +
                    std::string(chosen->form) + ")");
    }
    // Has to wait for the last word, because --limit may come before the --format that decides
    // whether it is allowed.
    return fitsFormat();
}

bool CommandLine::readNumber(const std::string& option, const std::string& value, std::size_t& number) {
    // from_chars takes neither leading blanks nor a sign for an unsigned number, and reports one
    // that is too large as an error. It stops without an error at the "x" of "12x", so the end it
    // reached is compared with the end of the value.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        return fail(option + " takes a whole number of 0 or more, not \"" + value + "\"");
    return true;
}

// Works for options that read has already accepted. Repeating one replaces its earlier value,
// except for --map, whose values add up.
bool CommandLine::readValue(const std::string& option, const std::string& value) {
    if (option == "--key") key = splitNames(value);
    if (option == "--blank-as") blankAs = value;
    if (option == "--comment") comment = value;
    if (option == "--header") header = splitNames(value);
    if (option == "--encoding") encoding = value;
    if (option == "--as") as = value;
    // Joined with commas into one list, as if given at once: "--map blank=~ --map tab=^" leaves
    // "blank=~,tab=^".
    if (option == "--map") map += (map.empty() ? "" : ",") + value;
    if (option == "--delimiter") {
        // Tested against the two characters backslash and t, as a shell passes them on in quotes;
        // a real tab is one byte and works too. An empty value and a character of several bytes
        // are refused, so front() below has a byte to read.
        if (value != "\\t" && value.size() != 1) return fail("--delimiter takes one byte, or \\t for a tab");
        delimiter = value == "\\t" ? '\t' : value.front();
    }
    if (option == "--skip") {
        // stoul would take leading blanks and signs, and throws on text without a number or on one
        // out of range. With one to nine digits none of this can happen: 999999999 fits an
        // unsigned long even of 32 bits.
        if (value.empty() || value.size() > 9 ||
            !std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; })) {
            return fail("--skip takes a number of lines");
        }
        skip = std::stoul(value);
    }
    if (option == "--max-width" || option == "--limit") {
        // Read into a local first, so that the field is written only when the whole value was a
        // number. 0 is accepted for both options.
        std::size_t number = 0;
        if (!readNumber(option, value, number)) return false;
        (option == "--limit" ? limit : maxWidth) = number;
    }
    if (option == "--format") {
        // Names are compared as written, so "CSV" is unknown. A format added here belongs in the
        // message below and in the help too.
        static const std::vector<std::pair<std::string_view, Format>> kFormats = {{"box", Format::Box},
                                                                                  {"csv", Format::Csv},
                                                                                  {"markdown", Format::Markdown},
                                                                                  {"sql", Format::Sql},
                                                                                  {"pgcopy", Format::PgCopy}};
        const auto known = std::ranges::find(kFormats, value, &std::pair<std::string_view, Format>::first);
        if (known == kFormats.end())
            return fail("unknown format \"" + value + "\" (box, csv, markdown, sql or pgcopy)");
        format = known->second;
    }
    return true;
}

// The options of show that belong to some formats only.
bool CommandLine::fitsFormat() {
    // An option that the chosen format has no use for is an error, not ignored: "show --format csv
    // --limit 5" is refused, since it would otherwise write all the tuples without saying so.
    // --limit is tested apart from --max-width because markdown takes it as well.
    const bool box = format == Format::Box;
    const bool sql = format == Format::Sql || format == Format::PgCopy;
    if ((maxWidth || expanded) && !box) return fail("--max-width and --expanded go with the box format");
    if (limit && !box && format != Format::Markdown) return fail("--limit goes with the box and markdown formats");
    if (emptyAsNull && !sql) return fail("--empty-as-null goes with the sql and pgcopy formats");
    return true;
}

}  // namespace dbms
