// Copies and dumps of the expression children of procedural statements,
// which they hold by their expression face (I_ENode).
#pragma once

#include "expressions/dump_helpers.h"
#include "expressions/i_enode.h"
#include "sql/query/copy_node.h"

namespace orx::zsql {

inline I_Node* AsNode(I_ENode* expression) { return dynamic_cast<I_Node*>(expression); }

// Once per tree copy, through the node registry.
inline smart_ptr<I_ENode> CopyENode(I_ENode* source) {
    smart_ptr<I_Node> copy = CopyNode(AsNode(source));
    return smart_ptr<I_ENode>(dynamic_cast<I_ENode*>(copy.get()));
}

template <class List>
smart_ptr<List> CopyENodeList(List* source) {
    if (!source) return nullptr;
    smart_ptr<List> copy(new List(source->get_Count() > 10 ? source->get_Count() : 10, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyENode(source->get_ItemAt(i).get()));
    return copy;
}

inline void PrintENode(I_OStream& stream, smart_ptr<I_ENode> const& expression) {
    print(stream, smart_ptr<I_Node>(AsNode(expression.get())));
}

}  // namespace orx::zsql
