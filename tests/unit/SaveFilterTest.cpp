// SAVE keeps, as the history grows, which of its lines a database file
// leaves out; every file must hold what filtering the whole history gives.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchDirectory.h"
#include "parser/Parser.h"
#include "store/DBEngine.h"

namespace dbms {
namespace {

// The file SAVE must write for history: every line but the last, less those
// whose first token is SAVE, SHOW or OPEN.
std::string filtered(const std::vector<std::string>& history) {
    std::string text;
    for (std::size_t i = 0; i + 1 < history.size(); ++i) {
        std::vector<std::string> tokens = tokenize(history[i]);
        if (!tokens.empty() && (tokens[0] == "SAVE" || tokens[0] == "SHOW" || tokens[0] == "OPEN")) continue;
        text += history[i] + "\n";
    }
    return text;
}

TEST(SaveFilter, EverySaveWritesTheWholeHistoryFiltered) {
    testing::ScratchDirectory scratch;
    ASSERT_NO_FATAL_FAILURE(scratch.create("dbms-save-filter"));
    const std::string name = scratch.at("db");
    const std::vector<std::string> pool = {"CREATE TABLE T ( x INTEGER ) ;",
                                           "INSERT INTO T VALUES FROM ( 1 ) ;",
                                           "SHOW T ;",
                                           " SHOW T ;",
                                           "\tSAVE other ;",
                                           "SAVE",
                                           "SAVEx ;",
                                           "OPEN db ;",
                                           "OPENING <- T + T ;",
                                           "CLOSE T ;",
                                           "",
                                           "  ",
                                           "SHOW\tT ;",
                                           "showT ;"};
    std::mt19937 random(16);
    for (int round = 0; round < 8; ++round) {
        DBEngine engine;
        std::vector<std::string> history;
        for (int step = 0; step < 200; ++step) {
            if (random() % 7 == 0) {
                // As SAVE runs: its own line is the last of the history.
                history.emplace_back("SAVE db ;");
                engine.storeCommands(history.back());
                engine.save(name);
                ASSERT_EQ(testing::contentOf(name + ".txt"), filtered(history))
                    << "round " << round << ", step " << step;
            } else {
                history.push_back(pool[random() % pool.size()]);
                engine.storeCommands(history.back());
            }
        }
    }
}

}  // namespace
}  // namespace dbms
