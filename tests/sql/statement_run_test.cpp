// The way from a script to its result: statement texts and bounds, summed
// counts, the last record id, failures and the "@@" error variables, the
// active database during a run, the plan pool and the parser pool.
#include <gtest/gtest.h>

#include "database/database_imp.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/statistics.h"
#include "fields/i_field_ex.h"
#include "sql/cursor.h"
#include "sql/i_sql_connection.h"
#include "sql/local_connection.h"
#include "sql/query_result.h"
#include "sql/sql_database.h"
#include "sql/sql_node.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "sql/sql_plan_pool.h"
#include "sql/sql_test_support.h"
#include "expressions/parameter_def.h"
#include "support/error_of.h"
#include "zshared/streams/string_stream.h"
#include "zshared/strings/text_conversion.h"
#include "sql/i_sql_statement.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

#include <atomic>
#include <set>
#include <thread>

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;

// Builds one run's bindings, a value per number in the order given, so Values({1}) is one bound 1.
// An empty list gives an array with no items, which counts as no bindings. put_IsNull(false)
// states outright that the nullable value is set.
smart_ptr<BindValues> Values(std::initializer_list<long long> numbers) {
    smart_ptr<BindValues> v(new BindValues(10, kOwnItems));
    for (long long n : numbers) {
        smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
        value->put_LLong(n);
        value->put_IsNull(false);
        v->AddItem(value);
    }
    return v;
}

// The static_cast is right only because the id passed to QueryInterface is that of the very type
// cast to; change the two together. The result is a raw pointer, so the caller's smart_ptr has to
// stay alive while it is used.
I_SqlDatabaseEx* Ex(smart_ptr<I_SqlDatabase> const& d) {
    return static_cast<I_SqlDatabaseEx*>(d->QueryInterface(I_SqlDatabaseEx::kIID));
}

// Reads one counter of the database by its number. get_Statistics is reached through the
// implementing class, hence the dynamic_cast from the base database. Tests compare totals or
// differences, so a statement added to a test shifts the numbers it expects.
std::int64_t Stat(smart_ptr<I_SqlDatabase> const& d, std::uint32_t index) {
    return dynamic_cast<Database_imp*>(d->get_BaseDatabase().get())->get_Statistics().Get(index);
}

// The texts the run gives the statements of a script.
std::vector<std::string> Texts(I_SqlDatabaseEx* db, std::u16string const& text) {
    // The lease gives its parser back to the pool when it goes out of scope at the return.
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    // Takes one environment per statement; the list counts from 1, as the loop below does.
    EnvironmentList envs(10, kOwnItems);
    // Parses without running: nothing here calls ProceedCommand, so the texts can be read with no
    // effect on the database. The length passed is in UTF-16 units, so a character outside the BMP
    // counts as two.
    parser->ParseCommand(db, String(text.data(), static_cast<int>(text.size())), nullptr, envs, false);
    std::vector<std::string> out;
    for (std::uint32_t i = 1; i <= envs.get_Count(); ++i) out.push_back(envs.get_ItemAt(i)->mText.get().toUtf8());
    return out;
}

// A missing variable, a null value and a value without a string all read as "<null>". Reading can
// change what is read: @@LastErrorNumber answers its number once and "0" after that, so a test
// must not read it merely to look.
std::string Variable(char const* name) {
    smart_ptr<I_ENode> value = GetSystemVariable(nullptr, String(name));
    if (!value || value->is_null()) return "<null>";
    std::unique_ptr<String> s = value->str_val(0, -1);
    return s ? s->toUtf8() : "<null>";
}

using StatementRun = SqlTest;

