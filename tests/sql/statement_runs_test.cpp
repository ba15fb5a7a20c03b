// Rows a statement's preparation reads ahead (a view's, a derived table's,
// a named query's) against SQLite: a text whose statements read them after
// statements that change the rows beneath runs at once through the
// database, as a statement the host keeps, as a procedure's body and as a
// call the host keeps, twice each. The rows each statement writes and
// those the last one shows must be SQLite's for the same statements; a
// statement prepared with those before it must not read the rows as they
// were before those ran.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "database/dump_kinds.h"
#include "database/dump_result.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/process/client_context.h"
#include "schema/i_key_value_ex.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_database.h"
#include "sql/sql_differential.h"
#include "sql/statement_runs.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql::test {
namespace {

class StatementRuns : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (char const* text : {"CREATE TABLE ra (id INTEGER, k INTEGER)", "CREATE TABLE ro (turn INTEGER, n INTEGER)",
                                 "INSERT INTO ra (id, k) VALUES (1, 0), (2, 1), (3, 0), (4, 2)",
                                 "CREATE VIEW rv AS SELECT id FROM ra WHERE k = 0"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
    }

    // The rows of the table, as "(3)".
    std::string CountOf(char const* table) {
        Rows const rows = RunOursText(std::string("SELECT COUNT(*) FROM ") + table);
        return rows.size() == 1 ? Show(rows[0]) : std::string("no row");
    }

    // The calls pw noted, then ro's rows in order: "2: (1, 2); (3, 4)".
    std::string CallsAndRows() {
        Rows const calls = RunOursText("SELECT COUNT(*) FROM pl");
        std::string out = calls.size() == 1 ? Show(calls[0]) : std::string("no row");
        out = out.substr(1, out.size() - 2) + ":";
        for (Row const& row : RunOursText("SELECT turn, n FROM ro ORDER BY turn, n"))
            out += (out.back() == ':' ? " " : "; ") + Show(row);
        return out;
    }

    // pw notes each call in pl and answers how many calls and rows of ra
    // it saw.
    void MakeCallLog() {
        ASSERT_EQ(ExecOurs("CREATE TABLE pl (id INTEGER)"), 0u);
        ASSERT_EQ(ExecOurs("CREATE PROCEDURE pw() BEGIN INSERT INTO pl (id) VALUES (1); "
                           "SELECT (SELECT COUNT(*) FROM pl) AS calls, COUNT(*) AS rows_seen FROM ra; END"),
                  0u);
    }
    // The step on a new thread, whose count of statements starts anew.
    static void OnANewThread(std::function<void()> const& step) {
        std::thread other([&] {
            step();
            FreeCurrentClientContext();
        });
        other.join();
    }
};

TEST_F(StatementRuns, RowsReadAheadServeOnlyARunThatFollowsTheirPreparation) {
    std::string const changes =
        "INSERT INTO ra (id, k) VALUES (10, 0); "
        "INSERT INTO ro (turn, n) SELECT 1, COUNT(*) FROM rv; "
        "UPDATE ra SET id = id + 100 WHERE k = 0; "
        "INSERT INTO ro (turn, n) SELECT 2, SUM(d.id) FROM (SELECT id FROM ra WHERE k = 0) AS d; "
        "INSERT INTO ra (id, k) VALUES (20, 0); "
        "INSERT INTO ro (turn, n) SELECT 3, COUNT(*) FROM rv JOIN (SELECT id FROM ra WHERE k = 0) AS d ON d.id = rv.id; "
        "INSERT INTO ra (id, k) VALUES (30, 0); ";
    std::string const shown = "WITH w AS (SELECT id FROM ra WHERE k = 0) SELECT COUNT(*), SUM(id) FROM w";
    std::string const text = changes + shown;
    std::string const procedure = "CREATE PROCEDURE rp() BEGIN " + text + "; END";
    ASSERT_EQ(ExecOurs(procedure), 0u) << MessageOf(procedure);
    enum class Way { kAtOnce, kKept, kProcedure, kKeptCall };
    struct Case {
        char const* name;
        Way way;
    };
    std::vector<Case> const cases = {{"the database's run of the text", Way::kAtOnce},
                                     {"a kept statement", Way::kKept},
                                     {"a procedure's body", Way::kProcedure},
                                     {"a kept call of the procedure", Way::kKeptCall}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        bool const kept = c.way == Way::kKept || c.way == Way::kKeptCall;
        String const ours = String::fromUtf8(c.way == Way::kAtOnce || c.way == Way::kKept ? text : "CALL rp()");
        smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(ours) : nullptr;
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run + 1));
            smart_ptr<I_Cursor> cursor;
            try {
                cursor = kept ? statement->SqlSelect()
                              : db->SqlSelect(ours, kServerSide, kNoLocks, kForwardOnly, smart_ptr<BindValues>());
            } catch (xException const& e) {
                ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
            }
            ASSERT_TRUE(cursor);
            Rows const rows = ReadCursor(*cursor);
            ASSERT_EQ(ExecSqlite(changes), SQLITE_OK) << sqlite3_errmsg(peer);
            EXPECT_EQ(DiffRows(rows, RunSqlite(shown), Compare::kOrdered), "");
        }
        if (statement) db->RemoveStatement(*statement);
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
    }
}


// A procedure called in a derived table runs once a run of its statement,
// after the statements ahead of it. SQLite has no CALL: it runs the
// procedure's statements written out in the call's place. The procedure
// notes its call in pl and answers how many calls and rows of ra it saw, so
// a second call at the run, or one made before the INSERT ahead of it, gives
// other rows in ro than SQLite's.
TEST_F(StatementRuns, AProcedureInADerivedTableRunsOnceARunAtItsPlace) {
    for (char const* text : {"CREATE TABLE pl (id INTEGER)", "CREATE TABLE tt (id INTEGER)"}) {
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE pw() BEGIN INSERT INTO pl (id) VALUES (1); "
                       "SELECT (SELECT COUNT(*) FROM pl) AS calls, COUNT(*) AS rows_seen FROM ra; END"),
              0u);
    auto text = [](std::string const& call) {
        return "INSERT INTO ra (id, k) VALUES (40, 0); "
               "INSERT INTO ro (turn, n) SELECT r.calls, r.rows_seen FROM (" +
               call + ") AS r; INSERT INTO ra (id, k) VALUES (41, 1)";
    };
    std::string const ours = text("CALL pw()");
    std::string const peerText = "INSERT INTO ra (id, k) VALUES (40, 0); INSERT INTO pl (id) VALUES (1); "
                                 "INSERT INTO ro (turn, n) SELECT r.calls, r.rows_seen FROM ("
                                 "SELECT (SELECT COUNT(*) FROM pl) AS calls, COUNT(*) AS rows_seen FROM ra) AS r; "
                                 "INSERT INTO ra (id, k) VALUES (41, 1)";
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE rp() BEGIN " + ours + "; END"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER tg AFTER INSERT ON tt FOR EACH ROW BEGIN " + ours + "; END"), 0u);
    enum class Way { kAtOnce, kKept, kKeptPoolOff, kProcedure, kKeptCall, kTrigger };
    struct Case {
        char const* name;
        Way way;
    };
    std::vector<Case> const cases = {{"the database's run of the text", Way::kAtOnce},
                                     {"a kept statement", Way::kKept},
                                     {"a kept statement, plans pool off", Way::kKeptPoolOff},
                                     {"a procedure's body", Way::kProcedure},
                                     {"a kept call of the procedure", Way::kKeptCall},
                                     {"a trigger's body", Way::kTrigger}};
    auto calls = [&] {
        Rows const rows = RunOursText("SELECT COUNT(*) FROM pl");
        return rows.size() == 1 ? Show(rows[0]) : std::string("no row");
    };
    int made = 0;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        auto* ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
        ex->put_PlansPoolEnabled(c.way != Way::kKeptPoolOff);
        bool const kept = c.way == Way::kKept || c.way == Way::kKeptPoolOff || c.way == Way::kKeptCall;
        std::string const run = c.way == Way::kProcedure || c.way == Way::kKeptCall ? "CALL rp()"
                                : c.way == Way::kTrigger                          ? "INSERT INTO tt (id) VALUES (1)"
                                                                                  : ours;
        smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String::fromUtf8(run)) : nullptr;
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE("run " + std::to_string(turn + 1));
            try {
                if (kept)
                    statement->SqlExecute();
                else
                    db->SqlExecute(String::fromUtf8(run));
            } catch (xException const& e) {
                ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
            }
            std::string const peerRun = c.way == Way::kTrigger ? "INSERT INTO tt (id) VALUES (1); " + peerText : peerText;
            ASSERT_EQ(ExecSqlite(peerRun), SQLITE_OK) << sqlite3_errmsg(peer);
            EXPECT_EQ(calls(), "(" + std::to_string(++made) + ")");
            EXPECT_EQ(DiffEveryTable(), "");
            // A write between the runs, which the next run's call must see.
            std::string const between = "INSERT INTO ra (id, k) VALUES (" + std::to_string(60 + made) + ", 2)";
            ASSERT_EQ(ExecOurs(between), 0u);
            ASSERT_EQ(ExecSqlite(between), SQLITE_OK);
        }
        if (statement) db->RemoveStatement(*statement);
        ex->put_PlansPoolEnabled(true);
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
    }
}

