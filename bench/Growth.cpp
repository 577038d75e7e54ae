// Writes one growth workload of bench/growth.sh into a directory, as
// statements for dbms (dbms.in) and as the equivalent SQL for the sqlite3
// shell (sqlite.sql). The workloads look for costs that grow with the
// session rather than with the statement:
//
//   dbms_bench_growth DIR relations K [M]  K CREATE TABLE of other names, then M INSERTs (100000)
//   dbms_bench_growth DIR results K [M]    K kept query results (Q <- S + S ;), then M INSERTs
//   dbms_bench_growth DIR mixed N          N statements, in every 100: 1 CREATE, 90 INSERT,
//                                          4 SHOW and 5 small queries
//   dbms_bench_growth DIR key C [R]        R times CREATE TABLE of C attributes, all of them the key (20)
//   dbms_bench_growth DIR nokey C [R]      the same CREATE TABLE without PRIMARY KEY
//   dbms_bench_growth DIR collide N        union and difference of two relations of N one-value
//                                          rows, sharing N/2, whose values all have one and the
//                                          same std::hash<std::string_view>
//   dbms_bench_growth DIR plain N          the same with ordinary values of the same length
//   dbms_bench_growth DIR closes N         N CREATE TABLE of distinct names, then N CLOSE of them in order
//   dbms_bench_growth DIR saves K [M]      a CREATE TABLE and M INSERTs (100), then K times SAVE x ;
//                                          (every file written is the same M + 1 lines)
//
// The key workloads write no SQL (the sqlite3 shell allows at most 2000
// columns), nor does closes; the collide and plain values are 16 bytes that
// are not white space, written to sqlite3 as blobs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>
#include <string_view>

#include <vector>
#include "Words.h"

namespace {

using bench::splitmix;
using bench::word;

class Writer {
public:
    explicit Writer(const std::string& dir) : dbms_(dir + "/dbms.in"), sql_(dir + "/sqlite.sql") {
        if (!dbms_ || !sql_) {
            std::cerr << "dbms_bench_growth: cannot write in " << dir << '\n';
            std::exit(2);
        }
    }
    void both(std::string_view dbmsLine, std::string_view sqlLine) {
        dbms_ << dbmsLine << '\n';
        if (!sqlLine.empty()) sql_ << sqlLine << '\n';
    }
    void create(const std::string& name) {
        both("CREATE TABLE " + name + " ( id INTEGER , a VARCHAR(20) , b VARCHAR(20) ) ;",
             "CREATE TABLE " + name + " (id INTEGER, a VARCHAR(20), b VARCHAR(20));");
    }
    void insert(const std::string& name, uint64_t& state, uint64_t id) {
        std::string a = word(state);
        std::string b = word(state);
        std::string n = std::to_string(id);
        both("INSERT INTO " + name + " VALUES FROM ( " + n + " , \"" + a + "\" , \"" + b + "\" ) ;",
             "INSERT INTO " + name + " VALUES (" + n + ", '" + a + "', '" + b + "');");
    }

private:
    std::ofstream dbms_;
    std::ofstream sql_;
};

// libstdc++'s std::hash of a string (64-bit murmur, seed 0xc70f6907), for 16
// bytes: two whole words and no tail. Each step can be undone, so for any
// first word there is a second that leads to a chosen state.
constexpr uint64_t kMul = (uint64_t{0xc6a4a793} << 32) + 0x5bd1e995;
constexpr uint64_t kSeed = 0xc70f6907;

uint64_t shiftMix(uint64_t v) { return v ^ (v >> 47); }

uint64_t inverse(uint64_t odd) {
    uint64_t x = odd;  // Newton's iteration doubles the correct low bits each step.
    for (int i = 0; i < 6; ++i) x *= 2 - odd * x;
    return x;
}

uint64_t load(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// The state after the first `words` words of a text of `length` bytes.
uint64_t stateAfterWords(const char* p, std::size_t words, std::size_t length) {
    uint64_t hash = kSeed ^ (length * kMul);
    for (std::size_t i = 0; i < words; ++i) hash = (hash ^ (shiftMix(load(p + 8 * i) * kMul) * kMul)) * kMul;
    return hash;
}

bool usable(const char* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        auto c = static_cast<unsigned char>(p[i]);
        if (c == 0 || c == ' ' || (c >= '\t' && c <= '\r')) return false;
    }
    return p[0] != '"';
}

// count 16-byte tokens with the same std::hash (when colliding) or ordinary ones.
std::vector<std::string> values16(std::size_t count, bool colliding, uint64_t seed) {
    std::vector<std::string> values;
    const uint64_t minv = inverse(kMul);
    uint64_t state = seed;
    const uint64_t target = stateAfterWords("collidesCOLLIDES", 2, 16);
    while (values.size() < count) {
        char text[16];
        for (char& c : text) {
            state = splitmix(state);
            c = static_cast<char>('#' + state % 90);  // printable, no '"'
        }
        if (colliding) {
            // Solve the second word for the target state after both words.
            uint64_t afterFirst = stateAfterWords(text, 1, 16);
            uint64_t mixed = (target * minv) ^ afterFirst;
            uint64_t second = shiftMix(mixed * minv) * minv;
            std::memcpy(text + 8, &second, 8);
            if (!usable(text, 16)) continue;
        }
        values.emplace_back(text, 16);
    }
    if (colliding) {
        std::hash<std::string_view> hasher;
        for (const std::string& v : values) {
            if (hasher(v) != hasher(values.front())) {
                std::cerr << "dbms_bench_growth: this standard library hashes strings otherwise; no colliding rows\n";
                std::exit(3);
            }
        }
    }
    return values;
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text.push_back(digits[c >> 4]);
        text.push_back(digits[c & 15]);
    }
    return text;
}