// Shows where a statement's text begins and ends: white space and comments ahead of it are
// dropped, while those before its semicolon stay. So "  COUNT 1 ; ;\n COUNT 2" gives "COUNT 1 ;",
// then ";" as a statement of its own, then "COUNT 2".
TEST_F(StatementRun, EachStatementGetsItsOwnTextUpToAndWithItsSemicolon) {
    struct Case {
        std::u16string text;
        std::vector<std::string> texts;
    } const cases[] = {
        {u"COUNT 1", {"COUNT 1"}},
        {u"COUNT 1;", {"COUNT 1;"}},
        {u"  COUNT 1 ; ;\n COUNT 2", {"COUNT 1 ;", ";", "COUNT 2"}},
        {u";", {";"}},
        {u"COUNT 1;;", {"COUNT 1;", ";"}},
        {u"-- note\nLOG a /* x */ ;LOG b -- end", {"LOG a /* x */ ;", "LOG b"}},
        // Non-ASCII names, literals and comments never shift the bounds.
        {u"LOG '\u00E9\U0001F600' ; LOG \u4E2D", {"LOG '\u00E9\U0001F600' ;", "LOG \u4E2D"}},
        {u"/* \U0001F600\U0001F600 */ LOG x; LOG \u00E9\u00E9\u00E9;", {"LOG x;", "LOG \u00E9\u00E9\u00E9;"}},
        // A statement the parser could not end ends where the next one begins.
        {u"COUNT 1 GLUE COUNT 2", {"COUNT 1 GLUE ", "COUNT 2"}},
        {u"", {}},
        {u"  -- only a comment", {}},
    };
    for (Case const& c : cases) {
        std::vector<std::string> want;
        for (std::string const& t : c.texts) {
            // The expected texts are written as UTF-8 above.
            want.push_back(t);
        }
        // The script itself is the failure message, since the cases share this one line.
        EXPECT_EQ(Texts(Ex(db), c.text), want) << String(c.text.data(), static_cast<int>(c.text.size())).toUtf8();
    }
}

TEST_F(StatementRun, AnEmptyTextRunsNothing) {
    smart_ptr<QueryResult> r = db->SqlQuery(String(), kServerSide, kNoLocks, kForwardOnly, nullptr);
    EXPECT_EQ(r->get_AsULong(), 0u);
    EXPECT_EQ(r->get_LastRecID(), 0u);
    EXPECT_FALSE(r->get_AsCursor());
    // The count of 0 shows that the empty text is answered before a parser is asked.
    EXPECT_EQ(ParseCount(), 0);
}

TEST_F(StatementRun, CountsAreSummedAndTheLastRecIDReturned) {
    // 2 + 3 + 0 + 16 = 21: the empty statement between the two semicolons adds nothing, and 0x10
    // is read as hexadecimal.
    EXPECT_EQ(db->SqlExecute(String("COUNT 2; COUNT 3;; COUNT 0x10")), 21u);
    smart_ptr<QueryResult> r = db->SqlQuery(String("ADD T; ADD T; COUNT 5"), kServerSide, kNoLocks,
                                            kForwardOnly, nullptr);
    // Each ADD counts 1, so 1 + 1 + 5 = 7. The COUNT after the two ADDs leaves the last record id
    // at 2.
    EXPECT_EQ(r->get_AsULong(), 7u);
    EXPECT_EQ(r->get_LastRecID(), 2u);
    EXPECT_EQ(RecordCount(db.get()), 2u);
    // The first script has four statements and the second three, which makes 7.
    EXPECT_EQ(Stat(db, 21), 7);  // EXECUTE: one per statement, the empty one included
}

// Follows one failure through the exception, the rows and the error variables. The second ADD must
// not run, so one record is left, and the exception keeps the statement's own code.
TEST_F(StatementRun, AFailingStatementStopsTheRunAndIsRecordedInTheErrorVariables) {
    try {
        db->SqlExecute(String("ADD T; FAIL 0x70503; ADD T"));
        FAIL() << "the run went on";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x70503u);
    }
    EXPECT_EQ(RecordCount(db.get()), 1u);  // what ran before stays
    EXPECT_EQ(Variable("@@LastErrorNumber"), std::to_string(0x70503));
    EXPECT_EQ(Variable("@@LastErrorQuery"), "ADD T;");  // the script's first statement
    EXPECT_NE(Variable("@@LastErrorMessage"), "<null>");
    EXPECT_NE(GetSystemVariable(nullptr, String("@@LastException"))->llong_val(0), 0);  // the exception's address
    // A preparation that fails is recorded the same way.
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("LOG a; FAILPREP 0x51508")); }), 0x51508u);
    EXPECT_EQ(Variable("@@LastErrorNumber"), std::to_string(0x51508));
    EXPECT_EQ(Variable("@@LastErrorQuery"), "LOG a;");
    // "a" was logged although the next statement fails in its preparation: each statement is
    // prepared when the run reaches it, after those before it have run.
    EXPECT_EQ(Log(), (std::vector<std::string>{"a"}));
}