// The same inside a loop's body, a condition and a nested block of a
// procedure's body, run directly and as a kept call, twice each. Without a
// counterpart in SQLite, the rows are written out: pl counts the calls, ro
// keeps what each call answered (calls so far, rows of ra seen) or, after
// the condition, the calls counted.
TEST_F(StatementRuns, AProcedureInADerivedTableOfAStatementInsideABodyRunsOnceWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    struct Case {
        char const* name;
        char const* body;
        char const* afterFirst;   // ro after the first run
        char const* afterSecond;  // and after the second
    };
    std::vector<Case> const cases = {
        {"a loop's body",
         "DECLARE i INTEGER DEFAULT 0; WHILE i < 2 DO INSERT INTO ra (id, k) VALUES (70, 3); "
         "INSERT INTO ro (turn, n) SELECT r.calls, r.rows_seen FROM (CALL pw()) AS r; SET i = i + 1; END WHILE",
         "(1, 5); (2, 6)", "(1, 5); (2, 6); (3, 7); (4, 8)"},
        {"a condition",
         "INSERT INTO ra (id, k) VALUES (70, 3); IF (SELECT r.rows_seen FROM (CALL pw()) AS r) > 4 THEN "
         "INSERT INTO ro (turn, n) SELECT COUNT(*), 0 FROM pl; END IF",
         "(1, 0)", "(1, 0); (2, 0)"},
        {"a nested block",
         "INSERT INTO ra (id, k) VALUES (70, 3); BEGIN INSERT INTO ro (turn, n) SELECT r.calls, r.rows_seen "
         "FROM (CALL pw()) AS r; END",
         "(1, 5)", "(1, 5); (2, 6)"},
    };
    auto shown = [&] {
        std::string out;
        for (Row const& row : RunOursText("SELECT turn, n FROM ro ORDER BY turn, n"))
            out += (out.empty() ? "" : "; ") + Show(row);
        return out;
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        std::string const create = std::string("CREATE OR REPLACE PROCEDURE lp() BEGIN ") + c.body + " END";
        ASSERT_EQ(ExecOurs(create), 0u) << MessageOf(create);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "a kept call" : "a call");
            for (char const* text : {"DELETE FROM ra WHERE id >= 70", "DELETE FROM pl", "DELETE FROM ro"})
                ASSERT_EQ(ExecOurs(text), 0u) << text;
            smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String("CALL lp()")) : nullptr;
            for (char const* want : {c.afterFirst, c.afterSecond}) {
                try {
                    if (kept)
                        statement->SqlExecute();
                    else
                        db->SqlExecute(String("CALL lp()"));
                } catch (xException const& e) {
                    ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
                }
                EXPECT_EQ(shown(), want);
            }
            if (statement) db->RemoveStatement(*statement);
        }
    }
}

// A query over the derived table that calls (a scalar subquery, EXISTS, a
// derived table or a named query over it) runs the procedure once a run
// too: the runs its preparation makes for the outer query's columns or the
// subquery's type read the rows the call gave. Run directly and kept,
// twice each; the answers are written out (SQLite has no CALL).
TEST_F(StatementRuns, AQueryOverAProceduresDerivedTableCallsItOnceARun) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    struct Case {
        char const* text;
        char const* shown;        // what the check shows
        char const* afterFirst;   // after the first run
        char const* afterSecond;  // and after the second
    };
    std::vector<Case> const cases = {
        {"SET @c = (SELECT r.calls FROM (CALL pw()) AS r)", "SELECT @c", "(1)", "(2)"},
        {"INSERT INTO ro (turn, n) SELECT (SELECT r.calls FROM (CALL pw()) AS r), 0",
         "SELECT turn, n FROM ro ORDER BY turn", "(1, 0)", "(1, 0); (2, 0)"},
        {"INSERT INTO ro (turn, n) SELECT 9, COUNT(*) FROM ra WHERE EXISTS (SELECT 1 FROM (CALL pw()) AS r)",
         "SELECT turn, n, (SELECT COUNT(*) FROM pl) FROM ro ORDER BY turn", "(9, 4, 1)", "(9, 4, 2); (9, 4, 2)"},
        {"INSERT INTO ro (turn, n) SELECT q.calls, q.rows_seen FROM (SELECT * FROM (CALL pw()) AS r) AS q",
         "SELECT turn, n FROM ro ORDER BY turn", "(1, 4)", "(1, 4); (2, 4)"},
        {"WITH w AS (SELECT * FROM (CALL pw()) AS r) SELECT w.calls FROM w", "SELECT COUNT(*) FROM pl", "(1)",
         "(2)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            for (char const* text : {"DELETE FROM pl", "DELETE FROM ro"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
            smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String(c.text)) : nullptr;
            for (char const* want : {c.afterFirst, c.afterSecond}) {
                try {
                    if (kept)
                        statement->SqlExecute();
                    else
                        db->SqlExecute(String(c.text));
                } catch (xException const& e) {
                    ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
                }
                std::string out;
                for (Row const& row : RunOursText(c.shown)) out += (out.empty() ? "" : "; ") + Show(row);
                EXPECT_EQ(out, want);
            }
            if (statement) db->RemoveStatement(*statement);
        }
    }
}

