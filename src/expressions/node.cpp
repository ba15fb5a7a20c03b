// The tree-node base.
#include "expressions/node.h"

#include "expressions/dump_helpers.h"

namespace orx {

void* Node::QueryInterface(unsigned int iid) const {
    if (iid == IID_I_Node || iid == 1) return static_cast<I_Node*>(const_cast<Node*>(this));
    return nullptr;
}

void Node::Dump(I_OStream& stream) { print(stream, "Dummy Node (ops?)"); }

void Node::Add(String const&) {}

}  // namespace orx
