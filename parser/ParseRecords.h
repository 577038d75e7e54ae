#pragma once

// The records in which statement handlers hold what they read. Unset text
// fields hold "~".

#include <cstdint>
#include <string>
#include <utility>

namespace dbms {

// A relation name as written in a statement.
class PRelation {
public:
    PRelation() = default;
    explicit PRelation(std::string name) : name(std::move(name)) {}
    void setPRelation(std::string newName) { name = std::move(newName); }
    std::string getName() const { return name; }

private:
    std::string name = "~";
};

// One attribute definition of CREATE TABLE, or the target of an UPDATE assignment.
class PAttribute {
public:
    void setPAttributeName(std::string newName) { name = std::move(newName); }
    void setPAttributeType(std::string newType) { type = std::move(newType); }
    void setPAttributeKey() { key = true; }
    void setPAttributeSize(int32_t newSize) { size = newSize; }
    std::string getPAttribute() const { return name; }
    std::string getPAttributeType() const { return type; }
    bool getPAttributeKey() const { return key; }
    int32_t getPAttributeSize() const { return size; }

private:
    std::string name = "~";
    std::string type = "~";
    bool key = false;
    int32_t size = 0;
};

// One operand of a comparison.
class POperand {
public:
    void setPOperand(std::string text) { operand = std::move(text); }
    std::string getPOperand() const { return operand; }

private:
    std::string operand = "~";
};

// The operator of a comparison.
class POp {
public:
    void setPOp(std::string text) { op = std::move(text); }
    std::string getPOp() const { return op; }

private:
    std::string op = "~";
};

// One comparison of a WHERE clause. Its members are set together, in the
// order operand, operator, operand; there is no reading operation.
class PComparison {
public:
    void setPComparison(std::string first, std::string oper, std::string second) {
        operand1.setPOperand(std::move(first));
        op.setPOp(std::move(oper));
        operand2.setPOperand(std::move(second));
    }

private:
    POp op;
    POperand operand1;
    POperand operand2;
};

}  // namespace dbms
