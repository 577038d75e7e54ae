#pragma once

namespace dbms {

// What reading a line at the terminal gave: a line; Interrupted when Ctrl-C
// discarded the line being typed; End at end of input (Ctrl-D on an empty
// line) or when the terminal cannot be read.
enum class LineRead { Line, Interrupted, End };

}  // namespace dbms
