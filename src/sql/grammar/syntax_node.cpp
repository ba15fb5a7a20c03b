// The syntax tree node that frees its children and siblings in a loop.
#include "sql/grammar/syntax_node.h"

#include <vector>

namespace orx::zsql {
namespace {

// Links whose nodes wait for their release; each entry holds one reference.
thread_local std::vector<antlr::RefAST> tPending;
thread_local bool tDraining = false;

}  // namespace

SyntaxNode::~SyntaxNode() {
    // Queue the links before letting go of them, so that their nodes are
    // not destroyed from within this destructor.
    if (down) {
        tPending.emplace_back(down.get());
        down = antlr::RefBaseAST();
    }
    if (right) {
        tPending.emplace_back(right.get());
        right = antlr::RefBaseAST();
    }
    if (tDraining) return;
    tDraining = true;
    while (!tPending.empty()) {
        // Destroying the last reference runs a node's destructor, which
        // queues its own links and returns at once.
        antlr::RefAST next = tPending.back();
        tPending.pop_back();
    }
    tDraining = false;
}

antlr::RefAST SyntaxNode::clone() const { return antlr::RefAST(new SyntaxNode(*this)); }

antlr::RefAST SyntaxNode::factory() { return antlr::RefAST(new SyntaxNode); }

}  // namespace orx::zsql
