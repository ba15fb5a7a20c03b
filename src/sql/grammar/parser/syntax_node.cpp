// The syntax tree node that frees its children and siblings in a loop.
#include "sql/grammar/parser/syntax_node.h"

#include <new>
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
    // not destroyed from within this destructor. Out of memory (a tree let
    // go of as an error unwinds), a link the queue has no room for goes
    // here, from within.
    for (antlr::RefBaseAST* link : {&down, &right}) {
        if (!*link) continue;
        try {
            tPending->emplace_back(link->get());
        } catch (std::bad_alloc const&) {
        }
        *link = antlr::RefBaseAST();
    }
    FreeText();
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

SyntaxNode::SyntaxNode(SyntaxNode const& other) : antlr::BaseAST(other), mType(other.mType) {
    setText(other.getText());
}

void SyntaxNode::FreeText() noexcept {
    if (mLength > kInlineText) delete[] mHeap;
    mLength = 0;
}

std::string SyntaxNode::getText() const { return std::string(TextBytes(), mLength); }

void SyntaxNode::setText(std::string const& text) {
    // The new text's room first: a failed allocation leaves the old text.
    char* heap = text.size() > kInlineText ? new char[text.size()] : nullptr;
    FreeText();
    if (heap) {
        text.copy(heap, text.size());
        mHeap = heap;
    } else {
        text.copy(mInline, text.size());
    }
    mLength = static_cast<std::uint32_t>(text.size());
}

void SyntaxNode::initialize(int type, std::string const& text) {
    setType(type);
    setText(text);
}

void SyntaxNode::initialize(antlr::RefAST node) {
    setType(node->getType());
    setText(node->getText());
}

void SyntaxNode::initialize(antlr::RefToken token) {
    setType(token->getType());
    setText(token->getText());
}

antlr::RefAST SyntaxNode::clone() const { return antlr::RefAST(new SyntaxNode(*this)); }

antlr::RefAST SyntaxNode::factory() { return antlr::RefAST(new SyntaxNode); }

}  // namespace orx::zsql
