// Parsing one search condition for the expression compiler: the grammar's
// search_condition rule over the whole text, then the tree builder's.
#include <antlr/ASTFactory.hpp>
#include <vector>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "expressions/expression_depth.h"
#include "kernel/objects/compile_expression.h"
#include "sql/grammar/parser/syntax_node.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "zshared/strings/text_conversion.h"

namespace orx {
namespace {

// Whether the tree nests no deeper than expressions may: the tree builder
// walks it recursively, and a long chain (a + 1 + 1 ...) is as deep as it is
// long. Counted without recursion.
bool WithinExpressionDepth(antlr::RefAST const& root) {
    // Plain pointers: the caller's reference keeps the whole tree.
    struct At {
        antlr::AST* node;
        std::uint32_t depth;
    };
    std::vector<At> pending{{root.get(), 1}};
    while (!pending.empty()) {
        At const at = pending.back();
        pending.pop_back();
        if (at.depth > kMaxExpressionDepth) return false;
        for (antlr::AST* n = at.node; n; n = n->getNextSibling().get())
            if (antlr::AST* child = n->getFirstChild().get()) pending.push_back({child, at.depth + 1});
    }
    return true;
}

}  // namespace

smart_ptr<I_ENode> ParseCommand_Alg(I_DatabaseEx* db, char16_t const* text) {
    if (!text) return nullptr;
    std::size_t units = 0;
    while (text[units] && units <= kMaxExpressionTextBytes) ++units;
    if (units > kMaxExpressionTextBytes) return nullptr;  // every unit is a byte at least
    try {
        StFromUTF16 utf8(text, static_cast<int>(units), "UTF-8");
        if (static_cast<std::size_t>(utf8.length()) > kMaxExpressionTextBytes) return nullptr;
        zsql::ZLexerToAntlr lexer(utf8.begin(), utf8.end());
        zsql::SyntaxTreeFactory factory;
        zsql::ZSQL_Parser parser(lexer);
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.Reset(utf8.c_str());
        parser.search_condition();
        // The condition is the whole text: "a + b c" is no formula.
        if (parser.LA(1) != antlr::Token::EOF_TYPE) return nullptr;
        antlr::RefAST tree = parser.getAST();
        if (!tree || !WithinExpressionDepth(tree)) return nullptr;
        zsql::ZSQL_TreeParser walker;
        walker.put_BaseDatabase(db);
        return smart_ptr<I_ENode>(walker.search_condition(tree));
    } catch (...) {
        // A text that does not parse or build gives no tree; the callers
        // decide what that means.
        return nullptr;
    }
}

}  // namespace orx
