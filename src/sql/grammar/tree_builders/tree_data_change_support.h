// The types the data-change tree rules take and answer (see
// tree_parser_types.h for why they are named here).
#pragma once

#include "expressions/constants/enode_markers.h"
#include "expressions/field_nodes/enode_data_provider.h"
#include "sql/nodes/data_change_factories.h"

namespace orx::zsql {

using InsertActionRef = smart_ptr<Node_Insert_Action>;
using FieldListRef = smart_ptr<FieldList>;
using FieldRef = smart_ptr<ENode_Field>;
using MergeActionRef = smart_ptr<Node_Merge_Action>;
using MergeActionListRef = smart_ptr<MergeActionList>;

}  // namespace orx::zsql
