// Writes one benchmark workload of N rows, seeded, into a directory, twice:
// as statements for dbms (and the floor program) and as the equivalent SQL
// for the sqlite3 shell on an in-memory database.
//
//   dbms_bench_workload [--show-results] DIR WORKLOAD N [SEED]
//
// Files written in DIR:
//   dbms.in     standard input for dbms and the floor program
//   sqlite.sql  standard input for sqlite3 :memory:
//   db.txt      (open only) the N+1 statement lines that dbms.in opens
//   db.sql      (open only) the same statements in SQL, read by sqlite.sql
//
// Workloads: ingest, open, setops, product, show, save (see bench/run.sh),
// and for bench/callgrind_queries.sh setops-shuffled (the rows of setops,
// half of B's tuples in A, each relation in its own random order),
// setops-same (B the tuples of A, both in random orders) and setops-apart
// (B's rows N .. 2N-1, no tuple in A).
// --show-results ends setops and product with SHOW of the relations they
// make, so that a check can compare the results and not only the messages.
// Row r of a relation is the same tuple whatever N is: an integer id and
// two words of 4 to 20 lower-case letters (VARCHAR(20) full), all derived from (SEED, r).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "Words.h"

namespace {

using bench::rowState;
using bench::word;

struct Row {
    uint64_t id;
    std::string a;
    std::string b;
};

// Row r of the relation numbered `table` (different tables get different words).
Row makeRow(uint64_t seed, uint64_t table, uint64_t r) {
    uint64_t state = rowState(seed, table, r);
    Row row{r, word(state), word(state)};
    return row;
}

// The two files of one run: statements for dbms, SQL for sqlite3.
class Writer {
public:
    Writer(const std::string& dbmsPath, const std::string& sqlPath) : dbms_(dbmsPath), sql_(sqlPath) {
        if (!dbms_ || !sql_) {
            std::cerr << "dbms_bench_workload: cannot write " << dbmsPath << " or " << sqlPath << '\n';
            std::exit(2);
        }
    }

    // CREATE TABLE name ( id INTEGER , a VARCHAR(20) , b VARCHAR(20) ) ; with
    // the attribute names given; no key, as the key of dbms limits nothing.
    void create(std::string_view name, std::string_view id, std::string_view a, std::string_view b) {
        dbms_ << "CREATE TABLE " << name << " ( " << id << " INTEGER , " << a << " VARCHAR(20) , " << b
              << " VARCHAR(20) ) ;\n";
        sql_ << "CREATE TABLE " << name << " (" << id << " INTEGER, " << a << " VARCHAR(20), " << b
             << " VARCHAR(20));\n";
    }

    void insert(std::string_view name, const Row& row) {
        dbms_ << "INSERT INTO " << name << " VALUES FROM ( " << row.id << " , \"" << row.a << "\" , \"" << row.b
              << "\" ) ;\n";
        sql_ << "INSERT INTO " << name << " VALUES (" << row.id << ", '" << row.a << "', '" << row.b << "');\n";
    }

    void fill(std::string_view name, uint64_t seed, uint64_t table, uint64_t first, uint64_t count) {
        for (uint64_t r = first; r < first + count; ++r) insert(name, makeRow(seed, table, r));
    }

    // Rows rows[0], rows[1], ... in that order.
    void fillInOrder(std::string_view name, uint64_t seed, uint64_t table, const std::vector<uint64_t>& rows) {
        for (const uint64_t r : rows) insert(name, makeRow(seed, table, r));
    }

    void statement(std::string_view dbmsLine, std::string_view sqlLine) {
        dbms_ << dbmsLine << '\n';
        sql_ << sqlLine << '\n';
    }

private:
    std::ofstream dbms_;
    std::ofstream sql_;
};

int usage() {
    std::cerr << "usage: dbms_bench_workload [--show-results] DIR "
                 "ingest|open|setops|setops-shuffled|setops-same|setops-apart|product|show|save N "
                 "[SEED]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool showResults = argc > 1 && std::string_view(argv[1]) == "--show-results";
    if (showResults) {
        --argc;
        ++argv;
    }
    if (argc < 4 || argc > 5) return usage();
    const std::string dir = argv[1];
    const std::string_view workload = argv[2];
    const uint64_t n = std::strtoull(argv[3], nullptr, 10);
    const uint64_t seed = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 20240601;

    if (workload == "ingest" || workload == "show" || workload == "save") {
        Writer w(dir + "/dbms.in", dir + "/sqlite.sql");
        w.create("T", "id", "a", "b");
        w.fill("T", seed, 0, 0, n);
        if (workload == "show") w.statement("SHOW T ;", "SELECT * FROM T;");
        if (workload == "save") w.statement("SAVE db ;", ".once saved.sql\n.dump");
    } else if (workload == "open") {
        {
            Writer w(dir + "/db.txt", dir + "/db.sql");
            w.create("T", "id", "a", "b");
            w.fill("T", seed, 0, 0, n);
        }
        Writer w(dir + "/dbms.in", dir + "/sqlite.sql");
        w.statement("OPEN db ;", ".read db.sql");
    } else if (workload == "setops" || workload == "setops-apart") {
        // A holds rows 0 .. N-1 and B rows N/2 .. N/2+N-1: N distinct tuples
        // each, N/2 of them shared; or, apart, B rows N .. 2N-1, none shared.
        Writer w(dir + "/dbms.in", dir + "/sqlite.sql");
        w.create("A", "id", "a", "b");
        w.fill("A", seed, 0, 0, n);
        w.create("B", "id", "a", "b");
        w.fill("B", seed, 0, workload == "setops" ? n / 2 : n, n);
        w.statement("U <- A + B ;", "CREATE TABLE U AS SELECT * FROM A UNION SELECT * FROM B;");
        w.statement("D <- A - B ;", "CREATE TABLE D AS SELECT * FROM A EXCEPT SELECT * FROM B;");
        if (showResults) w.statement("SHOW U ;\nSHOW D ;", "SELECT * FROM U;\nSELECT * FROM D;");
    } else if (workload == "setops-shuffled" || workload == "setops-same") {
        const uint64_t firstOfB = workload == "setops-same" ? 0 : n / 2;
        Writer w(dir + "/dbms.in", dir + "/sqlite.sql");
        w.create("A", "id", "a", "b");
        w.fillInOrder("A", seed, 0, bench::shuffled(0, n, seed + 1));
        w.create("B", "id", "a", "b");
        w.fillInOrder("B", seed, 0, bench::shuffled(firstOfB, n, seed + 2));
        w.statement("U <- A + B ;", "CREATE TABLE U AS SELECT * FROM A UNION SELECT * FROM B;");
        w.statement("D <- A - B ;", "CREATE TABLE D AS SELECT * FROM A EXCEPT SELECT * FROM B;");
        if (showResults) w.statement("SHOW U ;\nSHOW D ;", "SELECT * FROM U;\nSELECT * FROM D;");
    } else if (workload == "product") {
        Writer w(dir + "/dbms.in", dir + "/sqlite.sql");
        w.create("A", "id", "a", "b");
        w.fill("A", seed, 0, 0, n / 100);
        w.create("B", "id2", "c", "d");
        w.fill("B", seed, 1, 0, 1000);
        w.statement("P <- A * B ;", "CREATE TABLE P AS SELECT * FROM A, B;");
        if (showResults) w.statement("SHOW P ;", "SELECT * FROM P;");
    } else {
        return usage();
    }
    return 0;
}
