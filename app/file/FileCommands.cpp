/*
 * Carries out the import, show, run, list and check commands and returns the exit status of each.
 * Import reads its source into memory, recodes it where needed, has an Importer check the whole of
 * it and only then writes the database file. Show, run and list replay statements in a
 * DatabaseReplay and print the relations left in its engine, while check hands the text to a
 * ScriptChecker. Results go to standard output, messages to standard error. Apart from a status
 * that a replayed line ends the run with, 1 stands for something refused, left out or found, and 2
 * for input, options, output or memory that failed.
 */
#include "app/file/FileCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/StatusLine.h"
#include "app/file/BlockingFiles.h"
#include "app/file/BoxFormat.h"
#include "app/file/CsvFormat.h"
#include "app/file/DatabaseReplay.h"
#include "app/file/ExclusiveFile.h"
#include "app/file/ImportProgress.h"
#include "app/file/Importer.h"
#include "app/file/MarkdownFormat.h"
#include "app/file/PgCopyFormat.h"
#include "app/file/Recoding.h"
#include "app/file/ReplayProgress.h"
#include "app/file/ScriptChecker.h"
#include "app/file/SqlFormat.h"
#include "app/file/Stanzas.h"
#include "app/file/TerminalPager.h"
#include "app/file/TextCells.h"
#include "parser/detail/CommaList.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/DurableFile.h"
#include "store/io/FileDescriptor.h"
#include "store/io/OutputBlock.h"

