#include "store/detail/Registry.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace dbms {
namespace {

// Fewer dead slots than this are never packed away: packing a handful costs more than it saves.
constexpr std::size_t kLeastDeadToPack = 64;

// Makes room for one more element, doubling as push_back would.
template <typename Vector>
void roomForOne(Vector& vector, std::size_t size) {
    if (size >= vector.capacity()) vector.reserve(2 * size + 8);
}

// The last stamp drawn by any registry of the process.
std::atomic<uint64_t> lastStamp{0};

}  // namespace

uint64_t Registry::drawStamp() noexcept { return lastStamp.fetch_add(1, std::memory_order_relaxed) + 1; }

void Registry::add(Relation relation) {
    stamp_.change();
    syncRenamed();
    const auto slot = static_cast<uint32_t>(slots_.size());
    // Every container has room before any changes, so running out of memory changes nothing.
    roomForOne(slots_, slots_.size());
    roomForOne(alive_, slots_.size());
    roomForOne(indexedAs_, slots_.size());
    std::string key = relation.getTableName();
    auto [entry, created] = byName_.try_emplace(key);
    try {
        entry->second.push_back(slot);
    } catch (...) {
        if (created) byName_.erase(entry);
        throw;
    }
    lastSlots_ = nullptr;
    slots_.push_back(std::move(relation));
    alive_.push_back(1);
    indexedAs_.push_back(std::move(key));
    ++live_;
    exposed_.clear();
}

// A miss leaves the remembered name and slots as they were, still a matching pair. The pointer
// survives a rehash, since unordered_map does not move its elements.
const Registry::Slots* Registry::lookUpSlots(std::string_view name) const {
    auto entry = byName_.find(name);
    if (entry == byName_.end()) return nullptr;
    lastName_.assign(name);
    lastSlots_ = &entry->second;
    return lastSlots_;
}

const Relation* Registry::find(std::string_view name) const {
    syncRenamed();
    const Slots* slots = slotsNamed(name);
    return slots == nullptr ? nullptr : &slots_[slots->front()];
}

Relation* Registry::find(std::string_view name) {
    syncRenamed();
    const Slots* slots = slotsNamed(name);
    return slots == nullptr ? nullptr : expose(slots->front());
}

// The hint only moves forward, as new relations go to the end and dead slots are not reused. With
// alive_ 0, 0, 1 it stops at 2; with nothing alive it returns slots_.size().
std::size_t Registry::firstSlot() const {
    while (firstHint_ < slots_.size() && alive_[firstHint_] == 0) ++firstHint_;
    return firstHint_;
}

const Relation* Registry::first() const {
    syncRenamed();
    std::size_t slot = firstSlot();
    return slot < slots_.size() ? &slots_[slot] : nullptr;
}

Relation* Registry::first() {
    syncRenamed();
    std::size_t slot = firstSlot();
    return slot < slots_.size() ? expose(slot) : nullptr;
}

Relation* Registry::expose(std::size_t slot) {
    stamp_.change();
    // A slot handed out again is looked at once.
    if (std::find(exposed_.begin(), exposed_.end(), slot) == exposed_.end()) {
        exposed_.push_back(static_cast<uint32_t>(slot));
    }
    return &slots_[slot];
}

void Registry::moveRenamed() const {
    stamp_.change();
    for (uint32_t slot : exposed_) {
        const std::string& now = slots_[slot].viewTableName();
        std::string& was = indexedAs_[slot];
        if (alive_[slot] == 0 || now == was) continue;
        lastSlots_ = nullptr;
        auto old = byName_.find(was);
        Slots& oldSlots = old->second;
        oldSlots.erase(std::find(oldSlots.begin(), oldSlots.end(), slot));
        if (oldSlots.empty()) byName_.erase(old);
        Slots& newSlots = byName_[now];
        newSlots.insert(std::lower_bound(newSlots.begin(), newSlots.end(), slot), slot);
        was = now;
    }
}

void Registry::removeNamed(std::string_view name) {
    stamp_.change();
    syncRenamed();
    auto entry = byName_.find(name);
    if (entry == byName_.end()) return;
    lastSlots_ = nullptr;
    for (uint32_t slot : entry->second) {
        // The relation's memory goes at once; the slot stays until the next packing.
        slots_[slot] = Relation(std::string());
        indexedAs_[slot].clear();
        indexedAs_[slot].shrink_to_fit();
        alive_[slot] = 0;
        --live_;
    }
    byName_.erase(entry);
    exposed_.clear();
    std::size_t dead = slots_.size() - live_;
    if (dead >= kLeastDeadToPack && dead > live_) pack();
}

void Registry::pack() {
    stamp_.change();
    // Slot numbers only move down and keep their order, so every name's list stays ascending.
    std::vector<uint32_t> moved(slots_.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (alive_[i] == 0) continue;
        moved[i] = static_cast<uint32_t>(kept);
        if (kept != i) {
            slots_[kept] = std::move(slots_[i]);
            indexedAs_[kept] = std::move(indexedAs_[i]);
        }
        alive_[kept] = 1;
        ++kept;
    }
    slots_.erase(slots_.begin() + static_cast<std::ptrdiff_t>(kept), slots_.end());
    alive_.resize(kept);
    indexedAs_.resize(kept);
    for (auto& [name, slots] : byName_) {
        for (uint32_t& slot : slots) slot = moved[slot];
    }
    firstHint_ = 0;
}

}  // namespace dbms
