// Times one query of the benchmark inside dbms's own engine, without the
// INSERT lines that fill its operands: the relations of the setops or product
// workload (the same rows as bench/Workload.cpp makes) are built directly,
// then the query statement runs through the parser, as typed, round after
// round, its result closed after each.
//
//   dbms_bench_queries [--threads T] [--rows-per-thread M] [--rounds R] [--csv DIR] [--digest]
//                      [--attributes K] [--shape S] [--pause S] QUERY N [SEED]
//
//   QUERY       union (U <- A + B ;), difference (D <- A - B ;) or product (P <- A * B ;)
//   --threads   the threads the engine may use (default: as the program chooses)
//   --rows-per-thread  the rows each thread must have to be used (default: as the program)
//   --rounds    rounds (default 5); prints the median wall seconds of one query
//   --csv DIR   also writes the operands as DIR/A.csv and DIR/B.csv, for peers
//   --digest    prints a digest of the result (names, definitions, every value in
//               order) instead of times, to compare builds and thread counts
//   --attributes  union and difference of wide rows: K INTEGER attributes
//               c0 .. cK-1 a row, its values derived from (SEED, row, attribute),
//               with the same rows shared as in the setops workload
//   --shape     the rows of union and difference, as bench/Workload.cpp makes
//               them: setops (default; B's rows N/2 .. 3N/2 - 1, half of them
//               A's, in order), setops-shuffled (the same tuples, each relation
//               in its own random order), setops-same (B the tuples of A, both
//               in random orders) or setops-apart (B's rows N .. 2N - 1, none of A's)
//   --pause S   sleeps S seconds before each round but the first, and prints
//               the median of the rounds after the first: queries of one
//               session, each after a pause
//
// The query of each round runs in runQuery, which callgrind can count alone
// (--collect-atstart=no --toggle-collect=runQuery).
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "Words.h"
#include "parser/Parser.h"
#include "store/DBEngine.h"
#include "store/io/Output.h"

