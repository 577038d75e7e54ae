#pragma once

#include <vector>

#include "store/io/IoStatus.h"
#include "store/io/SaveTarget.h"

namespace dbms {

// The InPlace route: the file itself (target.file) is written over, as the
// open for writing does, with the whole text at once.
class InPlaceWriter {
public:
    // Checks the file-size limit and makes sure of the room beyond the old
    // size, so that what can be known to fail is found before the first
    // byte is written; then writes the text over the old from its start, with
    // the signals that end a run held, cuts the file to the new length last
    // (the old text's blocks are never given back before the new text is in
    // them) and syncs it.
    static IoStatus commit(SaveTarget& target, const std::vector<char>& text);
};

}  // namespace dbms
