// Stored routines whose bodies read tables by subqueries over their
// parameters and variables: every call, and every turn of a loop, runs the
// body's subqueries again over the tables as they are then. SQLite has no
// stored routines: its side is the same subquery written into the
// statement as a correlated one, or the rows the routine's loop makes
// written as one query.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sql/procedural/node_flow.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

// SQLite's side of each function over an argument text.
std::string Below(std::string const& x) { return "(SELECT COUNT(*) FROM sv y WHERE y.a < " + x + ")"; }
std::string AtMost(std::string const& x) { return "(SELECT COUNT(*) FROM sv y WHERE y.a <= " + x + ")"; }
std::string SumBelow(std::string const& x) { return "COALESCE((SELECT SUM(y.b) FROM sv y WHERE y.a < " + x + "), -1)"; }
std::string Next(std::string const& x) {
    return "CASE WHEN EXISTS (SELECT 1 FROM sv y WHERE y.a = " + x + " + 1) THEN 1 ELSE 0 END";
}
std::string Twice(std::string const& x) { return "(" + Below(x) + " * 2 + " + Below(x + " + 1") + ")"; }
// The numbers a loop variable of the functions below runs through.
std::string const kTurns = "WITH RECURSIVE c(i) AS (SELECT -20 UNION ALL SELECT i + 1 FROM c WHERE i < 20) ";
// The first turn whose WHILE condition does not hold (NULL ends it too).
std::string Climb(std::string const& x) {
    return "(" + kTurns + "SELECT MIN(c.i) FROM c WHERE c.i >= 0 AND (c.i < 8 AND " + AtMost("c.i") + " < " + x +
           ") IS NOT TRUE)";
}
// The first number past x whose UNTIL condition holds.
std::string Gap(std::string const& x) {
    return "(" + kTurns + "SELECT MIN(c.i) FROM c WHERE c.i > " + x +
           " AND (c.i > 9 OR NOT EXISTS (SELECT 1 FROM sv y WHERE y.a = c.i)))";
}
// What sv_noted's procedure writes and the function answers.
std::string Noted(std::string const& x) { return "(" + Below(x) + " * 10 + " + AtMost(x) + ")"; }

