#include "sql/nodes/keyvalue_factories.h"

#include "sql/definition/node_sequence.h"
#include "sql/keyvalue/node_keyvalue_def.h"
#include "sql/keyvalue/node_keyvalue_delete.h"
#include "sql/keyvalue/node_keyvalue_get.h"
#include "sql/keyvalue/node_keyvalue_set.h"

namespace orx::zsql {

namespace {

template <class T, class... Args>
SqlNodePtr Make(Args&&... args) {
    return SqlNodePtr(new T(std::forward<Args>(args)...));
}

}  // namespace

// The nodes take IF NOT EXISTS second, then TEMPORARY, RAM, COMPRESSED.
SqlNodePtr make_keyvaluedef(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                            bool ifNotExists) {
    return Make<Node_CreateKeyValue>(name, orReplace, ifNotExists, temporary, ram, compressed);
}
SqlNodePtr make_keyvaluedef_with_key(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                     bool ifNotExists, smart_ptr<KeyStructure> parts) {
    return Make<Node_CreateKeyValueDef_WithKey>(name, orReplace, ifNotExists, temporary, ram, compressed,
                                                std::move(parts));
}
SqlNodePtr make_keyvaluedef_for_link(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                     bool ifNotExists, String const& link) {
    return Make<Node_CreateKeyValueDef_ForLink>(name, orReplace, ifNotExists, temporary, ram, compressed, link);
}
SqlNodePtr make_keyvaluedef_for_table(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                      bool ifNotExists, String const& table) {
    return Make<Node_CreateKeyValueDef_ForTable>(name, orReplace, ifNotExists, temporary, ram, compressed, table);
}
SqlNodePtr make_keyvaluedef_for_tables(String const& name, bool orReplace, bool temporary, bool ram, bool compressed,
                                       bool ifNotExists) {
    return Make<Node_CreateKeyValueDef_ForTables>(name, orReplace, ifNotExists, temporary, ram, compressed);
}
SqlNodePtr make_keyvalue_drop(String const& name, bool ifExists) { return Make<Node_DropKeyValue_Default>(name, ifExists); }
SqlNodePtr make_keyvalue_drop_for_table(String const& name, bool ifExists, String const& table) {
    return Make<Node_DropKeyValue_ForTable>(name, table, ifExists);
}
SqlNodePtr make_keyvalue_drop_for_link(String const& name, bool ifExists, String const& link) {
    return Make<Node_DropKeyValue_ForLink>(name, link, ifExists);
}

SqlNodePtr make_keyvalue_set_default(String const& store, KeyValueExprs_ keys, KeyValueExprs_ values) {
    return Make<Node_KeyValue_Default_Insert>(store, std::move(keys), std::move(values));
}
SqlNodePtr make_keyvalue_update_default(String const& store, KeyValueExprs_ keys, KeyValueExprs_ values) {
    return Make<Node_KeyValue_Default_Update>(store, std::move(keys), std::move(values));
}
SqlNodePtr make_keyvalue_upsert_default(String const& store, KeyValueExprs_ keys, KeyValueExprs_ values) {
    return Make<Node_KeyValue_Default_Upsert>(store, std::move(keys), std::move(values));
}
SqlNodePtr make_keyvalue_set_for_table(String const& store, String const& table, KeyValueExprs_ keys,
                                       KeyValueExprs_ values, std::uint32_t record) {
    return Make<Node_KeyValue_ForTable_Insert>(table, store, std::move(keys), std::move(values), record);
}
SqlNodePtr make_keyvalue_update_for_table(String const& store, String const& table, KeyValueExprs_ keys,
                                          KeyValueExprs_ values, std::uint32_t record) {
    return Make<Node_KeyValue_ForTable_Update>(table, store, std::move(keys), std::move(values), record);
}
SqlNodePtr make_keyvalue_upsert_for_table(String const& store, String const& table, KeyValueExprs_ keys,
                                          KeyValueExprs_ values, std::uint32_t record) {
    return Make<Node_KeyValue_ForTable_Upsert>(table, store, std::move(keys), std::move(values), record);
}
SqlNodePtr make_keyvalue_set_for_link(String const& store, String const& link, KeyValueExprs_ keys,
                                      KeyValueExprs_ values, LinkRecords_ records) {
    return Make<Node_KeyValue_ForLink_Insert>(link, store, std::move(keys), std::move(values), std::move(records));
}
SqlNodePtr make_keyvalue_update_for_link(String const& store, String const& link, KeyValueExprs_ keys,
                                         KeyValueExprs_ values, LinkRecords_ records) {
    return Make<Node_KeyValue_ForLink_Update>(link, store, std::move(keys), std::move(values), std::move(records));
}
SqlNodePtr make_keyvalue_upsert_for_link(String const& store, String const& link, KeyValueExprs_ keys,
                                         KeyValueExprs_ values, LinkRecords_ records) {
    return Make<Node_KeyValue_ForLink_Upsert>(link, store, std::move(keys), std::move(values), std::move(records));
}

SqlNodePtr make_keyvalue_get(String const& store, KeyValueExprs_ keys, bool like, bool rlike, std::uint32_t offset,
                             std::uint32_t limit) {
    return Make<Node_KeyValue_Default_Get>(store, std::move(keys), like, rlike, offset, limit);
}
SqlNodePtr make_keyvalue_get_for_table(String const& store, String const& table, KeyValueExprs_ keys, bool like,
                                       bool rlike, std::uint32_t offset, std::uint32_t limit) {
    return Make<Node_KeyValue_ForTable_Get>(table, store, std::move(keys), like, rlike, offset, limit);
}
SqlNodePtr make_keyvalue_get_for_link(String const& store, String const& link, KeyValueExprs_ keys, bool like,
                                      bool rlike, std::uint32_t offset, std::uint32_t limit) {
    return Make<Node_KeyValue_ForLink_Get>(link, store, std::move(keys), like, rlike, offset, limit);
}
SqlNodePtr make_keyvalue_delete(String const& store, KeyValueExprs_ keys, bool like, bool rlike) {
    return Make<Node_KeyValue_Default_Delete>(store, std::move(keys), like, rlike);
}
SqlNodePtr make_keyvalue_delete_for_table(String const& store, String const& table, KeyValueExprs_ keys, bool like,
                                          bool rlike) {
    return Make<Node_KeyValue_ForTable_Delete>(table, store, std::move(keys), like, rlike);
}
SqlNodePtr make_keyvalue_delete_for_link(String const& store, String const& link, KeyValueExprs_ keys, bool like,
                                         bool rlike) {
    return Make<Node_KeyValue_ForLink_Delete>(link, store, std::move(keys), like, rlike);
}

SqlNodePtr make_sequence_def(String const& name, bool temporary, smart_ptr<I_ENode> increment,
                             smart_ptr<I_ENode> minimum, smart_ptr<I_ENode> maximum, smart_ptr<I_ENode> start,
                             bool cycle, bool autoDrop) {
    return Make<Node_CreateSequence>(name, temporary, std::move(increment), std::move(minimum), std::move(maximum),
                                     std::move(start), cycle, autoDrop);
}
SqlNodePtr make_sequence_drop(String const& name) { return Make<Node_DropSequence>(name); }

}  // namespace orx::zsql