// A HAVING that tests groups, a cursor's query and a function's RETURN
// over the derived table that calls: each calls the procedure once a run,
// where the run reaches it (a cursor's query at its OPEN), and neither
// CREATE nor the open of the database calls it. Run
// directly and kept, twice, then once more after a reopen; pl counts the
// calls, ro keeps what each run saw (the answers are written out: SQLite
// has no CALL). A second call, or one made before the INSERT ahead of it,
// gives another count or other rows.
TEST_F(StatementRuns, AHavingACursorOrAReturnOverAProceduresDerivedTableCallsItOnceARun) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    struct Case {
        char const* name;
        char const* made;  // a routine the run calls, or ""
        char const* run;
        // calls, then ro, after the first run, the second and one after a reopen
        char const* afterFirst;
        char const* afterSecond;
        char const* afterReopen;
    };
    std::vector<Case> const cases = {
        {"HAVING over groups", "",
         "INSERT INTO ro (turn, n) SELECT k, COUNT(*) FROM ra GROUP BY k "
         "HAVING COUNT(*) >= (SELECT r.calls FROM (CALL pw()) AS r)",
         "1: (0, 2); (1, 1); (2, 1)", "2: (0, 2); (0, 2); (1, 1); (2, 1)", "3: (0, 2); (0, 2); (1, 1); (2, 1)"},
        {"HAVING over the one group of an aggregate", "",
         "INSERT INTO ro (turn, n) SELECT COUNT(*), 0 FROM ra HAVING COUNT(*) > (SELECT r.calls FROM (CALL pw()) AS r) + 1",
         "1: (4, 0)", "2: (4, 0); (4, 0)", "3: (4, 0); (4, 0)"},
        {"HAVING over rows", "",
         "INSERT INTO ro (turn, n) SELECT id, k FROM ra HAVING id > (SELECT r.calls FROM (CALL pw()) AS r) + 1",
         "1: (3, 0); (4, 2)", "2: (3, 0); (4, 2); (4, 2)", "3: (3, 0); (4, 2); (4, 2)"},
        {"a cursor opened after a change",
         "CREATE PROCEDURE cp() BEGIN DECLARE v INTEGER DEFAULT 0; "
         "DECLARE c CURSOR FOR SELECT r.rows_seen FROM (CALL pw()) AS r; INSERT INTO ra (id, k) VALUES (80, 4); "
         "OPEN c; FETCH c INTO v; CLOSE c; INSERT INTO ro (turn, n) SELECT COUNT(*), v FROM pl; END",
         "CALL cp()", "1: (1, 5)", "2: (1, 5); (2, 6)", "3: (1, 5); (2, 6); (3, 7)"},
        {"a cursor over a text opened after a change",
         "CREATE PROCEDURE cp() BEGIN DECLARE q VARCHAR(100) DEFAULT 'SELECT r.rows_seen FROM (CALL pw()) AS r'; "
         "DECLARE v INTEGER DEFAULT 0; DECLARE c CURSOR FOR q; INSERT INTO ra (id, k) VALUES (80, 4); "
         "OPEN c; FETCH c INTO v; CLOSE c; INSERT INTO ro (turn, n) SELECT COUNT(*), v FROM pl; END",
         "CALL cp()", "1: (1, 5)", "2: (1, 5); (2, 6)", "3: (1, 5); (2, 6); (3, 7)"},
        {"a cursor opened twice",
         "CREATE PROCEDURE cp() BEGIN DECLARE v INTEGER DEFAULT 0; DECLARE w INTEGER DEFAULT 0; "
         "DECLARE c CURSOR FOR SELECT r.calls FROM (CALL pw()) AS r; "
         "OPEN c; FETCH c INTO v; CLOSE c; OPEN c; FETCH c INTO w; CLOSE c; INSERT INTO ro (turn, n) VALUES (v, w); END",
         "CALL cp()", "2: (1, 2)", "4: (1, 2); (3, 4)", "6: (1, 2); (3, 4); (5, 6)"},
        {"a function's RETURN",
         "CREATE FUNCTION fc() RETURNS INTEGER BEGIN RETURN (SELECT r.calls FROM (CALL pw()) AS r); END",
         "INSERT INTO ro (turn, n) VALUES (fc(), 0)", "1: (1, 0)", "2: (1, 0); (2, 0)", "3: (1, 0); (2, 0); (3, 0)"},
        {"a function's RETURN after a change",
         "CREATE FUNCTION fc() RETURNS INTEGER BEGIN INSERT INTO ra (id, k) VALUES (80, 4); "
         "RETURN (SELECT r.rows_seen FROM (CALL pw()) AS r); END",
         "INSERT INTO ro (turn, n) VALUES (fc(), 0)", "1: (5, 0)", "2: (5, 0); (6, 0)", "3: (5, 0); (6, 0); (7, 0)"},
        {"two calls joined in one FROM", "",
         "INSERT INTO ro (turn, n) SELECT r.calls, q.calls FROM (CALL pw()) AS r JOIN (CALL pw()) AS q ON 1 = 1", "2: (1, 2)",
         "4: (1, 2); (3, 4)", "6: (1, 2); (3, 4); (5, 6)"},
        {"a call in FROM and one in a subquery of the select list", "",
         "INSERT INTO ro (turn, n) SELECT r.calls, (SELECT q.calls FROM (CALL pw()) AS q) FROM (CALL pw()) AS r",
         "2: (1, 2)", "4: (1, 2); (3, 4)", "6: (1, 2); (3, 4); (5, 6)"},
        {"two calls in a procedure's statement", "CREATE PROCEDURE cp() BEGIN INSERT INTO ro (turn, n) "
         "SELECT r.calls, q.calls FROM (CALL pw()) AS r JOIN (CALL pw()) AS q ON 1 = 1; END",
         "CALL cp()", "2: (1, 2)", "4: (1, 2); (3, 4)", "6: (1, 2); (3, 4); (5, 6)"},
        {"a function called twice a run",
         "CREATE FUNCTION fc() RETURNS INTEGER BEGIN RETURN (SELECT r.calls FROM (CALL pw()) AS r); END",
         "INSERT INTO ro (turn, n) VALUES (fc(), 1), (fc(), 2)", "2: (1, 1); (2, 2)",
         "4: (1, 1); (2, 2); (3, 1); (4, 2)", "6: (1, 1); (2, 2); (3, 1); (4, 2); (5, 1); (6, 2)"},
    };
    auto shown = [&] { return CallsAndRows(); };
    auto run = [&](smart_ptr<I_SqlStatement> const& statement, char const* text) {
        try {
            if (statement)
                statement->SqlExecute();
            else
                db->SqlExecute(String(text));
        } catch (xException const& e) {
            ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
        }
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            for (char const* text : {"DROP PROCEDURE IF EXISTS cp", "DROP FUNCTION IF EXISTS fc",
                                     "DELETE FROM ra WHERE id >= 70", "DELETE FROM pl", "DELETE FROM ro"})
                ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
            if (*c.made) {
                ASSERT_EQ(ExecOurs(c.made), 0u) << MessageOf(c.made);
            }
            EXPECT_EQ(shown(), "0:") << "CREATE called the procedure";
            auto make = [&] { return kept ? db->CreateStatement(String(c.run)) : smart_ptr<I_SqlStatement>(); };
            smart_ptr<I_SqlStatement> statement = make();
            for (char const* want : {c.afterFirst, c.afterSecond}) {
                run(statement, c.run);
                EXPECT_EQ(shown(), want);
            }
            if (statement) db->RemoveStatement(*statement);
            Reopen();
            EXPECT_EQ(shown(), c.afterSecond) << "the open called the procedure";
            statement = make();
            run(statement, c.run);
            EXPECT_EQ(shown(), c.afterReopen);
            if (statement) db->RemoveStatement(*statement);
        }
    }
}

// A statement prepared when the run reaches it meets an error past the
// call (a column the call does not give, a table joined after it) at its
// first run: CREATE accepts the routine and calls nothing, the run is
// refused with the error's code and writes none of its rows. An error its
// preparation meets before the call (the FROM item ahead of it, the
// INSERT's table) refuses CREATE, which leaves no routine.
TEST_F(StatementRuns, AnErrorPastAProceduresDerivedTableShowsAtTheFirstRun) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    struct Case {
        char const* made;
        char const* run;
        std::uint32_t created;  // CREATE's code
        std::uint32_t ran;      // the run's code, after a CREATE that took
    };
    std::vector<Case> const cases = {
        {"CREATE PROCEDURE bp() BEGIN INSERT INTO ro (turn, n) SELECT r.nosuch, 0 FROM (CALL pw()) AS r; END",
         "CALL bp()", 0, 0x51500},
        {"CREATE PROCEDURE bp() BEGIN INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r "
         "JOIN nosuch ON 1 = 1; END",
         "CALL bp()", 0, 0x70503},
        {"CREATE PROCEDURE bp() BEGIN DECLARE c CURSOR FOR SELECT r.nosuch FROM (CALL pw()) AS r; OPEN c; "
         "INSERT INTO ro (turn, n) VALUES (1, 1); END",
         "CALL bp()", 0, 0x51500},
        {"CREATE PROCEDURE bp() BEGIN INSERT INTO ro (turn, n) SELECT k, COUNT(*) FROM ra GROUP BY k "
         "HAVING COUNT(*) > (SELECT r.nosuch FROM (CALL pw()) AS r); END",
         "CALL bp()", 0, 0x51500},
        {"CREATE FUNCTION bf() RETURNS INTEGER BEGIN RETURN (SELECT r.nosuch FROM (CALL pw()) AS r); END",
         "INSERT INTO ro (turn, n) VALUES (bf(), 0)", 0, 0x51500},
        {"CREATE PROCEDURE bp() BEGIN INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM nosuch "
         "JOIN (CALL pw()) AS r ON 1 = 1; END",
         "CALL bp()", 0x70503, 0},
        {"CREATE PROCEDURE bp() BEGIN INSERT INTO nosuch (a) SELECT r.calls FROM (CALL pw()) AS r; END", "CALL bp()",
         0x70503, 0},
    };
    auto count = [&](char const* table) { return CountOf(table); };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.made);
        for (char const* text : {"DROP PROCEDURE IF EXISTS bp", "DROP FUNCTION IF EXISTS bf", "DELETE FROM pl",
                                 "DELETE FROM ro"})
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        EXPECT_EQ(ExecOurs(c.made), c.created) << MessageOf(c.made);
        EXPECT_EQ(count("pl"), "(0)") << "CREATE called the procedure";
        if (c.created != 0) {
            EXPECT_EQ(ExecOurs(c.run), 0x92501u) << "the refused CREATE left a routine";
            continue;
        }
        EXPECT_EQ(ExecOurs(c.run), c.ran);
        EXPECT_EQ(count("ro"), "(0)");
    }
}