TEST_F(StatementRun, ParseAndBuildErrorsAre71000AndLeaveTheErrorVariables) {
    // Leaves a known number in the error variables first. Were a parse or build error below to
    // record itself, the read at the end would give its number and not this one.
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("FAIL 0x22023")); }), 0x22023u);
    struct Case {
        char const* text;
        char const* message;
    } const cases[] = {
        {"COUNT 1; BAD", "1:10: unexpected token: BAD"},
        {"COUNT 1;\n  BADNODE", "no viable alternative at BADNODE"},
        {"COUNT { 1", ""},  // an invalid character: the lexer's empty message
    };
    // Messages are searched for within the argument, not compared whole. BAD is the tenth
    // character of the first line, so the "1:10" of the first case counts both line and column
    // from 1.
    for (Case const& c : cases) {
        try {
            db->SqlExecute(String(c.text));
            ADD_FAILURE() << c.text << " ran";
        } catch (zsql::xZSQLException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x71000u) << c.text;
            // Argument 0 may be null, and then an empty string stands in for it. For the case with
            // an empty message the search below finds a match in any text, so there the code is
            // what is tested.
            std::string arg = e.get_Arg(0) ? String(e.get_Arg(0)).toUtf8() : std::string();
            EXPECT_NE(arg.find(c.message), std::string::npos) << arg;
        }
    }
    // The error number is answered once, so it is read after all of them.
    EXPECT_EQ(Variable("@@LastErrorNumber"), std::to_string(0x22023));
    EXPECT_EQ(Variable("@@LastErrorNumber"), "0");
    EXPECT_EQ(RecordCount(db.get()), 0u);
}

// The refused keyword comes back as the exception's argument 0, so each of the two words is
// checked against its own error.
TEST_F(StatementRun, LeaveOrIterateOutsideAnyLoopIsASemanticError) {
    for (char const* text : {"LEAVE", "ITERATE"}) {
        try {
            db->SqlExecute(String(text));
            ADD_FAILURE() << text;
        } catch (xZSQL_Semantic const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0x55502u);
            EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), text);
        }
    }
}

TEST_F(StatementRun, UseMovesTheLaterStatementsAndTheRunPutsTheActiveDatabaseBack) {
    smart_ptr<I_SqlDatabase> other = NewDatabase("other");
    smart_ptr<I_SqlConnection> c = GetLocalConnection();
    // With no active database to begin with, the null expected after the run shows that USE was
    // undone, not merely that "main" was set again.
    c->put_ActiveDatabase(nullptr);
    db->SqlExecute(String("DB; USE other; DB; ADD T"));
    // One script logs two names: the first DB runs before USE and the second after it. The ADD T
    // that follows lands in "other", so "main" stays empty.
    EXPECT_EQ(Log(), (std::vector<std::string>{"main", "other"}));
    EXPECT_EQ(RecordCount(other.get()), 1u);
    EXPECT_EQ(RecordCount(db.get()), 0u);
    EXPECT_FALSE(c->get_ActiveDatabase());
    // Also after a failure, and with a host's choice in place.
    c->put_ActiveDatabase(other.get());
    // USE main has taken effect when FAIL throws, so the host's choice has to be put back on the
    // way out of the exception too.
    EXPECT_NE(ErrorOf([&] { db->SqlExecute(String("USE main; FAIL 0x70503")); }), 0u);
    EXPECT_EQ(c->get_ActiveDatabase().get(), other.get());
    c->put_ActiveDatabase(nullptr);
}

