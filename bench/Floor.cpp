// The floor of the benchmark: the least work that the benchmark workloads
// require, written as plainly as dbms is, so that dbms can be quoted as a
// ratio to it. It reads its input in large blocks, keeps every line in a
// history, splits it on white space into a reused list of views, appends
// values to per-column vectors of strings, and writes what dbms writes (the
// start-up display, prompts, command echoes, displays, saved files) through
// one large buffer. It knows only the statements of the workloads, written
// correctly: CREATE TABLE, INSERT INTO, SHOW, SAVE, OPEN, EXIT and queries
// with +, - and *. It links nothing of dbms.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Everything written goes through one large buffer.
class Sink {
public:
    explicit Sink(int fd) : fd_(fd) { buffer_.reserve(kBlock); }
    ~Sink() { flush(); }
    void put(std::string_view text) {
        if (buffer_.size() + text.size() > kBlock) flush();
        buffer_.append(text);
    }
    void put(char c) {
        if (buffer_.size() + 1 > kBlock) flush();
        buffer_.push_back(c);
    }
    void flush() {
        std::size_t done = 0;
        while (done < buffer_.size()) {
            ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
            if (n <= 0) std::exit(2);
            done += static_cast<std::size_t>(n);
        }
        buffer_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    int fd_;
    std::string buffer_;
};

// Lines of a file descriptor, read in large blocks. A line stays valid until the next call.
class Lines {
public:
    explicit Lines(int fd) : fd_(fd), block_(1 << 20) {}
    bool next(std::string_view& line) {
        for (;;) {
            const char* begin = block_.data() + start_;
            const void* feed = std::memchr(begin, '\n', end_ - start_);
            if (feed != nullptr) {
                std::size_t length = static_cast<std::size_t>(static_cast<const char*>(feed) - begin);
                start_ += length + 1;
                if (carry_.empty()) {
                    line = std::string_view(begin, length);
                } else {
                    carry_.append(begin, length);
                    held_.swap(carry_);
                    carry_.clear();
                    line = held_;
                }
                return true;
            }
            carry_.append(begin, end_ - start_);
            start_ = end_ = 0;
            ssize_t got = ::read(fd_, block_.data(), block_.size());
            if (got <= 0) {
                if (carry_.empty()) return false;
                held_.swap(carry_);
                carry_.clear();
                line = held_;
                return true;
            }
            end_ = static_cast<std::size_t>(got);
        }
    }

private:
    int fd_;
    std::vector<char> block_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::string carry_;
    std::string held_;
};

struct Column {
    std::string name;
    std::string typeLine;
    std::vector<std::string> values;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::size_t rows() const { return columns.empty() ? 0 : columns.front().values.size(); }
};

void display(const Table& table, Sink& out) {
    out.put("--------------------------\n");
    out.put(table.name);
    out.put('\n');
    for (const Column& column : table.columns) {
        out.put("-------------\n");
        out.put(column.name);
        out.put('\n');
        out.put(column.typeLine);
        out.put("\n\n");
        for (const std::string& value : column.values) {
            out.put(value);
            out.put('\n');
        }
        out.put("-------------\n");
    }
    out.put("--------------------------\n");
}

Table product(const Table& a, const Table& b) {
    Table result{"TEMP", {}};
    const std::size_t m = a.rows();
    const std::size_t n = b.rows();
    for (const Column& source : a.columns) {
        Column column{source.name, source.typeLine, {}};
        column.values.reserve(m * n);
        for (std::size_t k = 0; k < m; ++k) column.values.insert(column.values.end(), n, source.values[k]);
        result.columns.push_back(std::move(column));
    }
    for (const Column& source : b.columns) {
        Column column{source.name, source.typeLine, {}};
        column.values.reserve(m * n);
        for (std::size_t k = 0; k < m; ++k) {
            column.values.insert(column.values.end(), source.values.begin(), source.values.end());
        }
        result.columns.push_back(std::move(column));
    }
    return result;
}

// An open-addressing set of rows of two tables with the same columns, for
// union and difference: rows are numbered 0 .. rows(a)-1 for a, then b's.
class RowSet {
public:
    RowSet(const Table& a, const Table& b) : a_(a), b_(b), aRows_(a.rows()) {
        std::size_t total = aRows_ + b.rows();
        hashes_.resize(total, 0);
        hashRows(a, 0);
        hashRows(b, aRows_);
        std::size_t capacity = 16;
        while (capacity < 2 * total) capacity *= 2;
        slots_.assign(capacity, kEmpty);
        mask_ = capacity - 1;
    }
    // Adds the row; false when an equal row is there already.
    bool insert(std::size_t row) {
        std::size_t slot = find(row);
        if (slots_[slot] != kEmpty) return false;
        slots_[slot] = row;
        return true;
    }
    bool contains(std::size_t row) const { return slots_[find(row)] != kEmpty; }

private:
    static constexpr std::size_t kEmpty = ~std::size_t{0};

