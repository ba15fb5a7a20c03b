// What the tree rules of the KEYVALUE statements read, and the choice of
// the factory that makes the statement's node.
#pragma once

#include <cstdint>
#include <string>

#include "sql/grammar/tree_builders/tree_parser_types.h"
#include "sql/grammar/tree_builders/tree_query_support.h"
#include "sql/nodes/keyvalue_factories.h"

namespace orx::zsql {

struct KeyValueActionParts {
    enum Owner : std::uint8_t { kDatabase, kTable, kLink } owner = kDatabase;
    enum Action : std::uint8_t { kInsert, kUpdate, kUpsert, kDelete, kGet } action = kInsert;
    std::string store;
    std::string ownerName;
    ExprListRef keys;
    ExprListRef values;
    smart_ptr<Node_Link_ListOfRecords> records;  // FOR (list): the link form
    std::uint32_t record = 0;
    bool forRecord = false;  // FOR id: the table form
    bool like = false;
    bool rlike = false;
    std::uint32_t limit = 0xFFFFFFFF;
    std::uint32_t offset = 0;
};

// The write's FOR clause chooses the form; a FOR that names the other kind
// of owner than OF is refused (xZSQL_Semantic 0x55502), so that no store
// of the other kind that has the name is written.
SqlNodeRef MakeKeyValueAction(KeyValueActionParts& parts);

// A number of CREATE SEQUENCE, its digits without the sign: one outside the
// 64-bit range is refused (xZSQL_Semantic 0x55502 "<clause> <number> is out
// of range"), not cut.
long long SequenceNumber(std::string const& digits, bool negative, char const* clause);

}  // namespace orx::zsql