class RoutineSubqueries : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        // A condition that never sees the turns' rows loops on to the limit.
        turnsBefore = LoopTurnLimit();
        SetLoopTurnLimit(1000);
        for (char const* text : {"CREATE TABLE sv (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER)",
                                 "CREATE TABLE sw (id INTEGER, n INTEGER)",
                                 "CREATE TABLE slog (id INTEGER, n INTEGER)",
                                 "CREATE TABLE swt (id INTEGER, n INTEGER)"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
        Fill();
        for (char const* text : {
                 "CREATE FUNCTION sv_below(x INTEGER) RETURNS INTEGER BEGIN "
                 "RETURN (SELECT COUNT(*) FROM sv WHERE sv.a < x); END",
                 // The subquery in a SET, then the variable returned.
                 "CREATE FUNCTION sv_sum_below(x INTEGER) RETURNS INTEGER BEGIN DECLARE s INTEGER; "
                 "SET s = (SELECT SUM(sv.b) FROM sv WHERE sv.a < x); RETURN COALESCE(s, -1); END",
                 // The subquery in an IF, and a RETURN inside it.
                 "CREATE FUNCTION sv_next(x INTEGER) RETURNS INTEGER BEGIN "
                 "IF EXISTS (SELECT 1 FROM sv WHERE sv.a = x + 1) THEN RETURN 1; END IF RETURN 0; END",
                 // Calls of another function, with different arguments.
                 "CREATE FUNCTION sv_twice(x INTEGER) RETURNS INTEGER BEGIN "
                 "RETURN sv_below(x) * 2 + sv_below(x + 1); END",
                 // A cursor over the parameter, opened at each call.
                 "CREATE FUNCTION sv_at_most(x INTEGER) RETURNS INTEGER BEGIN DECLARE k INTEGER; "
                 "DECLARE c CURSOR FOR SELECT COUNT(*) FROM sv WHERE sv.a <= x; OPEN c; FETCH c INTO k; CLOSE c; "
                 "RETURN k; END",
                 // A WHILE and a REPEAT condition over the loop's variable.
                 "CREATE FUNCTION sv_climb(x INTEGER) RETURNS INTEGER BEGIN DECLARE i INTEGER DEFAULT 0; "
                 "WHILE i < 8 AND (SELECT COUNT(*) FROM sv WHERE sv.a <= i) < x DO SET i = i + 1; END WHILE "
                 "RETURN i; END",
                 "CREATE FUNCTION sv_gap(x INTEGER) RETURNS INTEGER BEGIN DECLARE i INTEGER; SET i = x; "
                 "REPEAT SET i = i + 1; UNTIL i > 9 OR NOT EXISTS (SELECT 1 FROM sv WHERE sv.a = i) END REPEAT "
                 "RETURN i; END",
                 // A procedure called from a function: its argument and its
                 // own body read the table for each call.
                 "CREATE PROCEDURE sv_put(k INTEGER, c INTEGER, x INTEGER) BEGIN "
                 "INSERT INTO slog (id, n) VALUES (k, c * 10 + (SELECT COUNT(*) FROM sv WHERE sv.a <= x)); END",
                 "CREATE FUNCTION sv_noted(k INTEGER, x INTEGER) RETURNS INTEGER BEGIN "
                 "CALL sv_put(k, 0 + (SELECT COUNT(*) FROM sv WHERE sv.a < x), x); "
                 "RETURN (SELECT MAX(slog.n) FROM slog WHERE slog.id = k); END",
                 // Row triggers: a function and an IF over NEW in the body, a
                 // subquery over NEW in the WHEN condition.
                 "CREATE TRIGGER swt_after AFTER INSERT ON swt FOR EACH ROW BEGIN "
                 "INSERT INTO slog (id, n) VALUES (NEW.id, sv_below(NEW.n)); "
                 "IF (SELECT COUNT(*) FROM sv WHERE sv.a > NEW.n) = 1 THEN "
                 "INSERT INTO slog (id, n) VALUES (NEW.id + 200, 1); END IF END",
                 "CREATE TRIGGER swt_when BEFORE INSERT ON swt FOR EACH ROW "
                 "WHEN (SELECT COUNT(*) FROM sv WHERE sv.a < NEW.n) >= 2 BEGIN "
                 "INSERT INTO slog (id, n) VALUES (NEW.id + 100, NEW.n); END",
                 // Each turn reads the table as the turns before left it.
                 "CREATE PROCEDURE sv_fill(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; "
                 "WHILE i < n DO INSERT INTO sw (id, n) VALUES (i, sv_below(i)); SET i = i + 1; END WHILE END",
                 "CREATE PROCEDURE sv_count(n INTEGER) BEGIN DECLARE i, c INTEGER DEFAULT 0; "
                 "WHILE i < n DO SET c = (SELECT COUNT(*) FROM sw WHERE sw.n <= i); "
                 "INSERT INTO sw (id, n) VALUES (i, c); SET i = i + 1; END WHILE END",
                 "CREATE PROCEDURE sv_until(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; "
                 "WHILE (SELECT COUNT(*) FROM sw) < n DO INSERT INTO sw (id, n) VALUES (i, i); SET i = i + 1; "
                 "END WHILE END",
                 "CREATE PROCEDURE sv_repeat(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; "
                 "REPEAT INSERT INTO sw (id, n) VALUES (i, i); SET i = i + 1; UNTIL (SELECT COUNT(*) FROM sw) >= n "
                 "END REPEAT END",
                 "CREATE PROCEDURE sv_branch(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; WHILE i < n DO "
                 "IF (SELECT COUNT(*) FROM sw) < 2 THEN INSERT INTO sw (id, n) VALUES (i, 0); "
                 "ELSE INSERT INTO sw (id, n) VALUES (i, 1); END IF SET i = i + 1; END WHILE END",
                 // A RAISE message, caught by the turn's own handler.
                 "CREATE PROCEDURE sv_raise(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; WHILE i < n DO "
                 "INSERT INTO sw (id, n) VALUES (i, i); BEGIN RAISE 70010, '' || (SELECT COUNT(*) FROM sw); "
                 "EXCEPTION WHEN 70010 THEN INSERT INTO slog (id, n) VALUES (i, @@LastErrorMessage); END "
                 "SET i = i + 1; END WHILE END",
                 "CREATE PROCEDURE sv_add(k INTEGER) BEGIN INSERT INTO sw (id, n) VALUES (k, k); END",
                 "CREATE PROCEDURE sv_calls(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; "
                 "WHILE i < n DO CALL sv_add(0 + (SELECT COUNT(*) FROM sw)); SET i = i + 1; END WHILE END",
                 // A simple CASE over a subquery, and a searched one.
                 "CREATE PROCEDURE sv_cases(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; WHILE i < n DO "
                 "CASE (SELECT COUNT(*) FROM sw) WHEN 0 THEN INSERT INTO sw (id, n) VALUES (i, 10); "
                 "WHEN 1 THEN INSERT INTO sw (id, n) VALUES (i, 11); ELSE INSERT INTO sw (id, n) VALUES (i, 12); "
                 "END CASE SET i = i + 1; END WHILE END",
                 "CREATE PROCEDURE sv_searched(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; WHILE i < n DO "
                 "CASE WHEN (SELECT COUNT(*) FROM sw WHERE sw.n = 0) > 1 THEN INSERT INTO sw (id, n) VALUES (i, 1); "
                 "ELSE INSERT INTO sw (id, n) VALUES (i, 0); END CASE SET i = i + 1; END WHILE END"})
            ASSERT_EQ(ExecOurs(text), 0u) << text << ": " << MessageOf(text);
        for (std::string const& text :
             {"CREATE TRIGGER swt_after AFTER INSERT ON swt FOR EACH ROW BEGIN INSERT INTO slog (id, n) "
              "VALUES (NEW.id, " + Below("NEW.n") + "); INSERT INTO slog (id, n) "
              "SELECT NEW.id + 200, 1 WHERE (SELECT COUNT(*) FROM sv WHERE sv.a > NEW.n) = 1; END",
              std::string("CREATE TRIGGER swt_when BEFORE INSERT ON swt FOR EACH ROW "
                          "WHEN (SELECT COUNT(*) FROM sv WHERE sv.a < NEW.n) >= 2 BEGIN "
                          "INSERT INTO slog (id, n) VALUES (NEW.id + 100, NEW.n); END")})
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }

    void TearDown() override {
        SetLoopTurnLimit(turnsBefore);
        SqlDifferential::TearDown();
    }

    // The rows every case starts from: a gap (no 4), a tie (two 3) and a
    // NULL.
    void Fill() {
        for (char const* text : {"DELETE FROM sv", "DELETE FROM sw", "DELETE FROM slog", "DELETE FROM swt",
                                 "INSERT INTO sv (id, a, b) VALUES (1, 1, 10), (2, 2, 20), (3, 3, 30), (4, 5, 40), "
                                 "(5, NULL, 50), (6, 3, 60)"}) {
            ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
        }
    }

    std::uint64_t turnsBefore = 0;
};

