// The statement-node base.
#include "sql/sql_node.h"

#include "expressions/dump_helpers.h"

namespace orx::zsql {

// The cast matters: I_SqlNode is a second base, so its address can differ from the node's.
void* SqlNode::QueryInterface(unsigned int iid) const {
    if (iid == I_SqlNode::kIID) return static_cast<I_SqlNode*>(const_cast<SqlNode*>(this));
    return Node::QueryInterface(iid);
}

smart_ptr<I_Node> SqlNode::Clone() { return smart_ptr<I_Node>(new SqlNode(*this)); }

// Goes through the virtual Clone, so a node kind must override that, or its copy would be a bare
// SqlNode.
smart_ptr<I_SqlNode> SqlNode::CloneSQL() {
    smart_ptr<I_Node> copy = Clone();
    if (!copy) return nullptr;
    return smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(copy->QueryInterface(I_SqlNode::kIID)));
}

void Node_EmptyExpr::Dump(I_OStream& stream) { print(stream, ";"); }

smart_ptr<I_Node> Node_EmptyExpr::Clone() { return smart_ptr<I_Node>(new Node_EmptyExpr(*this)); }

}  // namespace orx::zsql
