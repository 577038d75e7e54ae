// A program that uses the store and the parser as libraries, the way their
// headers describe them, and knows nothing of flushOutput or RunEnd unless
// told to catch: tests/library/embedding.sh runs it once for each scenario
// named by its argument and checks what it writes and the status it ends with.
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "parser/Parser.h"
#include "parser/RunEnd.h"
#include "store/Attribute.h"
#include "store/DBEngine.h"

namespace {

void makeMeals(dbms::DBEngine& engine) {
    dbms::parse("CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) ;", engine);
    dbms::parse("INSERT INTO Meals VALUES FROM ( 7 , \"Pancakes\" ) ;", engine);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string scenario = argc > 1 ? argv[1] : "";
    dbms::DBEngine engine;
    makeMeals(engine);
    if (scenario == "display") {
        // Returns without flushing: the display must still be written.
        engine.getTableFromName("Meals").display();
        return 0;
    }
    if (scenario == "tokens") {
        // The token list as a plain list of strings, both ways.
        std::vector<std::string> tokens = dbms::tokenize("SHOW  Meals\t;");
        std::cerr << tokens.size() << " tokens:";
        for (const std::string& token : tokens) std::cerr << " [" << token << "]";
        std::cerr << "\n";
        dbms::par_line(tokens, engine);
        return 0;
    }
    if (scenario == "exit" || scenario == "invalid" || scenario == "insert") {
        const std::string statement = scenario == "exit"      ? "EXIT ;"
                                      : scenario == "invalid" ? "Meals Meals ;"
                                                              : "INSERT INTO Meals VALUES FROM ( \"7\" , \"Soup\" ) ;";
        dbms::parse(statement, engine);
        std::cerr << "the run went on after " << statement << "\n";
        return 3;
    }
    if (scenario == "savefails") {
        // EXIT after a SAVE that failed ends with 2, as in the program.
        dbms::parse("SAVE missing/db ;", engine);
        dbms::parse("EXIT ;", engine);
        return 3;
    }
    if (scenario == "caught") {
        // A caller that catches the end of the run carries on after it.
        dbms::RunEndCatcher catchesRunEnd;
        try {
            dbms::parse("EXIT ;", engine);
        } catch (const dbms::RunEnd& end) {
            std::cerr << "caught the end of the run with status " << end.status() << "\n";
        }
        dbms::parse("SHOW Meals ;", engine);
        return 4;
    }
    if (scenario == "caughtsave") {
        // The end of the run that a caller catches carries the status the run
        // ends with: 2 for an EXIT after a failed SAVE.
        dbms::RunEndCatcher catchesRunEnd;
        dbms::parse("SAVE missing/db ;", engine);
        try {
            dbms::parse("EXIT ;", engine);
        } catch (const dbms::RunEnd& end) {
            std::cerr << "caught the end of the run with status " << end.status() << "\n";
        }
        return 0;
    }
    if (scenario == "order") {
        // The program's own lines, through std::cout and printf, and the
        // library's output and its line on standard error, in the order they
        // were made, with no flush by the program.
        std::cout << "caller 1\n";
        dbms::parse("SHOW Meals ;", engine);
        std::printf("caller 2\n");
        dbms::parse("OPEN missing ;", engine);
        std::cout << "caller 3\n";
        dbms::parse("SHOW Meals ;", engine);
        return 0;
    }
    if (scenario == "calls") {
        // Every public call that writes is written out when it returns, in
        // order with the program's own lines: the store's displays as parse.
        std::cout << "caller-1" << std::endl;
        const dbms::Attribute a("a", "INTEGER", false);
        a.display();
        std::cout << "caller-2\n";
        std::printf("caller-3\n");
        dbms::parseLine("CREATE TABLE T ( a INTEGER ) ;", engine);
        std::cout << "caller-4\n";
        engine.getTableFromName("Meals").display();
        std::printf("caller-5\n");
        engine.getTableFromName("Nothing");
        std::cout << "caller-6\n";
        return 0;
    }
    if (scenario == "handlers") {
        // A statement handler that the program calls itself is a public call
        // that writes, written out when it returns as parse is.
        std::cout << "caller-1\n";
        dbms::showCMD(dbms::tokenize("Meals ;"), engine);
        std::printf("caller-2\n");
        dbms::createCMD(dbms::tokenize("VIEW T ( a INTEGER ) ;"), engine);
        std::cout << "caller-3\n";
        dbms::query(dbms::tokenize("Both <- Meals + Meals ;"), engine);
        dbms::showCMD(dbms::tokenize("Both ;"), engine);
        std::printf("caller-4\n");
        return 0;
    }
    if (scenario == "sizelimit") {
        // Run under a file-size limit smaller than the history, with SIGXFSZ
        // as a program gets it by default: each SAVE fails as a write, on
        // every route, and the program goes on.
        std::signal(SIGXFSZ, SIG_DFL);
        dbms::parse("INSERT INTO Meals VALUES FROM ( 8 , \"" + std::string(4000, 'x') + "\" ) ;", engine);
        for (const char* name : {"fresh", "old", "linked"}) dbms::parse(std::string("SAVE ") + name + " ;", engine);
        std::cerr << "the program went on after the SAVEs\n";
        return 0;
    }
    std::cerr << "usage: " << argv[0]
              << " display|tokens|exit|invalid|insert|savefails|caught|caughtsave|order|calls|handlers|sizelimit\n";
    return 64;
}
