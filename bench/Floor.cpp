// The floor of the benchmark: a least-work program for the benchmark
// workloads, which dbms is quoted against as a ratio. It does what the
// workloads need and nothing more, the cheapest way its author knew:
//
// - standard input is read straight into the history, which keeps every line
//   with its line feed, end to end, for SAVE; OPEN reads its file into the
//   history after its own line;
// - a column is the text of its values, each followed by a line feed, so that
//   SHOW writes a column with one call and needs no ends at all; union and
//   difference find the ends in one pass when they need them;
// - every block grows by moving its pages (mremap), never by a copy;
// - an INSERT is read in its plain form only (one blank between tokens),
//   with the kinds of its values checked against the relation, and appended
//   with fixed-size copies; the echo and the prompt are one fixed block;
// - SAVE writes the kept runs of the history straight from it, without
//   syncing the file.
//
// It writes exactly the bytes dbms writes on the workloads (bench/run.sh
// checks that), and stops with status 3 on any statement outside them. It
// links nothing of dbms.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

[[noreturn]] void unsupported(std::string_view what) {
    std::fprintf(stderr, "dbms_floor: not a statement of the workloads: %.*s\n", static_cast<int>(what.size()),
                 what.data());
    std::exit(3);
}

// A block of bytes that grows by moving its pages. Always keeps 64 bytes of
// room past its end, so that short copies and loads may run over.
class Block {
public:
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    Block(Block&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          size_(std::exchange(other.size_, 0)),
          capacity_(std::exchange(other.capacity_, 0)) {}
    ~Block() {
        if (data_ != nullptr) ::munmap(data_, capacity_);
    }

    char* data() const { return data_; }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_, size_}; }
    // Room for more bytes past the end (and the 64 that may be run over).
    char* room(std::size_t more) {
        if (size_ + more + 64 > capacity_) grow(size_ + more + 64);
        return data_ + size_;
    }
    void used(std::size_t more) { size_ += more; }
    void truncate(std::size_t size) { size_ = size; }
    void append(const char* from, std::size_t count) {
        std::memcpy(room(count), from, count);
        size_ += count;
    }

private:
    void grow(std::size_t needed) {
        std::size_t capacity = capacity_ == 0 ? std::size_t{1} << 16 : capacity_;
        while (capacity < needed) capacity *= 2;
        void* block = data_ == nullptr
                          ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                          : ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE);
        if (block == MAP_FAILED) {
            std::fputs("dbms_floor: out of memory\n", stderr);
            std::exit(2);
        }
        data_ = static_cast<char*>(block);
        capacity_ = capacity;
    }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Standard output, through one buffer; large texts are written straight.
class Sink {
public:
    void put(std::string_view text) {
        if (text.size() > kBlock - used_) {
            flush();
            if (text.size() >= kBlock) {
                writeAll(text.data(), text.size());
                return;
            }
        }
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    void flush() {
        writeAll(buffer_, used_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;
    static void writeAll(const char* data, std::size_t count) {
        while (count > 0) {
            ssize_t n = ::write(STDOUT_FILENO, data, count);
            if (n <= 0) std::exit(2);
            data += n;
            count -= static_cast<std::size_t>(n);
        }
    }
    char buffer_[kBlock];
    std::size_t used_ = 0;
};

struct Column {
    std::string name;
    std::string typeLine;
    bool integer = false;
    // Every value followed by a line feed.
    Block text;
};

// What union and difference need of a table: where each value begins, each
// row's values end to end (so that a row is compared and hashed in one run
// of bytes, where a search finds it), and a hash of each row. Made in one
// pass over each column when a query first needs them, and kept while the
// table is unchanged (union and difference of the same operands share them).
struct RowIndex {
    // Per column, the offset at which each value begins, and one past the
    // last line feed: value r is [starts[r], starts[r + 1] - 1).
    std::vector<std::vector<uint32_t>> starts;
    // Row r is rowText[rowStarts[r], rowStarts[r + 1]): its values, each with its line feed.
    Block rowText;
    std::vector<uint64_t> rowStarts;
    std::vector<uint64_t> hashes;
};

struct Table {
    std::string name;
    std::vector<Column> columns;
    std::size_t rows = 0;
    mutable std::unique_ptr<RowIndex> index;
    mutable std::size_t indexedRows = 0;

    const RowIndex& rowIndex() const;
};

std::vector<uint32_t> startsOf(const Column& column, std::size_t rows) {
    std::vector<uint32_t> starts(rows + 1);
    uint32_t* out = starts.data();
    *out++ = 0;
    const char* text = column.text.data();
    const std::size_t size = column.text.size();
    std::size_t base = 0;
#if defined(__SSE2__)
    const __m128i feed = _mm_set1_epi8('\n');
    for (; base + 16 <= size; base += 16) {
        auto bits = static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + base)), feed)));
        while (bits != 0) {
            *out++ = static_cast<uint32_t>(base + std::countr_zero(bits) + 1);
            bits &= bits - 1;
        }
    }
