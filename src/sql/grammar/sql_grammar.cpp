#include "sql/grammar/sql_grammar.h"

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonAST.hpp>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "kernel/exceptions.h"
#include "sql/grammar/syntax_node.h"

namespace orx::zsql {

struct SqlGrammar::State {
    explicit State(ZLexerToAntlr& lexer) : stream(&lexer), parser(lexer) {
        parser.initializeASTFactory(factory);
        parser.setASTFactory(&factory);
    }
    ZLexerToAntlr* stream;
    // The factory outlives the parser that makes its nodes.
    SyntaxTreeFactory factory;
    ZSQL_Parser parser;
};

SqlGrammar::SqlGrammar() = default;
SqlGrammar::~SqlGrammar() = default;

void SqlGrammar::put_DoAllCommands(bool on) {
    mDoAllCommands = on;
    if (mState) mState->parser.DoAllCommands = on;
}

void SqlGrammar::put_TextBase(std::uint32_t base) {
    mTextBase = base;
    if (mState) mState->parser.TextBase = base;
}

void SqlGrammar::Parse(ZLexerToAntlr& lexer, char const* text) {
    if (!mState || mState->stream != &lexer) {
        mState.reset();
        mState = std::make_unique<State>(lexer);
        mState->parser.DoAllCommands = mDoAllCommands;
        mState->parser.TextBase = mTextBase;
    }
    ZSQL_Parser& p = mState->parser;
    mBounds.clear();
    p.Reset(text);
    // Bounds recorded before an error stay readable, as the offsets do.
    struct Copy {
        ZSQL_Parser& p;
        std::vector<StatementBounds>& out;
        ~Copy() {
            for (ZSQL_Parser::Bounds const& b : p.get_Statements())
                out.push_back({b.start, b.end, b.startByte, b.endByte});
        }
    } copy{p, mBounds};
    p.sql();
}

smart_ptr<SqlNodeList> SqlGrammar::BuildStatements(I_DatabaseEx* db) {
    if (!mState) return smart_ptr<SqlNodeList>(new SqlNodeList(10, kOwnItems));
    // One tree builder per grammar: it is used for one text after another
    // and keeps only its trigger state between them.
    if (!mWalker) mWalker = std::make_unique<ZSQL_TreeParser>();
    mWalker->put_BaseDatabase(db);
    antlr::RefAST tree = mState->parser.getAST();
    return mWalker->sql(tree ? tree : antlr::RefAST(antlr::nullAST));
}

antlr::RefAST SqlGrammar::get_Tree() const { return mState ? mState->parser.getAST() : antlr::nullAST; }

std::vector<std::uint32_t> SqlGrammar::get_StartsArray() const {
    return mState ? mState->parser.get_StartsArray() : std::vector<std::uint32_t>();
}

std::unique_ptr<I_SqlGrammar> MakeSqlGrammar() { return std::make_unique<SqlGrammar>(); }

}  // namespace orx::zsql