// A client-side cursor with read-write locks is refused by all three entry points. Either half
// alone is accepted, as the last two lines show, so it is the pair that is wrong.
TEST_F(StatementRun, CursorModeIsCheckedBeforeAnythingIsParsed) {
    EXPECT_EQ(ErrorOf([&] { db->SqlSelect(String("COUNT 1"), kClientSide, kReadWrite, kForwardOnly, nullptr); }),
              0x56504u);
    EXPECT_EQ(ErrorOf([&] { db->SqlQuery(String("COUNT 1"), kClientSide, kReadWrite, kForwardOnly, nullptr); }),
              0x56504u);
    EXPECT_EQ(ErrorOf([&] { db->SqlQueryEx(String("COUNT 1"), 0, kClientSide, kReadWrite, kForwardOnly, nullptr); }),
              0x56504u);
    // Still 0 after three refusals, so a bad mode costs no parse and reports no syntax error.
    EXPECT_EQ(ParseCount(), 0);
    EXPECT_EQ(db->SqlQuery(String("COUNT 4"), kClientSide, kReadOnly, kForwardOnly, nullptr)->get_AsULong(), 4u);
    EXPECT_EQ(db->SqlQuery(String("COUNT 4"), kServerSide, kReadWrite, kForwardOnly, nullptr)->get_AsULong(), 4u);
}

TEST_F(StatementRun, WithoutAGrammarSqlIsUnavailable) {
    // The grammar maker is set for the whole process, not for this database, so it has to be put
    // back below. The check between is an EXPECT, which lets the test go on to do so even when it
    // fails.
    SetSqlGrammarMaker(nullptr);
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("COUNT 1")); }), 0x0A000u);
    SetSqlGrammarMaker(&MakeTestGrammar);
    EXPECT_EQ(db->SqlExecute(String("COUNT 1")), 1u);
}

TEST_F(StatementRun, ParseSingleCommandGivesTheFirstStatementOnly) {
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    // A text without any statement, empty or just a comment, gives a null node and no error, so
    // callers must test the result.
    EXPECT_FALSE(parser->ParseSingleCommand(Ex(db), String()));
    EXPECT_FALSE(parser->ParseSingleCommand(Ex(db), String("-- nothing")));
    smart_ptr<I_SqlNode> node = parser->ParseSingleCommand(Ex(db), String("LOG first; LOG second"));
    ASSERT_TRUE(node);
    // The environment's text "x" has nothing to do with the node, which is hung in by hand: what
    // runs is the node. "second" missing from the log shows that the rest of the script was left
    // out.
    SqlEnvironment env(Ex(db), String("x"), nullptr);
    env.mNode = node;
    ProceedCommand(env);
    EXPECT_EQ(Log(), (std::vector<std::string>{"first"}));
    // The parser's mode comes back, also after a failure.
    parser->put_DoAllCommands(false);
    EXPECT_EQ(ErrorOf([&] { parser->ParseSingleCommand(Ex(db), String("BAD")); }), 0x71000u);
    EXPECT_FALSE(parser->get_DoAllCommands());
}

TEST_F(StatementRun, AnEmptyStatementDumpsAsASemicolonAndDoesNothing) {
    smart_ptr<Node_EmptyExpr> empty(new Node_EmptyExpr);
    smart_ptr<String_Stream> out(new String_Stream);
    empty->Dump(*out);
    EXPECT_EQ(out->get_String().toUtf8(), ";\n");
    SqlEnvironment env(Ex(db), String(";"), nullptr);
    // A second smart_ptr over the same object, which holds because the count is kept in the object
    // itself.
    env.mNode = smart_ptr<I_SqlNode>(empty.get());
    PreprocessCommand(env);
    ProceedCommand(env);
    EXPECT_EQ(env.mAffectedCount, 0u);
    EXPECT_FALSE(env.mCursor);
    smart_ptr<I_SqlNode> copy = empty->CloneSQL();
    ASSERT_TRUE(copy);
    EXPECT_NE(dynamic_cast<Node_EmptyExpr*>(copy.get()), nullptr);
    // An environment without a node is an internal error.
    SqlEnvironment bare(Ex(db), String("x"), nullptr);
    // The check stands in the preparation, so a missing node shows as a coded error before
    // anything is run.
    EXPECT_EQ(ErrorOf([&] { PreprocessCommand(bare); }), 0x99000u);
}

