// Expression texts through the grammar and the tree builder: the parser's
// expr rule over arbitrary UTF-8, its tree walked into nodes (with a select
// list, so XML calls add their columns), then the node prepared without
// tables and read. A text parses or fails with a recognition error, a tree
// walks or fails with a recognition or coded error, a node prepares or fails
// with a coded error; a crash, a hang or another exception is a fault.
#include <antlr/ANTLRException.hpp>
#include <antlr/ASTFactory.hpp>
#include <string>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "expressions/environment.h"
#include "fuzz/support/fuzz_target.h"
#include "sql/grammar/parser/syntax_node.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "zshared/errors/exception.h"

namespace orx::fuzz {

ZK_FUZZ_TARGET(expression_tree_fuzz) {
    StartKernel();
    if (size > 1 << 14) return 0;
    std::string text(reinterpret_cast<char const*>(data), size);
    try {
        zsql::ZLexerToAntlr lexer(text.data(), text.data() + text.size());
        zsql::SyntaxTreeFactory factory;
        zsql::ZSQL_Parser parser(lexer);
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
        parser.Reset(text.c_str());
        parser.expr();
        zsql::ZSQL_TreeParser walker;
        zsql::SelectListRef list(new zsql::SelectList(10, kOwnItems));
        zsql::ENodeRef built = walker.expr(parser.getAST(), list, zsql::XNodeRef());
        if (!built) return 0;
        smart_ptr<I_ENode> node(built);
        Environment env;
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        (void)node->llong_val(1);
        (void)node->double_val(1);
        (void)node->str_val(1, -1);
    } catch (antlr::ANTLRException const&) {
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
