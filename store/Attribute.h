#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dbms {

// One column of a relation: a name, a type text, a key flag, a declared length
// and the column's values, one per tuple, all held as text. The type text is
// never parsed; the key flag and the length are recorded and limit nothing.
// Copies are independent: copying an attribute copies its values.
class Attribute {
public:
    Attribute() = default;
    // Declared length 20.
    Attribute(std::string name, std::string type, bool key);
    Attribute(std::string name, std::string type, bool key, int32_t length);

    void addCell(std::string value);
    // Writes "<value> <index>\n" to out(), then removes the value; later values
    // move down one place. Throws std::out_of_range for an index that holds no value.
    void removeCell(int32_t index);
    // A copy of the value at index. Throws std::out_of_range for an index that holds no value.
    std::string operator[](int32_t index) const;

    std::vector<std::string> getValues() const;
    std::string getName() const;
    void setName(std::string name);
    std::string getType() const;
    bool isKey() const;
    int32_t getLength() const;
    // The number of values held.
    int32_t getSize() const;

    void display() const;
    void clearAllValues();

    // The type as listings show it: the type text, followed by "(<length>)"
    // only when the type text is exactly "VARCHAR".
    std::string getTypeLine() const;

    // For the engine's own loops, which must not copy a column per step.
    const std::vector<std::string>& viewValues() const { return values; }
    // The same definition (name, type, key, length) with no values.
    Attribute withoutValues() const;
    void reserve(std::size_t count);
    // Keeps the values whose position is marked true, in order; values past the end of keep go.
    void keepValues(const std::vector<bool>& keep);
    // Removes the last value; used to undo an append that could not be completed.
    void dropLastCell();

private:
    std::vector<std::string> values;
    std::string name;
    std::string type;
    bool key = false;
    int32_t length = 0;
};

}  // namespace dbms
