// Re-binding expressions to join results. A query over several tables
// prepares its expressions against the base tables (each field node bound
// to a base field and carrying its table's position in the join as its
// join column index); once the join result exists, the trees are re-bound
// to it: each field node moves to the join field that stands for its base
// field (a field of the join result with the same join column index that
// shares the base field's storage). Evaluation then positions every field
// node on a join row (Set_JoinMixedFields_Values). CleanUp binds the nodes
// to their home fields again, so the same tree re-binds to a later result.
//
// A node whose field has no brother in the join result keeps its base field;
// nothing is thrown.
#pragma once

#include <cstdint>

#include "expressions/field_nodes/enode_field.h"

namespace orx {

// Re-binds every field node of the tree under node; parent and position
// are passed down the walk (the top call passes none and 0). The walk
// keeps its own stack, so a deep tree is no recursion.
void PrepareENode_AfterJoin(I_TableEx* joinTable, smart_ptr<I_ENode> node, smart_ptr<I_ENode> parent = nullptr,
                            std::uint32_t position = 0);
// Re-binds one field node; the node when a join field was found, else empty.
smart_ptr<ENode_Field> PrepareFieldNode_AfterJoin(I_TableEx* joinTable, smart_ptr<ENode_Field> node);
// The join field that stands for the node's bound field (the node is not
// changed); empty for none or a node outside the join.
I_FieldEx* GetBrother(I_TableEx* joinTable, ENode_Field const* node);

}  // namespace orx
