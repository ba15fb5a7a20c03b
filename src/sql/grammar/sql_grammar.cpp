#include "sql/grammar/sql_grammar.h"

#include <new>

#include <antlr/ASTFactory.hpp>
#include <antlr/CommonAST.hpp>
#include <antlr/ParserSharedInputState.hpp>
#include <antlr/TokenBuffer.hpp>

#include "ZSQL_Parser.hpp"
#include "ZSQL_TreeParser.hpp"
#include "kernel/errors/exceptions.h"

#include <antlr/RecognitionException.hpp>
#include "sql/grammar/parser/syntax_node.h"

namespace orx::zsql {

namespace {

String ArgOf(xException const& e) { return e.get_Arg(0) ? String(e.get_Arg(0)) : String(); }

}  // namespace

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
    try {
        p.sql();
        // A fresh lookahead: a trial parse over a long text grew the room of
        // this one, which would be kept for good.
        p.setInputState(
            antlr::ParserSharedInputState(new antlr::ParserInputState(new antlr::TokenBuffer(*mState->stream))));
    } catch (...) {
        KeepBounds(p, true);
        throw;
    }
    KeepBounds(p, false);
}

void SqlGrammar::KeepBounds(ZSQL_Parser& p, bool unwinding) {
    try {
        for (ZSQL_Parser::Bounds const& b : p.get_Statements())
            mBounds.push_back({b.start, b.end, b.startByte, b.endByte});
    } catch (std::bad_alloc const&) {
        mBounds.clear();
        p.LetGoOfTokens();
        // Out of memory as an error unwinds: it goes on without the place of
        // its statement. After a parse that succeeded, the statements cannot
        // be cut from the text without their bounds: the parse is out of
        // memory.
        if (unwinding) return;
        throw;
    }
    p.LetGoOfTokens();
}

smart_ptr<SqlNodeList> SqlGrammar::BuildStatements(I_DatabaseEx* db) {
    if (!mState) return smart_ptr<SqlNodeList>(new SqlNodeList(10, kOwnItems));
    // One tree builder per grammar: it is used for one text after another
    // and keeps only its trigger state between them.
    if (!mWalker) mWalker = std::make_unique<ZSQL_TreeParser>();
    mWalker->put_BaseDatabase(db);
    // The syntax tree of a long script is as large as its statements' nodes:
    // it goes when they are built, before they run.
    antlr::RefAST tree = mState->parser.getAST();
    mState->parser.ReleaseTree();
    // A statement refused while its tree is walked is named with the place
    // where it begins.
    try {
        return mWalker->sql(tree ? tree : antlr::RefAST(antlr::nullAST));
    } catch (xFeatureError const& e) {
        throw xFeatureError(e.get_ErrorCode(), Placed(ArgOf(e)));
    } catch (xZSQL_Semantic const& e) {
        throw xZSQL_Semantic(e.get_ErrorCode(), Placed(ArgOf(e)));
    } catch (antlr::RecognitionException const& e) {
        throw antlr::RecognitionException(Placed(String::fromUtf8(e.toString())).toUtf8());
    }
}

String SqlGrammar::Placed(String const& what) const {
    std::uint32_t const k = mWalker ? mWalker->WalkedStatements : 0;
    char const* text = mState ? mState->parser.get_Text() : nullptr;
    if (k == 0 || k > mBounds.size() || !text) return what;
    std::uint32_t const start = mBounds[k - 1].startByte;  // from 1, after the text base
    if (start <= mTextBase) return what;
    std::uint32_t const at = start - 1 - mTextBase;
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    for (std::uint32_t i = 0; i < at && text[i]; ++i) {
        auto const c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            // Columns count UTF-16 units, as the parser's do.
            column += c >= 0xF0 ? 2 : 1;
        }
    }
    String placed = what;
    placed << " at line " << static_cast<int>(line) << ":" << static_cast<int>(column);
    return placed;
}

antlr::RefAST SqlGrammar::get_Tree() const { return mState ? mState->parser.getAST() : antlr::nullAST; }

std::vector<std::uint32_t> SqlGrammar::get_StartsArray() const {
    return mState ? mState->parser.get_StartsArray() : std::vector<std::uint32_t>();
}

std::unique_ptr<I_SqlGrammar> MakeSqlGrammar() { return std::make_unique<SqlGrammar>(); }

}  // namespace orx::zsql
