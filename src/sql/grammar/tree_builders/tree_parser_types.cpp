/*
 * Narrows the interface pointers that node factories answer to the classes the tree rules work
 * with, and turns a tree form without a node into a thrown feature error that names it.
 */
#include "sql/grammar/tree_builders/tree_parser_types.h"

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

ENodeRef AsENode(smart_ptr<I_ENode> const& node) { return ENodeRef(dynamic_cast<ENode*>(node.get())); }

PredRef AsPred(smart_ptr<I_ENode> const& node, char const* what) {
    // Null passes as a condition left out; only a node of another class is refused.
    if (!node) return nullptr;
    auto* pred = dynamic_cast<ENode_Pred*>(node.get());
    if (!pred) RefuseTreeForm(what);
    return PredRef(pred);
}

void RefuseTreeForm(antlr::RefAST const& node) { RefuseTreeForm(node ? node->getText() : std::string("end of tree")); }

void RefuseTreeForm(std::string const& what) { throw xFeatureError(0x0A000, String::fromUtf8(what)); }

}  // namespace orx::zsql
