// dbms-file: the companion program of dbms that works on its database files.
#include <iostream>

#include "app/file/CommandLine.h"
#include "app/file/FileCommands.h"

int main(int argc, char** argv) {
    dbms::CommandLine command;
    if (!command.read(argc, argv)) {
        std::cerr << "dbms-file: " << command.error() << '\n';
        return 2;
    }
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
    }
    return 2;
}
