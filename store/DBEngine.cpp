#include "store/DBEngine.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <utility>

#include "store/Output.h"

namespace dbms {

void DBEngine::createTable(std::string tableName) { relations.emplace_back(std::move(tableName)); }

void DBEngine::createTable(std::string tableName, std::vector<Attribute> attributes) {
    relations.emplace_back(std::move(tableName), std::move(attributes));
}

void DBEngine::createTable(Relation relation) { relations.push_back(std::move(relation)); }

void DBEngine::insertValues(const std::string& tableName, const std::vector<std::string>& values) {
    // All or nothing: when memory runs out for one relation of the name, the
    // relations before it that took the tuple give it back. A relation takes
    // it exactly when it has one attribute per value. (Nothing is allocated
    // here: this runs once for every INSERT.)
    auto named = [&](const Relation& relation) { return relation.viewTableName() == tableName; };
    std::size_t at = 0;
    try {
        for (; at < relations.size(); ++at) {
            if (named(relations[at])) relations[at].insertTuple(values);
        }
    } catch (...) {
        for (std::size_t i = 0; i < at; ++i) {
            Relation& relation = relations[i];
            bool took = named(relation) && static_cast<std::size_t>(relation.getSize()) == values.size();
            if (took) relation.dropLastTuple();
        }
        throw;
    }
}

void DBEngine::deleteRelation(std::string tableName) {
    std::erase_if(relations, [&](const Relation& relation) { return relation.viewTableName() == tableName; });
}

std::vector<Relation> DBEngine::getRelations() const { return relations; }

std::vector<std::string> DBEngine::getRelationNames() const {
    std::vector<std::string> names;
    names.reserve(relations.size());
    for (const Relation& relation : relations) names.push_back(relation.getTableName());
    return names;
}

bool DBEngine::isRelation(std::string tableName) const {
    return std::any_of(relations.begin(), relations.end(),
                       [&](const Relation& relation) { return relation.viewTableName() == tableName; });
}

Relation* DBEngine::lookupTable(const std::string& tableName) {
    for (Relation& relation : relations) {
        if (relation.viewTableName() == tableName) return &relation;
    }
    out() << "FAILURE TO FIND: could not locate a Relation with this name.";
    return relations.empty() ? nullptr : &relations.front();
}

Relation& DBEngine::getTableFromName(std::string tableName) {
    Relation* found = lookupTable(tableName);
    if (found == nullptr) throw std::out_of_range("the registry holds no relation");
    return *found;
}

void DBEngine::storeCommands(std::string statement) { commands.push_back(std::move(statement)); }

}  // namespace dbms
