// SqlGrammar: the generated SQL parser as the statement run's grammar. It
// parses a text into a syntax tree and the statements' bounds; recognition
// errors leave it as antlr::ANTLRException (the SQL parser object turns them
// into 0x71000). BuildStatements walks the last tree with the tree builder
// into one statement node per statement; a tree shape no rule takes is an
// antlr::ANTLRException too.
#pragma once

#include <antlr/AST.hpp>
#include <memory>

#include "sql/i_sql_grammar.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class ZSQL_Parser;
class ZSQL_TreeParser;

class SqlGrammar : public I_SqlGrammar {
public:
    SqlGrammar();
    ~SqlGrammar() override;

    void put_DoAllCommands(bool on) override;
    bool get_DoAllCommands() const override { return mDoAllCommands; }
    void put_TextBase(std::uint32_t base) override;

    void Parse(ZLexerToAntlr& lexer, char const* text) override;
    std::vector<StatementBounds> const& get_Statements() const override { return mBounds; }
    smart_ptr<SqlNodeList> BuildStatements(I_DatabaseEx* db) override;

    // The syntax tree of the last parse (a chain of statement trees); null
    // for a text without statements. Valid until the next parse or the
    // building of its statements, which lets go of it.
    antlr::RefAST get_Tree() const;
    // The flat offsets of the last parse: each statement's start and, when
    // recorded, its end (UTF-16 units from 1).
    std::vector<std::uint32_t> get_StartsArray() const;

private:
    // The text followed by " at line L:C", the place of the statement the
    // last walk was in (none when unknown).
    String Placed(String const& what) const;
    // Keeps the statements' bounds of the last parse and lets go of its
    // tokens. Out of memory, it keeps no bounds; as an error unwinds it
    // throws nothing, after a parse that succeeded it answers bad_alloc.
    void KeepBounds(ZSQL_Parser& p, bool unwinding);

    struct State;
    std::unique_ptr<State> mState;
    std::unique_ptr<ZSQL_TreeParser> mWalker;
    std::vector<StatementBounds> mBounds;
    bool mDoAllCommands = true;
    std::uint32_t mTextBase = 0;
};

std::unique_ptr<I_SqlGrammar> MakeSqlGrammar();

}  // namespace orx::zsql
