#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/Attribute.h"
#include "store/Relation.h"
#include "store/detail/CommandHistory.h"
#include "store/detail/Registry.h"
#include "store/io/Messages.h"

namespace dbms {

// The database of a run: the registry of relations, in creation order, and
// the command history, every statement line received, in order of arrival.
// Names need not be unique: lookups take the first relation of a name,
// inserting and removing by name reach all of them. The relational-algebra
// operations work on the relations they are given and never touch the registry.
class DBEngine {
public:
    // What a lookup of a name that no relation has writes, with no line end.
    static constexpr std::string_view kLookupFailure = kText<Message::LookupFailure>;

    DBEngine() = default;

    void createTable(std::string tableName);
    void createTable(std::string tableName, std::vector<Attribute> attributes);
    // Registers the relation under the name it carries.
    void createTable(Relation relation);
    // Appends the values as one tuple to every relation named tableName.
    void insertValues(const std::string& tableName, const std::vector<std::string>& values);
    // The same for values that are views, as INSERT reads them from its statement.
    void insertViews(std::string_view tableName, const std::vector<std::string_view>& values);
    // Removes every relation named tableName.
    void deleteRelation(std::string tableName);
    std::vector<Relation> getRelations() const;
    // Calls visit(const Relation&) for every registered relation, in registry
    // order, without copying one: for a reader of a whole database.
    template <typename Visit>
    void forEachRelation(Visit visit) const {
        relations.forEach(visit);
    }
    // The names of the registered relations, in registry order, duplicates included.
    std::vector<std::string> getRelationNames() const;
    bool isRelation(std::string_view tableName) const;

    // The stored relation first in order named tableName, or nullptr; writes
    // nothing. Every other lookup builds on it.
    const Relation* findTable(std::string_view tableName) const;
    // The stored relation named tableName when no other has that name, or
    // nullptr; for an INSERT that appends to it at once, as insertViews would.
    Relation* findSoleTable(std::string_view tableName) { return relations.sole(tableName); }
    // The same, for a caller that asks about one name line after line, with
    // the answer kept in answer (Registry::soleAgain).
    Relation* findSoleTable(std::string_view tableName, Registry::SoleAnswer& answer) {
        return relations.soleAgain(tableName, answer);
    }
    // The first relation of the registry, nullptr when it is empty.
    const Relation* firstTable() const { return relations.first(); }
    // The stored relation first in order named tableName. When none has the
    // name, writes the lookup failure message and returns the first relation
    // of the registry instead, or nullptr when the registry is empty.
    const Relation* lookupTable(std::string_view tableName) const;
    Relation* lookupTable(std::string_view tableName);
    // As lookupTable, for callers that know the registry is not empty: throws
    // std::out_of_range (after the message) when it is.
    Relation& getTableFromName(std::string tableName);

    // Appends a copy of the statement line to the command history.
    void storeCommands(std::string_view statement) { commands.append(statement); }
    // The same, giving the history's copy of the line, which stays where it
    // is for the life of the engine.
    std::string_view storeLine(std::string_view statement) { return commands.append(statement); }
    // Where the history would copy the next line; a reader may put it there (CommandHistory::room).
    std::span<char> lineRoom() { return commands.room(); }
    const CommandHistory& viewCommands() const { return commands; }
    // Drops the entries of the command history from index first on: the
    // lines of a statement that changed nothing (cancelled, or refused for
    // lack of memory), which no SAVE may then write. Allocates nothing.
    void forgetCommandsFrom(std::size_t first) noexcept;
    // The entries of the command history that the last SAVE to succeed had
    // seen, its own line included; 0 when none has succeeded. What follows
    // them is the work that a run ending now would lose.
    std::size_t getSavedCount() const { return savedCount_; }
    // A save counts its own line, so a saved history has at least one entry.
    bool hasSaved() const { return savedCount_ != 0; }
    // The lines that the last SAVE to succeed wrote to its file.
    std::size_t getSavedLines() const { return savedLines_; }

    // Union and difference of union-compatible relations (equal attribute-name
    // lists), named "TEMP"; otherwise a message and the first operand as it came.
    Relation setUnion(const Relation& first, const Relation& second) const;
    Relation setDiff(const Relation& first, const Relation& second) const;
    // Every tuple of first followed by every tuple of second, left-major, named "TEMP".
    Relation crossProduct(const Relation& first, const Relation& second) const;
    // The tuples whose value of the first attribute named attributeName equals value, named "TEMP".
    Relation selection(std::string attributeName, std::string value, Relation relation) const;
    // The listed attributes with their values, in list order, named "<relation> Projection".
    Relation projection(std::vector<std::string> attributeNames, Relation relation) const;
    // Renames, by name and one step at a time, when oldNames is the relation's whole name list.
    void rename(Relation& relation, std::vector<std::string> oldNames, std::vector<std::string> newNames) const;

