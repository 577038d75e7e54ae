#pragma once

#include "app/file/CommandLine.h"

namespace dbms {

// The subcommands of dbms-file, each returning the exit status: 0 when
// all went well, 1 for a refusal or a finding, 2 for a file that cannot be
// read or written. Messages go to standard error, "dbms-file: ...".
int runImport(const CommandLine& command);
int runShow(const CommandLine& command);
int runScript(const CommandLine& command);
int runList(const CommandLine& command);
int runCheck(const CommandLine& command);

}  // namespace dbms