TEST_F(StatementRun, PlansAreStoredForRunsWithBindingsOnly) {
    SqlPlanPool& pool = Ex(db)->get_PlansPool();
    db->SqlExecute(String("COUNT 1"));
    db->SqlExecute(String("COUNT 1"));
    // Two runs of one text, two parses: without bindings the text is neither stored nor looked up.
    EXPECT_EQ(ParseCount(), 2);
    EXPECT_EQ(pool.get_PlanCount(), 0u);
    std::int64_t usage = Stat(db, 23);
    // The first run parses and stores the plan; the next two find it, whatever their values. That
    // is one parse more (3 in all) and two uses of the pool.
    EXPECT_EQ(db->SqlExecute(String("COUNT 2"), Values({1})), 2u);
    EXPECT_EQ(db->SqlExecute(String("COUNT 2"), Values({2})), 2u);
    EXPECT_EQ(db->SqlExecute(String("COUNT 2"), Values({3})), 2u);
    EXPECT_EQ(ParseCount(), 3);
    EXPECT_EQ(Stat(db, 23), usage + 2);  // POOL_USAGE
    // A different text (letter case counts) is a different plan.
    db->SqlExecute(String("count 2"), Values({1}));
    EXPECT_EQ(ParseCount(), 4);
    // The plans of "COUNT 2" and "count 2"; the "COUNT 1" runs without bindings left none.
    EXPECT_EQ(pool.get_PlanCount(), 2u);
    // An empty array of values is no bindings.
    db->SqlExecute(String("COUNT 3"), smart_ptr<BindValues>(new BindValues(1, kOwnItems)));
    EXPECT_EQ(pool.get_PlanCount(), 2u);
    // Switched off, the pool is not consulted.
    Ex(db)->put_PlansPoolEnabled(false);
    db->SqlExecute(String("COUNT 2"), Values({1}));
    // "COUNT 3" made the fifth parse. The sixth is "COUNT 2" again, whose plan is still in the
    // pool but not looked for while the pool is off.
    EXPECT_EQ(ParseCount(), 6);
    Ex(db)->put_PlansPoolEnabled(true);
}

TEST_F(StatementRun, AFailedRunLeavesNoPlan) {
    SqlPlanPool& pool = Ex(db)->get_PlansPool();
    // The text has bindings, so it would be stored had it succeeded. The second try parses again,
    // which gives the count of 2 below.
    EXPECT_NE(ErrorOf([&] { db->SqlExecute(String("COUNT 1; FAIL 0x70503"), Values({1})); }), 0u);
    EXPECT_EQ(pool.get_PlanCount(), 0u);
    EXPECT_NE(ErrorOf([&] { db->SqlExecute(String("COUNT 1; FAIL 0x70503"), Values({1})); }), 0u);
    EXPECT_EQ(ParseCount(), 2);
}