// Rows a kept statement's preparation read ahead serve the first run of
// their query only while nothing changed the tables since: a query the
// statement's first run did not reach (a subquery under a CASE no row
// took) runs first in a later run, perhaps on another thread, whose count
// of statements is its own, after a change made by the host through the
// tables themselves (no statement at all) or by a statement of another
// thread. Each run on a thread of its own, the change mirrored in SQLite.
TEST_F(StatementRuns, AChangeFromAnotherThreadOrTheHostBeforeAQuerysFirstRunIsSeen) {
    std::vector<char const*> const texts = {
        "SELECT id, CASE WHEN k > 50 THEN (SELECT SUM(id) FROM rv) END FROM ra ORDER BY id",
        "SELECT id, CASE WHEN k > 50 THEN (SELECT SUM(d.id) FROM (SELECT id FROM ra WHERE k = 0) AS d) END "
        "FROM ra ORDER BY id",
        "SELECT id, CASE WHEN k > 50 THEN (SELECT COUNT(*) FROM rv JOIN (SELECT id FROM ra WHERE k = 0) AS d "
        "ON d.id = rv.id) END FROM ra ORDER BY id",
    };
    smart_ptr<I_TableEx> ra = db->get_BaseDatabase()->get_Table(String("ra"));
    ASSERT_TRUE(ra);
    int next = 100;
    auto hostRecord = [&](long long id, long long k) {
        ra->SetBlank(kValueAccessNew);
        ra->get_Field(String("id"))->get_Value(kValueAccessNew)->put_LLong(id);
        ra->get_Field(String("k"))->get_Value(kValueAccessNew)->put_LLong(k);
        ra->AddRecord();
        ASSERT_EQ(ExecSqlite("INSERT INTO ra (id, k) VALUES (" + std::to_string(id) + ", " + std::to_string(k) + ")"),
                  SQLITE_OK);
    };
    struct Change {
        char const* name;
        std::function<void()> make;
    };
    std::vector<Change> const changes = {
        {"the host's new records",
         [&] {
             hostRecord(next++, 0);
             hostRecord(next++, 60);
         }},
        {"another thread's INSERT",
         [&] {
             int const first = next;
             next += 2;
             std::string const text = "INSERT INTO ra (id, k) VALUES (" + std::to_string(first) + ", 0), (" +
                                      std::to_string(first + 1) + ", 60)";
             std::uint32_t code = 1;
             OnANewThread([&] { code = ExecOurs(text); });
             EXPECT_EQ(code, 0u) << text;
             ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
         }},
    };
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        for (Change const& change : changes) {
            SCOPED_TRACE(change.name);
            // No row takes the CASE at first.
            ASSERT_EQ(ExecOurs("DELETE FROM ra WHERE k > 50"), 0u);
            ASSERT_EQ(ExecSqlite("DELETE FROM ra WHERE k > 50"), SQLITE_OK);
            smart_ptr<I_SqlStatement> statement = db->CreateStatement(String(text));
            for (int run = 0; run < 3; ++run) {
                SCOPED_TRACE("run " + std::to_string(run + 1));
                if (run == 1) change.make();
                Rows rows;
                OnANewThread([&] {
                    try {
                        smart_ptr<I_Cursor> cursor = statement->SqlSelect();
                        if (cursor) rows = ReadCursor(*cursor);
                    } catch (xException const& e) {
                        ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
                    }
                });
                EXPECT_EQ(DiffRows(rows, RunSqlite(text), Compare::kOrdered), "");
            }
            db->RemoveStatement(*statement);
        }
    }
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "");
}

// The same of a key-value store's pairs, which a procedure's derived table
// reads (a view's or the query's own): rows read before a change of the
// store, by the host through the store itself or by another thread's
// statement, no longer stand; and a kept query whose store query is first
// reached at a later run, on a worker that ran a statement before, sees
// each change. Stores of each kind: the database's, a temporary one, one
// in memory, a table's. SQLite has no stores: the pairs counted are the
// store's own count.
TEST_F(StatementRuns, AChangeOfAKeyValueStoreBeforeAQuerysFirstRunIsSeen) {
    struct Store {
        char const* create;
        char const* name;
        char const* table;  // the owner, for a table's store
        char const* get;
    };
    std::vector<Store> const stores = {
        {"CREATE KEYVALUE ks", "ks", nullptr, "KEYVALUE ks GET (ALL)"},
        {"CREATE TEMPORARY KEYVALUE ks", "ks", nullptr, "KEYVALUE ks GET (ALL)"},
        {"CREATE RAM KEYVALUE ks", "ks", nullptr, "KEYVALUE ks GET (ALL)"},
        {"CREATE KEYVALUE ks FOR TABLE ra", "ks", "ra", "KEYVALUE ks OF TABLE ra GET (ALL)"},
    };
    // The store's query is reached first in the second run, after the
    // change: no run before it takes the CASE.
    std::vector<char const*> const texts = {
        "SELECT CASE WHEN ? > 0 THEN (SELECT COUNT(*) FROM (CALL kp()) AS r) END FROM ra WHERE id = 1",
        "SELECT CASE WHEN ? > 0 THEN (SELECT COUNT(*) FROM kv) END FROM ra WHERE id = 1",
        "SELECT CASE WHEN ? > 0 THEN (SELECT COUNT(*) FROM ra JOIN kv ON ra.id = 1) END FROM ra WHERE id = 1",
    };
    for (Store const& store : stores) {
        SCOPED_TRACE(store.create);
        // The pairs made are numbered; the oldest left goes first.
        int next = 0;
        int removed = 0;
        for (std::string const& text :
             {std::string(store.create), "CREATE PROCEDURE kp() BEGIN " + std::string(store.get) + "; END",
              std::string("CREATE VIEW kv AS SELECT r.* FROM (CALL kp()) AS r")})
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        smart_ptr<I_KeyValueEx> const pairs = [&] {
            I_Database* base = db->get_BaseDatabase().get();
            smart_ptr<I_KeyValue> kv = store.table ? smart_ptr<I_KeyValue>(base->get_Table(String(store.table))
                                                                               ->get_KeyValue(String(store.name)))
                                                   : base->get_KeyValue(String(store.name));
            return smart_ptr<I_KeyValueEx>(
                kv ? static_cast<I_KeyValueEx*>(kv->QueryInterface(I_KeyValueEx::kIID)) : nullptr);
        }();
        ASSERT_TRUE(pairs);
        // A table's store keys its pairs by record: "1.k".
        auto key = [&](int n) { return std::string(store.table ? "1.k" : "k") + std::to_string(n); };
        struct Change {
            char const* name;
            std::function<void()> make;
        };
        std::vector<Change> const changes = {
            {"the host's new pair",
             [&] {
                 smart_ptr<I_Value> value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
                 value->put_LLong(next);
                 pairs->Upsert(String::fromUtf8(key(next++)), smart_ptr<I_Value const>(value.get()));
             }},
            {"another thread's UPSERT",
             [&] {
                 std::string const text = std::string("KEYVALUE ks") + (store.table ? " OF TABLE ra" : "") +
                                          " UPSERT ('k" + std::to_string(next++) + "' : 1)" +
                                          (store.table ? " FOR RECORD 1" : "");
                 std::uint32_t code = 1;
                 OnANewThread([&] { code = ExecOurs(text); });
                 EXPECT_EQ(code, 0u) << text << ": " << MessageOf(text);
             }},
            {"the host's removed pair", [&] { EXPECT_TRUE(pairs->Delete(String::fromUtf8(key(removed++)))); }},
        };
        for (char const* text : texts) {
            SCOPED_TRACE(text);
            for (Change const& change : changes) {
                SCOPED_TRACE(change.name);
                // Rows read before the change serve no run after it.
                ReadAheadStamp const before = ReadAheadStamp::Take(Ours()->get_BaseDatabaseEx().get());
                change.make();
                EXPECT_FALSE(before.StandsNow());
                smart_ptr<I_SqlStatement> statement = db->CreateStatement(String(text));
                for (int run = 0; run < 3; ++run) {
                    SCOPED_TRACE("run " + std::to_string(run + 1));
                    if (run > 0) change.make();
                    statement->Bind_int32(0, run);
                    Rows rows;
                    OnANewThread([&] {
                        // A worker that ran a statement of its own before.
                        if (run > 0) {
                            EXPECT_EQ(ExecOurs("SELECT 1"), 0u);
                        }
                        try {
                            smart_ptr<I_Cursor> cursor = statement->SqlSelect();
                            if (cursor) rows = ReadCursor(*cursor);
                        } catch (xException const& e) {
                            ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
                        }
                    });
                    Cell const count = run > 0 ? Cell::Int(pairs->get_PairCount()) : Cell::Null();
                    EXPECT_EQ(DiffRows(rows, {{count}}, Compare::kOrdered), "");
                }
                db->RemoveStatement(*statement);
            }
        }
        for (std::string const& text : {std::string("DROP VIEW kv"), std::string("DROP PROCEDURE kp"),
                                        std::string("DROP KEYVALUE ks") + (store.table ? " OF TABLE ra" : "")})
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
    }
}