namespace dbms {
namespace {

// Each line is made whole before any of it is written: a line cut short by
// memory running out would run into the line that says so.
void say(const std::string& message) { std::cerr << "dbms-file: " + printable(message) + '\n'; }

// Opens the file at path ("-": standard input) for reading, status its
// kind; a directory fails to open, as EISDIR.
OpenedFile openInput(const std::string& path, struct stat& status) {
    OpenedFile opened;
    if (path == "-") {
        // A duplicate, so that the descriptor opened holds is not standard input's own.
        opened.file.reset(::dup(STDIN_FILENO));
        if (!opened.file.valid()) opened.status = IoStatus::failure(errno, IoOperation::Open, path);
    } else {
        opened = openForReading(path);
    }
    // Cleared first, so that st_mode is 0 when the open or fstat fails, and the S_ISREG tests of
    // the caller then come out false.
    status = {};
    if (opened.file.valid() && ::fstat(opened.file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        // Opening a directory for reading succeeds, and only the read would fail. The descriptor
        // stays valid here, so callers have to test opened.status and not the file.
        opened.status = IoStatus::failure(EISDIR, IoOperation::Open, path);
    }
    return opened;
}

// The whole of the file at path ("-": standard input) into text; false,
// after the message, when it cannot be read. Notes the bytes read in progress
// when there is one.
bool readWhole(const std::string& path, std::string& text, ImportProgress* progress = nullptr) {
    struct stat status {};
    const OpenedFile opened = openInput(path, status);
    const FileDescriptor& file = opened.file;
    if (!opened.status.ok()) {
        say("cannot open " + path + ": " + opened.status.reason());
        return false;
    }
    // Only a regular file has a size worth reserving. It is no limit: the loop reads until read
    // returns 0, so a file that grows meanwhile is still taken to its end, and a pipe, whose total
    // is given to progress as 0, is read the same way.
    if (S_ISREG(status.st_mode)) text.reserve(static_cast<std::size_t>(status.st_size));
    if (progress != nullptr) {
        progress->begin(ImportProgress::Stage::Reading,
                        S_ISREG(status.st_mode) ? static_cast<std::uint64_t>(status.st_size) : 0);
    }
    char block[1 << 16];
    while (true) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got == 0) return true;
        if (got < 0) {
            // A signal came before any byte was read; nothing is lost by asking again.
            if (errno == EINTR) continue;
            say("cannot read " + path + ": " + std::strerror(errno));
            return false;
        }
        text.append(block, static_cast<std::size_t>(got));
        if (progress != nullptr) progress->note(text.size(), 0);
    }
}

// Flushes what sink still holds, since a write error may show only then. runList and runCheck turn
// false into status 2, whatever their result was.
bool finish(OutputBlock& sink) {
    const IoStatus& written = sink.flush();
    if (written.ok()) return true;
    say("cannot write standard output: " + written.reason());
    return false;
}

// Whether name is a database name as OPEN takes it: one token; false after the message.
bool isDatabaseName(const std::string& name) {
    // Starts false for an empty name, which the loop would otherwise let through. A slash is
    // allowed: "data/emp" passes, while "my emp" fails at its space.
    bool oneWord = !name.empty();
    for (char c : name) {
        if (c == '\0' || isWhiteSpace(c)) oneWord = false;
    }
    if (!oneWord) say("\"" + name + "\" is no database name as OPEN takes it: one word, without \".txt\"");
    return oneWord;
}

// A message and false when path names a FIFO or a device, which a read could wait on for ever.
bool isReadable(const std::string& path, std::string_view what) {
    if (path == "-") return true;
    // An empty kind means that the path is neither a FIFO nor a device; a path that does not exist
    // is left for the open that follows to report.
    const std::string kind = blockingKind(path);
    if (kind.empty()) return true;
    say(printable(path) + " is " + kind + ", not " + std::string(what) + ": reading it could wait for ever");
    return false;
}

// A message and false when an OPEN line of text, or of a file it replays, reaches a FIFO or a device.
bool opensNoBlockingFile(std::string_view text, const std::string& source) {
    // blockingOpen answers with the text of the message, or with an empty string when there is
    // nothing to report. It has to be asked before the first statement runs, since by the time a
    // replay reaches such an OPEN it would already be waiting.
    const std::string blocking = blockingOpen(text, source);
    if (blocking.empty()) return true;
    say(blocking + "; nothing was run");
    return false;
}

// What the replay or run of a file (what) left on standard error.
void reportReplay(const DatabaseReplay& replay, bool ended, const std::string& what, const std::string& path,
                  int& runStatus) {
    // runStatus is changed only by an ending line or by lack of memory; a replay that did neither
    // leaves the caller's value as it was.
    if (ended) {
        say("the line \"" + printable(replay.endLine()) + "\" ended " + what + " as it ends a dbms run (status " +
            std::to_string(replay.endStatus()) + "); the relations are those made before it");
        runStatus = replay.endStatus();
    }
    // Tested after the ending line, so that 2 takes the place of that line's status when both
    // happened.
    if (replay.engine().hasRunOutOfMemory()) {
        // What is shown is not what the file makes: the run fails, as dbms's would.
        say("not enough memory to finish " + what + "; the relations are those it could make");
        runStatus = 2;
    } else if (!replay.errorText().empty()) {
        // Only a pointer to the messages, which the replay kept from the screen; the status does
        // not change for them.
        say(what + " wrote messages of its own; dbms-file check " + printable(path) + " lists them");
    }
}

// Replays NAME.txt into replay; false, after the message, when the file cannot be read.
bool replayed(const std::string& name, DatabaseReplay& replay, int& runStatus) {
    // The tests go from the name to the kind of file, then to whether it opens, then to the files
    // its OPEN lines reach. Each one returns before the replay starts, so false means that no
    // statement was run.
    if (!isDatabaseName(name)) return false;
    const std::string path = name + ".txt";
    if (!isReadable(path, "a database file")) return false;
    struct stat status {};
    // Opened only to learn the reason if it cannot be; replay.open below is given the name, not
    // this descriptor.
    if (const IoStatus opened = openInput(path, status).status; !opened.ok()) {
        // With NAME "emp.txt" the path tried is "emp.txt.txt", which the hint explains.
        std::string hint = name.ends_with(".txt") ? " (NAME is given without \".txt\")" : "";
        say("cannot open " + printable(path) + ": " + opened.reason() + hint);
        return false;
    }
    if (const std::string blocking = blockingOpenIn(path); !blocking.empty()) {
        say(blocking + "; nothing was run");
        return false;
    }
    // open returns false when a line ended the run, hence the negation. That still counts as
    // replayed: the relations made up to that line are shown, and runStatus carries the line's
    // status.
    reportReplay(replay, !replay.open(name), "the replay of " + path, path, runStatus);
    return true;
}

// Called from writeSql alone, so a format other than PgCopy is Sql here.
SqlOptions sqlOptions(const CommandLine& command) {
    SqlOptions options;
    options.target =
        command.format == CommandLine::Format::PgCopy ? SqlOptions::Target::PgCopy : SqlOptions::Target::Statements;
    options.emptyAsNull = command.emptyAsNull;
    return options;
}

// Whether relation may follow the tables already written (by loader key, with their names).
bool joinsTables(const Relation& relation, SqlOptions::Target target,
                 std::unordered_map<std::string, std::string>& tables) {
    const std::string& name = relation.viewTableName();
    // emplace leaves an earlier entry as it is, so the first relation with a key keeps the table,
    // and each later one with that key is reported against the first. The name is stored beside
    // the key to tell a plain repeat from two spellings that the loader takes for one table.
    auto [earlier, fresh] = tables.emplace(SqlTable::loaderKey(name, target), name);
    if (fresh) return true;
    if (earlier->second == name) {
        say("relation " + printable(name) +
            " is left out: another of that name comes before it, and SQL needs one table a name");
    } else {
        say("relation " + printable(name) + " is left out: " + printable(earlier->second) +
            " comes before it, and the two are one table to " + SqlTable::sameNameTo(earlier->second, name));
    }
    return false;
}

// A relation that cannot be written is left out with a message and status 1, and the ones after it
// are still written. begin and end frame the output even when no relation gets through.
void writeSql(const std::vector<const Relation*>& relations, const CommandLine& command, OutputBlock& sink,
              int& status) {
    const SqlOptions options = sqlOptions(command);
    std::unordered_map<std::string, std::string> tables;
    SqlFormat::begin(sink);
    for (const Relation* relation : relations) {
        if (!joinsTables(*relation, options.target, tables)) {
            status = 1;
            continue;
        }
        const SqlFormat::Outcome outcome = options.target == SqlOptions::Target::PgCopy
                                               ? PgCopyFormat::write(*relation, sink, options)
                                               : SqlFormat::write(*relation, sink, options);
        const std::string name = printable(relation->viewTableName());
        if (!outcome.written) {
            say("relation " + name + " is left out: " + outcome.note);
            status = 1;
        } else if (!outcome.note.empty()) {
            // The relation was written; this note is a remark on it and leaves status alone.
            say("relation " + name + ": " + outcome.note);
        }
    }
    SqlFormat::end(sink);
}

void writeRelations(const std::vector<const Relation*>& relations, const CommandLine& command, const BoxOptions& box,
                    OutputBlock& sink, int& status) {
    using Format = CommandLine::Format;
    // The SQL formats go their own way because they need a frame around all the tables and a check
    // for clashing names across them, which the formats below do not.
    if (command.format == Format::Sql || command.format == Format::PgCopy) {
        writeSql(relations, command, sink, status);
        return;
    }
    bool first = true;
    for (const Relation* shown : relations) {
        const Relation& relation = *shown;
        // An empty line between relations, none before the first or after the last; CSV gets the
        // line end CR LF. The limit reaches Box through box and Markdown as an argument, while CSV
        // is given none.
        if (!first) sink.append(command.format == Format::Csv ? "\r\n" : "\n");
        first = false;
        if (command.format == Format::Box) BoxFormat::write(relation, sink, box);
        if (command.format == Format::Csv) CsvFormat::write(relation, sink);
        if (command.format == Format::Markdown) MarkdownFormat::write(relation, sink, command.limit);
    }
}

// About how many lines the relations take when shown, to choose whether a pager is needed.
std::size_t linesOf(const std::vector<const Relation*>& relations, const CommandLine& command) {
    std::size_t lines = 0;
    for (const Relation* relation : relations) {
        auto rows = static_cast<std::size_t>(relation->getRowCount());
        if (command.limit && *command.limit < rows) rows = *command.limit;
        // With 10 rows, 3 attributes and a limit of 5, a plain table counts 8 + 5 = 13 lines, and
        // an expanded one 8 + 5 * (3 + 1) = 28, as each row then takes a line for each attribute
        // and one more.
        lines += 8 + (command.expanded ? rows * (static_cast<std::size_t>(relation->getSize()) + 1) : rows);
    }
    return lines;
}

// Copies of relations with each value and name read back through map, held in room.
std::vector<const Relation*> decoded(const std::vector<const Relation*>& relations, const WhiteSpaceMap& map,
                                     std::vector<Relation>& room) {
    // Needed for more than speed: copies holds pointers into room, and a reallocation while
    // relations are added would leave them dangling. For the same reason room belongs to the
    // caller and must outlive the returned pointers.
    room.reserve(relations.size());
    std::vector<const Relation*> copies;
    for (const Relation* relation : relations) {
        std::vector<Attribute> attributes;
        for (const Attribute& attribute : relation->viewAttributes()) {
            // The copy starts from the attribute without its cells, so that the name and each cell
            // can be put in decoded while the engine's own relation stays untouched.
            Attribute copy = attribute.withoutValues();
            copy.setName(map.decode(attribute.getName()));
            const auto size = static_cast<std::size_t>(attribute.getSize());
            copy.reserve(size, attribute.textSize());
            for (std::size_t i = 0; i < size; ++i) copy.addCell(map.decode(attribute.viewValue(i)));
            attributes.push_back(std::move(copy));
        }
        room.emplace_back(relation->getTableName(), std::move(attributes));
        copies.push_back(&room.back());
    }
    return copies;
}

// Reads show's --map into map; false, after the message, when it cannot be used.
bool readMap(const CommandLine& command, WhiteSpaceMap& map) {
    // whyUnusable is asked only when read found no error, since || stops at the first true side;
    // why then holds whichever message applies.
    if (std::string why = map.read(command.map); !why.empty() || !(why = map.whyUnusable()).empty()) {
        say(why);
        return false;
    }
    return true;
}

// Writes the relations of replay that command names (those made by the file when it names none), their
// names and values read back through map.
int showRelations(const DatabaseReplay& replay, const CommandLine& command, const WhiteSpaceMap& map,
                  const std::string& source, int status) {
    std::vector<const Relation*> relations;
    // operands[0] is the file or script, and the rest are relation names. With none given,
    // command.all decides whether the demonstration relations are shown too.
    if (command.operands.size() == 1) {
        relations = replay.relations(command.all);
        if (relations.empty()) say(printable(source) + " makes no relation");
    } else {
        // Names are looked up among the demonstration relations as well, whether or not
        // command.all is set.
        const std::vector<const Relation*> all = replay.relations(true);
        for (std::size_t i = 1; i < command.operands.size(); ++i) {
            bool found = false;
            // The search goes on after a match, so relations that share a name are all shown. The
            // output follows the order of the operands, and a name given twice is shown twice.
            for (const Relation* relation : all) {
                if (relation->viewTableName() != command.operands[i]) continue;
                relations.push_back(relation);
                found = true;
            }
            if (!found) {
                say("no relation is named " + printable(command.operands[i]) + " after " +
                    (command.action == CommandLine::Action::Run ? "the run of " : "the replay of ") +
                    printable(source));
                // Returns before the sink exists, so one unknown name means that nothing is
                // written to standard output, even if the others were found.
                return 1;
            }
        }
    }
    // Declared outside the if because the decoded relations live in it until they have been
    // written.
    std::vector<Relation> room;
    if (!map.empty()) relations = decoded(relations, map, room);
    TerminalPager pager;
    BoxOptions box;
    box.maxWidth = command.maxWidth.value_or(pager.columns());
    box.limit = command.limit;
    box.expanded = command.expanded;
    // The estimate of lines goes to the pager, which answers with the descriptor to write to. sink
    // is declared after pager and so is destroyed before it.
    OutputBlock sink(pager.outputFor(linesOf(relations, command)));
    writeRelations(relations, command, box, sink, status);
    // Flushed by hand while the pager still exists, so that the error can be looked at: EPIPE from
    // a pager is excused below, but EPIPE from a plain pipe gives status 2.
    const IoStatus& written = sink.flush();
    // A pager that was quit before the end of the table is no failure.
    if (written.ok() || (pager.paging() && written.error == EPIPE)) return status;
    say("cannot write standard output: " + written.reason());
    return 2;
}

// The relation dbms makes at start whose name is name, with the others; "" when none is.
std::string demonstrationNamed(const std::string& name) {
    // No file is replayed in it, so relations(true) gives just the relations made at start. The
    // names are taken from the engine itself and need no list kept here.
    const DatabaseReplay fresh;
    std::vector<std::string> names;
    bool named = false;
    for (const Relation* relation : fresh.relations(true)) {
        names.push_back(relation->getTableName());
        named = named || relation->viewTableName() == name;
    }
    return named ? commaList(names) : "";
}

// "FILE:LINE:COLUMN" of offset in text, or FILE alone for npos.
std::string placeIn(std::string_view text, const std::string& source, std::size_t offset) {
    std::string place = source;
    if (offset == std::string::npos) return place;
    const TextPosition position = positionOf(text, offset);
    return place + ':' + std::to_string(position.line) + ':' + std::to_string(position.column);
}

// "FILE:LINE", LINE that of the paragraph whose record holds offset of csv.
std::string paragraphPlace(std::string_view csv, const std::string& source, std::size_t offset,
                           const std::vector<std::size_t>& lines) {
    // The csv here was made from the paragraphs, so an offset in it means nothing in the user's
    // file. Reading it again from the start and counting the records that end before the offset
    // finds the record, and lines leads from there to the paragraph.
    if (offset == std::string::npos) return source;
    CsvReader reader(csv, CsvReader::Dialect::Csv);
    std::vector<CsvField> fields;
    std::size_t record = 0;
    while (reader.next(fields) && !fields.empty() && fields.back().rawEnd < offset) ++record;
    // Record 0 is the header, which belongs to no paragraph, so records and lines are one apart:
    // an offset in the third record leaves record at 2 and takes lines[1]. A count beyond lines
    // falls back to the bare source name.
    if (record == 0 || record > lines.size()) return source;
    return source + ':' + std::to_string(lines[record - 1]);
}

// These are remarks on an import that passed its check, so none of them stops it or changes its
// status. A count or line of 0, or an empty hint, means that there is nothing to say.
void noteImport(const Importer::Notes& notes, const std::string& source) {
    const std::string file = printable(source);
    auto plural = [](std::size_t count, const char* one, const char* many) {
        return std::to_string(count) + " " + (count == 1 ? one : many);
    };
    if (!notes.separatorHint.empty()) {
        // The hint for a tab is the two characters \t, as typed after --delimiter. It is shown as
        // the word tab, but quoted unchanged in the option the message suggests.
        const std::string shown = notes.separatorHint == "\\t" ? "tab" : "'" + notes.separatorHint + "'";
        std::cerr << file + ": the header is one field, which holds " + shown +
                         "; is that the separator? --delimiter '" + notes.separatorHint + "' takes it as one\n";
    }
    if (notes.blankLines > 0) {
        std::cerr << file + ':' + std::to_string(notes.firstBlankLine) + ": " +
                         plural(notes.blankLines, "empty line", "empty lines") +
                         " among the records skipped, the first on this line\n";
    }
    if (notes.padded > 0) {
        std::cerr << file + ':' + std::to_string(notes.firstPaddedLine) + ": " +
                         plural(notes.padded, "short record", "short records") +
                         " filled with empty values (--pad), the first on this line\n";
    }
    if (notes.unendedLine > 0) {
        std::cerr << file + ':' + std::to_string(notes.unendedLine) +
                         ": the last record has no line end; if the file was still being written, it may be cut off\n";
    }
}

// Writes the importer's lines to path through a File (DurableFile, ExclusiveFile).
template <typename File>
IoStatus writeWith(const std::string& path, const Importer& importer) {
    // File needs open, writeLine and commit. Nothing is checked between lines: ExclusiveFile, for
    // one, keeps a failed write to itself until commit returns it, so the status of commit must
    // not be dropped.
    File file(path);
    IoStatus written = file.open();
    if (!written.ok()) return written;
    importer.writeLines([&](std::string_view line) { file.writeLine(line); });
    return file.commit();
}

}  // namespace

