// dbms-file: the companion program of dbms that works on its database files.
#include <iostream>
#include <new>

#include "app/file/CommandLine.h"
#include "app/file/CompareCommand.h"
#include "app/file/FileCommands.h"
#include "store/io/MachineMemory.h"

namespace {

int runCommand(const dbms::CommandLine& command) {
    using Action = dbms::CommandLine::Action;
    switch (command.action) {
        case Action::Help:
            std::cout << dbms::CommandLine::usage();
            return std::cout.flush() ? 0 : 2;
        case Action::Version:
            std::cout << "dbms-file " << DBMS_VERSION << '\n';
            return std::cout.flush() ? 0 : 2;
        case Action::Import:
            return dbms::runImport(command);
        case Action::Show:
            return dbms::runShow(command);
        case Action::Run:
            return dbms::runScript(command);
        case Action::List:
            return dbms::runList(command);
        case Action::Check:
            return dbms::runCheck(command);
        case Action::Compare:
            return dbms::runCompare(command);
    }
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The same limit as the program's: what the process may really use, less a reserve.
    dbms::limitMemoryToMachine();
    try {
        dbms::CommandLine command;
        if (!command.read(argc, argv)) {
            std::cerr << "dbms-file: " + command.error() + '\n';
            return 2;
        }
        return runCommand(command);
    } catch (const std::bad_alloc&) {
        // Written from constant text, as memory has run out; whatever the
        // command wrote before is incomplete, and the status says so.
        std::cout.flush();
        std::cerr << "dbms-file: not enough memory to finish the command; what it wrote is incomplete\n";
        return 2;
    }
}
