/*
 * Copies names out of the parser's list nodes into plain vectors, keeping order and duplicates; an
 * empty list gives an empty vector. The lists count their items from 1, hence the loop bounds.
 */
#include "sql/grammar/tree_builders/tree_name_list_support.h"

namespace orx::zsql {

std::vector<String> NamesOf(Name_List const& list) {
    std::vector<String> names;
    names.reserve(list.get_Count());
    for (std::uint32_t i = 1; i <= list.get_Count(); ++i) names.push_back(*list.get_Name(i));
    return names;
}

// The cast is unchecked: each item must really be an ENode_Field_Desc, or the behaviour is
// undefined.
std::vector<String> FieldNamesOf(FieldList const& fields) {
    std::vector<String> names;
    names.reserve(fields.get_Count());
    for (std::uint32_t i = 1; i <= fields.get_Count(); ++i)
        names.push_back(static_cast<ENode_Field_Desc const&>(*fields.get_ItemAt(i)).get_FieldName());
    return names;
}

std::pair<String, String> TableAndColumn(ENode_Field_Desc const& field) {
    return {field.get_TableName(), field.get_FieldName()};
}

// Has the same precondition on its items as FieldNamesOf.
std::vector<std::pair<String, String>> TableColumnsOf(FieldList const& fields) {
    std::vector<std::pair<String, String>> pairs;
    pairs.reserve(fields.get_Count());
    for (std::uint32_t i = 1; i <= fields.get_Count(); ++i)
        pairs.push_back(TableAndColumn(static_cast<ENode_Field_Desc const&>(*fields.get_ItemAt(i))));
    return pairs;
}

}  // namespace orx::zsql
