/*
 * Turns a finished CompareOutcome into its text or JSON report, building each piece as a string
 * and appending it to the sink, which the caller must flush. Both reports decide an entry's
 * verdict in the same order: a missing partner first, then the kind of difference, then the tuple
 * order. That order matters, since the parting row is set only for lists and the surplus tuples
 * only for multisets and sets. Strings from the compared files pass through printable on the text
 * path and through jsonString on the JSON path.
 */
#include "app/file/CompareReport.h"

#include <cstdint>

#include "app/file/TextCells.h"

namespace dbms {
namespace {

using Kind = RelationDifference::Kind;

constexpr char kHex[] = "0123456789abcdef";

// The length of the UTF-8 sequence at text[at], 0 when the bytes there are
// not one (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t utf8Length(std::string_view text, std::size_t at) {
    // A plain char may be signed, and bytes from 0x80 up would then compare as negative numbers.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    uint32_t point = 0;
    // Leads 0xC0 and 0xC1 are left out because they could only begin overlong forms, and those
    // above 0xF4 because they would pass U+10FFFF. The mask keeps the lead's payload bits.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0FU;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07U;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is rejected before its missing bytes would be
    // read.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0U) != 0x80U) return 0;
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        point = (point << 6U) | (byte(at + i) & 0x3FU);
    }
    // Two-byte forms need no test here, as a lead of at least 0xC2 already gives 0x80 or more. E0
    // 80 80 yields point 0 in three bytes and is refused as overlong; F4 90 80 80 yields 0x110000
    // and fails the upper bound below.
    const bool overlong = (length == 3 && point < 0x800) || (length == 4 && point < 0x10000);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    return overlong || surrogate || point > 0x10FFFF ? 0 : length;
}

// The row counts from 0 and must lie below the relation's row count, since it is used to index
// every attribute.
std::string tupleText(const Relation& relation, std::size_t row) {
    std::string text = "(";
    const std::vector<Attribute>& attributes = relation.viewAttributes();
    for (std::size_t k = 0; k < attributes.size(); ++k) {
        if (k > 0) text += ", ";
        text += printable(attributes[k].viewValue(row));
    }
    return text + ")";
}

std::string attributesText(const Relation& relation) {
    std::string text = "(";
    bool first = true;
    for (const Attribute& attribute : relation.viewAttributes()) {
        if (!first) text += ", ";
        first = false;
        text += printable(attribute.getName()) + " " + printable(attribute.getTypeLine());
    }
    return text + ")";
}

// Only a count of 1 takes the singular, so 0 gives "0 tuples".
std::string tuples(std::size_t count) { return std::to_string(count) + (count == 1 ? " tuple" : " tuples"); }

// Here only.tuples counts repeats, while only.distinct and only.shown go by different tuples. With
// 5 tuples, 3 of them distinct and 2 shown, held 3 times and once, the text is: only in ACTUAL (5
// tuples): (a) x3, (b), and 1 more.
std::string onlyInText(const Relation& relation, const RelationDifference::OnlyIn& only, std::string_view side) {
    std::string text = "only in " + std::string(side);
    if (only.tuples == 0) return text + ": none";
    text += " (" + tuples(only.tuples) + "): ";
    for (std::size_t i = 0; i < only.shown.size(); ++i) {
        if (i > 0) text += ", ";
        text += tupleText(relation, only.shown[i].row);
        if (only.shown[i].count > 1) text += " x" + std::to_string(only.shown[i].count);
    }
    // The test also keeps the unsigned subtraction from wrapping.
    if (only.distinct > only.shown.size())
        text += ", and " + std::to_string(only.distinct - only.shown.size()) + " more";
    return text;
}

std::string label(const CompareOutcome::Entry& entry) {
    std::string text = printable(entry.name);
    if (entry.occurrence > 1) text += " (number " + std::to_string(entry.occurrence) + " of that name)";
    return text;
}