TEST_F(RoutineSubqueries, AQueryCallsEachFunctionAnewForEachRow) {
    struct Case {
        std::string ours, sqlite;
        Compare mode = Compare::kMultiset;
    };
    std::vector<Case> const cases = {
        {"SELECT id, sv_below(a) FROM sv", "SELECT id, " + Below("sv.a") + " FROM sv"},
        {"SELECT id FROM sv WHERE sv_below(a) >= 2", "SELECT id FROM sv WHERE " + Below("sv.a") + " >= 2"},
        {"SELECT id, sv_sum_below(a) FROM sv", "SELECT id, " + SumBelow("sv.a") + " FROM sv"},
        {"SELECT id, sv_next(a) FROM sv", "SELECT id, " + Next("sv.a") + " FROM sv"},
        {"SELECT id, sv_twice(a) FROM sv", "SELECT id, " + Twice("sv.a") + " FROM sv"},
        {"SELECT id, sv_at_most(a) FROM sv", "SELECT id, " + AtMost("sv.a") + " FROM sv"},
        {"SELECT id, sv_climb(a), sv_climb(id) FROM sv",
         "SELECT id, " + Climb("sv.a") + ", " + Climb("sv.id") + " FROM sv"},
        {"SELECT id, sv_gap(a), sv_gap(id - 1) FROM sv",
         "SELECT id, " + Gap("sv.a") + ", " + Gap("(sv.id - 1)") + " FROM sv"},
        {"SELECT id, sv_noted(id, a) FROM sv", "SELECT id, " + Noted("sv.a") + " FROM sv"},
        {"SELECT id, sv_below(a + 1) - sv_below(a) FROM sv",
         "SELECT id, " + Below("sv.a + 1") + " - " + Below("sv.a") + " FROM sv"},
        // Ties of the answers, in order.
        {"SELECT id, sv_below(6 - id) AS k FROM sv ORDER BY k, id",
         "SELECT id, " + Below("6 - sv.id") + " AS k FROM sv ORDER BY k, id", Compare::kOrdered},
        {"SELECT SUM(sv_below(a)), MAX(sv_sum_below(a)), COUNT(DISTINCT sv_at_most(a)) FROM sv",
         "SELECT SUM(" + Below("sv.a") + "), MAX(" + SumBelow("sv.a") + "), COUNT(DISTINCT " + AtMost("sv.a") +
             ") FROM sv"},
        {"SELECT x.id, sv_below(z.a) FROM sv x JOIN sv z ON z.id = x.id + 1",
         "SELECT x.id, " + Below("z.a") + " FROM sv x JOIN sv z ON z.id = x.id + 1"},
        {"SELECT d.k, sv_below(d.k) FROM (SELECT a + 1 AS k FROM sv) d",
         "SELECT d.k, " + Below("d.k") + " FROM (SELECT a + 1 AS k FROM sv) d"},
        // Constant arguments, NULL among them.
        {"SELECT sv_below(1), sv_below(3), sv_below(9), sv_below(NULL), sv_at_most(NULL), sv_gap(NULL), "
         "sv_climb(NULL), sv_next(NULL) FROM sv WHERE id = 1",
         "SELECT " + Below("1") + ", " + Below("3") + ", " + Below("9") + ", " + Below("NULL") + ", " +
             AtMost("NULL") + ", " + Gap("NULL") + ", " + Climb("NULL") + ", " + Next("NULL") +
             " FROM sv WHERE id = 1"},
    };
    for (int round = 0; round < 2; ++round) {
        if (round == 1) Reopen();
        for (Case const& c : cases) {
            SCOPED_TRACE(c.ours);
            EXPECT_EQ(DiffersAsText(c.ours, c.sqlite.c_str(), c.mode), "") << (round ? "after the reopen" : "");
        }
    }
}

