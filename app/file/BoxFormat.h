#pragma once

#include "app/file/OutputSink.h"
#include "store/Relation.h"

namespace dbms {

// A relation as a table for people: its name, then a box of lines with a
// header of each attribute's name and type, the values aligned (INTEGER to
// the right), and the number of tuples below.
class BoxFormat {
public:
    static void write(const Relation& relation, OutputSink& sink);
};

}  // namespace dbms
