// The relational-algebra operations of DBEngine. Each builds its result aside
// from its operands and returns it whole, so a failure to allocate leaves
// nothing half made.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "store/Condition.h"
#include "store/DBEngine.h"
#include "store/detail/ColumnFromRuns.h"
#include "store/detail/SetRows.h"
#include "store/detail/Workers.h"
#include "store/io/Interrupt.h"
#include "store/io/MemoryLimit.h"
#include "store/io/Messages.h"
#include "store/io/Output.h"
#include "store/io/Progress.h"
#include "store/io/ResourceLimit.h"

namespace dbms {
namespace {

bool unionCompatible(const Relation& first, const Relation& second) {
    const std::vector<Attribute>& a = first.viewAttributes();
    const std::vector<Attribute>& b = second.viewAttributes();
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].getName() != b[i].getName()) return false;
    }
    return true;
}

// The columns of the product of a first operand of firstRows tuples and a
// second of secondRows, left-major: a column of the first operand gives each
// of its values secondRows times in a row, one of the second gives its whole
// column firstRows times over. Each is built in one block of room, by copies
// of whole runs of text.
Attribute firstOperandColumn(const Attribute& source, std::size_t firstRows, std::size_t secondRows) {
    Attribute column = source.withoutValues();
    column.reserveExactly(firstRows * secondRows, source.textSize() * secondRows);
    forEachStepPolled(firstRows, secondRows,
                      [&](std::size_t k) { column.appendRepeated(source.viewValue(k), secondRows); });
    return column;
}

Attribute secondOperandColumn(const Attribute& source, std::size_t firstRows, std::size_t secondRows) {
    Attribute column = source.withoutValues();
    column.reserveExactly(firstRows * secondRows, source.textSize() * firstRows);
    forEachStepPolled(firstRows, secondRows, [&](std::size_t) { column.appendValues(source); });
    return column;
}

// A relation named TEMP with the definitions of first's attributes and, in
// each, the rows of firstRuns of first followed by those of secondRuns of
// second (which has as many attributes); a column a task.
Relation fromRuns(const Relation& first, const std::vector<RowRun>& firstRuns, const Relation& second,
                  const std::vector<RowRun>& secondRuns, std::size_t threads) {
    const std::vector<Attribute>& a = first.viewAttributes();
    const std::vector<Attribute>& b = second.viewAttributes();
    std::uint64_t rows = 0;
    for (const RowRun& run : firstRuns) rows += run.last - run.first;
    for (const RowRun& run : secondRuns) rows += run.last - run.first;
    ProgressPhase::restart(rows * a.size(), a.size());
    std::vector<Attribute> columns(a.size());
    runTasks(a.size(), threads, [&](std::size_t k) { columns[k] = columnFromRuns(a[k], firstRuns, b[k], secondRuns); });
    return Relation("TEMP", std::move(columns));
}

// About the bytes that the values of a relation take.
double footprint(const Relation& relation) {
    double bytes = 0;
    for (const Attribute& column : relation.viewAttributes()) bytes += static_cast<double>(column.footprint());
    return bytes;
}

}  // namespace

std::size_t DBEngine::threadsFor(std::size_t rows, std::size_t rowsPerThread) const {
    const std::size_t shares = rows / (rowsPerWorker_ != 0 ? rowsPerWorker_ : rowsPerThread);
    return shares < 2 ? 1 : std::min(shares, workerThreads_);
}

void DBEngine::checkMemoryBudget(double resultBytes) const {
    // A result that the memory limit has no room for fails before it is begun.
    const std::size_t limit = memoryLimit();
    if (limit != kNoMemoryLimit && resultBytes > static_cast<double>(limit - std::min(limit, memoryCounted()))) {
        throw ResourceLimit("the statement would pass the memory limit");
    }
    if (memoryBudget_ == std::numeric_limits<std::size_t>::max()) return;
    // Counting the registry costs a pass over it; a result this small cannot
    // matter, and runs of such results would make the passes quadratic.
    if (resultBytes < static_cast<double>(memoryBudget_) / 256) return;
    double total = resultBytes;
    relations.forEach([&](const Relation& relation) { total += footprint(relation); });
    if (total > static_cast<double>(memoryBudget_)) throw ResourceLimit("the statement would pass the memory budget");
}