#endif
    for (; base < size; ++base) {
        if (text[base] == '\n') *out++ = static_cast<uint32_t>(base + 1);
    }
    return starts;
}

uint64_t load64(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// A hash of count bytes at p, which may be read 8 bytes past their end.
uint64_t hashBytes(const char* p, std::size_t count) {
    constexpr uint64_t kMul = 0x9e3779b97f4a7c15ULL;
    uint64_t h = count * kMul;
    for (; count >= 8; count -= 8, p += 8) h = (h ^ load64(p)) * kMul, h ^= h >> 29;
    if (count > 0) h = (h ^ (load64(p) & (~uint64_t{0} >> (64 - 8 * count)))) * kMul;
    return h ^ (h >> 32);
}

// Whether count bytes at x and at y are equal; both may be read 8 bytes past their end.
bool sameBytes(const char* x, const char* y, std::size_t count) {
    for (; count >= 8; count -= 8, x += 8, y += 8) {
        if (load64(x) != load64(y)) return false;
    }
    return count == 0 || ((load64(x) ^ load64(y)) & (~uint64_t{0} >> (64 - 8 * count))) == 0;
}

const RowIndex& Table::rowIndex() const {
    if (index != nullptr && indexedRows == rows) return *index;
    index = std::make_unique<RowIndex>();
    RowIndex& made = *index;
    std::size_t bytes = 0;
    for (const Column& column : columns) {
        made.starts.push_back(startsOf(column, rows));
        bytes += column.text.size();
    }
    made.rowStarts.resize(rows + 1);
    made.hashes.resize(rows);
    char* to = made.rowText.room(bytes);
    const char* const begin = to;
    for (std::size_t r = 0; r < rows; ++r) {
        made.rowStarts[r] = static_cast<uint64_t>(to - begin);
        const char* row = to;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const uint32_t* starts = made.starts[c].data() + r;
            const std::size_t count = starts[1] - starts[0];
            const char* from = columns[c].text.data() + starts[0];
            if (count <= 32) {
                std::memcpy(to, from, 32);
            } else {
                std::memcpy(to, from, count);
            }
            to += count;
        }
        made.hashes[r] = hashBytes(row, static_cast<std::size_t>(to - row));
    }
    made.rowStarts[rows] = static_cast<uint64_t>(to - begin);
    made.rowText.used(bytes);
    indexedRows = rows;
    return made;
}

// Rows of two tables with the same columns, a's numbered 0 .. a.rows - 1 and
// b's a.rows on, in an open-addressing table of row numbers with 32 bits of
// their hash beside them.
class RowSet {
public:
    // A set for at most most rows. Its table is the one of the set before,
    // whose pages are in memory already.
    RowSet(const Table& a, const Table& b, std::size_t most)
        : a_(a), ia_(a.rowIndex()), ib_(b.rowIndex()), slots_(std::move(spareSlots())) {
        std::size_t capacity = 16;
        while (capacity < 2 * most) capacity *= 2;
        slots_.assign(capacity, Slot{kEmpty, 0});
        mask_ = capacity - 1;
    }
    ~RowSet() { spareSlots() = std::move(slots_); }
    RowSet(const RowSet&) = delete;
    RowSet& operator=(const RowSet&) = delete;
    // Adds the row; false when an equal row is there already.
    bool insert(uint32_t row) {
        Slot& slot = find(row);
        if (slot.row != kEmpty) return false;
        slot = {row, static_cast<uint32_t>(hashOf(row))};
        return true;
    }
    bool contains(uint32_t row) { return find(row).row != kEmpty; }
    // Asks for the slot where row's search begins, a few rows ahead of it.
    void prefetch(uint32_t row) const { __builtin_prefetch(&slots_[home(hashOf(row))]); }
    // Later, once that slot is at hand: asks for what comparing row with the
    // row in it reads, its place (stage 1) and then its bytes (stage 2).
    template <int kStage>
    void prefetchCandidate(uint32_t row) const {
        const uint64_t full = hashOf(row);
        const Slot& slot = slots_[home(full)];
        if (slot.row == kEmpty || slot.hash != static_cast<uint32_t>(full)) return;
        const bool left = slot.row < a_.rows;
        const RowIndex& index = left ? ia_ : ib_;
        const uint64_t* start = index.rowStarts.data() + (left ? slot.row : slot.row - a_.rows);
        if constexpr (kStage == 1) {
            __builtin_prefetch(start);
        } else {
            __builtin_prefetch(index.rowText.data() + *start);
        }
    }
    // All three, each the given distance ahead of row, for rows below end.
    void prefetchAhead(uint32_t row, uint32_t end) const {
        if (row + 24 < end) prefetch(row + 24);
        if (row + 16 < end) prefetchCandidate<1>(row + 16);
        if (row + 8 < end) prefetchCandidate<2>(row + 8);
    }

private:
    struct Slot {
        uint32_t row;
        uint32_t hash;
    };
    static constexpr uint32_t kEmpty = ~uint32_t{0};

