#include "store/DBEngine.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "store/Output.h"

namespace dbms {

void DBEngine::createTable(std::string tableName) { relations.emplace_back(std::move(tableName)); }

void DBEngine::createTable(std::string tableName, std::vector<Attribute> attributes) {
    relations.emplace_back(std::move(tableName), std::move(attributes));
}

void DBEngine::createTable(Relation relation) { relations.push_back(std::move(relation)); }

void DBEngine::insertValues(std::string tableName, std::vector<std::string> values) {
    Relation* last = nullptr;
    for (Relation& relation : relations) {
        if (relation.getTableName() != tableName) continue;
        if (last != nullptr) last->insertTuple(values);
        last = &relation;
    }
    if (last != nullptr) last->insertTuple(std::move(values));
}

void DBEngine::deleteRelation(std::string tableName) {
    std::erase_if(relations, [&](const Relation& relation) { return relation.getTableName() == tableName; });
}

std::vector<Relation> DBEngine::getRelations() const { return relations; }

bool DBEngine::isRelation(std::string tableName) const {
    return std::any_of(relations.begin(), relations.end(),
                       [&](const Relation& relation) { return relation.getTableName() == tableName; });
}

Relation* DBEngine::lookupTable(const std::string& tableName) {
    for (Relation& relation : relations) {
        if (relation.getTableName() == tableName) return &relation;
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
