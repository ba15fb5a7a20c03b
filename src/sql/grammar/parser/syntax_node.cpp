// The syntax tree node that frees its children and siblings in a loop.
#include "sql/grammar/parser/syntax_node.h"

#include <vector>

namespace orx::zsql {
namespace {

// The work list of the outermost release running on this thread: links
// whose nodes wait for their release, each entry holding one reference.
// The list lives in that release's frame, not in the thread's storage, so
// a tree released after the thread's storage went (a parser kept until
// the process ends) still has it.
thread_local std::vector<antlr::RefAST>* tPending = nullptr;

}  // namespace

SyntaxNode::~SyntaxNode() {
    std::vector<antlr::RefAST> own;
    bool const outermost = tPending == nullptr;
    if (outermost) tPending = &own;
    // Queue the links before letting go of them, so that their nodes are
    // not destroyed from within this destructor.
    if (down) {
        tPending->emplace_back(down.get());
        down = antlr::RefBaseAST();
    }
    if (right) {
        tPending->emplace_back(right.get());
        right = antlr::RefBaseAST();
    }
    if (!outermost) return;
    while (!own.empty()) {
        // Releasing the last reference runs a node's destructor, which
        // queues its own links (in `own`) and returns at once.
        std::vector<antlr::RefAST> batch;
        batch.swap(own);
        batch.clear();
    }
    tPending = nullptr;
}

antlr::RefAST SyntaxNode::clone() const { return antlr::RefAST(new SyntaxNode(*this)); }

antlr::RefAST SyntaxNode::factory() { return antlr::RefAST(new SyntaxNode); }

}  // namespace orx::zsql