TEST_F(StatementRun, ThePoolEvictsTheOldestAndShrinksToTheOldest) {
    SqlPlanPool& pool = Ex(db)->get_PlansPool();
    EXPECT_EQ(pool.get_SQLPoolSize(), 20u);
    // One text more than the 20 places: storing "COUNT 21" pushes out "COUNT 1", the first one
    // stored.
    for (int i = 1; i <= 21; ++i) db->SqlExecute(String("COUNT ") << i, Values({1}));
    EXPECT_EQ(pool.get_PlanCount(), 20u);
    EXPECT_FALSE(pool.get_SqlPlan(String("COUNT 1")));
    EXPECT_TRUE(pool.get_SqlPlan(String("COUNT 2")));
    EXPECT_TRUE(pool.get_SqlPlan(String("COUNT 21")));
    // Without this the pool would still hold "COUNT 2" to "COUNT 21", and the plans of the next
    // eight runs would not be its oldest.
    pool.InvalidateAllPlans();
    for (int i = 1; i <= 8; ++i) db->SqlExecute(String("COUNT ") << i, Values({1}));
    pool.put_SQLPoolSize(5);
    EXPECT_EQ(pool.get_SQLPoolSize(), 5u);
    // Shrinking keeps the oldest: of eight plans the first five stay and the last three go. This
    // is the reverse of a full pool, which gives up its oldest for a new one.
    for (int i = 1; i <= 5; ++i) EXPECT_TRUE(pool.get_SqlPlan(String("COUNT ") << i)) << i;
    for (int i = 6; i <= 8; ++i) EXPECT_FALSE(pool.get_SqlPlan(String("COUNT ") << i)) << i;
    // A size of 0 is refused and the size in force stays.
    EXPECT_EQ(ErrorOf([&] { pool.put_SQLPoolSize(0); }), 0x22023u);
    EXPECT_EQ(pool.get_SQLPoolSize(), 5u);
    db->get_BaseDatabase()->Close();
    EXPECT_EQ(pool.get_PlanCount(), 0u);
}

TEST_F(StatementRun, APlanAfterUseRunsOnTheDatabaseItWasCalledOn) {
    // The plan of a script whose USE moved its later statements elsewhere
    // keeps no pointer to that other database, which may be gone by the
    // time the plan is used again.
    smart_ptr<I_SqlDatabase> other = NewDatabase("other");
    db->SqlExecute(String("USE other; DB"), Values({1}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"other"}));
    // The name is taken out of the USE targets before the database closes, so the second run's USE
    // finds nothing and fails with its own code.
    UseTargets().erase("other");
    other->get_BaseDatabase()->Close();
    other = nullptr;
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("USE other; DB"), Values({2})); }), 0x51504u);
    EXPECT_EQ(ParseCount(), 1);  // the plan was used
}

TEST_F(StatementRun, RowsOfBindingsRunTheTextOncePerRow) {
    // Takes the values by placeholder, not by run: {{1, 2, 3}, {4, 5, 6}} is two placeholders and
    // three runs, bound to (1, 4), (2, 5) and (3, 6).
    auto columns = [](std::vector<std::vector<long long>> const& cols) {
        smart_ptr<BindColumns> c(new BindColumns(10, kOwnItems));
        for (auto const& col : cols) {
            smart_ptr<BindValues> values(new BindValues(10, kOwnItems));
            // Values makes a list of one and its item 1 is taken over, as these lists count from
            // 1.
            for (long long n : col) values->AddItem(Values({n})->get_ItemAt(1));
            c->AddItem(values);
        }
        return c;
    };
    // Each of the three runs counts 1 for the ADD and 2 for the COUNT, so 3 x 3 = 9.
    EXPECT_EQ(db->SqlExecute(String("ADD T; COUNT 2"), columns({{1, 2, 3}, {4, 5, 6}})), 9u);
    EXPECT_EQ(RecordCount(db.get()), 3u);
    EXPECT_EQ(ParseCount(), 1);  // every run after the first found the plan
    // No placeholders, or placeholders without values, mean no run at all: the count is 0 and
    // there is no error.
    EXPECT_EQ(db->SqlExecute(String("ADD T"), columns({})), 0u);
    EXPECT_EQ(db->SqlExecute(String("ADD T"), columns({{}, {}})), 0u);
    // A placeholder without a value for every run is the caller's error.
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("ADD T"), columns({{1, 2, 3}, {4, 5}})); }), 0x21501u);
    // The first placeholder sets the number of runs. One with fewer values gives the code above,
    // one with more gives this one.
    EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("ADD T"), columns({{1, 2}, {4, 5, 6}})); }), 0x21502u);
    // Still the three records of the first call: uneven columns are refused before their first
    // run, not halfway through.
    EXPECT_EQ(RecordCount(db.get()), 3u);
}