int usage() {
    std::cerr
        << "usage: dbms_bench_growth DIR relations|results|mixed|key|nokey|collide|plain|closes|saves COUNT [M]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4 || argc > 5) return usage();
    const std::string dir = argv[1];
    const std::string_view workload = argv[2];
    const uint64_t count = std::strtoull(argv[3], nullptr, 10);
    const uint64_t more = argc == 5 ? std::strtoull(argv[4], nullptr, 10) : 0;
    uint64_t state = 20240601;
    Writer w(dir);

    if (workload == "relations" || workload == "results") {
        if (workload == "relations") {
            for (uint64_t i = 0; i < count; ++i) w.create("R" + std::to_string(i));
        } else {
            w.create("S");
            w.insert("S", state, 0);
            for (uint64_t i = 0; i < count; ++i) {
                w.both("Q <- S + S ;",
                       "CREATE TABLE Q" + std::to_string(i) + " AS SELECT * FROM S UNION SELECT * FROM S;");
            }
        }
        w.create("T");
        const uint64_t inserts = more == 0 ? 100000 : more;
        for (uint64_t r = 0; r < inserts; ++r) w.insert("T", state, r);
    } else if (workload == "mixed") {
        std::string table;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t p = i % 100;
            if (p == 0) {
                table = "C" + std::to_string(i / 100);
                w.create(table);
            } else if (p % 20 == 0) {
                w.both("SHOW " + table + " ;", "SELECT * FROM " + table + ";");
            } else if (p % 20 == 10) {
                w.both("Q <- " + table + " + " + table + " ;", "CREATE TABLE Q" + std::to_string(i) +
                                                                   " AS SELECT * FROM " + table +
                                                                   " UNION SELECT * FROM " + table + ";");
            } else {
                w.insert(table, state, i);
            }
        }
    } else if (workload == "key" || workload == "nokey") {
        std::string line = "CREATE TABLE W (";
        for (uint64_t c = 0; c < count; ++c) line += (c == 0 ? " c" : " , c") + std::to_string(c) + " INTEGER";
        line += " )";
        if (workload == "key") {
            line += " PRIMARY KEY (";
            for (uint64_t c = 0; c < count; ++c) line += (c == 0 ? " c" : " , c") + std::to_string(c);
            line += " )";
        }
        line += " ;";
        const uint64_t repeats = more == 0 ? 20 : more;
        for (uint64_t r = 0; r < repeats; ++r) w.both(line, "");
    } else if (workload == "closes") {
        // No SQL: the sqlite3 shell's schema grows with every table, so a
        // hundred thousand of them measure the shell and not the statement.
        for (uint64_t i = 0; i < count; ++i) w.both("CREATE TABLE R" + std::to_string(i) + " ( x INTEGER ) ;", "");
        for (uint64_t i = 0; i < count; ++i) w.both("CLOSE R" + std::to_string(i) + " ;", "");
    } else if (workload == "saves") {
        w.create("T");
        const uint64_t inserts = argc == 5 ? more : 100;
        for (uint64_t r = 0; r < inserts; ++r) w.insert("T", state, r);
        for (uint64_t i = 0; i < count; ++i) w.both("SAVE x ;", ".once x.sql\n.dump");
    } else if (workload == "collide" || workload == "plain") {
        std::vector<std::string> values = values16(count + count / 2, workload == "collide", 7);
        for (const char* name : {"A", "B"}) {
            w.both(std::string("CREATE TABLE ") + name + " ( x INTEGER ) ;",
                   std::string("CREATE TABLE ") + name + " (x BLOB);");
            const uint64_t from = name[0] == 'A' ? 0 : count / 2;
            for (uint64_t r = from; r < from + count; ++r) {
                w.both(std::string("INSERT INTO ") + name + " VALUES FROM ( " + values[r] + " ) ;",
                       std::string("INSERT INTO ") + name + " VALUES (X'" + hex(values[r]) + "');");
            }
        }
        w.both("U <- A + B ;", "CREATE TABLE U AS SELECT * FROM A UNION SELECT * FROM B;");
        w.both("D <- A - B ;", "CREATE TABLE D AS SELECT * FROM A EXCEPT SELECT * FROM B;");
    } else {
        return usage();
    }
    return 0;
}
