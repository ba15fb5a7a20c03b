// Parsing one search condition for the expression compiler: the grammar's
// search_condition rule over the whole text, then the condition tree
// builder.
#include <antlr/ASTFactory.hpp>

#include "ZSQL_Parser.hpp"
#include "kernel/compile_expression.h"
#include "sql/grammar/condition_tree_builder.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/zlexer_to_antlr.h"
#include "zshared/text_conversion.h"

namespace orx {

smart_ptr<I_ENode> ParseCommand_Alg(I_DatabaseEx* db, char16_t const* text) {
    if (!text) return nullptr;
    try {
        StFromUTF16 utf8(text, -1, "UTF-8");
        zsql::ZLexerToAntlr lexer(utf8.begin(), utf8.end());
        antlr::ASTFactory factory;
        zsql::ZSQL_Parser parser(lexer);
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.Reset(utf8.c_str());
        parser.search_condition();
        // The condition is the whole text: "a + b c" is no formula.
        if (parser.LA(1) != antlr::Token::EOF_TYPE) return nullptr;
        return zsql::BuildSearchCondition(parser.getAST(), db);
    } catch (...) {
        // A text that does not parse or build gives no tree; the callers
        // decide what that means.
        return nullptr;
    }
}

}  // namespace orx