    // Writes the history before its last entry, less the lines whose first
    // token is SAVE, SHOW or OPEN, to name + ".txt" (see DurableFile for how
    // the file is written). A failed save writes a line on standard error.
    void save(std::string name);
    // Writes the whole history to "savefile.txt".
    void save();
    // True once a save of this engine has failed.
    bool hasFailedSave() const { return saveFailed_; }
    // True when the last save of this engine failed (or was cut short by
    // running out of memory); a save that writes no file does not count.
    bool lastSaveFailed() const { return lastSaveFailed_; }
    // The bytes that the last save(name) to succeed wrote.
    std::uint64_t getLastSaveBytes() const { return lastSaveBytes_; }
    // Notes that a statement of the run was refused for lack of memory (or
    // could not even be read or recorded); the run then ends as after a failed save.
    void markOutOfMemory() { outOfMemory_ = true; }
    bool hasRunOutOfMemory() const { return outOfMemory_; }
    // Off, save() writes no file and changes nothing: for an engine that
    // replays a database only to read it, whose SAVE lines must leave every
    // file as it is. On unless turned off.
    void setSavesWriteFiles(bool on) { savesWriteFiles_ = on; }
    bool savesWriteFiles() const { return savesWriteFiles_; }

    // A budget, in bytes, for the registry together with the result of one
    // union or product: an operation whose result would take the total past it
    // fails with std::bad_alloc, as when memory runs out. None unless set; a
    // tool that must stay within a memory limit (the fuzz target) sets one.
    void setMemoryBudget(std::size_t bytes) { memoryBudget_ = bytes; }
    // The threads that union, difference and product may use together,
    // counting the caller's; 0 and 1 mean the caller's alone. An operation
    // takes one for each rowsPerThread rows (of its operands for union and
    // difference, of its result for product), up to that count: below that
    // a thread costs more than it saves. 0 rows: the measured figures
    // kSetRowsPerThread and kProductRowsPerThread. By default as many
    // threads as the process may run on processors, up to kMaxWorkers. The
    // results are the same whatever the count.
    void setWorkerThreads(std::size_t threads, std::size_t rowsPerThread = 0) {
        workerThreads_ = threads;
        rowsPerWorker_ = rowsPerThread;
    }
    std::size_t workerThreadCount() const { return workerThreads_; }
    static constexpr std::size_t kMaxWorkers = 8;
    static constexpr std::size_t kSetRowsPerThread = 20000;
    static constexpr std::size_t kProductRowsPerThread = 2000000;

private:
    static std::size_t defaultWorkerThreads();
    // The threads for an operation of that many rows, of which each thread
    // takes at least rowsPerThread unless rowsPerWorker_ says otherwise.
    std::size_t threadsFor(std::size_t rows, std::size_t rowsPerThread) const;
    // Throws std::bad_alloc when a result of about resultBytes would pass the
    // room that the memory limit (store/io/MemoryLimit.h) leaves, or, when a
    // budget is set, the memory budget; results under 1/256 of the budget are
    // let through uncounted by it.
    void checkMemoryBudget(double resultBytes) const;
    template <typename Values>
    void insertNamed(std::string_view tableName, const Values& values);
    // Brings keptRuns_ up to the whole history.
    void findKeptRuns();
    // The bytes that a SAVE writes of the first count lines of the history.
    std::uint64_t keptBytes(std::size_t count) const;

    // The lines of the history that a database file keeps, as runs of
    // consecutive line numbers [first, last), in order, found for the lines
    // before keptRunsCover_: each SAVE looks only at the lines added since the
    // one before, and writes without looking at the lines it leaves out.
    std::vector<RowRun> keptRuns_;
    std::size_t keptRunsCover_ = 0;

    Registry relations;
    CommandHistory commands;
    std::size_t savedCount_ = 0;
    std::uint64_t lastSaveBytes_ = 0;
    std::size_t savedLines_ = 0;
    std::size_t memoryBudget_ = static_cast<std::size_t>(-1);
    std::size_t workerThreads_ = defaultWorkerThreads();
    std::size_t rowsPerWorker_ = 0;
    bool saveFailed_ = false;
    bool lastSaveFailed_ = false;
    bool outOfMemory_ = false;
    bool savesWriteFiles_ = true;
};

}  // namespace dbms