int runImport(const CommandLine& command) {
    const std::string& source = command.operands[0];
    const std::string& name = command.operands[1];
    // The tests that need no input come first, so that a bad name or a file in the way is reported
    // before a long read, or before standard input is consumed.
    if (!isDatabaseName(name)) return 2;
    const std::string path = name + ".txt";
    const std::size_t slash = name.rfind('/');
    // For the name "data/emp" the file is "data/emp.txt" and the relation "emp", unless --as gives
    // another.
    const std::string relationName = !command.as.empty()          ? command.as
                                     : slash == std::string::npos ? name
                                                                  : name.substr(slash + 1);
    if (std::string demo = demonstrationNamed(relationName); !demo.empty()) {
        say("the relation name " + relationName + " is that of a relation dbms makes at start (" + demo +
            "): OPEN would add the rows to it; --as REL names the relation apart from the file; nothing was written");
        return 1;
    }
    struct stat status {};
    // lstat does not follow links, so even a symbolic link to nothing counts as a file in the way.
    // This is an early answer only; ExclusiveFile decides again when it takes the name.
    if (!command.force && ::lstat(path.c_str(), &status) == 0) {
        say(path + " exists; --force replaces it");
        return 1;
    }
    std::string text;
    ImportProgress progress(!command.quiet && StatusLine::canDraw());
    const bool read = readWhole(source, text, &progress);
    progress.end();
    if (!read) return 2;
    std::string encoding = command.encoding;
    // The byte-order mark is asked only when no encoding was given, so --encoding wins over it.
    // With neither, the text is passed on unconverted.
    if (encoding.empty() && !encodingOfMark(text).empty()) {
        encoding = encodingOfMark(text);
        say(printable(source) + " is read as " + encoding + ", as its byte-order mark says");
    }
    if (!encoding.empty()) {
        if (std::string why = convertToUtf8(text, encoding); !why.empty()) {
            say("cannot read " + source + " as " + encoding + ": " + why);
            return 2;
        }
    }
    std::vector<std::size_t> paragraphLines;
    if (command.stanzas) {
        // From here on text is the CSV made from the paragraphs, and offsets into it no longer fit
        // the source; paragraphLines is kept to find the way back for a refusal.
        StanzaText stanzas = stanzasAsCsv(text);
        if (!stanzas.error.empty()) {
            std::cerr << printable(source + ":" + std::to_string(stanzas.errorLine) + ": " + stanzas.error) +
                             "; nothing was written\n";
            return 1;
        }
        text = std::move(stanzas.csv);
        paragraphLines = std::move(stanzas.lines);
    }
    ImportOptions options;
    options.dialect = command.tsv ? CsvReader::Dialect::Tsv : CsvReader::Dialect::Csv;
    options.separator = command.delimiter;
    options.collapse = command.collapse;
    options.comment = command.comment;
    options.skip = command.skip;
    options.header = command.header;
    options.pad = command.pad;
    options.key = command.key;
    options.blankAs = command.blankAs;
    if (std::string why = options.map.read(command.map); !why.empty()) {
        say(why);
        return 2;
    }
    // text must stay as it is from here on, because the offset of a refusal is looked up in it
    // below.
    Importer importer(text, relationName, options);
    importer.reportTo(&progress);
    progress.begin(ImportProgress::Stage::Checking, text.size());
    // The whole text is checked before the output file is opened, so a refusal at the last record
    // still leaves path as it was.
    const bool checked = importer.check();
    progress.end();
    if (!checked) {
        const Importer::Refusal& refusal = importer.refusal();
        const std::string place = command.stanzas ? paragraphPlace(text, source, refusal.offset, paragraphLines)
                                                  : placeIn(text, source, refusal.offset);
        std::cerr << printable(place + ": " + refusal.message) + "; nothing was written\n";
        return 1;
    }
    noteImport(importer.notes(), source);
    progress.begin(ImportProgress::Stage::Writing, text.size());
    // With --force the file goes through DurableFile and may replace the old one; without it,
    // ExclusiveFile fails if the name is taken.
    const IoStatus written =
        command.force ? writeWith<DurableFile>(path, importer) : writeWith<ExclusiveFile>(path, importer);
    progress.end();
    if (!written.ok()) {
        // The lstat above found no file, so one appeared since. The operation is compared too, so
        // that only an EEXIST from taking the name is read this way; it counts as a refusal (1),
        // not as a failed write (2).
        if (!command.force && written.error == EEXIST && written.operation == IoOperation::Name) {
            say(path + " was made while the import ran; it is left as it is, and --force replaces it");
            return 1;
        }
        say("cannot write " + written.path + ": " + written.reason());
        return 2;
    }
    return 0;
}

