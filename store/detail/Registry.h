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
    // What soleAgain keeps of an answer it gave.
    struct SoleAnswer {
        // The registry's stamp when it was given; 0 when none is kept.
        uint64_t stamp = 0;
        const Registry* registry = nullptr;
        Relation* relation = nullptr;
    };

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
    // sole(name), for a caller that asks about one name line after line (the
    // plain INSERT): the answer kept in answer while nothing has changed in
    // the registry since it was given, else sole's, kept. answer belongs to
    // one name: its holder sets it to SoleAnswer{} when the name changes.
    Relation* soleAgain(std::string_view name, SoleAnswer& answer) {
        if (answer.stamp == stamp_.value && answer.registry == this && exposed_.empty()) return answer.relation;
        Relation* found = sole(name);
        answer = SoleAnswer{stamp_.value, this, found};
        return found;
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

    // A number no other registry has had, drawn again at every change that
    // could change what sole answers or move a relation: a relation added,
    // removed or packed, one handed out that may be renamed, one renamed, a
    // visit that may change them. A copy draws its own.
    struct Stamp {
        uint64_t value = drawStamp();
        Stamp() = default;
        ~Stamp() = default;
        Stamp(const Stamp&) noexcept : value(drawStamp()) {}
        Stamp& operator=(const Stamp& other) noexcept {
            if (this != &other) value = drawStamp();
            return *this;
        }
        void change() noexcept { value = drawStamp(); }
    };
    static uint64_t drawStamp() noexcept;

    mutable Stamp stamp_;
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
    stamp_.change();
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