    void hashRows(const Table& table, std::size_t first) {
        std::hash<std::string_view> hasher;
        for (const Column& column : table.columns) {
            for (std::size_t r = 0; r < column.values.size(); ++r) {
                std::size_t& h = hashes_[first + r];
                h = (h ^ hasher(column.values[r])) * 0x100000001b3ULL;
            }
        }
    }
    const std::string& value(std::size_t column, std::size_t row) const {
        return row < aRows_ ? a_.columns[column].values[row] : b_.columns[column].values[row - aRows_];
    }
    bool equal(std::size_t x, std::size_t y) const {
        if (hashes_[x] != hashes_[y]) return false;
        for (std::size_t c = 0; c < a_.columns.size(); ++c) {
            if (value(c, x) != value(c, y)) return false;
        }
        return true;
    }
    std::size_t find(std::size_t row) const {
        std::size_t slot = hashes_[row] & mask_;
        while (slots_[slot] != kEmpty && !equal(slots_[slot], row)) slot = (slot + 1) & mask_;
        return slot;
    }

    const Table& a_;
    const Table& b_;
    std::size_t aRows_;
    std::vector<std::size_t> hashes_;
    std::vector<std::size_t> slots_;
    std::size_t mask_ = 0;
};

void appendRow(Table& target, const Table& source, std::size_t row) {
    for (std::size_t c = 0; c < target.columns.size(); ++c) {
        target.columns[c].values.push_back(source.columns[c].values[row]);
    }
}

Table setUnion(const Table& a, const Table& b) {
    Table result = a;
    result.name = "TEMP";
    RowSet seen(a, b);
    for (std::size_t r = 0; r < a.rows(); ++r) seen.insert(r);
    for (std::size_t r = 0; r < b.rows(); ++r) {
        if (seen.insert(a.rows() + r)) appendRow(result, b, r);
    }
    return result;
}

Table setDiff(const Table& a, const Table& b) {
    Table result{"TEMP", {}};
    for (const Column& column : a.columns) result.columns.push_back(Column{column.name, column.typeLine, {}});
    RowSet excluded(a, b);
    for (std::size_t r = 0; r < b.rows(); ++r) excluded.insert(a.rows() + r);
    for (std::size_t r = 0; r < a.rows(); ++r) {
        if (!excluded.contains(r)) appendRow(result, a, r);
    }
    return result;
}

class Floor {
public:
    Floor() : out_(STDOUT_FILENO) { tokens_.reserve(32); }

    [[noreturn]] void finish(int status) {
        out_.flush();
        std::exit(status);
    }

    void startUp() {
        Table food{"Food",
                   {{"Breakfast", "VARCHAR(20)", {"Pancakes", "Waffles", "Biscuits"}},
                    {"Lunch", "VARCHAR(20)", {"Turkey Sandwich", "Caesar Salad", "Pizza"}},
                    {"Dinner", "VARCHAR(20)", {"Steak", "Shrimp", "Ribs"}}}};
        Table moarFood{"MoarFood",
                       {{"Dessert", "VARCHAR(20)", {"Ice Cream Sundae", "Chocolate Bar"}},
                        {"Midnight Snack", "VARCHAR(20)", {"Hummus and Carrots", "Potato Chips"}}}};
        display(product(food, moarFood), out_);
        tables_.push_back(std::move(food));
        tables_.push_back(std::move(moarFood));
    }

    // Runs the lines of fd; with prompts for standard input.
    void run(int fd, bool prompt) {
        Lines lines(fd);
        std::string_view line;
        if (prompt) out_.put(kPrompt);
        while (lines.next(line)) {
            statement(line);
            if (prompt) out_.put(kPrompt);
        }
    }

private:
    static constexpr std::string_view kPrompt = "Enter DBMS Commands: ";

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