// Whether show, run and list draw their progress line: standard error a
// terminal and standard output not (a file or a pipe filled while the user
// watches), and no --quiet.
bool drawsReplayProgress(const CommandLine& command) {
    return !command.quiet && StatusLine::canDraw() && ::isatty(STDOUT_FILENO) != 1;
}

int runShow(const CommandLine& command) {
    WhiteSpaceMap map;
    // Read before the replay, so that a map that cannot be used is reported without waiting for a
    // long file.
    if (!readMap(command, map)) return 2;
    // Declared before replay, which keeps a pointer to it, and so destroyed after it.
    ReplayProgress progress(drawsReplayProgress(command));
    DatabaseReplay replay;
    replay.reportTo(&progress, "show");
    int status = 0;
    const std::string& name = command.operands[0];
    if (!replayed(name, replay, status)) return 2;
    return showRelations(replay, command, map, name + ".txt", status);
}

int runScript(const CommandLine& command) {
    WhiteSpaceMap map;
    if (!readMap(command, map)) return 2;
    const std::string& script = command.operands[0];
    std::string text;
    // The order matters: the kind is tested before the read, which could wait, and the OPEN lines
    // can be searched only once text is filled. The path is taken as typed, without ".txt" added,
    // and "-" reads standard input.
    if (!isReadable(script, "a script") || !readWhole(script, text) || !opensNoBlockingFile(text, script)) return 2;
    ReplayProgress progress(drawsReplayProgress(command));
    DatabaseReplay replay;
    replay.reportTo(&progress, "run");
    int status = 0;
    // DatabaseReplay::run leaves beginning and ending the progress to its caller, whereas open,
    // which runShow and runList reach through replayed, does both itself.
    progress.begin("run: " + printable(script), text.size());
    const bool whole = replay.run(text);
    progress.end();
    reportReplay(replay, !whole, "the run of " + printable(script), script, status);
    return showRelations(replay, command, map, script, status);
}