// A function that writes (fd notes each call in pl) is called once for
// each row a statement yields where it stands, as often as the text names
// it: a select list over no table, over a table, a SET's subquery, VALUES,
// UPDATE's SET and DELETE's WHERE. SQLite's count, through a function of
// its own that counts its calls, is the reference for the texts it can
// run; SET has no SQLite form and its count is written out. Each text runs
// directly and kept, twice, then once after a reopen: a preparation that
// reads the row ahead, or a cursor that reads its first row again, calls
// more often than that.
TEST_F(StatementRuns, AFunctionThatWritesRunsOnceForEachRowAStatementYields) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    ASSERT_EQ(ExecOurs("CREATE FUNCTION fd() RETURNS INTEGER BEGIN INSERT INTO pl (id) VALUES (1); RETURN 1; END"), 0u);
    struct Case {
        char const* text;
        bool sqlite;  // SQLite runs the text too
        int calls;    // a run's calls
    };
    std::vector<Case> const cases = {
        {"INSERT INTO ro (turn, n) SELECT fd(), 0", true, 1},
        {"INSERT INTO ro (turn, n) SELECT fd(), id FROM ra", true, 4},
        {"INSERT INTO ro (turn, n) SELECT fd(), fd()", true, 2},
        {"INSERT INTO ro (turn, n) SELECT fd(), fd() FROM ra WHERE k = 0", true, 4},
        {"INSERT INTO ro (turn, n) SELECT 7, id FROM ra WHERE fd() = 1", true, 4},
        {"INSERT INTO ro (turn, n) SELECT (SELECT fd()), 0", true, 1},
        {"SET @q = (SELECT fd())", false, 1},
        {"SET @q = (SELECT fd() + fd())", false, 2},
        {"INSERT INTO ro (turn, n) VALUES (fd(), 0)", true, 1},
        {"INSERT INTO ro (turn, n) VALUES (fd(), 0), (fd(), fd())", true, 3},
        {"UPDATE ro SET n = fd()", true, 2},
        {"DELETE FROM ro WHERE turn = fd() + 4", true, 2},
    };
    int sqliteCalls = 0;
    ASSERT_EQ(sqlite3_create_function(
                  peer, "fd", 0, SQLITE_UTF8, &sqliteCalls,
                  [](sqlite3_context* context, int, sqlite3_value**) {
                      ++*static_cast<int*>(sqlite3_user_data(context));
                      sqlite3_result_int(context, 1);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    char const* const ready[] = {"DELETE FROM ro", "INSERT INTO ro (turn, n) VALUES (5, 0), (6, 0)"};
    for (Case const& c : cases) {
        if (!c.sqlite) continue;
        SCOPED_TRACE(c.text);
        for (char const* text : ready) ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
        sqliteCalls = 0;
        ASSERT_EQ(ExecSqlite(c.text), SQLITE_OK) << sqlite3_errmsg(peer);
        EXPECT_EQ(sqliteCalls, c.calls) << "SQLite's count";
    }
    auto calls = [&] {
        Rows const rows = RunOursText("SELECT COUNT(*) FROM pl");
        return rows.size() == 1 ? Show(rows[0]) : std::string("no row");
    };
    auto shown = [](int n) { return "(" + std::to_string(n) + ")"; };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            ASSERT_EQ(ExecOurs("DELETE FROM pl"), 0u);
            for (char const* text : ready) ASSERT_EQ(ExecOurs(text), 0u) << text;
            auto make = [&] { return kept ? db->CreateStatement(String(c.text)) : smart_ptr<I_SqlStatement>(); };
            auto run = [&](smart_ptr<I_SqlStatement> const& statement) {
                try {
                    if (statement)
                        statement->SqlExecute();
                    else
                        db->SqlExecute(String(c.text));
                } catch (xException const& e) {
                    ADD_FAILURE() << "failed with " << std::hex << e.get_ErrorCode();
                }
            };
            smart_ptr<I_SqlStatement> statement = make();
            EXPECT_EQ(calls(), "(0)") << "the preparation called the function";
            for (int turn = 1; turn <= 2; ++turn) {
                run(statement);
                EXPECT_EQ(calls(), shown(turn * c.calls)) << "run " << turn;
                for (char const* text : ready) ASSERT_EQ(ExecOurs(text), 0u) << text;
            }
            if (statement) db->RemoveStatement(*statement);
            Reopen();
            EXPECT_EQ(calls(), shown(2 * c.calls)) << "the open called the function";
            statement = make();
            run(statement);
            EXPECT_EQ(calls(), shown(3 * c.calls)) << "after a reopen";
            if (statement) db->RemoveStatement(*statement);
        }
    }
}

// A statement refused past a procedure's derived table leaves nothing of
// the call: pw's row in pl goes with the refusal, whether the call ran in
// the statement's preparation or its run, in and out of a transaction, and
// after a reopen pl still holds only what was kept.
TEST_F(StatementRuns, ARefusedStatementLeavesNothingOfAProcedureItCalled) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    struct Case {
        char const* made;
        std::uint32_t code;
    };
    std::vector<Case> const cases = {
        {"CREATE PROCEDURE b1() BEGIN INSERT INTO ro (turn, n) SELECT r.nosuch, 0 FROM (CALL pw()) AS r; END",
         0x51500},
        {"CREATE PROCEDURE b1() BEGIN INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r "
         "JOIN nosuch ON 1 = 1; END",
         0x70503},
        {"CREATE PROCEDURE b1() BEGIN INSERT INTO ro (turn, n) VALUES (1, 1); "
         "INSERT INTO ro (turn, n) SELECT r.nosuch, 0 FROM (CALL pw()) AS r; END",
         0x51500},
    };
    auto count = [&](char const* table) { return CountOf(table); };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.made);
        for (char const* text : {"DROP PROCEDURE IF EXISTS b1", "DELETE FROM pl", "DELETE FROM ro"})
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        ASSERT_EQ(ExecOurs(c.made), 0u) << MessageOf(c.made);
        for (bool const inTransaction : {false, true}) {
            SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
            if (inTransaction) {
                ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            }
            EXPECT_EQ(ExecOurs("CALL b1()"), c.code);
            EXPECT_EQ(count("pl"), "(0)") << "the refusal kept the call's row";
            if (inTransaction) {
                ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            }
            Reopen();
            EXPECT_EQ(count("pl"), "(0)") << "after a reopen";
        }
    }
}