std::string verdictText(const CompareOutcome::Entry& entry, TupleOrder order) {
    // This has to come before entry.actual is dereferenced below; the difference of such an entry
    // was never computed.
    if (entry.actual == nullptr) return "missing from ACTUAL";
    const RelationDifference& difference = entry.difference;
    const Relation& expected = *entry.expected;
    const Relation& actual = *entry.actual;
    switch (difference.kind) {
        case Kind::Equal:
            return "equal";
        case Kind::Attributes:
            return "attributes differ: EXPECTED " + attributesText(expected) + ", ACTUAL " + attributesText(actual);
        // Both kinds go on to the shared code after the switch, which adds the tuples that differ.
        case Kind::Count:
        case Kind::Tuples:
            break;
    }
    std::string text = difference.kind == Kind::Count
                           ? "tuple counts differ: EXPECTED " + std::to_string(difference.expectedRows) + ", ACTUAL " +
                                 std::to_string(difference.actualRows) + "; "
                           : "tuples differ ";
    if (order == TupleOrder::List) {
        // The parting row counts from 0 and is printed from 1. When a list of 3 begins with all of
        // a list of 2, the row is 2: the text says "first parting at tuple 3", shows EXPECTED's
        // third tuple and says that ACTUAL has none. The bounds tests keep the shorter side from
        // being read past its end.
        const std::size_t row = difference.partingRow;
        text += (difference.kind == Kind::Count ? "first parting at tuple " : "at tuple ") + std::to_string(row + 1) +
                ": EXPECTED " + (row < difference.expectedRows ? tupleText(expected, row) : "has none") + ", ACTUAL " +
                (row < difference.actualRows ? tupleText(actual, row) : "has none");
        return text;
    }
    // Sets never give Kind::Count, because repeats may make the row counts differ while the sets
    // are equal.
    if (difference.kind == Kind::Tuples) text += order == TupleOrder::Set ? "as sets: " : "as multisets: ";
    return text + onlyInText(expected, difference.onlyExpected, "EXPECTED") + "; " +
           onlyInText(actual, difference.onlyActual, "ACTUAL");
}

std::string endText(const std::string& role, const CompareOutcome::Side& side) {
    // The caller must have checked that side.end holds a value.
    const ReplayedSide::End& end = *side.end;
    return role + " " + printable(side.file) + " ended its run at " + printable(side.file) + ":" +
           std::to_string(end.line) + " (status " + std::to_string(end.status) +
           (end.nested ? ", in a file its OPEN replayed" : "") + "); compared what it had made by then\n";
}

const char* orderName(TupleOrder order) {
    switch (order) {
        case TupleOrder::List:
            return "list";
        case TupleOrder::Multiset:
            return "multiset";
        case TupleOrder::Set:
            return "set";
    }
    // Reached only for a value that is none of the enumerators.
    return "list";
}

// Builds one JSON object, its members in the order added.
class JsonObject {
public:
    // The key is escaped here but json goes in as it stands, so callers pass finished JSON: a
    // string already through jsonString, a number, null, or another object or array. An empty
    // text_ means that no member has been added yet, and the brace is opened instead of a comma
    // written.
    JsonObject& add(std::string_view key, const std::string& json) {
        text_ += text_.empty() ? "{" : ", ";
        text_ += jsonString(key) + ": " + json;
        return *this;
    }
    // A bool would convert to this overload and print as 0 or 1, which is why callers pass "true"
    // or "false" as text.
    JsonObject& add(std::string_view key, std::size_t number) { return add(key, std::to_string(number)); }
    // The closing brace goes on a copy, so text_ stays open.
    std::string done() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

// The items must be finished JSON already; no items give [].
std::string jsonArray(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) text += (i > 0 ? ", " : "") + items[i];
    return text + "]";
}

std::string jsonTuple(const Relation& relation, std::size_t row) {
    std::vector<std::string> values;
    // Each value is written as a JSON string whatever its attribute's type, so 42 becomes "42".
    for (const Attribute& attribute : relation.viewAttributes()) values.push_back(jsonString(attribute.viewValue(row)));
    return jsonArray(values);
}

