// SqlParser: the way from the text of an SQL script to its result. One
// object bundles the lexer and the grammar (parser and tree builder) and is
// leased from the parser pool for one run at a time. A run borrows its
// statements' environments from the database's plan pool when it can,
// otherwise parses the text into one statement node and one environment
// per statement; it prepares and executes the statements in order, sums
// their counts, keeps the last statement's cursor and the database's last
// inserted record id, and on a failure records it in the "@@" error
// variables and passes it on. The database's serialisation is held for the
// whole run.
#pragma once

#include <memory>
#include <string>

#include "sql/i_sql_grammar.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_environment.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class I_Cursor;
class I_SqlDatabaseEx;
class QueryResult;

class SqlParser : noncopyable {
public:
    SqlParser();
    ~SqlParser();

    // On: whole texts, recognition errors as 0x71000 (and the dump's
    // database is forgotten); off: one statement at a time, recognition
    // errors unconverted (the dump loader).
    void put_DoAllCommands(bool on);
    bool get_DoAllCommands() const { return mDoAllCommands; }

    // The run (fills the result).
    void SqlQuery_(QueryResult& result, I_SqlDatabaseEx* db, String const& text, ECursorLocation location,
                   ELockType lock, ECursorDirection direction, smart_ptr<BindValues> bindings);
    std::uint32_t SqlExecute(I_SqlDatabaseEx* db, String const& text, smart_ptr<BindValues> bindings);
    smart_ptr<I_Cursor> SqlSelect(I_SqlDatabaseEx* db, String const& text, ECursorLocation location, ELockType lock,
                                  ECursorDirection direction, smart_ptr<BindValues> bindings);
    smart_ptr<QueryResult> SqlQuery(I_SqlDatabaseEx* db, String const& text, ECursorLocation location,
                                    ELockType lock, ECursorDirection direction, smart_ptr<BindValues> bindings);
    // As SqlQuery; the result collects the run's warnings, tuning notes and outputs.
    smart_ptr<QueryResult> SqlQueryEx(I_SqlDatabaseEx* db, String const& text, std::uint16_t flags,
                                      ECursorLocation location, ELockType lock, ECursorDirection direction,
                                      smart_ptr<BindValues> bindings);

    // Parses the whole text and appends one environment per statement;
    // with treeCopy each keeps a pristine copy of its tree.
    void ParseCommand(I_SqlDatabaseEx* db, String const& text, smart_ptr<BindValues> bindings,
                      EnvironmentList& envs, bool treeCopy);
    // The node of the text's first statement, not run; null for an empty
    // text or one without statements. With `own`, that statement's text
    // goes there.
    smart_ptr<I_SqlNode> ParseSingleCommand(I_SqlDatabaseEx* db, String const& text, String* own = nullptr);
    void Parse_UTF16(I_SqlDatabaseEx* db, char16_t const* begin, char16_t const* end);
    void Parse_UTF8(I_SqlDatabaseEx* db, char const* begin, char const* end, bool resetLexer);

    // Runs the first statement of the UTF-8 text [begin, end) and answers
    // where the next one begins (end when the parser recorded no end). The
    // text was tokenised by the first call of its chunk (offset 0); later
    // calls give begin's offset in that chunk and resume there.
    char const* SqlExecuteDumpCommand(I_SqlDatabaseEx* db, char const* begin, char const* end,
                                      unsigned long offset);
    // The database the dump's statements run on after a USE; null: the one given.
    I_SqlDatabaseEx* get_DumpDatabase() const { return mDumpDatabase.get(); }

    ZLexerToAntlr& get_Lexer() { return mLexer; }

private:
    I_SqlGrammar& Grammar();
    smart_ptr<SqlNodeList> BuildStatements(I_SqlDatabaseEx* db);
    // Where each of the first `count` statements of the text just parsed
    // begins and ends (1-based, the end past it).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> StatementCuts(String const& text, std::uint32_t count) const;
    void RunEnvironments(QueryResult& result, EnvironmentList& envs, ECursorLocation location, ELockType lock,
                         ECursorDirection direction);

    ZLexerToAntlr mLexer;
    std::unique_ptr<I_SqlGrammar> mGrammar;
    SqlGrammarMaker mGrammarMaker = nullptr;
    bool mDoAllCommands = true;
    std::uint32_t mTextBase = 0;
    std::string mUtf8;  // the text being parsed, as the lexer reads it
    smart_ptr<I_SqlDatabaseEx> mDumpDatabase;
};

// Prepare and execute one statement of a run.
void PreprocessCommand(SqlEnvironment& env);
void ProceedCommand(SqlEnvironment& env);
// Both, as one statement: refused, it leaves nothing of what the routines
// it called wrote.
void RunCommand(SqlEnvironment& env);
// What every run of a prepared statement does before its node runs: the
// statement's database made current, a new epoch for the values bound.
void BeginCommandRun(SqlEnvironment& env);

// xCursorError 0x56504 for a client-side cursor with read-write locks.
void CheckCursorMode(ECursorLocation location, ELockType lock);

}  // namespace orx::zsql
