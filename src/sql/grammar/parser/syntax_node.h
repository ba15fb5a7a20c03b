// SyntaxNode: the node of the syntax trees the SQL parser builds, and the
// factory that makes them.
//
// The parser runtime frees a tree by recursion: a node's destructor
// releases its first child and its next sibling, so a list of 10^5 items
// (an IN list, a select list, a script of empty statements) or a chain as
// deep is freed 10^5 frames deep and overflows the stack. A SyntaxNode
// hands its child and sibling to a per-thread queue instead, and the
// outermost release on the thread frees the queue in a loop: a tree is
// freed in constant stack depth whoever drops it (the parser after a
// parse, the unwinding of a failed one, a caller).
#pragma once

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonAST.hpp>

namespace orx::zsql {

class SyntaxNode : public antlr::CommonAST {
public:
    SyntaxNode() = default;
    SyntaxNode(SyntaxNode const& other) = default;
    ~SyntaxNode() override;

    char const* typeName() const override { return kTypeName; }
    antlr::RefAST clone() const override;

    static antlr::RefAST factory();
    static constexpr char const* kTypeName = "SyntaxNode";
};

// An AST factory whose every node is a SyntaxNode. One per parse, or per
// parser object: the runtime's factory keeps no shared state, but nodes
// made by it must not be freed while another thread frees the same tree.
class SyntaxTreeFactory : public antlr::ASTFactory {
public:
    SyntaxTreeFactory() : antlr::ASTFactory(SyntaxNode::kTypeName, &SyntaxNode::factory) {}
};

}  // namespace orx::zsql