    static std::vector<Slot>& spareSlots() {
        static std::vector<Slot> spare;
        return spare;
    }

    std::size_t home(uint64_t full) const { return ((full >> 32) ^ static_cast<uint32_t>(full)) & mask_; }
    uint64_t hashOf(uint32_t row) const { return row < a_.rows ? ia_.hashes[row] : ib_.hashes[row - a_.rows]; }
    std::string_view rowOf(uint32_t row) const {
        const bool left = row < a_.rows;
        const RowIndex& index = left ? ia_ : ib_;
        const std::size_t r = left ? row : row - a_.rows;
        const uint64_t* starts = index.rowStarts.data() + r;
        return {index.rowText.data() + starts[0], starts[1] - starts[0]};
    }
    bool equal(uint32_t x, uint32_t y) const {
        const std::string_view rx = rowOf(x);
        const std::string_view ry = rowOf(y);
        return rx.size() == ry.size() && sameBytes(rx.data(), ry.data(), rx.size());
    }
    Slot& find(uint32_t row) {
        const uint64_t full = hashOf(row);
        const auto hash = static_cast<uint32_t>(full);
        std::size_t at = home(full);
        while (slots_[at].row != kEmpty && (slots_[at].hash != hash || !equal(slots_[at].row, row))) {
            at = (at + 1) & mask_;
        }
        return slots_[at];
    }

    const Table& a_;
    const RowIndex& ia_;
    const RowIndex& ib_;
    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
};

Table emptyLike(const Table& source, std::string name) {
    Table result{std::move(name), {}, 0, nullptr, 0};
    for (const Column& column : source.columns) {
        result.columns.push_back(Column{column.name, column.typeLine, column.integer, Block()});
    }
    return result;
}

// Appends the given rows of source, in order, column by column; a run of
// consecutive rows is one copy.
void appendRows(Table& target, const Table& source, const std::vector<uint32_t>& rows) {
    const RowIndex& index = source.rowIndex();
    for (std::size_t c = 0; c < target.columns.size(); ++c) {
        Block& text = target.columns[c].text;
        const char* from = source.columns[c].text.data();
        const uint32_t* starts = index.starts[c].data();
        for (std::size_t k = 0; k < rows.size();) {
            std::size_t last = k;
            while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
            const std::size_t begin = starts[rows[k]];
            const std::size_t count = starts[rows[last] + 1] - begin;
            char* to = text.room(count);
            if (count <= 32) {
                std::memcpy(to, from + begin, 32);
            } else {
                std::memcpy(to, from + begin, count);
            }
            text.used(count);
            k = last + 1;
        }
    }
    target.rows += rows.size();
}

Table setUnion(const Table& a, const Table& b) {
    Table result = emptyLike(a, "TEMP");
    for (std::size_t c = 0; c < a.columns.size(); ++c) {
        result.columns[c].text.append(a.columns[c].text.data(), a.columns[c].text.size());
    }
    result.rows = a.rows;
    RowSet seen(a, b, a.rows + b.rows);
    const auto first = static_cast<uint32_t>(a.rows);
    const auto total = static_cast<uint32_t>(a.rows + b.rows);
    for (uint32_t r = 0; r < first; ++r) {
        seen.prefetchAhead(r, total);
        seen.insert(r);
    }
    std::vector<uint32_t> added;
    for (uint32_t r = 0; r < b.rows; ++r) {
        seen.prefetchAhead(first + r, total);
        if (seen.insert(first + r)) added.push_back(r);
    }
    appendRows(result, b, added);
    return result;
}

