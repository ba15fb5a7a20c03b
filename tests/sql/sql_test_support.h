// What the SQL engine's tests share until the generated grammar exists: a
// grammar double over the real lexer and statement nodes made by the tests,
// and a fixture with a started kernel and an SQL database in memory.
//
// The double's language: statements separated by ";" (a lone ";" is an
// empty statement); each is words, the first naming what its node does:
//   COUNT n        affects n records
//   FAIL code      fails with xException code when executed
//   FAILPREP code  fails when prepared
//   LOG text       appends text to the log when executed
//   DB             appends the name of the database it runs on to the log
//   USE name       makes the database registered under the name active
//   ADD table      adds a record to the table
//   BIND n ...     logs "type:text" of placeholder n's value for each n; affects
//                  as many records as the first value says
//   LEAVE, ITERATE throw the control-flow exceptions of procedural SQL
// "GLUE" between two statements joins them without a ";" (the first has no
// end of its own); "BAD" is a syntax error; "BADNODE" fails the tree build.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "kernel/process/startup.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_grammar.h"
#include "sql/sql_node.h"

namespace orx::zsql::test {

// What the test nodes did, in order.
std::vector<std::string>& Log();
// The databases that USE finds, by name.
std::map<std::string, I_SqlDatabase*>& UseTargets();
// How many texts the double has parsed.
int& ParseCount();

std::unique_ptr<I_SqlGrammar> MakeTestGrammar();

// Puts a grammar in place for as long as it lives, then the one before it
// back: the grammar outlives a stop of the kernel, so a test that leaves
// its own in place runs every later test of the process through it.
class ScopedSqlGrammar {
public:
    explicit ScopedSqlGrammar(SqlGrammarMaker maker) : mOld(GetSqlGrammarMaker()) { SetSqlGrammarMaker(maker); }
    ~ScopedSqlGrammar() { SetSqlGrammarMaker(mOld); }
    ScopedSqlGrammar(ScopedSqlGrammar const&) = delete;
    ScopedSqlGrammar& operator=(ScopedSqlGrammar const&) = delete;

private:
    SqlGrammarMaker mOld;
};

// A started kernel with the grammar double installed and an SQL database
// in memory, created, with a table "T" of one integer field "f".
class SqlTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    smart_ptr<I_SqlDatabase> NewDatabase(char const* name);
    std::uint32_t RecordCount(I_SqlDatabase* db, char const* table = "T");

    smart_ptr<I_SqlDatabase> db;

private:
    std::optional<ScopedSqlGrammar> mGrammar;
};

}  // namespace orx::zsql::test