namespace {

using bench::rowState;
using bench::word;

// Rows first .. first + count - 1.
std::vector<uint64_t> inOrder(uint64_t first, uint64_t count) {
    std::vector<uint64_t> rows(count);
    for (uint64_t i = 0; i < count; ++i) rows[i] = first + i;
    return rows;
}

// The workload's rows rows[0], rows[1], ... of its relation numbered table.
dbms::Relation makeRelation(const char* name, const char* id, const char* a, const char* b, uint64_t seed,
                            uint64_t table, const std::vector<uint64_t>& rows) {
    std::vector<dbms::Attribute> columns = {dbms::Attribute(id, "INTEGER", false), dbms::Attribute(a, "VARCHAR", false),
                                            dbms::Attribute(b, "VARCHAR", false)};
    for (const uint64_t r : rows) {
        uint64_t state = rowState(seed, table, r);
        columns[0].addCell(std::to_string(r));
        columns[1].addCell(word(state));
        columns[2].addCell(word(state));
    }
    return dbms::Relation(name, std::move(columns));
}

// The same rows of K attributes each.
dbms::Relation makeWideRelation(const char* name, uint64_t seed, uint64_t first, uint64_t count, std::size_t k) {
    std::vector<dbms::Attribute> columns;
    for (std::size_t c = 0; c < k; ++c) {
        std::string attribute = std::to_string(c);
        attribute.insert(attribute.begin(), 'c');
        columns.emplace_back(attribute, "INTEGER", false);
    }
    for (std::size_t c = 0; c < k; ++c) {
        for (uint64_t r = first; r < first + count; ++r)
            columns[c].addCell(std::to_string(rowState(seed, c, r) % 1000000));
    }
    return dbms::Relation(name, std::move(columns));
}

void writeCsv(const dbms::Relation& relation, const std::string& path) {
    std::ofstream file(path);
    const std::vector<dbms::Attribute>& columns = relation.viewAttributes();
    for (std::size_t row = 0; row < static_cast<std::size_t>(relation.getRowCount()); ++row) {
        for (std::size_t k = 0; k < columns.size(); ++k) file << (k ? "," : "") << columns[k].viewValue(row);
        file << '\n';
    }
    if (!file) {
        std::cerr << "dbms_bench_queries: cannot write " << path << '\n';
        std::exit(2);
    }
}

uint64_t digestOf(const dbms::Relation& relation) {
    uint64_t digest = 0xcbf29ce484222325ULL;
    auto add = [&](std::string_view text) {
        for (char c : text) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        digest = (digest ^ 0xff) * 0x100000001b3ULL;
    };
    add(relation.viewTableName());
    for (const dbms::Attribute& column : relation.viewAttributes()) {
        add(column.getName());
        add(column.getTypeLine());
        add(column.isKey() ? "key" : "");
        for (std::size_t i = 0; i < static_cast<std::size_t>(column.getSize()); ++i) add(column.viewValue(i));
    }
    return digest;
}

[[gnu::noinline]] void runQuery(const std::string& statement, dbms::DBEngine& engine) {
    dbms::parse(statement, engine);
}

int usage() {
    std::cerr << "usage: dbms_bench_queries [--threads T] [--rows-per-thread M] [--rounds R] [--csv DIR] [--digest] "
                 "[--attributes K] [--shape setops|setops-shuffled|setops-same|setops-apart] [--pause S] "
                 "union|difference|product N [SEED]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    long threads = -1;
    long rowsPerThread = -1;
    int rounds = 5;
    std::string csv;
    bool digest = false;
    std::size_t attributes = 0;
    std::string shape = "setops";
    double pause = -1;
    std::size_t at = 0;
    for (; at < args.size() && args[at].starts_with("--"); ++at) {
        if (args[at] == "--digest") {
            digest = true;
            continue;
        }
        if (at + 1 == args.size()) return usage();
        const std::string value(args[at + 1]);
        if (args[at] == "--threads") {
            threads = std::strtol(value.c_str(), nullptr, 10);
        } else if (args[at] == "--rows-per-thread") {
            rowsPerThread = std::strtol(value.c_str(), nullptr, 10);
        } else if (args[at] == "--rounds") {
            rounds = std::max(1, std::atoi(value.c_str()));
        } else if (args[at] == "--csv") {
            csv = value;
        } else if (args[at] == "--attributes") {
            attributes = std::strtoull(value.c_str(), nullptr, 10);
        } else if (args[at] == "--shape" && (value == "setops" || value == "setops-shuffled" ||
                                             value == "setops-same" || value == "setops-apart")) {
            shape = value;
        } else if (args[at] == "--pause") {
            pause = std::strtod(value.c_str(), nullptr);
        } else {
            return usage();
        }
        ++at;
    }
    if (args.size() - at < 2 || args.size() - at > 3) return usage();
    const std::string_view query = args[at];
    const uint64_t n = std::strtoull(std::string(args[at + 1]).c_str(), nullptr, 10);
    const uint64_t seed =
        args.size() - at == 3 ? std::strtoull(std::string(args[at + 2]).c_str(), nullptr, 10) : 20240601;

    std::string statement;
    std::string result;
    dbms::DBEngine engine;
    if ((query == "union" || query == "difference") && attributes != 0) {
        engine.createTable(makeWideRelation("A", seed, 0, n, attributes));
        engine.createTable(makeWideRelation("B", seed, n / 2, n, attributes));
        result = query == "union" ? "U" : "D";
        statement = result + (query == "union" ? " <- A + B ;" : " <- A - B ;");
    } else if (query == "union" || query == "difference") {
        // A holds rows 0 .. N-1 and B rows N/2 .. N/2+N-1, as in the setops
        // workload, or in random orders, or B the rows of A, or none of them.
        const uint64_t firstOfB = shape == "setops-same" ? 0 : shape == "setops-apart" ? n : n / 2;
        const bool random = shape == "setops-shuffled" || shape == "setops-same";
        engine.createTable(
            makeRelation("A", "id", "a", "b", seed, 0, random ? bench::shuffled(0, n, seed + 1) : inOrder(0, n)));
        engine.createTable(makeRelation("B", "id", "a", "b", seed, 0,
                                        random ? bench::shuffled(firstOfB, n, seed + 2) : inOrder(firstOfB, n)));
        result = query == "union" ? "U" : "D";
        statement = result + (query == "union" ? " <- A + B ;" : " <- A - B ;");
    } else if (query == "product") {
        engine.createTable(makeRelation("A", "id", "a", "b", seed, 0, inOrder(0, n / 100)));
        engine.createTable(makeRelation("B", "id2", "c", "d", seed, 1, inOrder(0, 1000)));
        result = "P";
        statement = "P <- A * B ;";
    } else {
        return usage();
    }
    if (threads >= 0 || rowsPerThread >= 0) {
        const dbms::DBEngine defaults;
        engine.setWorkerThreads(threads >= 0 ? static_cast<std::size_t>(threads) : defaults.workerThreadCount(),
                                rowsPerThread >= 0 ? static_cast<std::size_t>(rowsPerThread) : 0);
    }
    if (!csv.empty()) {
        writeCsv(*engine.findTable("A"), csv + "/A.csv");
        writeCsv(*engine.findTable("B"), csv + "/B.csv");
    }

    // What the statements write (their echo) is not what is measured.
    std::ostringstream discarded;
    dbms::OutputRedirect redirect(discarded);
    std::vector<double> seconds;
    for (int r = 0; r < rounds; ++r) {
        if (pause >= 0 && r != 0) std::this_thread::sleep_for(std::chrono::duration<double>(pause));
        const auto start = std::chrono::steady_clock::now();
        runQuery(statement, engine);
        const auto end = std::chrono::steady_clock::now();
        seconds.push_back(std::chrono::duration<double>(end - start).count());
        if (digest) {
            const dbms::Relation* made = engine.findTable(result);
            std::printf("%016llx %d rows\n", static_cast<unsigned long long>(made ? digestOf(*made) : 0),
                        made ? made->getRowCount() : -1);
            return 0;
        }
        engine.deleteRelation(result);
        discarded.str("");
    }
    if (pause >= 0 && seconds.size() > 1) seconds.erase(seconds.begin());
    std::sort(seconds.begin(), seconds.end());
    std::printf("%.6f\n", seconds[seconds.size() / 2]);
    return 0;
}