TEST_F(StatementRun, QueryExCollectsWhatTheRunLogged) {
    smart_ptr<QueryResult> r = db->SqlQueryEx(String("COUNT 1"), 1, kServerSide, kNoLocks, kForwardOnly, nullptr);
    ASSERT_TRUE(r->get_Warnings());
    EXPECT_EQ(r->get_AsULong(), 1u);
    EXPECT_FALSE(gWarnings);  // the arrays are removed after the run
    // The arrays must go on the failing path too, or the next run on this thread would find them
    // still in place.
    EXPECT_NE(ErrorOf([&] { db->SqlQueryEx(String("FAIL 0x70503"), 1, kServerSide, kNoLocks, kForwardOnly, nullptr); }),
              0u);
    EXPECT_FALSE(gWarnings);
}

TEST_F(StatementRun, NestedParsesTakeAParserOfTheirOwn) {
    SqlParserPool& pool = SqlParserPool::GetSqlParserPool();
    // Both leases are held at once, as when running one statement needs another text parsed;
    // sharing one parser would overwrite the outer parse.
    SqlParserPool::Lease outer = pool.Acquire();
    SqlParserPool::Lease inner = pool.Acquire();
    EXPECT_NE(outer.get(), inner.get());
    // At least two and not exactly two, because the pool serves the whole process.
    EXPECT_GE(pool.get_InUseCount(), 2u);
    // Kept just to compare addresses after the lease is gone.
    SqlParser* first = inner.get();
    { SqlParserPool::Lease gone = std::move(inner); }
    SqlParserPool::Lease again = pool.Acquire();
    EXPECT_EQ(again.get(), first);  // a parser given back is used again
}

TEST_F(StatementRun, AStatementListAndCursorIdsBelongToTheirDatabase) {
    EXPECT_EQ(db->get_StatementCount(), 0u);
    // Ids and places count from 1, so 0 finds nothing, and neither does 1 in an empty list. The
    // answer is null, not an error.
    EXPECT_FALSE(db->get_Statement(0));
    EXPECT_FALSE(db->get_Statement(1));
    EXPECT_FALSE(db->get_Cursor(0));
    smart_ptr<I_SqlDatabase> other = NewDatabase("other");
    smart_ptr<I_SqlStatement> s = other->CreateStatement(String("COUNT 1"));
    EXPECT_EQ(other->get_StatementCount(), 1u);
    EXPECT_EQ(other->get_Statement(1).get(), s.get());
    // A database refuses to remove a statement that another one made, and the owner's list is left
    // as it was.
    EXPECT_EQ(ErrorOf([&] { db->RemoveStatement(*s); }), 0x0A000u);
    EXPECT_EQ(other->get_StatementCount(), 1u);
    // Letting go of the last reference takes the statement off the list, so the list itself does
    // not keep it alive.
    s = nullptr;
    EXPECT_EQ(other->get_StatementCount(), 0u);

    I_SqlDatabaseEx* ex = Ex(db);
    std::set<std::uint16_t> taken;
    // insert reports whether the id was new, so a repeat among the 200 fails at once.
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(taken.insert(ex->GetNextCursorID()).second);
    EXPECT_FALSE(taken.count(0));
    // An id given back is handed out again, so a holder must not use an id after freeing it.
    ex->FreeCursorID(17);
    EXPECT_EQ(ex->GetNextCursorID(), 17u);
}

TEST_F(StatementRun, CursorIdsRunOutWithACodedError) {
    I_SqlDatabaseEx* ex = Ex(db);
    // The ids are 16 bits wide and 0 is not given out, which leaves 65535. The next request has to
    // fail instead of wrapping round to an id in use.
    for (int i = 0; i < 65535; ++i) ex->GetNextCursorID();
    EXPECT_EQ(ErrorOf([&] { ex->GetNextCursorID(); }), 0x56503u);
    ex->FreeCursorID(65535);
    EXPECT_EQ(ex->GetNextCursorID(), 65535u);
}

