#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/Relation.h"
#include "store/detail/KeyedHash.h"
#include "store/io/Bytes.h"

namespace dbms {

// The relations of an engine in creation order, with an index by name, so
// that no operation on a name costs more as the registry grows. Names need not
// be unique: find gives the first relation of a name in order, forEachNamed
// and removeNamed reach every one.
//
// A removed relation leaves a dead slot behind; once the dead outnumber the
// living, the slots are packed again, so removing costs amortised constant
// time and the order of the others never changes. The index holds, for every
// name, the slots of that name in ascending order.
//
// A relation handed out by the mutable find or first may be renamed through
// the reference (it stays valid until the registry next changes); every later
// operation first looks at those relations and moves a renamed one in the
// index, so lookups always go by the names the relations carry.
class Registry {
public:
    void add(Relation relation);
    // The first relation named name, or nullptr.
    const Relation* find(std::string_view name) const;
    Relation* find(std::string_view name);
    // The first relation in order, or nullptr when there is none.
    const Relation* first() const;
    Relation* first();
    // The relation named name when no other has that name, or nullptr; for a
    // change made at once, as forEachNamed would make it.
    Relation* sole(std::string_view name) {
        syncRenamed();
        exposed_.clear();
        const Slots* slots = slotsNamed(name);
        return slots != nullptr && slots->size() == 1 ? &slots_[slots->front()] : nullptr;
    }
    // Calls visit(Relation&) for every relation named name, in order; visit may change them.
    template <typename Visit>
    void forEachNamed(std::string_view name, Visit visit);
    // Removes every relation named name.
    void removeNamed(std::string_view name);
    // Calls visit(const Relation&) for every relation, in order.
    template <typename Visit>
    void forEach(Visit visit) const;
    std::size_t size() const { return live_; }

private:
    using Slots = std::vector<uint32_t>;

    const Slots* slotsNamed(std::string_view name) const {
        if (lastSlots_ != nullptr && sameText(name, lastName_)) return lastSlots_;
        return lookUpSlots(name);
    }
    const Slots* lookUpSlots(std::string_view name) const;
    std::size_t firstSlot() const;
    // Hands out slot: remembers to look at its name again.
    Relation* expose(std::size_t slot);
    // Moves relations renamed through handed-out references in the index.
    void syncRenamed() const {
        if (!exposed_.empty()) moveRenamed();
    }
    void moveRenamed() const;
    void pack();

    std::vector<Relation> slots_;
    // alive_[i]: slot i holds a relation; indexedAs_[i]: the name it is indexed under.
    std::vector<uint8_t> alive_;
    mutable std::vector<std::string> indexedAs_;
    mutable std::unordered_map<std::string, Slots, KeyedTextHash, std::equal_to<>> byName_;
    mutable std::vector<uint32_t> exposed_;
    // The name last looked up and its slots, since statements in a row mostly
    // name the same relation; forgotten whenever the index changes.
    mutable std::string lastName_;
    mutable const Slots* lastSlots_ = nullptr;
    std::size_t live_ = 0;
    // No slot before it holds a relation.
    mutable std::size_t firstHint_ = 0;
};

template <typename Visit>
void Registry::forEachNamed(std::string_view name, Visit visit) {
    syncRenamed();
    // The relations may change: references handed out before are done with.
    exposed_.clear();
    const Slots* slots = slotsNamed(name);
    if (slots == nullptr) return;
    for (uint32_t slot : *slots) visit(slots_[slot]);
}

template <typename Visit>
void Registry::forEach(Visit visit) const {
    syncRenamed();
    for (std::size_t i = firstSlot(); i < slots_.size(); ++i) {
        if (alive_[i] != 0) visit(static_cast<const Relation&>(slots_[i]));
    }
}

}  // namespace dbms