// A data change whose values or condition call a function: each call sees
// the table as the records written before it left it. The tables are
// compared after a reopen, and read by the functions again.
TEST_F(RoutineSubqueries, ADataChangeCallsEachFunctionAnewForEachRecord) {
    struct Case {
        std::string ours, sqlite;
        char const* count = nullptr;  // SQLite's count of ours, when its statements count apart
    };
    std::vector<Case> const cases = {
        {"UPDATE sv SET b = sv_below(a)", "UPDATE sv SET b = " + Below("sv.a")},
        // The function reads the column the statement writes.
        {"UPDATE sv SET b = sv_sum_below(a) + 1", "UPDATE sv SET b = " + SumBelow("sv.a") + " + 1"},
        {"UPDATE sv SET b = sv_twice(a), a = a + 1 WHERE id < 5",
         "UPDATE sv SET b = " + Twice("sv.a") + ", a = a + 1 WHERE id < 5"},
        {"UPDATE sv SET a = sv_at_most(a) + 1", "UPDATE sv SET a = " + AtMost("sv.a") + " + 1"},
        {"UPDATE sv SET b = sv_climb(a), a = sv_gap(a)", "UPDATE sv SET b = " + Climb("sv.a") + ", a = " + Gap("sv.a")},
        {"UPDATE sv SET b = 0 WHERE sv_below(a) >= 2", "UPDATE sv SET b = 0 WHERE " + Below("sv.a") + " >= 2"},
        {"UPDATE sv SET b = sv_next(a) WHERE sv_below(a) < 3",
         "UPDATE sv SET b = " + Next("sv.a") + " WHERE " + Below("sv.a") + " < 3"},
        {"UPDATE sv SET b = sv_noted(id, a)",
         "INSERT INTO slog (id, n) SELECT id, " + Noted("sv.a") + " FROM sv; UPDATE sv SET b = " + Noted("sv.a"),
         "SELECT COUNT(*) FROM sv"},
        {"DELETE FROM sv WHERE sv_below(a) = 1 OR sv_next(a) = 0",
         "DELETE FROM sv WHERE " + Below("sv.a") + " = 1 OR " + Next("sv.a") + " = 0"},
        {"INSERT INTO sw (id, n) SELECT id, sv_below(a) FROM sv",
         "INSERT INTO sw (id, n) SELECT id, " + Below("sv.a") + " FROM sv"},
        {"INSERT INTO sw (id, n) SELECT id, sv_twice(a) FROM sv WHERE sv_next(a) = 1",
         "INSERT INTO sw (id, n) SELECT id, " + Twice("sv.a") + " FROM sv WHERE " + Next("sv.a") + " = 1"},
        {"INSERT INTO sw (id, n) VALUES (1, sv_below(2)), (2, sv_below(4)), (3, sv_sum_below(3)), (4, sv_gap(NULL))",
         "INSERT INTO sw (id, n) VALUES (1, " + Below("2") + "), (2, " + Below("4") + "), (3, " + SumBelow("3") +
             "), (4, " + Gap("NULL") + ")"},
        // Row triggers, once for each record.
        {"INSERT INTO swt (id, n) SELECT id, a FROM sv", "INSERT INTO swt (id, n) SELECT id, a FROM sv"},
        {"INSERT INTO swt (id, n) SELECT id, sv_below(a) + 1 FROM sv",
         "INSERT INTO swt (id, n) SELECT id, " + Below("sv.a") + " + 1 FROM sv"},
        {"INSERT INTO swt (id, n) VALUES (1, 2), (2, 4), (3, NULL), (4, 3), (5, 6)",
         "INSERT INTO swt (id, n) VALUES (1, 2), (2, 4), (3, NULL), (4, 3), (5, 6)"},
    };
    std::string const read = "SELECT id, a, b, sv_below(b), sv_at_most(a), sv_climb(a), sv_gap(a) FROM sv";
    std::string const theirRead = "SELECT id, a, b, " + Below("sv.b") + ", " + AtMost("sv.a") + ", " + Climb("sv.a") +
                                  ", " + Gap("sv.a") + " FROM sv";
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ours);
        Fill();
        EXPECT_EQ(DiffersAsChange(c.ours, c.sqlite.c_str(), c.count), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "");
        EXPECT_EQ(DiffersAsText(read, theirRead.c_str(), Compare::kMultiset), "");
    }
}

