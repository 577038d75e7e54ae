#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dbms {

// A text of paragraphs of "Name: value" lines, as Debian's control files and
// dpkg's status are written (RFC 822 headers), as CSV: each paragraph a
// record, each name that any paragraph has an attribute, in the order in
// which they first appear, and the value empty where a paragraph lacks the
// name. A line that begins with a blank or a tab continues the value before
// it, which takes a line end and the line as it is. Empty lines, and lines of
// white space alone, end a paragraph; a line that begins with # is a comment.
struct StanzaText {
    std::string csv;
    // The line of the text on which each paragraph begins, in record order.
    std::vector<std::size_t> lines;
    // Why the text cannot be read so, and the line; empty when it can.
    std::string error;
    std::size_t errorLine = 0;
};
StanzaText stanzasAsCsv(std::string_view text);

}  // namespace dbms
