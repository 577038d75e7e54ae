#pragma once

#include "app/file/OutputSink.h"
#include "store/Relation.h"

namespace dbms {

// A relation as a Markdown table under a heading of its name: a header row
// of the attribute names, INTEGER columns aligned right; "|" and "\" in a
// cell are escaped with a backslash, control bytes written as \xNN.
class MarkdownFormat {
public:
    static void write(const Relation& relation, OutputSink& sink);
};

}  // namespace dbms