Table setDiff(const Table& a, const Table& b) {
    Table result = emptyLike(a, "TEMP");
    RowSet excluded(a, b, b.rows);
    const auto first = static_cast<uint32_t>(a.rows);
    const auto total = static_cast<uint32_t>(a.rows + b.rows);
    for (uint32_t r = 0; r < b.rows; ++r) {
        excluded.prefetchAhead(first + r, total);
        excluded.insert(first + r);
    }
    std::vector<uint32_t> kept;
    for (uint32_t r = 0; r < first; ++r) {
        excluded.prefetchAhead(r, first);
        if (!excluded.contains(r)) kept.push_back(r);
    }
    appendRows(result, a, kept);
    return result;
}

// Appends times copies of the count bytes at to - count... : the block's last
// count bytes are doubled until they stand times over.
void repeatLast(Block& text, std::size_t count, std::size_t times) {
    std::size_t made = 1;
    while (made < times) {
        const std::size_t more = std::min(made, times - made) * count;
        char* to = text.room(more);
        std::memcpy(to, to - made * count, more);
        text.used(more);
        made += more / count;
    }
}

Table product(const Table& a, const Table& b) {
    Table result{"TEMP", {}, a.rows * b.rows, nullptr, 0};
    for (const Column& source : a.columns) {
        Column column{source.name, source.typeLine, source.integer, Block()};
        column.text.room(source.text.size() * b.rows);
        const char* text = source.text.data();
        std::size_t from = 0;
        for (std::size_t r = 0; r < a.rows; ++r) {
            const char* feed = static_cast<const char*>(std::memchr(text + from, '\n', source.text.size() - from));
            const std::size_t length = static_cast<std::size_t>(feed - text) + 1 - from;
            if (b.rows > 0) {
                column.text.append(text + from, length);
                repeatLast(column.text, length, b.rows);
            }
            from += length;
        }
        result.columns.push_back(std::move(column));
    }
    for (const Column& source : b.columns) {
        Column column{source.name, source.typeLine, source.integer, Block()};
        column.text.room(source.text.size() * a.rows);
        if (a.rows > 0 && source.text.size() > 0) {
            column.text.append(source.text.data(), source.text.size());
            repeatLast(column.text, source.text.size(), a.rows);
        }
        result.columns.push_back(std::move(column));
    }
    return result;
}

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

class Floor {
public:
    void startUp() {
        Table food{"Food", {}, 3, nullptr, 0};
        addColumn(food, "Breakfast", {"Pancakes", "Waffles", "Biscuits"});
        addColumn(food, "Lunch", {"Turkey Sandwich", "Caesar Salad", "Pizza"});
        addColumn(food, "Dinner", {"Steak", "Shrimp", "Ribs"});
        Table moarFood{"MoarFood", {}, 2, nullptr, 0};
        addColumn(moarFood, "Dessert", {"Ice Cream Sundae", "Chocolate Bar"});
        addColumn(moarFood, "Midnight Snack", {"Hummus and Carrots", "Potato Chips"});
        display(product(food, moarFood));
        tables_.push_back(std::move(food));
        tables_.push_back(std::move(moarFood));
    }

    // Reads standard input into the history and runs its lines.
    [[noreturn]] void run() {
        out_.put(kPrompt);
        for (;;) {
            runLines(true);
            out_.flush();
            ssize_t got = ::read(STDIN_FILENO, history_.room(kRead), kRead);
            if (got <= 0) break;
            history_.used(static_cast<std::size_t>(got));
        }
        if (next_ < history_.size()) {
            // A last line without its line feed: the history keeps it with one.
            history_.append("\n", 1);
            runLines(true);
        }
        finish(0);
    }

private:
    static constexpr std::string_view kPrompt = "Enter DBMS Commands: ";
    static constexpr std::string_view kEcho = "\nPassing the following arguments to dbEngine: \nCommand: ";
    static constexpr std::string_view kInsertEcho =
        "\nPassing the following arguments to dbEngine: \nCommand: INSERT\n";
    static constexpr std::string_view kInsertEchoPrompt =
        "\nPassing the following arguments to dbEngine: \nCommand: INSERT\nEnter DBMS Commands: ";
    static constexpr std::size_t kRead = std::size_t{1} << 20;

    [[noreturn]] void finish(int status) {
        out_.flush();
        std::_Exit(status);
    }

