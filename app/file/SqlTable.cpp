/*
 * Decides how a relation becomes an SQL table, or why it cannot. The constructor does all the
 * work: it checks the names, scans each column once for its facts, picks a type from them, and
 * adds the key if the values allow it. Faults that would spoil a load go through refuse() and end
 * the construction, while a key that cannot be kept only leaves a note. Callers must ask
 * writable() before they use the statement or bare(), since a refusal can leave both half built.
 */
#include "app/file/SqlTable.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "app/file/TextCells.h"

namespace dbms {
namespace {

// PostgreSQL's longest VARCHAR and longest name.
constexpr std::size_t kLongestVarchar = 10485760;
constexpr std::size_t kLongestName = 63;

// What one scan of a column finds. The integer flags only ever fall from true to false, and
// integer32 implies integer64, so one misfit value settles the column's type.
struct ColumnFacts {
    bool integer32 = true;
    bool integer64 = true;
    bool hasNull = false;
    std::size_t longest = 0;
    // The first tuple whose value holds a NUL byte, or bytes that are not UTF-8; npos when none.
    std::size_t nulAt = std::string::npos;
    std::size_t nonUtf8At = std::string::npos;
};

// 32 or 64 when value is how SQL writes an integer of that many bits (the
// fewest), 0 when it is no SQL integer.
int integerBits(std::string_view value) {
    const bool negative = value.starts_with('-');
    const std::string_view digits = negative ? value.substr(1) : value;
    // Nineteen digits are at most 9999999999999999999, which fits in 64 unsigned bits, so the sum
    // below cannot overflow before the range is tested.
    if (digits.empty() || digits.size() > 19 || (digits.size() > 1 && digits.front() == '0')) return 0;
    if (negative && digits == "0") return 0;
    std::uint64_t number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // The negative range reaches one further: -2147483648 gives 32, while 2147483648 gives 64.
    const std::uint64_t sign = negative ? 1 : 0;
    if (number <= 2147483647ULL + sign) return 32;
    return number <= 9223372036854775807ULL + sign ? 64 : 0;
}

ColumnFacts factsOf(const Attribute& attribute, bool emptyAsNull) {
    ColumnFacts facts;
    // The declared type comes first: a column not declared an integer stays text even if all its
    // values are digits.
    facts.integer32 = facts.integer64 = attribute.isInteger();
    const auto rows = static_cast<std::size_t>(attribute.getSize());
    for (std::size_t row = 0; row < rows; ++row) {
        const std::string_view value = attribute.viewValue(row);
        // A value written as NULL has no say in the type, so an integer column with gaps stays an
        // integer. Without emptyAsNull the empty value goes on to integerBits(), which gives 0 and
        // makes the column text.
        if (emptyAsNull && value.empty()) {
            facts.hasNull = true;
            continue;
        }
        if (facts.integer64) {
            const int bits = integerBits(value);
            if (bits != 32) facts.integer32 = false;
            if (bits == 0) facts.integer64 = false;
        }
        // One pass for the characters, NUL bytes and whether all is ASCII.
        std::size_t characters = 0;
        unsigned char high = 0;
        bool nul = false;
        for (char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            // Counts the bytes that do not continue a UTF-8 character, so é, two bytes long, adds
            // one.
            characters += (byte & 0xC0U) != 0x80U ? 1 : 0;
            high |= byte;
            nul = nul || byte == 0;
        }
        facts.longest = std::max(facts.longest, characters);
        if (nul && facts.nulAt == std::string::npos) facts.nulAt = row;
        // The UTF-8 check is run only on a value with a byte past ASCII, and no more once a bad
        // one is found.
        if ((high & 0x80U) != 0 && facts.nonUtf8At == std::string::npos && !isUtf8(value)) facts.nonUtf8At = row;
    }
    return facts;
}

// Whether the tuples differ in the values of the attributes keys.
bool uniqueOver(const Relation& relation, const std::vector<std::size_t>& keys) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    const auto rows = static_cast<std::size_t>(relation.getRowCount());
    std::unordered_set<std::string> seen;
    seen.reserve(rows);
    std::string joined;
    for (std::size_t row = 0; row < rows; ++row) {
        joined.clear();
        for (std::size_t k : keys) {
            std::string_view value = attributes[k].viewValue(row);
            // The length before each value keeps the joins apart: the keys (a, bc) and (ab, c)
            // become 1:a2:bc and 2:ab1:c, where plain joining would make both abc.
            joined += std::to_string(value.size());
            joined += ':';
            joined.append(value);
        }
        if (!seen.insert(joined).second) return false;
    }
    return true;
}

// Gives the reason as the end of a sentence whose start the caller supplies, or an empty string
// when the name will do.
std::string badName(std::string_view name) {
    if (name.find('\0') != std::string_view::npos) return "holds a NUL byte, at which the loaders end the line";
    if (!isUtf8(name)) return "holds bytes that are not UTF-8, which PostgreSQL refuses";
    return "";
}

}  // namespace

bool SqlTable::isSqlInteger(std::string_view value, int bits) {
    const int needed = integerBits(value);
    return needed != 0 && needed <= bits;
}