// A statement over procedures' derived tables that is refused, at its
// preparation or its run, leaves nothing of the calls; one taken calls
// each procedure once. A FROM list the plain-list rule refuses first is
// prepared again as a list holding a join: the calls the first attempt
// made are not the statement's. Run directly and kept, twice each, in and
// out of a transaction, then after a reopen; pl counts the calls, ro keeps
// what the runs saw (written out: SQLite has no CALL).
TEST_F(StatementRuns, AStatementOverProceduresDerivedTablesCallsEachOnceOrLeavesNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    struct Case {
        char const* text;
        std::uint32_t code;  // each run's
        // calls, then ro, after the first run and the second
        char const* afterFirst;
        char const* afterSecond;
    };
    std::vector<Case> const cases = {
        {"SELECT * FROM (CALL pw()) AS r, (CALL pw()) AS q", 0x81514, "0:", "0:"},
        {"SELECT r.calls FROM (CALL pw()) AS r, ra", 0x81514, "0:", "0:"},
        {"INSERT INTO ro (turn, n) SELECT r.calls, q.calls FROM (CALL pw()) AS r, (CALL pw()) AS q "
         "WHERE r.calls < q.calls",
         0, "2: (1, 2)", "4: (1, 2); (3, 4)"},
        {"INSERT INTO ro (turn, n) SELECT r.calls, ra.id FROM (CALL pw()) AS r, ra WHERE ra.id > r.calls + 2", 0,
         "1: (1, 4)", "2: (1, 4)"},
        {"SELECT r.nosuch FROM (CALL pw()) AS r", 0x51500, "0:", "0:"},
        {"INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r JOIN nosuch ON 1 = 1", 0x70503, "0:",
         "0:"},
        {"INSERT INTO ro (turn, n) SELECT r.calls, q.nosuch FROM (CALL pw()) AS r, (CALL pw()) AS q "
         "WHERE r.calls < q.calls",
         0x51500, "0:", "0:"},
    };
    auto shown = [&] { return CallsAndRows(); };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            for (bool const inTransaction : {false, true}) {
                SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
                for (char const* text : {"DELETE FROM pl", "DELETE FROM ro"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
                if (inTransaction) {
                    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                }
                smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String(c.text)) : nullptr;
                for (char const* want : {c.afterFirst, c.afterSecond}) {
                    std::uint32_t code = 0;
                    if (!kept) {
                        code = ExecOurs(c.text);
                    } else {
                        try {
                            statement->SqlExecute();
                        } catch (xException const& e) {
                            code = e.get_ErrorCode();
                        }
                    }
                    EXPECT_EQ(code, c.code) << std::hex << code;
                    EXPECT_EQ(shown(), want);
                }
                if (statement) db->RemoveStatement(*statement);
                if (inTransaction) {
                    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
                }
                Reopen();
                EXPECT_EQ(shown(), c.afterSecond) << "after a reopen";
            }
        }
    }
}

// A text the host keeps, run once, then again after a change that makes
// its run refused past the call of a procedure in its derived table (the
// procedure's columns changed, a unique index its row breaks, the
// procedure's own statement refused): the refused run leaves the first
// run's rows and none of its own.
TEST_F(StatementRuns, AKeptTextRefusedPastAProceduresDerivedTableLeavesNothingOfTheCall) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    std::string const original = "CREATE OR REPLACE PROCEDURE pw() BEGIN INSERT INTO pl (id) VALUES (1); "
                                 "SELECT (SELECT COUNT(*) FROM pl) AS calls, COUNT(*) AS rows_seen FROM ra; END";
    struct Case {
        char const* name;
        char const* change;
        char const* undo;
        std::uint32_t code;  // the second run's
    };
    std::vector<Case> const cases = {
        {"the procedure gives other columns",
         "CREATE OR REPLACE PROCEDURE pw() BEGIN INSERT INTO pl (id) VALUES (1); SELECT 1 AS other; END", "", 0x51500},
        {"a unique index the run's row breaks", "CREATE UNIQUE INDEX ro_n ON ro (n)", "DROP INDEX ro_n ON ro",
         0x23503},
        {"the procedure's second statement refused",
         "CREATE TABLE pu (k INTEGER); CREATE UNIQUE INDEX pu_k ON pu (k); INSERT INTO pu (k) VALUES (1); "
         "CREATE OR REPLACE PROCEDURE pw() BEGIN INSERT INTO pl (id) VALUES (1); INSERT INTO pu (k) VALUES (1); "
         "SELECT (SELECT COUNT(*) FROM pl) AS calls, 0 AS rows_seen; END",
         "DROP TABLE pu", 0x23503},
    };
    auto count = [&](char const* table) { return CountOf(table); };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool const inTransaction : {false, true}) {
            SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
            for (char const* text : {"DELETE FROM pl", "DELETE FROM ro"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecOurs(original), 0u);
            if (inTransaction) {
                ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            }
            smart_ptr<I_SqlStatement> statement =
                db->CreateStatement(String("INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r"));
            std::uint32_t code = 0;
            try {
                statement->SqlExecute();
            } catch (xException const& e) {
                code = e.get_ErrorCode();
            }
            ASSERT_EQ(code, 0u) << std::hex << code;
            EXPECT_EQ(count("pl"), "(1)");
            ASSERT_EQ(ExecOurs(c.change), 0u) << MessageOf(c.change);
            try {
                statement->SqlExecute();
            } catch (xException const& e) {
                code = e.get_ErrorCode();
            }
            EXPECT_EQ(code, c.code) << std::hex << code;
            EXPECT_EQ(count("pl"), "(1)") << "the refused run kept its call's row";
            EXPECT_EQ(count("ro"), "(1)");
            db->RemoveStatement(*statement);
            if (inTransaction) {
                ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            }
            if (*c.undo) {
                ASSERT_EQ(ExecOurs(c.undo), 0u) << MessageOf(c.undo);
            }
            Reopen();
            EXPECT_EQ(count("pl"), "(1)") << "after a reopen";
        }
    }
}

// A function that writes (fd notes each call in pl), read through a host
// cursor: it runs once for each row the statement yields, at the run, not
// again as the cursor moves over its rows back and forth, whether the text
// runs directly or kept, and the cursor scrolls or reads forward only. A
// statement refused halfway (fu's third call breaks a unique index after
// writing its row of pl) leaves nothing of the calls before. A subquery
// that reads no enclosing row calls once a run, as SQLite runs it once.
TEST_F(StatementRuns, AFunctionThatWritesReadThroughAHostCursorRunsOnceARow) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    for (char const* text :
         {"CREATE FUNCTION fd() RETURNS INTEGER BEGIN INSERT INTO pl (id) VALUES (1); RETURN 1; END",
          "CREATE TABLE pu (k INTEGER)", "CREATE UNIQUE INDEX pu_k ON pu (k)",
          "CREATE FUNCTION fu(v INTEGER) RETURNS INTEGER BEGIN INSERT INTO pl (id) VALUES (v); "
          "INSERT INTO pu (k) VALUES (CASE WHEN v = 3 THEN 1 ELSE v END); RETURN v; END"})
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
    struct Case {
        char const* text;
        std::uint32_t code;  // the run's
        int calls;           // the rows of pl a run leaves
        std::size_t rows;    // the cursor's
    };
    std::vector<Case> const cases = {
        {"SELECT fd()", 0, 1, 1},
        {"SELECT fd() + fd() AS v", 0, 2, 1},
        {"SELECT fd(), id FROM ra", 0, 4, 4},
        {"SELECT fd(), id FROM ra ORDER BY id DESC", 0, 4, 4},
        {"SELECT id FROM ra WHERE fd() = 1", 0, 4, 4},
        {"SELECT d.v FROM (SELECT fd() AS v) AS d", 0, 1, 1},
        {"SELECT (SELECT fd()) AS v, id FROM ra", 0, 1, 4},
        {"SELECT fu(id) FROM ra ORDER BY id", 0x23503, 0, 0},
        {"SELECT id, fu(id) FROM ra WHERE k >= 0", 0x23503, 0, 0},
    };
    auto count = [&](char const* table) { return CountOf(table); };
    auto shown = [](int n) { return "(" + std::to_string(n) + ")"; };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            for (ECursorDirection const direction : {kScrollable, kForwardOnly}) {
                SCOPED_TRACE(direction == kScrollable ? "scrollable" : "forward only");
                for (char const* text : {"DELETE FROM pl", "DELETE FROM pu"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
                smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String(c.text)) : nullptr;
                for (int turn = 1; turn <= 2; ++turn) {
                    SCOPED_TRACE("run " + std::to_string(turn));
                    if (turn == 2) {
                        ASSERT_EQ(ExecOurs("DELETE FROM pu"), 0u);
                    }
                    std::uint32_t code = 0;
                    Rows forth, back;
                    try {
                        smart_ptr<I_Cursor> cursor =
                            kept ? statement->SqlSelect(kServerSide, kNoLocks, direction)
                                 : db->SqlSelect(String(c.text), kServerSide, kNoLocks, direction, nullptr);
                        ASSERT_TRUE(cursor);
                        forth = ReadCursor(*cursor);
                        if (direction == kScrollable) {
                            for (bool on = cursor->LastRecord(); on; on = cursor->PrevRecord())
                                back.insert(back.begin(), CursorRow(*cursor));
                            EXPECT_EQ(DiffRows(back, forth, Compare::kOrdered), "") << "read back";
                            ReadCursor(*cursor);
                        }
                    } catch (xException const& e) {
                        code = e.get_ErrorCode();
                    }
                    EXPECT_EQ(code, c.code) << std::hex << code;
                    EXPECT_EQ(forth.size(), c.rows);
                    EXPECT_EQ(count("pl"), shown(turn * c.calls)) << "the cursor's moves called the function";
                }
                if (statement) db->RemoveStatement(*statement);
            }
        }
    }
    Reopen();
    EXPECT_EQ(count("pl"), "(" + std::to_string(2 * cases.back().calls) + ")");
}