    static void addColumn(Table& table, const char* name, std::initializer_list<const char*> values) {
        Column column{name, "VARCHAR(20)", false, Block()};
        for (const char* value : values) {
            column.text.append(value, std::strlen(value));
            column.text.append("\n", 1);
        }
        table.columns.push_back(std::move(column));
    }

    void display(const Table& table) {
        out_.put("--------------------------\n");
        out_.put(table.name);
        out_.put("\n");
        for (const Column& column : table.columns) {
            out_.put("-------------\n");
            out_.put(column.name);
            out_.put("\n");
            out_.put(column.typeLine);
            out_.put("\n\n");
            out_.put(column.text.view());
            out_.put("-------------\n");
        }
        out_.put("--------------------------\n");
    }

    // Runs the complete lines of the history from next_ on.
    void runLines(bool prompt) {
        for (;;) {
            const char* base = history_.data();
            const std::size_t size = history_.size();
            if (next_ >= size) return;
            const void* feed = std::memchr(base + next_, '\n', size - next_);
            if (feed == nullptr) return;
            const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(feed) - base);
            const std::size_t start = next_;
            next_ = end + 1;
            statement(start, end, prompt);
        }
    }

    void statement(std::size_t start, std::size_t end, bool prompt) {
        const std::string_view line(history_.data() + start, end - start);
        if (insert(line)) {
            out_.put(prompt ? kInsertEchoPrompt : kInsertEcho);
            return;
        }
        tokens_.clear();
        for (std::size_t i = 0; i < line.size();) {
            while (i < line.size() && isSpace(line[i])) ++i;
            const std::size_t from = i;
            while (i < line.size() && !isSpace(line[i])) ++i;
            if (i > from) tokens_.push_back(line.substr(from, i - from));
        }
        if (!tokens_.empty()) command(line, start);
        if (prompt) out_.put(kPrompt);
    }

    void command(std::string_view line, std::size_t start) {
        if (tokens_.back() != ";") unsupported(line);
        const std::string_view keyword = tokens_.front();
        if (tokens_.size() >= 5 && tokens_[1] == "<-") {
            out_.put("Passing query to dbEngine.\n");
            const Table& a = find(tokens_[2]);
            const Table& b = find(tokens_[4]);
            const std::string_view op = tokens_[3];
            Table result = op == "+" ? setUnion(a, b) : op == "-" ? setDiff(a, b) : product(a, b);
            result.name = std::string(tokens_[0]);
            lastName_.clear();
            tables_.push_back(std::move(result));
            return;
        }
        out_.put(kEcho);
        out_.put(keyword);
        out_.put("\n");
        if (keyword == "CREATE") {
            create(line);
        } else if (keyword == "SHOW") {
            display(find(tokens_.at(1)));
        } else if (keyword == "SAVE") {
            save(tokens_.at(1), start);
        } else if (keyword == "OPEN") {
            open(tokens_.at(1));
        } else if (keyword == "EXIT") {
            finish(0);
        } else {
            unsupported(line);
        }
    }

    Table& find(std::string_view name) {
        for (Table& table : tables_) {
            if (table.name == name) return table;
        }
        unsupported(name);
    }

    // CREATE TABLE name ( attr type [,] ... ) ;
    void create(std::string_view line) {
        if (tokens_.size() < 5 || tokens_[1] != "TABLE" || tokens_[3] != "(") unsupported(line);
        Table table{std::string(tokens_[2]), {}, 0, nullptr, 0};
        for (std::size_t t = 4; t + 1 < tokens_.size() && tokens_[t] != ")"; t += 2) {
            if (tokens_[t] == ",") ++t;
            const std::string type(tokens_[t + 1]);
            table.columns.push_back(Column{std::string(tokens_[t]), type, type == "INTEGER", Block()});
        }
        lastName_.clear();
        tables_.push_back(std::move(table));
    }

    // INSERT INTO name VALUES FROM ( value , value ... ) ; in its plain
    // form, appended straight into the columns; false for any other line.
    bool insert(std::string_view line) {
        constexpr std::string_view kHead = "INSERT INTO ";
        constexpr std::string_view kValues = "VALUES FROM ( ";
        if (line.size() < 32 || std::memcmp(line.data(), kHead.data(), kHead.size()) != 0) return false;
        const char* p = line.data() + kHead.size();
        const char* const end = line.data() + line.size();
        const char* nameEnd = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
        if (nameEnd == nullptr) return false;
        const std::string_view name(p, static_cast<std::size_t>(nameEnd - p));
        if (lastName_.empty() || name != lastName_) {
            lastTable_ = &find(name);
            lastName_ = name;
        }
        p = nameEnd + 1;
        if (end - p < 14 || std::memcmp(p, kValues.data(), kValues.size()) != 0) return false;
        p += kValues.size();
        Table& table = *lastTable_;
        for (Column& column : table.columns) {
            const char* valueEnd = nextBlank(p, end);
            if (valueEnd >= end || *p == ' ') unsupported(line);
            const char* from = p;
            std::size_t length = static_cast<std::size_t>(valueEnd - p);
            if (column.integer == (*p == '"')) unsupported(line);
            if (*p == '"') {
                if (length < 2 || valueEnd[-1] != '"') unsupported(line);
                ++from;
                length -= 2;
            }
            // One fixed-size copy for a short value; its line feed after it.
            char* to = column.text.room(length + 1);
            if (length <= 32) {
                std::memcpy(to, from, 32);
            } else {
                std::memcpy(to, from, length);
            }
            to[length] = '\n';
            column.text.used(length + 1);
            p = valueEnd + 1;
            if (p[0] == ',' && p[1] == ' ') p += 2;
        }
        if (end - p != 3 || p[0] != ')' || p[1] != ' ' || p[2] != ';') unsupported(line);
        ++table.rows;
        return true;
    }

    // The first blank at or after p, or end; the history may be read up to 16 bytes past end.
    static const char* nextBlank(const char* p, const char* end) {
#if defined(__SSE2__)
        const __m128i blank = _mm_set1_epi8(' ');
        for (; p < end; p += 16) {
            const auto bits = static_cast<uint32_t>(
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), blank)));
            if (bits != 0) return std::min(p + std::countr_zero(bits), end);
        }
        return end;
