#include "app/file/FileCommands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "app/file/BoxFormat.h"
#include "app/file/CsvFormat.h"
#include "app/file/DatabaseReplay.h"
#include "app/file/Importer.h"
#include "app/file/MarkdownFormat.h"
#include "app/file/OutputSink.h"
#include "app/file/ScriptChecker.h"
#include "app/file/SqlFormat.h"
#include "store/detail/WhiteSpace.h"
#include "store/io/DurableFile.h"
#include "store/io/FileDescriptor.h"

namespace dbms {
namespace {

void say(const std::string& message) { std::cerr << "dbms-file: " << message << '\n'; }

// Opens the file at path ("-": standard input) for reading, status its
// kind; a directory fails to open, as EISDIR.
OpenedFile openInput(const std::string& path, struct stat& status) {
    OpenedFile opened;
    if (path == "-") {
        opened.file.reset(::dup(STDIN_FILENO));
        if (!opened.file.valid()) opened.status = IoStatus::failure(errno, IoOperation::Open, path);
    } else {
        opened = openForReading(path);
    }
    status = {};
    if (opened.file.valid() && ::fstat(opened.file.get(), &status) == 0 && S_ISDIR(status.st_mode)) {
        opened.status = IoStatus::failure(EISDIR, IoOperation::Open, path);
    }
    return opened;
}

// The whole of the file at path ("-": standard input) into text; false,
// after the message, when it cannot be read.
bool readWhole(const std::string& path, std::string& text) {
    struct stat status {};
    const OpenedFile opened = openInput(path, status);
    const FileDescriptor& file = opened.file;
    if (!opened.status.ok()) {
        say("cannot open " + path + ": " + opened.status.reason());
        return false;
    }
    if (S_ISREG(status.st_mode)) text.reserve(static_cast<std::size_t>(status.st_size));
    char block[1 << 16];
    while (true) {
        const ssize_t got = ::read(file.get(), block, sizeof block);
        if (got == 0) return true;
        if (got < 0) {
            if (errno == EINTR) continue;
            say("cannot read " + path + ": " + std::strerror(errno));
            return false;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
}

bool finish(OutputSink& sink) {
    const IoStatus& written = sink.flush();
    if (written.ok()) return true;
    say("cannot write standard output: " + written.reason());
    return false;
}

// Whether name is a database name as OPEN takes it: one token; false after the message.
bool isDatabaseName(const std::string& name) {
    bool oneWord = !name.empty();
    for (char c : name) {
        if (c == '\0' || isWhiteSpace(c)) oneWord = false;
    }
    if (!oneWord) say("\"" + name + "\" is no database name as OPEN takes it: one word, without \".txt\"");
    return oneWord;
}

// Replays NAME.txt into replay; false, after the message, when the file cannot be read.
bool replayed(const std::string& name, DatabaseReplay& replay, int& runStatus) {
    if (!isDatabaseName(name)) return false;
    const std::string path = name + ".txt";
    struct stat status {};
    if (const IoStatus opened = openInput(path, status).status; !opened.ok()) {
        std::string hint = name.ends_with(".txt") ? " (NAME is given without \".txt\")" : "";
        say("cannot open " + path + ": " + opened.reason() + hint);
        return false;
    }
    if (!replay.open(name)) {
        say("the line \"" + replay.endLine() + "\" ended the replay of " + path + " as it ends a dbms run (status " +
            std::to_string(replay.endStatus()) + "); the relations are those made before it");
        runStatus = replay.endStatus();
    }
    if (replay.engine().hasRunOutOfMemory()) {
        // What is shown is not what the file makes: the run fails, as dbms's would.
        say("not enough memory to replay " + path + " whole; the relations are those it could make");
        runStatus = 2;
    } else if (!replay.errorText().empty()) {
        say("replaying " + path + " wrote messages of its own; dbms-file check " + path + " lists them");
    }
    return true;
}

void writeRelations(const std::vector<const Relation*>& relations, CommandLine::Format format, OutputSink& sink,
                    int& status) {
    using Format = CommandLine::Format;
    if (format == Format::Sql) SqlFormat::begin(sink);
    std::vector<std::string> tables;
    bool first = true;
    for (const Relation* shown : relations) {
        const Relation& relation = *shown;
        if (!first && format != Format::Sql) sink.append(format == Format::Csv ? "\r\n" : "\n");
        first = false;
        switch (format) {
            case Format::Box:
                BoxFormat::write(relation, sink);
                break;
            case Format::Csv:
                CsvFormat::write(relation, sink);
                break;
            case Format::Markdown:
                MarkdownFormat::write(relation, sink);
                break;
            case Format::Sql: {
                bool repeated = false;
                for (const std::string& table : tables) repeated = repeated || table == relation.viewTableName();
                if (repeated) {
                    say("relation " + relation.getTableName() +
                        " is left out: another of that name comes before it, and SQL needs one table a name");
                    status = 1;
                    break;
                }
                tables.push_back(relation.getTableName());
                SqlFormat::Outcome outcome = SqlFormat::write(relation, sink);
                if (!outcome.written) {
                    say("relation " + relation.getTableName() + " is left out: " + outcome.note);
                    status = 1;
                } else if (!outcome.note.empty()) {
                    say("relation " + relation.getTableName() + ": " + outcome.note);
                }
                break;
            }
        }
    }
    if (format == Format::Sql) SqlFormat::end(sink);
}

}  // namespace

int runImport(const CommandLine& command) {
    const std::string& source = command.operands[0];
    const std::string& name = command.operands[1];
    if (!isDatabaseName(name)) return 2;
    const std::string path = name + ".txt";
    std::string text;
    if (!readWhole(source, text)) return 2;
    struct stat status {};
    if (!command.force && ::lstat(path.c_str(), &status) == 0) {
        say(path + " exists; --force replaces it");
        return 1;
    }
    ImportOptions options;
    options.dialect = command.tsv ? CsvReader::Dialect::Tsv : CsvReader::Dialect::Csv;
    options.key = command.key;
    options.blankAs = command.blankAs;
    const std::size_t slash = name.rfind('/');
    Importer importer(text, slash == std::string::npos ? name : name.substr(slash + 1), options);
    if (!importer.check()) {
        const Importer::Refusal& refusal = importer.refusal();
        std::string place = source;
        if (refusal.offset != std::string::npos) {
            TextPosition position = positionOf(text, refusal.offset);
            place += ':';
            place += std::to_string(position.line);
            place += ':';
            place += std::to_string(position.column);
        }
        std::cerr << place << ": " << refusal.message << "; nothing was written\n";
        return 1;
    }
    DurableFile file(path);
    IoStatus written = file.open();
    if (written.ok()) {
        importer.writeLines([&](std::string_view line) { file.writeLine(line); });
        written = file.commit();
    }
    if (!written.ok()) {
        say("cannot write " + written.path + ": " + written.reason());
        return 2;
    }
    return 0;
}

int runShow(const CommandLine& command) {
    DatabaseReplay replay;
    int status = 0;
    const std::string& name = command.operands[0];
    if (!replayed(name, replay, status)) return 2;
    std::vector<const Relation*> relations;
    if (command.operands.size() == 1) {
        relations = replay.relations(command.all);
        if (relations.empty()) say(name + ".txt makes no relation");
    } else {
        const std::vector<const Relation*> all = replay.relations(true);
        for (std::size_t i = 1; i < command.operands.size(); ++i) {
            bool found = false;
            for (const Relation* relation : all) {
                if (relation->viewTableName() != command.operands[i]) continue;
                relations.push_back(relation);
                found = true;
            }
            if (!found) {
                say("no relation is named " + command.operands[i] + " after the replay of " + name + ".txt");
                return 1;
            }
        }
    }
    OutputSink sink;
    writeRelations(relations, command.format, sink, status);
    return finish(sink) ? status : 2;
}

int runList(const CommandLine& command) {
    DatabaseReplay replay;
    int status = 0;
    if (!replayed(command.operands[0], replay, status)) return 2;
    OutputSink sink;
    for (const Relation* listed : replay.relations(false)) {
        const Relation& relation = *listed;
        const int rows = relation.getRowCount();
        sink.append(relation.getTableName() + ": " + std::to_string(relation.getSize()) +
                    (relation.getSize() == 1 ? " attribute, " : " attributes, ") + std::to_string(rows) +
                    (rows == 1 ? " tuple\n" : " tuples\n"));
        for (const Attribute& attribute : relation.viewAttributes()) {
            sink.append("  " + attribute.getName() + " " + attribute.getTypeLine() + (attribute.isKey() ? " key" : "") +
                        "\n");
        }
    }
    return finish(sink) ? status : 2;
}

int runCheck(const CommandLine& command) {
    const std::string& script = command.operands[0];
    std::string text;
    if (!readWhole(script, text)) return 2;
    ScriptChecker checker;
    std::vector<ScriptChecker::Finding> findings = checker.check(text);
    OutputSink sink;
    ScriptChecker::write(findings, script, sink);
    if (!finish(sink)) return 2;
    if (checker.ranOutOfMemory()) {
        say("not enough memory to check " + script + " whole; what follows the line that ran out may differ in a run");
        return 2;
    }
    return findings.empty() ? 0 : 1;
}

}  // namespace dbms
