// The node factories of the key-value and sequence statements: CREATE and
// DROP KEYVALUE, the KEYVALUE writes, DELETE and GET, CREATE and DROP
// SEQUENCE. Each passes its arguments on to the node it makes (arrays
// shared, not copied) and checks nothing.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "schema/i_key_value.h"
#include "sql/definition/node_link_records.h"
#include "sql/sql_node.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

using KeyValueExprList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
using SqlNodePtr = smart_ptr<SqlNode>;

// ---- CREATE and DROP KEYVALUE: the flags in the order written
// (OR REPLACE, TEMPORARY, RAM, COMPRESSED, IF NOT EXISTS).
SqlNodePtr make_keyvaluedef(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                            bool ifNotExists);
SqlNodePtr make_keyvaluedef_with_key(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                     bool ifNotExists, smart_ptr<KeyStructure> parts);
SqlNodePtr make_keyvaluedef_for_link(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                     bool ifNotExists, String const& link);
SqlNodePtr make_keyvaluedef_for_table(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                      bool ifNotExists, String const& table);
SqlNodePtr make_keyvaluedef_for_tables(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                       bool ifNotExists);
SqlNodePtr make_keyvalue_drop(String const& name, bool ifExists);
SqlNodePtr make_keyvalue_drop_for_table(String const& name, bool ifExists, String const& table);
SqlNodePtr make_keyvalue_drop_for_link(String const& name, bool ifExists, String const& link);

// ---- the writes: the store's name first, then the owner's.
using KeyValueExprs_ = smart_ptr<KeyValueExprList>;
SqlNodePtr make_keyvalue_set_default(String const& store, KeyValueExprs_ keys, KeyValueExprs_ values);
SqlNodePtr make_keyvalue_update_default(String const& store, KeyValueExprs_ keys, KeyValueExprs_ values);
SqlNodePtr make_keyvalue_upsert_default(String const& store, KeyValueExprs_ keys, KeyValueExprs_ values);
SqlNodePtr make_keyvalue_set_for_table(String const& store, String const& table, KeyValueExprs_ keys,
                                       KeyValueExprs_ values, std::uint32_t record);
SqlNodePtr make_keyvalue_update_for_table(String const& store, String const& table, KeyValueExprs_ keys,
                                          KeyValueExprs_ values, std::uint32_t record);
SqlNodePtr make_keyvalue_upsert_for_table(String const& store, String const& table, KeyValueExprs_ keys,
                                          KeyValueExprs_ values, std::uint32_t record);
// `records`: the record list after FOR, null without FOR.
using LinkRecords_ = smart_ptr<Node_Link_ListOfRecords>;
SqlNodePtr make_keyvalue_set_for_link(String const& store, String const& link, KeyValueExprs_ keys,
                                      KeyValueExprs_ values, LinkRecords_ records);
SqlNodePtr make_keyvalue_update_for_link(String const& store, String const& link, KeyValueExprs_ keys,
                                         KeyValueExprs_ values, LinkRecords_ records);
SqlNodePtr make_keyvalue_upsert_for_link(String const& store, String const& link, KeyValueExprs_ keys,
                                         KeyValueExprs_ values, LinkRecords_ records);

// ---- GET (the offset before the row limit) and DELETE
SqlNodePtr make_keyvalue_get(String const& store, KeyValueExprs_ keys, bool like, bool rlike, std::uint32_t offset,
                             std::uint32_t limit);
SqlNodePtr make_keyvalue_get_for_table(String const& store, String const& table, KeyValueExprs_ keys, bool like,
                                       bool rlike, std::uint32_t offset, std::uint32_t limit);
SqlNodePtr make_keyvalue_get_for_link(String const& store, String const& link, KeyValueExprs_ keys, bool like,
                                      bool rlike, std::uint32_t offset, std::uint32_t limit);
SqlNodePtr make_keyvalue_delete(String const& store, KeyValueExprs_ keys, bool like, bool rlike);
SqlNodePtr make_keyvalue_delete_for_table(String const& store, String const& table, KeyValueExprs_ keys, bool like,
                                          bool rlike);
SqlNodePtr make_keyvalue_delete_for_link(String const& store, String const& link, KeyValueExprs_ keys, bool like,
                                         bool rlike);

// ---- sequences: absent clauses are null.
SqlNodePtr make_sequence_def(String const& name, bool temporary, smart_ptr<I_ENode> increment,
                             smart_ptr<I_ENode> minimum, smart_ptr<I_ENode> maximum, smart_ptr<I_ENode> start,
                             bool cycle, bool autoDrop);
SqlNodePtr make_sequence_drop(String const& name);

}  // namespace orx::zsql