    void statement(std::string_view line) {
        history_.emplace_back(line);
        tokens_.clear();
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && isSpace(line[i])) ++i;
            std::size_t start = i;
            while (i < line.size() && !isSpace(line[i])) ++i;
            if (i > start) tokens_.push_back(line.substr(start, i - start));
        }
        if (tokens_.empty()) return;
        if (tokens_.back() != ";") {
            out_.put("ERROR! missing semicolon \n");
            return;
        }
        const std::string_view keyword = tokens_.front();
        for (std::string_view command :
             {"INSERT", "CREATE", "DELETE", "UPDATE", "SHOW", "EXIT", "OPEN", "SAVE", "CLOSE"}) {
            if (keyword == command) {
                out_.put("\nPassing the following arguments to dbEngine: \nCommand: ");
                out_.put(keyword);
                out_.put('\n');
                runCommand(keyword);
                return;
            }
        }
        if (tokens_.size() >= 2 && tokens_[1] == "<-") {
            out_.put("Passing query to dbEngine.\n");
            query();
            return;
        }
        out_.put("Not a valid command or query.\n");
        finish(1);
    }

    void runCommand(std::string_view keyword) {
        if (keyword == "INSERT") {
            insert();
        } else if (keyword == "CREATE") {
            create();
        } else if (keyword == "SHOW") {
            display(*find(tokens_[1]), out_);
        } else if (keyword == "SAVE") {
            save(tokens_[1]);
        } else if (keyword == "OPEN") {
            open(tokens_[1]);
        } else if (keyword == "CLOSE") {
            std::erase_if(tables_, [&](const Table& table) { return table.name == tokens_[1]; });
        } else if (keyword == "EXIT") {
            finish(0);
        }
    }

    Table* find(std::string_view name) {
        for (Table& table : tables_) {
            if (table.name == name) return &table;
        }
        return &tables_.front();
    }

    // CREATE TABLE name ( attr type [,] ... ) ;
    void create() {
        Table table{std::string(tokens_[2]), {}};
        for (std::size_t t = 4; tokens_[t] != ")"; t += 2) {
            if (tokens_[t] == ",") ++t;
            table.columns.push_back(Column{std::string(tokens_[t]), std::string(tokens_[t + 1]), {}});
        }
        tables_.push_back(std::move(table));
    }

    // INSERT INTO name VALUES FROM ( value , value ... ) ;
    void insert() {
        Table& table = *find(tokens_[2]);
        std::size_t t = 6;
        for (Column& column : table.columns) {
            std::string_view token = tokens_[t];
            if (token.front() == '"') token = token.substr(1, token.size() - 2);
            column.values.emplace_back(token);
            t += 2;
        }
    }

    // target <- R op S ;
    void query() {
        const Table& a = *find(tokens_[2]);
        const Table& b = *find(tokens_[4]);
        Table result = tokens_[3] == "+" ? setUnion(a, b) : tokens_[3] == "-" ? setDiff(a, b) : product(a, b);
        result.name = std::string(tokens_[0]);
        tables_.push_back(std::move(result));
    }

    void save(std::string_view name) {
        std::string path = std::string(name) + ".txt";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return;
        {
            Sink file(fd);
            for (std::size_t i = 0; i + 1 < history_.size(); ++i) {
                std::string_view line = history_[i];
                if (line.starts_with("SAVE") || line.starts_with("SHOW") || line.starts_with("OPEN") ||
                    line.starts_with("CLOSE")) {
                    continue;
                }
                file.put(line);
                file.put('\n');
            }
        }
        ::close(fd);
    }

    void open(std::string_view name) {
        std::string path = std::string(name) + ".txt";
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        run(fd, false);
        ::close(fd);
    }

    Sink out_;
    std::vector<Table> tables_;
    std::vector<std::string> history_;
    std::vector<std::string_view> tokens_;
};

}  // namespace

int main() {
    // Never destroyed: freeing what the run holds is work that no output needs.
    Floor* floor = new Floor;
    floor->startUp();
    floor->run(STDIN_FILENO, true);
    floor->finish(0);
}
