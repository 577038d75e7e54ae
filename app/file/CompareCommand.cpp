/*
 * Replays the two operands into relations, pairs those relations by name and position, compares
 * each pair and writes one report to standard output. Messages go to standard error, so the report
 * stays clear of them. The outcome holds plain pointers to relations obtained from the two
 * replayed sides, so both sides have to outlive the writing of the report. Both replays must
 * finish before pairing starts, and the differences are filled in only once every pair is known.
 */
#include "app/file/CompareCommand.h"

#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/StatusLine.h"
#include "app/file/CompareReport.h"
#include "app/file/Comparison.h"
#include "app/file/ReplayedSide.h"
#include "app/file/TextCells.h"
#include "store/io/OutputBlock.h"

namespace dbms {
namespace {

void say(const std::string& message) { std::cerr << "dbms-file: " << message << '\n'; }

// One line on standard error for a side whose run ended early, with the
// hint a terminal gives, and one when its replay wrote messages of its own.
void noteReplay(const ReplayedSide& side, const std::string& role) {
    const std::string file = printable(side.file());
    if (const std::optional<ReplayedSide::End>& end = side.end()) {
        std::string line = file + ":" + std::to_string(end->line) + ": the line \"" + printable(end->statement) + "\"" +
                           (end->nested ? ", which its OPEN replayed," : "") + " ended the run (status " +
                           std::to_string(end->status) + ")";
        line += end->hint.empty() ? " before the lines after it" : ": " + printable(end->hint);
        say(line + "; " + role + " is what the lines before it made");
    }
    if (!side.errorText().empty()) {
        say("replaying " + role + " " + file + " wrote messages of its own; dbms-file check " + file + " lists them");
    }
}

using Relations = std::vector<const Relation*>;

// Pairs the occurrence-th relation of each name of expected with the
// occurrence-th of that name in actual; those of actual left over are only
// in ACTUAL.
void pairRelations(const Relations& expected, const Relations& actual, CompareOutcome& outcome) {
    // The map keys are views of names, so the relations must stay alive while these maps are in
    // use.
    std::map<std::string_view, Relations> byName;
    for (const Relation* relation : actual) byName[relation->viewTableName()].push_back(relation);
    std::map<std::string_view, std::size_t> seen;
    for (const Relation* relation : expected) {
        const std::string_view name = relation->viewTableName();
        // Occurrences count from 1. If EXPECTED has two relations R and ACTUAL one, the first
        // takes found->second[0]; the second has occurrence 2, above the size 1, and gets a null
        // actual.
        const std::size_t occurrence = ++seen[name];
        const auto found = byName.find(name);
        const bool held = found != byName.end() && found->second.size() >= occurrence;
        outcome.entries.push_back({std::string(name), occurrence, relation,
                                   held ? found->second[occurrence - 1] : nullptr, RelationDifference{}});
    }
    std::set<std::string_view> listed;
    for (const Relation* relation : actual) {
        const std::string_view name = relation->viewTableName();
        const auto matched = seen.find(name);
        const std::size_t paired = matched == seen.end() ? 0 : matched->second;
        // With three R in ACTUAL and one in EXPECTED, 3 > 1 holds at each of the three, and listed
        // lets the name through once.
        if (byName[name].size() > paired && listed.insert(name).second) outcome.onlyInActual.emplace_back(name);
    }
}

// The relations of side named name, in registry order, demonstration relations included.
Relations named(const Relations& all, const std::string& name) {
    Relations found;
    for (const Relation* relation : all) {
        if (relation->viewTableName() == name) found.push_back(relation);
    }
    return found;
}

}  // namespace

int runCompare(const CommandLine& command) {
    const std::string& expectedOperand = command.operands[0];
    const std::string& actualOperand = command.operands[1];
    // Standard input can be read through only once, so it cannot feed both replays.
    if (expectedOperand == "-" && actualOperand == "-") {
        say("EXPECTED and ACTUAL cannot both be standard input (-)");
        return 2;
    }
    ReplayedSide expected;
    ReplayedSide actual;
    ReplayProgress progress(!command.quiet && StatusLine::canDraw());
    expected.reportTo(&progress);
    actual.reportTo(&progress);
    if (!expected.replay(expectedOperand, "EXPECTED") || !actual.replay(actualOperand, "ACTUAL")) return 2;
    noteReplay(expected, "EXPECTED");
    noteReplay(actual, "ACTUAL");

    CompareOutcome outcome;
    outcome.expected = {expected.file(), expected.end()};
    outcome.actual = {actual.file(), actual.end()};
    // When both flags are set, unordered wins and the tuples are compared as multisets.
    outcome.order = command.unordered ? TupleOrder::Multiset : command.asSets ? TupleOrder::Set : TupleOrder::List;
    if (command.operands.size() == 2) {
        pairRelations(expected.relations(false), actual.relations(false), outcome);
        // Without this stop an empty outcome would count as all equal, 0 of 0, and the command
        // would return 0.
        if (outcome.entries.empty()) {
            say("EXPECTED " + printable(expected.file()) + " makes no relation to compare");
            return 2;
        }
    } else {
        const Relations expectedAll = expected.relations(true);
        const Relations actualAll = actual.relations(true);
        std::set<std::string> asked;
        for (std::size_t i = 2; i < command.operands.size(); ++i) {
            const std::string& name = command.operands[i];
            // A name given twice is compared once, at its first place on the command line.
            if (!asked.insert(name).second) continue;
            const Relations mine = named(expectedAll, name);
            if (mine.empty()) {
                say("no relation is named " + printable(name) + " in EXPECTED " + printable(expected.file()));
                return 2;
            }
            // Only the entries of this scratch outcome are carried over, so onlyInActual stays
            // empty when relations are asked for by name. A name that ACTUAL lacks is no error
            // here: its entries have a null actual and are reported as missing.
            CompareOutcome one;
            pairRelations(mine, named(actualAll, name), one);
            outcome.entries.insert(outcome.entries.end(), one.entries.begin(), one.entries.end());
        }
    }
    for (CompareOutcome::Entry& entry : outcome.entries) {
        if (entry.actual != nullptr) entry.difference = compareRelations(*entry.expected, *entry.actual, outcome.order);
    }

    OutputBlock sink(STDOUT_FILENO);
    if (command.json) {
        writeJsonReport(outcome, sink);
    } else {
        writeTextReport(outcome, sink);
    }
    // The flush comes before the verdict, because a report that could not be written must give 2
    // and not the 0 or 1 of a finished comparison.
    if (const IoStatus& written = sink.flush(); !written.ok()) {
        say("cannot write standard output: " + written.reason());
        return 2;
    }
    return outcome.allEqual() ? 0 : 1;
}

}  // namespace dbms
