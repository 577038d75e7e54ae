#pragma once

#include <vector>

#include "store/Attribute.h"
#include "store/Relation.h"

namespace dbms {

// How columnFromRuns copies the rows of each operand: as it finds cheaper
// (Either), or always one way, for the tests that hold one to the other.
enum class RunCopy { Either, ARunAtATime, Walking };

// One column of a union's or a difference's result: the definition of a, the
// rows of firstRuns of a then those of secondRuns of b (runs in order and
// apart), in room made once, exactly. The rows of an operand are copied a run
// at a time (a run of copied text and ends), or, where the runs are many and
// short, as rows taken in a random order make them, by one walk over the
// operand's values from the first run to the last, taking the rows of the runs.
Attribute columnFromRuns(const Attribute& a, const std::vector<RowRun>& firstRuns, const Attribute& b,
                         const std::vector<RowRun>& secondRuns, RunCopy copy = RunCopy::Either);

}  // namespace dbms