// A procedure's body statement over a procedure's derived table is kept or
// refused on its own, as any statement of a body: a later statement of the
// body refused (a unique index) leaves what the earlier one wrote, the
// call's row with it, exactly as the same body without the derived table
// leaves its row. Directly and kept, twice each.
TEST_F(StatementRuns, ABodysStatementOverAProceduresDerivedTableIsKeptAsAnyOther) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    for (char const* text :
         {"CREATE TABLE pu (k INTEGER)", "CREATE UNIQUE INDEX pu_k ON pu (k)", "INSERT INTO pu (k) VALUES (1)",
          "CREATE PROCEDURE lp() BEGIN SET @x = (SELECT r.calls FROM (CALL pw()) AS r); "
          "INSERT INTO ro (turn, n) VALUES (@x, 0); INSERT INTO pu (k) VALUES (1); END",
          "CREATE PROCEDURE lq() BEGIN INSERT INTO pl (id) VALUES (1); INSERT INTO ro (turn, n) "
          "SELECT COUNT(*), 0 FROM pl; INSERT INTO pu (k) VALUES (1); END"})
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
    for (char const* call : {"CALL lp()", "CALL lq()"}) {
        SCOPED_TRACE(call);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            for (char const* text : {"DELETE FROM pl", "DELETE FROM ro"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
            smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String(call)) : nullptr;
            std::string const& lq = "CALL lq()";
            for (char const* want : {"1: (1, 0)", "2: (1, 0); (2, 0)"}) {
                std::uint32_t code = 0;
                if (!kept) {
                    code = ExecOurs(call);
                } else {
                    try {
                        statement->SqlExecute();
                    } catch (xException const& e) {
                        code = e.get_ErrorCode();
                    }
                }
                EXPECT_EQ(code, 0x23503u) << std::hex << code;
                EXPECT_EQ(CallsAndRows(), want) << (lq == call ? "the body without a derived table" : "");
            }
            if (statement) db->RemoveStatement(*statement);
        }
    }
}

// Rows read ahead at one thread's preparation and looked at from another
// thread, after that thread's own preparation wrote through the calls it
// made: the other thread's calls are none of the rows' preparation's, and
// its statements are not counted with the stamp's, so the rows no longer
// stand. The same preparation's own call on its own thread still leaves
// them standing. Preparations are counted apart on each thread: the first
// of each is numbered alike unless the numbers are the process's.
TEST_F(StatementRuns, RowsReadAheadOnOneThreadDoNotStandAfterAnotherThreadsCallsWrote) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    I_DatabaseEx* base = Ours()->get_BaseDatabaseEx().get();
    ReadAheadStamp taken;
    OnANewThread([&] {
        StStatementPreparation preparation;
        taken = ReadAheadStamp::Take(base);
    });
    bool stands = true;
    bool serves = true;
    OnANewThread([&] {
        {
            StStatementPreparation preparation;
            StPreparedCall call(base);
            EXPECT_EQ(ExecOurs("INSERT INTO pl (id) VALUES (7)"), 0u);
        }
        stands = taken.StandsNow();
        zsql::StatementRuns::NoteStart();
        serves = taken.ServesTheRun();
    });
    EXPECT_FALSE(stands) << "another thread's write read as the preparation's own";
    EXPECT_FALSE(serves) << "another thread's write read as the preparation's own";
    // On the preparing thread its own call's write leaves the rows standing.
    OnANewThread([&] {
        StStatementPreparation preparation;
        {
            StPreparedCall call(base);
            EXPECT_EQ(ExecOurs("INSERT INTO pl (id) VALUES (8)"), 0u);
        }
        ReadAheadStamp const own = ReadAheadStamp::Take(base);
        EXPECT_TRUE(own.StandsNow());
        {
            StPreparedCall call(base);
            EXPECT_EQ(ExecOurs("INSERT INTO pl (id) VALUES (9)"), 0u);
        }
        EXPECT_TRUE(own.StandsNow()) << "the preparation's own later call";
        EXPECT_EQ(ExecOurs("INSERT INTO pl (id) VALUES (10)"), 0u);
        EXPECT_FALSE(own.StandsNow()) << "a statement of its own, not a call";
    });
}

