#include "store/DBEngine.h"

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>

#include "store/io/Output.h"

namespace dbms {

void DBEngine::createTable(std::string tableName) { relations.add(Relation(std::move(tableName))); }

void DBEngine::createTable(std::string tableName, std::vector<Attribute> attributes) {
    relations.add(Relation(std::move(tableName), std::move(attributes)));
}

void DBEngine::createTable(Relation relation) { relations.add(std::move(relation)); }

void DBEngine::insertValues(const std::string& tableName, const std::vector<std::string>& values) {
    insertNamed(tableName, values);
}

void DBEngine::insertViews(std::string_view tableName, const std::vector<std::string_view>& values) {
    insertNamed(tableName, values);
}

template <typename Values>
void DBEngine::insertNamed(std::string_view tableName, const Values& values) {
    // All or nothing: when memory runs out for one relation of the name, the
    // relations before it that took the tuple give it back. A relation takes
    // it exactly when it has one attribute per value. (Nothing is allocated
    // here: this runs once for every INSERT.)
    std::size_t reached = 0;
    try {
        relations.forEachNamed(tableName, [&](Relation& relation) {
            if constexpr (std::is_same_v<Values, std::vector<std::string>>) {
                relation.insertTuple(values);
            } else {
                relation.insertViews(values);
            }
            ++reached;
        });
    } catch (...) {
        std::size_t undone = 0;
        relations.forEachNamed(tableName, [&](Relation& relation) {
            bool took = undone++ < reached && static_cast<std::size_t>(relation.getSize()) == values.size();
            if (took) relation.dropLastTuple();
        });
        throw;
    }
}

void DBEngine::deleteRelation(std::string tableName) { relations.removeNamed(tableName); }

std::vector<Relation> DBEngine::getRelations() const {
    std::vector<Relation> copy;
    copy.reserve(relations.size());
    relations.forEach([&](const Relation& relation) { copy.push_back(relation); });
    return copy;
}

std::vector<std::string> DBEngine::getRelationNames() const {
    std::vector<std::string> names;
    names.reserve(relations.size());
    relations.forEach([&](const Relation& relation) { names.push_back(relation.getTableName()); });
    return names;
}

const Relation* DBEngine::findTable(std::string_view tableName) const { return relations.find(tableName); }

bool DBEngine::isRelation(std::string_view tableName) const { return findTable(tableName) != nullptr; }

namespace {

template <typename Found, typename Registry>
Found* lookupIn(Registry& relations, std::string_view tableName) {
    if (Found* found = relations.find(tableName)) return found;
    writeOutCall(DBEngine::kLookupFailure);
    return relations.first();
}

}  // namespace

const Relation* DBEngine::lookupTable(std::string_view tableName) const {
    return lookupIn<const Relation>(relations, tableName);
}

Relation* DBEngine::lookupTable(std::string_view tableName) { return lookupIn<Relation>(relations, tableName); }

Relation& DBEngine::getTableFromName(std::string tableName) {
    Relation* found = lookupTable(tableName);
    if (found == nullptr) throw std::out_of_range("the registry holds no relation");
    return *found;
}

std::size_t DBEngine::defaultWorkerThreads() {
    // The processors this process may run on, which taskset or a container
    // may make fewer than the machine has; 0 when unknown: the caller's thread alone.
    std::size_t processors = std::thread::hardware_concurrency();
#if defined(__linux__)
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) processors = static_cast<std::size_t>(CPU_COUNT(&allowed));
#endif
    return std::min(processors, kMaxWorkers);
}

}  // namespace dbms