int runList(const CommandLine& command) {
    ReplayProgress progress(drawsReplayProgress(command));
    DatabaseReplay replay;
    replay.reportTo(&progress, "list");
    int status = 0;
    if (!replayed(command.operands[0], replay, status)) return 2;
    OutputBlock sink(STDOUT_FILENO);
    // The demonstration relations are left out; list has no way to ask for them.
    for (const Relation* listed : replay.relations(false)) {
        const Relation& relation = *listed;
        const int rows = relation.getRowCount();
        sink.append(printable(relation.viewTableName()) + ": " + std::to_string(relation.getSize()) +
                    (relation.getSize() == 1 ? " attribute, " : " attributes, ") + std::to_string(rows) +
                    (rows == 1 ? " tuple\n" : " tuples\n"));
        for (const Attribute& attribute : relation.viewAttributes()) {
            sink.append("  " + printable(attribute.getName()) + " " + printable(attribute.getTypeLine()) +
                        (attribute.isKey() ? " key" : "") + "\n");
        }
    }
    // status is 0 unless the replay was ended by a line or ran out of memory, in which case what
    // was made is still listed.
    return finish(sink) ? status : 2;
}

int runCheck(const CommandLine& command) {
    const std::string& script = command.operands[0];
    std::string text;
    if (!isReadable(script, "a script") || !readWhole(script, text) || !opensNoBlockingFile(text, script)) return 2;
    ScriptChecker checker;
    // Unlike in show, run and list, the line is drawn even when standard output is a terminal: the
    // findings are written only after progress.end(), so the two do not mix.
    ReplayProgress progress(!command.quiet && StatusLine::canDraw());
    checker.reportTo(&progress);
    progress.begin("check: " + printable(script), text.size());
    std::vector<ScriptChecker::Finding> findings = checker.check(text);
    progress.end();
    OutputBlock sink(STDOUT_FILENO);
    ScriptChecker::write(findings, script, sink);
    // The findings go out before memory is asked about, so those made up to that point are seen
    // even when the check ends with status 2.
    if (!finish(sink)) return 2;
    if (checker.ranOutOfMemory()) {
        say("not enough memory to check " + script + " whole; what follows the line that ran out may differ in a run");
        return 2;
    }
    return findings.empty() ? 0 : 1;
}

}  // namespace dbms