std::string SqlTable::identifier(std::string_view name) {
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string SqlTable::loaderKey(std::string_view name, SqlOptions::Target target) {
    std::size_t cut = 0;
    while (cut < name.size()) {
        // A malformed byte decodes to length 0 and is counted as one byte, or the loop would never
        // advance.
        const std::size_t length = std::max<std::size_t>(decodeUtf8(name, cut).length, 1);
        // A character that would cross the limit is left out whole: after 62 ASCII letters a
        // two-byte é would end at 64, so the key keeps 62 bytes.
        if (cut + length > kLongestName) break;
        cut += length;
    }
    std::string key(name.substr(0, cut));
    if (target == SqlOptions::Target::Statements) {
        for (char& c : key) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return key;
}

// Returns false so that a check can refuse and report failure in one statement.
bool SqlTable::refuse(std::string why) {
    writable_ = false;
    note_ = std::move(why);
    return false;
}

bool SqlTable::checkNames(const Relation& relation, SqlOptions::Target target) {
    if (std::string why = badName(relation.viewTableName()); !why.empty()) return refuse("its name " + why);
    std::unordered_map<std::string, std::string> taken;
    for (const Attribute& attribute : relation.viewAttributes()) {
        const std::string& name = attribute.getName();
        if (std::string why = badName(name); !why.empty())
            return refuse("the name of an attribute, " + printable(name) + ", " + why);
        // The map goes from loader key to the first name that took it, so that a clash can name
        // both attributes.
        auto [earlier, fresh] = taken.emplace(loaderKey(name, target), name);
        if (fresh) continue;
        const std::string& first = earlier->second;
        if (first == name) {
            return refuse("it has two attributes named " + printable(name) +
                          ", and the columns of an SQL table need names of their own");
        }
        return refuse("its attributes " + printable(first) + " and " + printable(name) + " are one column to " +
                      sameNameTo(first, name));
    }
    return true;
}

std::string SqlTable::sameNameTo(std::string_view first, std::string_view second) {
    // The PgCopy key is cut but keeps its case, so equal keys here point to the cut. ID and id
    // differ and get the second answer.
    if (loaderKey(first, SqlOptions::Target::PgCopy) == loaderKey(second, SqlOptions::Target::PgCopy))
        return "PostgreSQL, which keeps the first 63 bytes of a name";
    return "sqlite3 and DuckDB, which ignore the case of names";
}

SqlTable::SqlTable(const Relation& relation, const SqlOptions& options)
    : emptyAsNull_(options.emptyAsNull), name_(identifier(relation.viewTableName())) {
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    if (attributes.empty()) {
        refuse("it has no attributes, and an SQL table needs a column");
        return;
    }
    // Names are checked before any value is read, so a bad name costs no scan of the tuples.
    if (!checkNames(relation, options.target)) return;
    std::vector<std::size_t> keys;
    bool nullInKey = false;
    create_ = "CREATE TABLE " + name_ + " (";
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        const Attribute& attribute = attributes[k];
        const ColumnFacts facts = factsOf(attribute, options.emptyAsNull);
        if (facts.nulAt != std::string::npos) {
            // Tuples are counted from 0 in the facts and from 1 in the message.
            refuse("a value of " + printable(attribute.getName()) + " (tuple " + std::to_string(facts.nulAt + 1) +
                   ") holds a NUL byte, at which the loaders end the line and would read the rest as SQL");
            return;
        }
        if (facts.nonUtf8At != std::string::npos) {
            refuse("a value of " + printable(attribute.getName()) + " (tuple " + std::to_string(facts.nonUtf8At + 1) +
                   ") holds bytes that are not UTF-8, which PostgreSQL refuses");
            return;
        }
        // One entry per column, in attribute order, as bare(k) looks it up by index. It holds for
        // INTEGER too, since integer64 stays true there.
        bare_.push_back(facts.integer64);
        if (k > 0) create_ += ", ";
        create_ += identifier(attribute.getName());
        if (facts.integer32) {
            create_ += " INTEGER";
        } else if (facts.integer64) {
            create_ += " BIGINT";
        } else {
            // An integer attribute that falls back to text ignores its declared length and starts
            // from 1. The floor of 1 also covers a column of empty values, as PostgreSQL refuses
            // VARCHAR(0).
            std::size_t length = attribute.getLength() > 0 && !attribute.isInteger()
                                     ? static_cast<std::size_t>(attribute.getLength())
                                     : 1;
            if (facts.longest > length) length = facts.longest;
            create_ += length > kLongestVarchar ? " TEXT" : " VARCHAR(" + std::to_string(length) + ")";
        }
        if (attribute.isKey()) {
            keys.push_back(k);
            nullInKey = nullInKey || facts.hasNull;
        }
    }
    if (!keys.empty()) {
        // NULL is tested first, which spares the uniqueness pass, and that pass copies every key
        // into a set. Either finding leaves the table writable, with only the clause dropped and a
        // note set.
        if (nullInKey) {
            note_ =
                "its key has an empty value, which --empty-as-null makes NULL, so it is written without PRIMARY KEY";
        } else if (!uniqueOver(relation, keys)) {
            note_ = "its key repeats a value, so it is written without PRIMARY KEY";
        } else {
            create_ += ", PRIMARY KEY (";
            for (std::size_t i = 0; i < keys.size(); ++i) {
                if (i > 0) create_ += ", ";
                create_ += identifier(attributes[keys[i]].getName());
            }
            create_ += ")";
        }
    }
    create_ += ");\n";
}

}  // namespace dbms
