// What the name-list tree rules answer, and the forms their callers hand
// on: the join, maintenance and DIAGNOSE nodes keep plain names and
// (table, column) pairs.
#pragma once

#include <utility>
#include <vector>

#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/name_lists.h"
#include "sql/grammar/tree_builders/tree_data_change_support.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

using TableNamesRef = smart_ptr<TableName_List>;
using LinkNamesRef = smart_ptr<LinkName_List>;
using ViewNamesRef = smart_ptr<ViewName_List>;
using FieldDescRef = smart_ptr<ENode_Field_Desc>;

// The names of the list, in its order.
std::vector<String> NamesOf(Name_List const& list);

// The column names of the references of a list column_field_list made,
// in its order.
std::vector<String> FieldNamesOf(FieldList const& fields);

// The table and column names of a table.column reference.
std::pair<String, String> TableAndColumn(ENode_Field_Desc const& field);
// The same for each reference of a list table_dot_column_list made, in
// its order.
std::vector<std::pair<String, String>> TableColumnsOf(FieldList const& fields);

}  // namespace orx::zsql