std::string jsonTupleOrNull(const Relation& relation, std::size_t row, std::size_t rows) {
    // A row at or past the end becomes null, which tells a side that has run out from one that
    // holds a tuple there.
    return row < rows ? jsonTuple(relation, row) : "null";
}

std::string jsonAttributes(const Relation& relation) {
    std::vector<std::string> attributes;
    // An array keeps the attributes in their order, which counts: compareRelations matches them by
    // position.
    for (const Attribute& attribute : relation.viewAttributes()) {
        attributes.push_back(JsonObject()
                                 .add("name", jsonString(attribute.getName()))
                                 .add("type", jsonString(attribute.getTypeLine()))
                                 .done());
    }
    return jsonArray(attributes);
}

std::string jsonOnlyIn(const Relation& relation, const RelationDifference::OnlyIn& only) {
    std::vector<std::string> shown;
    for (const RelationDifference::Surplus& surplus : only.shown) {
        shown.push_back(JsonObject().add("tuple", jsonTuple(relation, surplus.row)).add("count", surplus.count).done());
    }
    // The distinct count lets a reader see that shown was cut short, when it is larger than that
    // array's length.
    return JsonObject().add("tuples", only.tuples).add("distinct", only.distinct).add("shown", jsonArray(shown)).done();
}

std::string jsonEntry(const CompareOutcome::Entry& entry, TupleOrder order) {
    JsonObject object;
    // Each add changes object itself and returns it, so the branches below extend these two
    // members. A missing relation gets only the verdict besides them.
    object.add("relation", jsonString(entry.name)).add("occurrence", entry.occurrence);
    if (entry.actual == nullptr) return object.add("verdict", jsonString("missing")).done();
    const RelationDifference& difference = entry.difference;
    const Relation& expected = *entry.expected;
    const Relation& actual = *entry.actual;
    switch (difference.kind) {
        case Kind::Equal:
            return object.add("verdict", jsonString("equal")).done();
        case Kind::Attributes:
            return object.add("verdict", jsonString("attributes"))
                .add("expected_attributes", jsonAttributes(expected))
                .add("actual_attributes", jsonAttributes(actual))
                .done();
        case Kind::Count:
        case Kind::Tuples:
            break;
    }
    object.add("verdict", jsonString(difference.kind == Kind::Count ? "count" : "tuples"))
        .add("expected_tuples", difference.expectedRows)
        .add("actual_tuples", difference.actualRows);
    if (order == TupleOrder::List) {
        const std::size_t row = difference.partingRow;
        // The position counts from 1, as in the text report: parting row 0 is position 1.
        return object.add("position", row + 1)
            .add("expected_tuple", jsonTupleOrNull(expected, row, difference.expectedRows))
            .add("actual_tuple", jsonTupleOrNull(actual, row, difference.actualRows))
            .done();
    }
    return object.add("only_in_expected", jsonOnlyIn(expected, difference.onlyExpected))
        .add("only_in_actual", jsonOnlyIn(actual, difference.onlyActual))
        .done();
}

std::string jsonSide(const CompareOutcome::Side& side) {
    JsonObject object;
    object.add("file", jsonString(side.file));
    // A null here means that no early end was recorded for this side; otherwise an object
    // describes where and how the run stopped.
    if (!side.end) return object.add("ended", "null").done();
    const ReplayedSide::End& end = *side.end;
    return object
        .add("ended", JsonObject()
                          .add("line", end.line)
                          .add("status", std::to_string(end.status))
                          .add("statement", jsonString(end.statement))
                          .add("nested", end.nested ? "true" : "false")
                          .add("hint", jsonString(end.hint))
                          .done())
        .done();
}