TEST_F(StatementRun, TheDatabaseAnswersItsFaces) {
    for (unsigned iid : {1905u, 455u, 451u, 401u, 608u}) EXPECT_NE(db->QueryInterface(iid), nullptr) << iid;
    smart_ptr<I_DatabaseEx> ex = CreateSqlDatabaseEx(kStorage_RAM, false);
    EXPECT_NE(ex->QueryInterface(1905), nullptr);
    // The base database and this face are compared by address: they must be one object, not two
    // that look alike.
    EXPECT_EQ(Ex(db)->get_BaseDatabaseEx().get(), db->QueryInterface(451));
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// Two clients on two threads run scripts on one database: the runs take
// their turns, and each client reads its own last error.
using StatementRunThreads = SqlTest;

TEST_F(StatementRunThreads, TwoClientsKeepTheirOwnLastError) {
    constexpr int kRuns = 100;
    auto client = [&](std::uintptr_t key, std::uint32_t code) {
        // The key is set before the first run, so that this thread's errors are recorded under a
        // client of its own.
        GetClientContext()->mClientKey = key;
        for (int i = 0; i < kRuns; ++i) {
            // The code goes into the script in decimal here, which FAIL reads as well as the
            // hexadecimal form.
            EXPECT_EQ(ErrorOf([&] { db->SqlExecute(String("ADD T; FAIL ") << static_cast<int>(code)); }), code);
            // Were the error kept per database, the other thread's failure could show here between
            // the two lines.
            EXPECT_EQ(Variable("@@LastErrorNumber"), std::to_string(code));
            // With a binding the text goes through the plan pool, which both threads share.
            EXPECT_EQ(db->SqlExecute(String("COUNT 2"), Values({1})), 2u);
        }
        FreeCurrentClientContext();
    };
    std::thread a(client, 101, 0x70503);
    std::thread b(client, 202, 0x51508);
    a.join();
    b.join();
    // Each script adds its record before it fails, so two clients with 100 runs each leave 200.
    EXPECT_EQ(RecordCount(db.get()), 2u * kRuns);
}

// Statements and cursors let go on one thread while another lists them:
// the lister gets a live object or none, never one being deleted (its
// count already 0, its destructor waiting for the list), and the lists end
// empty.
TEST_F(StatementRunThreads, ObjectsLetGoOnAnotherThreadAreNeverHandedOut) {
    constexpr int kObjects = 3000;
    I_SqlDatabaseEx* ex = Ex(db);
    std::atomic<bool> done{false};
    // Makes and drops one statement and one cursor each round. Both go at the end of the loop's
    // body, on this thread, while the other may be asking for them.
    std::thread maker([&] {
        for (int i = 0; i < kObjects; ++i) {
            smart_ptr<I_SqlStatement> s = db->CreateStatement(String("COUNT 1"));
            // Built directly and not by a query; the database lists it all the same, as get_Cursor
            // and get_CursorCount below rely on.
            smart_ptr<Cursor> c(new Cursor(ex, kClientSide, kNoLocks, kForwardOnly, String()));
        }
        done = true;
        FreeCurrentClientContext();
    });
    while (!done) {
        // The smart_ptr holds the statement through the check, even if the maker lets go of it
        // meanwhile. Null is a fair answer, as the list is empty between rounds.
        if (smart_ptr<I_SqlStatement> s = db->get_Statement(1)) {
            EXPECT_EQ(s->get_Query().toUtf8(), "COUNT 1");
        }
        if (smart_ptr<I_Cursor> c = db->get_Cursor(1)) {
            EXPECT_NE(c->get_CursorID(), 0u);
        }
    }
    // Joined before the counts are read, and before ex and done, which the thread uses by
    // reference, go out of scope.
    maker.join();
    EXPECT_EQ(db->get_StatementCount(), 0u);
    EXPECT_EQ(db->get_CursorCount(), 0u);
}

}  // namespace
}  // namespace orx::zsql::test
