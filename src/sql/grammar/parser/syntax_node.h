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
//
// A node keeps its type and its text itself, a text of up to kInlineText
// bytes (a keyword, a name, a number, an imaginary node's label) inside the
// node, a longer one in a block of its own: the runtime's own node held a
// std::string beside them, 16 bytes more a node, and a parse holds every
// node of its text at once (some eight a branch of a UNION chain).
#pragma once

#include <antlr/ASTFactory.hpp>
#include <antlr/BaseAST.hpp>

#include <cstdint>
#include <string>

namespace orx::zsql {

class SyntaxNode : public antlr::BaseAST {
public:
    SyntaxNode() = default;
    SyntaxNode(SyntaxNode const& other);
    SyntaxNode& operator=(SyntaxNode const&) = delete;
    ~SyntaxNode() override;

    char const* typeName() const override { return kTypeName; }
    antlr::RefAST clone() const override;

    std::string getText() const override;
    int getType() const override { return mType; }
    void setText(std::string const& text) override;
    void setType(int type) override { mType = type; }
    void initialize(int type, std::string const& text) override;
    void initialize(antlr::RefAST node) override;
    void initialize(antlr::RefToken token) override;

    static antlr::RefAST factory();
    static constexpr char const* kTypeName = "SyntaxNode";
    static constexpr std::uint32_t kInlineText = 16;

private:
    char const* TextBytes() const { return mLength <= kInlineText ? mInline : mHeap; }
    void FreeText() noexcept;

    int mType = antlr::Token::INVALID_TYPE;
    std::uint32_t mLength = 0;
    union {
        char mInline[kInlineText] = {};
        char* mHeap;
    };
};

// An AST factory whose every node is a SyntaxNode. One per parse, or per
// parser object: the runtime's factory keeps no shared state, but nodes
// made by it must not be freed while another thread frees the same tree.
class SyntaxTreeFactory : public antlr::ASTFactory {
public:
    SyntaxTreeFactory() : antlr::ASTFactory(SyntaxNode::kTypeName, &SyntaxNode::factory) {}
};

}  // namespace orx::zsql