std::size_t equalCount(const CompareOutcome& outcome) {
    std::size_t equal = 0;
    for (const CompareOutcome::Entry& entry : outcome.entries) {
        // The null test is needed because a missing relation keeps a default difference, whose
        // kind alone would not show that it is missing.
        if (entry.actual != nullptr && entry.difference.kind == Kind::Equal) ++equal;
    }
    return equal;
}

}  // namespace

// Relations found only in ACTUAL do not count against equality, and an outcome without entries is
// equal.
bool CompareOutcome::allEqual() const { return equalCount(*this) == entries.size(); }

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    // Room for the text and its two quotes; escapes may make the string grow beyond it.
    json.reserve(text.size() + 2);
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::size_t length = utf8Length(text, i);
        if (byte == '"' || byte == '\\') {
            json += '\\';
            json += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            json += "\\u00";
            json += kHex[byte >> 4U];
            json += kHex[byte & 0xFU];
        } else if (length == 0) {
            // Not UTF-8, which a JSON text must be: the byte as the text \xNN.
            json += "\\\\x";
            json += kHex[byte >> 4U];
            json += kHex[byte & 0xFU];
            // Just the one bad byte is passed over, so the scan can pick up again at the next: E2
            // followed by the letter A gives the escape for E2 and then a plain A.
            ++i;
            continue;
        } else {
            // The whole sequence is copied at once, since its continuation bytes taken singly
            // would be treated as invalid.
            json.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
    }
    return json + "\"";
}

void writeTextReport(const CompareOutcome& outcome, OutputBlock& sink) {
    // The value of outcome.order indexes this array, so the texts must stay in the order in which
    // TupleOrder declares its enumerators.
    static constexpr const char* kOrders[] = {"lists, in order", "multisets (in any order, repeats counted)",
                                              "sets (in any order, repeats ignored)"};
    sink.append("EXPECTED " + printable(outcome.expected.file) + ", ACTUAL " + printable(outcome.actual.file) +
                ": tuples compared as " + kOrders[static_cast<int>(outcome.order)] + "\n");
    if (outcome.expected.end) sink.append(endText("EXPECTED", outcome.expected));
    if (outcome.actual.end) sink.append(endText("ACTUAL", outcome.actual));
    for (const CompareOutcome::Entry& entry : outcome.entries) {
        sink.append(label(entry) + ": " + verdictText(entry, outcome.order) + "\n");
    }
    // These names get one line of their own, left out altogether when there are none, and do not
    // enter the total below.
    if (!outcome.onlyInActual.empty()) {
        std::string names = "only in ACTUAL:";
        for (std::size_t i = 0; i < outcome.onlyInActual.size(); ++i) {
            names += (i > 0 ? ", " : " ") + printable(outcome.onlyInActual[i]);
        }
        sink.append(names + "\n");
    }
    // The noun follows the number compared, not the number equal: "1 of 1 relation equal", but "1
    // of 3 relations equal".
    const std::size_t compared = outcome.entries.size();
    sink.append(std::to_string(equalCount(outcome)) + " of " + std::to_string(compared) +
                (compared == 1 ? " relation" : " relations") + " equal\n");
}

void writeJsonReport(const CompareOutcome& outcome, OutputBlock& sink) {
    std::vector<std::string> entries;
    for (const CompareOutcome::Entry& entry : outcome.entries) entries.push_back(jsonEntry(entry, outcome.order));
    std::vector<std::string> extra;
    for (const std::string& name : outcome.onlyInActual) extra.push_back(jsonString(name));
    // The object is built whole in memory and appended as a single line; the newline after it ends
    // that line.
    sink.append(JsonObject()
                    .add("expected", jsonSide(outcome.expected))
                    .add("actual", jsonSide(outcome.actual))
                    .add("order", jsonString(orderName(outcome.order)))
                    .add("relations", jsonArray(entries))
                    .add("only_in_actual", jsonArray(extra))
                    .add("compared", outcome.entries.size())
                    .add("equal", equalCount(outcome))
                    .add("all_equal", outcome.allEqual() ? "true" : "false")
                    .done());
    sink.append('\n');
}

}  // namespace dbms
