// The factories of the link statements: CREATE BINARY LINK, ALTER LINK,
// DROP LINK, LINK and UNLINK RECORDS and their record lists. Each answers
// a smart pointer to the new node and passes its arguments on unchanged,
// except for LAST in a record list of LINK (below).
#pragma once

#include <cstdint>

#include "links/i_link.h"
#include "sql/definition/definition_enums.h"
#include "sql/definition/node_alter_link.h"
#include "sql/definition/node_convert_rdb_link.h"
#include "sql/definition/node_copy_links.h"
#include "sql/definition/node_create_link.h"
#include "sql/definition/node_link_records.h"

namespace orx {
class I_DatabaseEx;
}

namespace orx::zsql {

smart_ptr<Node_CreateBinaryLink> make_create_binary_link(String const& name, bool orReplace, bool withOrder,
                                                         bool ifNotExists, ETmpLocation tmp, bool ram, bool system,
                                                         String const& firstTable, String const& secondTable,
                                                         std::uint16_t firstType, std::uint16_t secondType,
                                                         EOnDeletion onDelete, String const& owner);
smart_ptr<Node_DropLink> make_drop_link(String const& name, bool ifExists);

// An empty owning list of actions, room for 10.
smart_ptr<AlterLinkActionArray> make_alter_link_actions();
smart_ptr<Node_AlterLink> make_alter_link(String const& name, smart_ptr<AlterLinkActionArray> actions);
smart_ptr<Node_AlterLinkAction> make_rename_link(String const& newName);
smart_ptr<Node_AlterLinkAction> make_alter_link_ref_action(smart_ptr<Node_Fld_References_Specification> spec);

smart_ptr<Node_Link_ListOfRecords> make_node_link_listofrecords();
// LAST (a null item of a value list) becomes the last record added to a
// table (last_recid_of_table): to `odd` at odd positions, to `even` at even
// ones (a link's key-value store pairs the records two by two).
void ReplaceLast(Node_Link_ListOfRecords& list, String const& odd, String const& even, I_DatabaseEx* database);
// LAST becomes the last record added to the list's table (ReplaceLast).
smart_ptr<Node_LinkRecords> make_link_records(smart_ptr<Node_Link_ListOfRecords> first, String const& firstTable,
                                              smart_ptr<Node_Link_ListOfRecords> second, String const& secondTable,
                                              bool each, String const& linkName, bool ifNotExists,
                                              I_DatabaseEx* database);
// LAST is the last record of the list's table there too.
smart_ptr<Node_LinkRecords> make_unlink_records(smart_ptr<Node_Link_ListOfRecords> first, String const& firstTable,
                                                smart_ptr<Node_Link_ListOfRecords> second, String const& secondTable,
                                                bool each, String const& linkName, bool ifExists,
                                                I_DatabaseEx* database);

// COPY LINKS: one source into one target, two sources into one target, one
// source into two targets.
smart_ptr<Node_Convert_Link> make_convert_links(String const& source, String const& target);
smart_ptr<Node_Concat_Links> make_concat_links(String const& first, String const& second, String const& target);
smart_ptr<Node_Split_Link> make_split_links(String const& source, String const& first, String const& second);
// CONVERT RDBLINK: the key column, the pointer column, the ObjectPtr column.
smart_ptr<Node_Convert_RDBLink> make_convertRDBLink(NamedColumn const& key, NamedColumn const& pointer,
                                                    NamedColumn const& into);

}  // namespace orx::zsql