// A procedure's loop: each turn's call, SET, IF, CASE, RAISE message, CALL
// argument and loop condition read the table as the turns before left it.
TEST_F(RoutineSubqueries, EachTurnOfAProcedureLoopReadsTheTableAnew) {
    struct Case {
        char const* call;
        std::string sqlite;
    };
    std::vector<Case> const cases = {
        {"CALL sv_fill(7)", "INSERT INTO sw (id, n) WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c "
                            "WHERE i < 6) SELECT i, " + Below("c.i") + " FROM c"},
        // Turn i counts the rows of the turns before whose n is at most i.
        {"CALL sv_count(5)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 1), (2, 2), (3, 3), (4, 4)"},
        {"CALL sv_until(4)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 1), (2, 2), (3, 3)"},
        {"CALL sv_repeat(3)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 1), (2, 2)"},
        {"CALL sv_branch(4)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 0), (2, 1), (3, 1)"},
        {"CALL sv_raise(3)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 1), (2, 2); "
                             "INSERT INTO slog (id, n) VALUES (0, 1), (1, 2), (2, 3)"},
        {"CALL sv_calls(3)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 1), (2, 2)"},
        {"CALL sv_cases(4)", "INSERT INTO sw (id, n) VALUES (0, 10), (1, 11), (2, 12), (3, 12)"},
        {"CALL sv_searched(4)", "INSERT INTO sw (id, n) VALUES (0, 0), (1, 0), (2, 1), (3, 1)"},
    };
    for (int round = 0; round < 2; ++round) {
        for (Case const& c : cases) {
            SCOPED_TRACE(c.call);
            Fill();
            EXPECT_EQ(ExecOurs(c.call), 0u);
            ASSERT_EQ(ExecSqlite(c.sqlite), SQLITE_OK) << sqlite3_errmsg(peer);
            // The second round reads the rows back from the files.
            if (round == 1) Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << (round ? "after the reopen" : "");
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