#else
        while (p < end && *p != ' ') ++p;
        return p;
#endif
    }

    // The history before the SAVE line, less the lines whose first token is
    // SAVE, SHOW or OPEN, written in runs straight from the history.
    void save(std::string_view name, std::size_t saveLine) {
        const std::string path = std::string(name) + ".txt";
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) return;
        const char* text = history_.data();
        std::size_t runStart = 0;
        std::size_t at = 0;
        // In blocks of 1 MiB, each handed to the disk as it is written: a
        // large file is written fastest so, as the writer is then not held
        // back for the pages it has made dirty.
        std::size_t offset = 0;
        auto flushRun = [&](std::size_t runEnd) {
            for (std::size_t done = runStart; done < runEnd;) {
                ssize_t n = ::write(fd, text + done, std::min(runEnd - done, kRead));
                if (n <= 0) std::exit(2);
                done += static_cast<std::size_t>(n);
#if defined(SYNC_FILE_RANGE_WRITE)
                ::sync_file_range(fd, static_cast<off_t>(offset), n, SYNC_FILE_RANGE_WRITE);
#endif
                offset += static_cast<std::size_t>(n);
            }
        };
        while (at < saveLine) {
            const char* feed = static_cast<const char*>(std::memchr(text + at, '\n', saveLine - at));
            const std::size_t next = static_cast<std::size_t>(feed - text) + 1;
            std::size_t first = at;
            while (first < next && isSpace(text[first])) ++first;
            std::string_view word(text + first, 4);
            if (next - first >= 5 && (word == "SAVE" || word == "SHOW" || word == "OPEN") && isSpace(text[first + 4])) {
                flushRun(at);
                runStart = next;
            }
            at = next;
        }
        flushRun(saveLine);
        ::close(fd);
    }

    // Reads the file into the history after the OPEN line, runs its lines,
    // then puts back what followed the OPEN line.
    void open(std::string_view name) {
        const std::string path = std::string(name) + ".txt";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        std::string rest(history_.data() + next_, history_.size() - next_);
        history_.truncate(next_);
        for (;;) {
            ssize_t got = ::read(fd, history_.room(kRead), kRead);
            if (got <= 0) break;
            history_.used(static_cast<std::size_t>(got));
        }
        ::close(fd);
        if (history_.size() > next_ && history_.data()[history_.size() - 1] != '\n') history_.append("\n", 1);
        runLines(false);
        history_.append(rest.data(), rest.size());
    }

    Sink out_;
    Block history_;
    // Where the next line of the history to run begins.
    std::size_t next_ = 0;
    std::vector<Table> tables_;
    std::vector<std::string_view> tokens_;
    std::string lastName_;
    Table* lastTable_ = nullptr;
};

}  // namespace

int main() {
    // Never destroyed: freeing what the run holds is work that no output needs.
    auto* floor = new Floor;
    floor->startUp();
    floor->run();
}