// A statement refused past a procedure's derived table leaves nothing of
// the call, however the host runs it: a host cursor's Prepare and Execute,
// a statement of a dump the host loads, a block's EXECUTE of a text, an
// event's action. Refused at the
// preparation after the call (a column pw does not give), at the run (fu's
// row breaks a unique index after pw wrote), and by the plain-list rule
// after the retry as a list holding a join; twice each, in and out of a
// transaction, then after a reopen; a statement taken beside them keeps
// its call.
TEST_F(StatementRuns, AStatementRefusedPastAProceduresDerivedTableLeavesNothingHoweverTheHostRunsIt) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    for (char const* text : {"CREATE TABLE pu (k INTEGER)", "CREATE UNIQUE INDEX pu_k ON pu (k)",
                             "INSERT INTO pu (k) VALUES (1)",
                             "CREATE FUNCTION fu(v INTEGER) RETURNS INTEGER BEGIN INSERT INTO pl (id) VALUES (v); "
                             "INSERT INTO pu (k) VALUES (v); RETURN v; END"})
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
    struct Case {
        char const* text;
        std::uint32_t code;
    };
    std::vector<Case> const cases = {
        {"SELECT r.nosuch FROM (CALL pw()) AS r", 0x51500},
        {"INSERT INTO ro (turn, n) SELECT r.calls, fu(1) FROM (CALL pw()) AS r", 0x23503},
        {"SELECT r.calls, fu(1) FROM (CALL pw()) AS r", 0x23503},
        {"INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r, ra", 0x81514},
    };
    // How the host runs the text: the code it answers.
    struct Way {
        char const* name;
        std::function<std::uint32_t(std::string const&)> run;
    };
    std::vector<Way> const ways = {
        {"a host cursor's Prepare and Execute",
         [&](std::string const& text) {
             smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT id FROM ra"), kServerSide, kNoLocks);
             if (!cursor) return 1u;
             std::uint32_t code = 0;
             try {
                 cursor->Prepare(String::fromUtf8(text));
                 code = cursor->Execute();
             } catch (xException const& e) {
                 code = e.get_ErrorCode();
             }
             return code;
         }},
        {"a dump's statement",
         [&](std::string const& text) {
             std::filesystem::path const file = folder->path() / "calls.sql";
             {
                 std::ofstream out(file, std::ios::binary);
                 out << text << ";\n";
             }
             smart_ptr<I_Location> at(CreateDiskLocation(String::fromUtf8(file.string())).get());
             smart_ptr<DumpResult> result = db->LoadDump(1, at, nullptr, kDumpKindSql, "");
             // The loader counts a refused statement as handled and warns.
             return result && result->get_Warnings()->get_Count() == 1 ? 0xFFu : 0u;
         }},
        {"an EXECUTE of a block's text",
         [&](std::string const& text) {
             return ExecOurs("BEGIN DECLARE s VARCHAR(200) DEFAULT '" + text + "'; EXECUTE s; END");
         }},
        {"an event's action",
         [&](std::string const& text) {
             EventRunner& runner = dynamic_cast<SqlDatabase&>(*db).get_EventRunner();
             std::uint32_t const runs = runner.get_RunCount();
             std::uint32_t const failures = runner.get_FailureCount();
             std::string const event = "CREATE EVENT calls ON SCHEDULE AT CURRENT_TIMESTAMP DO " + text;
             if (ExecOurs(event) != 0) return 1u;
             // The runner's thread runs it; the test waits for the run, not for a time.
             for (int wait = 0; wait < 1500 && runner.get_RunCount() == runs; ++wait) {
                 runner.Wake();
                 std::this_thread::sleep_for(std::chrono::milliseconds(10));
             }
             if (runner.get_RunCount() == runs) return 2u;
             return runner.get_FailureCount() != failures ? 0xFFu : 0u;
         }},
    };
    for (Way const& way : ways) {
        SCOPED_TRACE(way.name);
        for (Case const& c : cases) {
            SCOPED_TRACE(c.text);
            // The dump and the event tell a refusal, not its code.
            std::uint32_t const code = &way == &ways[1] || &way == &ways.back() ? 0xFFu : c.code;
            for (bool const inTransaction : {false, true}) {
                // The event runs on the runner's thread, outside the host's transaction.
                if (inTransaction && &way == &ways.back()) continue;
                SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
                for (char const* text : {"DELETE FROM pl", "DELETE FROM ro"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
                if (inTransaction) {
                    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                }
                for (int turn = 1; turn <= 2; ++turn) {
                    SCOPED_TRACE("run " + std::to_string(turn));
                    EXPECT_EQ(way.run(c.text), code) << std::hex << way.run(c.text);
                    EXPECT_EQ(CallsAndRows(), "0:") << "the refused statement kept what its calls wrote";
                }
                // Taken beside them, the same way: its call stays.
                EXPECT_EQ(way.run("INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r"), 0u);
                EXPECT_EQ(CallsAndRows(), "1: (1, 0)");
                if (inTransaction) {
                    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
                }
                Reopen();
                EXPECT_EQ(CallsAndRows(), "1: (1, 0)") << "after a reopen";
            }
        }
    }
}

// A procedure a derived table calls that ends the transaction (COMMIT,
// ROLLBACK) is refused where it would, as standard SQL refuses a routine
// called by a statement that ends the transaction: the statement leaves
// nothing of the call, and a transaction the host began holds on with what
// it wrote before (a ROLLBACK of the host then takes that away). A function
// that writes in a derived table of a list the plain-list rule refuses,
// prepared again as a list holding a join, leaves nothing either. Directly
// and kept, twice each, then after a reopen.
TEST_F(StatementRuns, AProcedureThatEndsTheTransactionInADerivedTableIsRefusedLeavingNothing) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    for (char const* text :
         {"CREATE PROCEDURE pc() BEGIN INSERT INTO pl (id) VALUES (1); COMMIT; SELECT 1 AS v; END",
          "CREATE PROCEDURE pr() BEGIN INSERT INTO pl (id) VALUES (1); ROLLBACK; SELECT 1 AS v; END",
          "CREATE FUNCTION fd() RETURNS INTEGER BEGIN INSERT INTO pl (id) VALUES (1); RETURN 1; END"})
        ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
    struct Case {
        char const* text;
        std::uint32_t outside;  // the code outside a transaction
        std::uint32_t inside;   // inside one
    };
    std::vector<Case> const cases = {
        {"SELECT r.v FROM (CALL pc()) AS r", 0xA000, 0xA000},
        {"INSERT INTO ro (turn, n) SELECT r.v, 0 FROM (CALL pc()) AS r", 0xA000, 0xA000},
        {"SELECT r.v FROM (CALL pr()) AS r", 0xA000, 0xA000},
        {"INSERT INTO ro (turn, n) SELECT r.v, 0 FROM (CALL pr()) AS r", 0xA000, 0xA000},
        {"SELECT d.v, ra.id FROM (SELECT fd() AS v) AS d, ra", 0x81514, 0x81514},
        {"INSERT INTO ro (turn, n) SELECT d.v, ra.id FROM (SELECT fd() AS v) AS d, ra", 0x81514, 0x81514},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        for (bool const kept : {false, true}) {
            SCOPED_TRACE(kept ? "kept" : "directly");
            for (bool const inTransaction : {false, true}) {
                SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
                for (char const* text : {"DELETE FROM pl", "DELETE FROM ro"}) ASSERT_EQ(ExecOurs(text), 0u) << text;
                if (inTransaction) {
                    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                    ASSERT_EQ(ExecOurs("INSERT INTO ro (turn, n) VALUES (0, 0)"), 0u);
                }
                std::string const before = inTransaction ? "0: (0, 0)" : "0:";
                smart_ptr<I_SqlStatement> statement = kept ? db->CreateStatement(String(c.text)) : nullptr;
                for (int turn = 1; turn <= 2; ++turn) {
                    SCOPED_TRACE("run " + std::to_string(turn));
                    std::uint32_t code = 0;
                    if (!kept) {
                        code = ExecOurs(c.text);
                    } else {
                        try {
                            statement->SqlExecute();
                        } catch (xException const& e) {
                            code = e.get_ErrorCode();
                        }
                    }
                    EXPECT_EQ(code, inTransaction ? c.inside : c.outside) << std::hex << code;
                    EXPECT_EQ(CallsAndRows(), before) << "the refused statement kept what its call wrote";
                }
                if (statement) db->RemoveStatement(*statement);
                if (inTransaction) {
                    // Still the host's: its ROLLBACK takes the row written before.
                    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u) << MessageOf("ROLLBACK");
                    EXPECT_EQ(CallsAndRows(), "0:");
                }
                Reopen();
                EXPECT_EQ(CallsAndRows(), "0:") << "after a reopen";
            }
        }
    }
}

// A kept query whose derived table's rows its preparation read on one
// thread, first reached at a run on another thread after that thread's
// statements wrote the rows beneath through a procedure's derived table
// (a statement of its own, or one inside a block): the run reads the rows
// as they are then. The statements each thread ran before are many or
// few, so that the threads' counts of preparations and statements meet
// in some pairs.
TEST_F(StatementRuns, AKeptQueryFirstReachingItsRowsOnAnotherThreadSeesThatThreadsCallsWrites) {
    ASSERT_NO_FATAL_FAILURE(MakeCallLog());
    std::vector<char const*> const writes = {
        "INSERT INTO ro (turn, n) SELECT r.calls, 0 FROM (CALL pw()) AS r",
        "BEGIN SET @v = (SELECT r.calls FROM (CALL pw()) AS r); INSERT INTO ro (turn, n) VALUES (@v, 0); END",
    };
    char const* const text =
        "SELECT CASE WHEN ? > 0 THEN (SELECT COUNT(*) FROM (SELECT id FROM pl) AS d) END FROM ra WHERE id = 1";
    for (char const* write : writes) {
        SCOPED_TRACE(write);
        for (int before = 0; before <= 2; ++before) {
            for (int other = 0; other <= 3; ++other) {
                SCOPED_TRACE(std::to_string(before) + " statements before the preparation, " +
                             std::to_string(other) + " on the other thread");
                smart_ptr<I_SqlStatement> statement = db->CreateStatement(String(text));
                auto run = [&](int bound) {
                    statement->Bind_int32(0, bound);
                    smart_ptr<I_Cursor> cursor = statement->SqlSelect();
                    return cursor ? ReadCursor(*cursor) : Rows();
                };
                // The first run takes no CASE: the rows read ahead wait.
                OnANewThread([&] {
                    for (int i = 0; i < before; ++i) {
                        EXPECT_EQ(ExecOurs("SELECT 1"), 0u);
                    }
                    EXPECT_EQ(DiffRows(run(0), {{Cell::Null()}}, Compare::kOrdered), "");
                });
                OnANewThread([&] {
                    for (int i = 0; i < other; ++i) {
                        EXPECT_EQ(ExecOurs("SELECT 1"), 0u);
                    }
                    EXPECT_EQ(ExecOurs(write), 0u) << MessageOf(write);
                    Rows const rows = run(1);
                    EXPECT_EQ(DiffRows(rows, {{Cell::Int(std::stoll(CountOf("pl").substr(1)))}}, Compare::kOrdered),
                              "")
                        << "the rows read before the write";
                });
                db->RemoveStatement(*statement);
            }
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