Relation DBEngine::setUnion(const Relation& first, const Relation& second) const {
    if (!unionCompatible(first, second)) {
        writeOutCall(kText<Message::UnionIncompatible>);
        return first;
    }
    checkMemoryBudget(footprint(first) + footprint(second));
    const ProgressPhase phase(ProgressWork::Union, 0);
    const auto firstRows = static_cast<std::size_t>(first.getRowCount());
    const std::size_t threads =
        threadsFor(firstRows + static_cast<std::size_t>(second.getRowCount()), kSetRowsPerThread);
    const std::vector<RowRun> added = setOperationRows(first, second, true, threads);
    return fromRuns(first, {RowRun{0, firstRows}}, second, added, threads);
}

Relation DBEngine::setDiff(const Relation& first, const Relation& second) const {
    if (!unionCompatible(first, second)) {
        writeOutCall(kText<Message::DiffIncompatible>);
        return first;
    }
    checkMemoryBudget(footprint(first));
    const ProgressPhase phase(ProgressWork::Difference, 0);
    const std::size_t threads =
        threadsFor(static_cast<std::size_t>(first.getRowCount()) + static_cast<std::size_t>(second.getRowCount()),
                   kSetRowsPerThread);
    const std::vector<RowRun> kept = setOperationRows(first, second, false, threads);
    return fromRuns(first, kept, second, {}, threads);
}

Relation DBEngine::crossProduct(const Relation& first, const Relation& second) const {
    auto firstRows = static_cast<std::size_t>(first.getRowCount());
    auto secondRows = static_cast<std::size_t>(second.getRowCount());
    if (secondRows != 0 && firstRows > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) / secondRows) {
        throw ResourceLimit("a relation holds at most 2^31 - 1 tuples");
    }
    checkMemoryBudget(static_cast<double>(secondRows) * footprint(first) +
                      static_cast<double>(firstRows) * footprint(second));

    // A column a task, each built whole by the thread that takes it.
    const std::vector<Attribute>& a = first.viewAttributes();
    const std::vector<Attribute>& b = second.viewAttributes();
    std::vector<Attribute> columns(a.size() + b.size());
    // Counted in values: each column adds its rows as it is built.
    const ProgressPhase phase(ProgressWork::Product,
                              static_cast<std::uint64_t>(firstRows) * secondRows * columns.size(), columns.size());
    runTasks(columns.size(), threadsFor(firstRows * secondRows, kProductRowsPerThread), [&](std::size_t k) {
        columns[k] = k < a.size() ? firstOperandColumn(a[k], firstRows, secondRows)
                                  : secondOperandColumn(b[k - a.size()], firstRows, secondRows);
    });
    return Relation("TEMP", std::move(columns));
}

Relation DBEngine::selection(std::string attributeName, std::string value, Relation relation) const {
    return equality(std::move(attributeName), std::move(value), std::move(relation));
}

Relation DBEngine::projection(std::vector<std::string> attributeNames, Relation relation) const {
    std::vector<Attribute> chosen;
    for (const std::string& name : attributeNames) {
        for (const Attribute& attribute : relation.viewAttributes()) {
            if (attribute.getName() == name) chosen.push_back(attribute);
        }
    }
    return Relation(relation.getTableName() + " Projection", std::move(chosen));
}

void DBEngine::rename(Relation& relation, std::vector<std::string> oldNames, std::vector<std::string> newNames) const {
    if (oldNames.size() != newNames.size()) {
        writeOutCall(kText<Message::RenameCount>);
        return;
    }
    if (oldNames != relation.getAttributeNames()) {
        writeOutCall(kText<Message::RenameMissing>);
        return;
    }
    for (std::size_t i = 0; i < oldNames.size(); ++i) relation.renameAttribute(oldNames[i], newNames[i]);
}

}  // namespace dbms
