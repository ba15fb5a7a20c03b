#include "sql/nodes/link_factories.h"

#include "expressions/functions/func_factory.h"
#include "sql/nodes/expression_factories.h"

namespace orx::zsql {

void ReplaceLast(Node_Link_ListOfRecords& list, String const& odd, String const& even, I_DatabaseEx* database) {
    Node_Link_ListOfRecords::Values* values = list.get_Values();
    for (std::uint32_t i = 1; values && i <= values->get_Count(); ++i) {
        if (values->get_ItemAt(i)) continue;
        smart_ptr<ExprList> args = make_enode_list();
        args->AddItem(smart_ptr<I_ENode>(make_enode_str(i % 2 ? odd : even).get()));
        values->get_ItemAt(i) = smart_ptr<I_ENode>(make_func("last_recid_of_table", args, database).get());
    }
}

smart_ptr<Node_CreateBinaryLink> make_create_binary_link(String const& name, bool orReplace, bool withOrder,
                                                         bool ifNotExists, ETmpLocation tmp, bool ram, bool system,
                                                         String const& firstTable, String const& secondTable,
                                                         std::uint16_t firstType, std::uint16_t secondType,
                                                         EOnDeletion onDelete, String const& owner) {
    return new Node_CreateBinaryLink(name, orReplace, withOrder, ifNotExists, tmp, ram, system, firstTable,
                                     secondTable, firstType, secondType, onDelete, owner);
}

smart_ptr<Node_DropLink> make_drop_link(String const& name, bool ifExists) { return new Node_DropLink(name, ifExists); }

smart_ptr<AlterLinkActionArray> make_alter_link_actions() { return new AlterLinkActionArray(10, kOwnItems); }

smart_ptr<Node_AlterLink> make_alter_link(String const& name, smart_ptr<AlterLinkActionArray> actions) {
    return new Node_AlterLink(name, std::move(actions));
}

smart_ptr<Node_AlterLinkAction> make_rename_link(String const& newName) { return new Node_RenameLink(newName); }

smart_ptr<Node_AlterLinkAction> make_alter_link_ref_action(smart_ptr<Node_Fld_References_Specification> spec) {
    return new Node_Link_Ref_Action(std::move(spec));
}

smart_ptr<Node_Link_ListOfRecords> make_node_link_listofrecords() { return new Node_Link_ListOfRecords; }

smart_ptr<Node_LinkRecords> make_link_records(smart_ptr<Node_Link_ListOfRecords> first, String const& firstTable,
                                              smart_ptr<Node_Link_ListOfRecords> second, String const& secondTable,
                                              bool each, String const& linkName, bool ifNotExists,
                                              I_DatabaseEx* database) {
    if (first) ReplaceLast(*first, firstTable, firstTable, database);
    if (second) ReplaceLast(*second, secondTable, secondTable, database);
    return new Node_LinkRecords(linkName, firstTable, std::move(first), secondTable, std::move(second), each, true,
                                ifNotExists);
}

smart_ptr<Node_LinkRecords> make_unlink_records(smart_ptr<Node_Link_ListOfRecords> first, String const& firstTable,
                                                smart_ptr<Node_Link_ListOfRecords> second, String const& secondTable,
                                                bool each, String const& linkName, bool ifExists,
                                                I_DatabaseEx* database) {
    if (first) ReplaceLast(*first, firstTable, firstTable, database);
    if (second) ReplaceLast(*second, secondTable, secondTable, database);
    return new Node_LinkRecords(linkName, firstTable, std::move(first), secondTable, std::move(second), each, false,
                                ifExists);
}

smart_ptr<Node_Convert_RDBLink> make_convertRDBLink(NamedColumn const& key, NamedColumn const& pointer,
                                                    NamedColumn const& into) {
    return new Node_Convert_RDBLink(key, pointer, into);
}

smart_ptr<Node_Convert_Link> make_convert_links(String const& source, String const& target) {
    return new Node_Convert_Link(source, target);
}

smart_ptr<Node_Concat_Links> make_concat_links(String const& first, String const& second, String const& target) {
    return new Node_Concat_Links(first, second, target);
}

smart_ptr<Node_Split_Link> make_split_links(String const& source, String const& first, String const& second) {
    return new Node_Split_Link(source, first, second);
}

}  // namespace orx::zsql
