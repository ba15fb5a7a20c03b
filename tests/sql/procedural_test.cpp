// Procedural SQL run as text: blocks with their variables and scopes, the
// control statements, stored procedures with their parameters and CALL,
// SQL functions in queries; each program's result is read again after the
// database is closed and opened, where the stored routines come back from
// their text.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "kernel/process/fake_client_handler.h"
#include "kernel/process/process_settings.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/procedural/node_flow.h"
#include "sql/query_result.h"
#include "sql_differential.h"

namespace orx::zsql::test {
namespace {

class Procedural : public SqlDifferential {
protected:
    // Empty when the text runs; else the error's code (hex) and text.
    std::string FailureOf(std::string const& text) {
        try {
            db->SqlExecute(String::fromUtf8(text));
        } catch (xException const& e) {
            char code[16];
            std::snprintf(code, sizeof code, "%X", e.get_ErrorCode());
            return std::string(code) + " " + e.get_ErrorString().toUtf8();
        }
        return "";
    }
    // The rows of a query as one line.
    std::string Answer(std::string const& query) {
        std::string out;
        for (Row const& row : RunOursText(query)) out += Show(row) + ";";
        return out;
    }
    // Each program's script runs once and its query answers (runs times);
    // after a close and reopen every query answers again (user variables
    // live with the process; the tables and the stored routines come back
    // from the files). Then each program with a rerun runs the rest of its
    // script from there once more, over the reopened files and routines,
    // and its query answers as the first run did: the user variables it
    // reads are emptied first, so an answer kept from before cannot pass.
    // Each script is refused with its code before anything of it runs: the
    // user variable that each sets first keeps its 0.
    template <class Refusals>
    void RefusedBeforeAnyRuns(Refusals const& cases, std::string const& variable) {
        ASSERT_EQ(FailureOf("SET " + variable + " = 0"), "");
        for (auto const& c : cases) {
            EXPECT_EQ(FailureOf(c.script).substr(0, 5), c.error) << c.script;
            EXPECT_EQ(Answer("SELECT " + variable), "(0);") << "nothing of it ran: " << c.script;
        }
    }
    template <class Programs>
    void RunThenReopen(Programs const& programs, int runs = 1) {
        for (auto const& p : programs) {
            SCOPED_TRACE(p.what);
            ASSERT_EQ(FailureOf(p.script), "") << p.script;
            for (int run = 1; run <= runs; ++run) EXPECT_EQ(Answer(p.query), p.answer) << "run " << run;
        }
        Reopen();
        for (auto const& p : programs) {
            SCOPED_TRACE(std::string("after a reopen: ") + p.what);
            EXPECT_EQ(Answer(p.query), p.answer);
        }
        for (auto const& p : programs) {
            if (!p.rerun) continue;
            SCOPED_TRACE(std::string("run again after a reopen: ") + p.what);
            std::string const script(p.script);
            std::size_t const from = script.find(p.rerun);
            ASSERT_NE(from, std::string::npos) << p.rerun;
            for (std::string const& variable : UserVariablesOf(p.query))
                ASSERT_EQ(FailureOf("SET " + variable + " = NULL"), "");
            ASSERT_EQ(FailureOf(script.substr(from)), "") << script.substr(from);
            EXPECT_EQ(Answer(p.query), p.answer);
        }
    }
    static std::vector<std::string> UserVariablesOf(std::string const& query) {
        std::vector<std::string> names;
        for (std::size_t at = query.find('@'); at != std::string::npos; at = query.find('@', at + 1)) {
            std::size_t end = at + 1;
            while (end < query.size() && (std::isalnum(static_cast<unsigned char>(query[end])) || query[end] == '_')) ++end;
            if (end > at + 1) names.push_back(query.substr(at, end - at));
        }
        return names;
    }
};

struct Program {
    char const* what;
    char const* script;  // run once
    char const* query;   // its answer is checked, before and after a reopen
    char const* answer;
    // After the reopen the script runs again from the first place this
    // text stands in it (what comes before, such as CREATE statements,
    // stays done); none: it runs once.
    char const* rerun = nullptr;
};

Program const kPrograms[] = {
    {"a default and an expression", "BEGIN DECLARE x INTEGER DEFAULT 5; SET @p1 = x + 1; END", "SELECT @p1", "(6);", "BEGIN"},
    {"a variable without default holds the empty value of its type", "BEGIN DECLARE x INTEGER; SET @p2 = x; END",
     "SELECT @p2", "(0);", "BEGIN"},
    {"several names, one type", "BEGIN DECLARE a, b INTEGER DEFAULT 2; SET a = a + b; SET @p3 = a * 10 + b; END",
     "SELECT @p3", "(42);", "BEGIN"},
    {"an inner block sees the outer variables and shadows none of them",
     "BEGIN DECLARE x INTEGER DEFAULT 1; BEGIN DECLARE y INTEGER DEFAULT 2; SET x = x + y; END SET @p4 = x; END",
     "SELECT @p4", "(3);", "BEGIN"},
    {"an inner variable hides an outer one of its name",
     "BEGIN DECLARE x INTEGER DEFAULT 1; BEGIN DECLARE x INTEGER DEFAULT 7; SET @p5 = x; END SET @p5 = @p5 * 10 + x; END",
     "SELECT @p5", "(71);", "BEGIN"},
    {"IF, ELSEIF and ELSE",
     "BEGIN DECLARE i INTEGER DEFAULT 0; SET @p6 = ''; WHILE i < 4 DO "
     "IF i = 0 THEN SET @p6 = @p6 || 'a'; ELSEIF i = 1 THEN SET @p6 = @p6 || 'b'; ELSEIF i = 1 THEN SET @p6 = @p6 || 'x'; "
     "ELSE SET @p6 = @p6 || 'c'; END IF SET i = i + 1; END WHILE END",
     "SELECT @p6", "('abcc');", "BEGIN"},
    {"IF without a branch that holds runs nothing",
     "BEGIN SET @p7 = 1; IF 1 = 2 THEN SET @p7 = 2; ELSEIF 2 = 3 THEN SET @p7 = 3; END IF END", "SELECT @p7", "(1);", "BEGIN"},
    {"WHILE with a false condition runs no turn",
     "BEGIN SET @p8 = 0; WHILE 1 = 0 DO SET @p8 = 1; END WHILE END", "SELECT @p8", "(0);", "BEGIN"},
    {"REPEAT runs once when UNTIL holds at once",
     "BEGIN SET @p9 = 0; REPEAT SET @p9 = @p9 + 1; UNTIL 1 = 1 END REPEAT END", "SELECT @p9", "(1);", "BEGIN"},
    {"REPEAT until the count",
     "BEGIN DECLARE n INTEGER DEFAULT 0; REPEAT SET n = n + 3; UNTIL n >= 10 END REPEAT SET @p10 = n; END",
     "SELECT @p10", "(12);", "BEGIN"},
    {"LOOP ends by LEAVE in an IF",
     "BEGIN DECLARE n INTEGER DEFAULT 0; LOOP SET n = n + 1; IF n = 5 THEN LEAVE END IF END LOOP SET @p11 = n; END",
     "SELECT @p11", "(5);", "BEGIN"},
    {"ITERATE skips the rest of the turn",
     "BEGIN DECLARE i, s INTEGER DEFAULT 0; WHILE i < 10 DO SET i = i + 1; IF i % 2 = 0 THEN ITERATE END IF "
     "SET s = s + i; END WHILE SET @p12 = s; END",
     "SELECT @p12", "(25);", "BEGIN"},
    {"ITERATE in a REPEAT still tests UNTIL",
     "BEGIN DECLARE i INTEGER DEFAULT 0; REPEAT SET i = i + 1; ITERATE UNTIL i >= 3 END REPEAT SET @p13 = i; END",
     "SELECT @p13", "(3);", "BEGIN"},
    {"LEAVE leaves the innermost loop only",
     "BEGIN DECLARE i, j, s INTEGER DEFAULT 0; WHILE i < 3 DO SET i = i + 1; SET j = 0; "
     "lbl: LOOP SET j = j + 1; SET s = s + 1; IF j = 2 THEN LEAVE lbl END IF END LOOP lbl END WHILE SET @p14 = s; END",
     "SELECT @p14", "(6);", "BEGIN"},
    {"LEAVE outside a loop ends the block",
     "BEGIN SET @p15 = 1; LEAVE SET @p15 = 2; END", "SELECT @p15", "(1);", "BEGIN"},
    {"a loop body in a nested block is left by LEAVE as well",
     "BEGIN DECLARE n INTEGER DEFAULT 0; WHILE n < 100 DO BEGIN SET n = n + 1; IF n = 4 THEN LEAVE END IF END END WHILE "
     "SET @p16 = n; END",
     "SELECT @p16", "(4);", "BEGIN"},
    {"a block's statements change a table",
     "CREATE TABLE pt1 (k INTEGER, v VARCHAR(20)); "
     "BEGIN DECLARE i INTEGER DEFAULT 1; DELETE FROM pt1; WHILE i <= 5 DO INSERT INTO pt1 VALUES (i, 'r' || CAST(i AS VARCHAR(5))); "
     "SET i = i + 1; END WHILE UPDATE pt1 SET v = 'even' WHERE k % 2 = 0; END",
     "SELECT k, v FROM pt1 ORDER BY k", "(1, 'r1');(2, 'even');(3, 'r3');(4, 'even');(5, 'r5');", "BEGIN"},
    {"variables in the conditions of the block's queries",
     "CREATE TABLE pt2 (k INTEGER); INSERT INTO pt2 VALUES (1), (2), (3), (4); "
     "BEGIN DECLARE lo INTEGER DEFAULT 2; DELETE FROM pt2 WHERE k < lo; END",
     "SELECT k FROM pt2 ORDER BY k", "(2);(3);(4);", "BEGIN"},
    {"a list of variables from a one-row query",
     "CREATE TABLE pt3 (k INTEGER, v VARCHAR(10)); INSERT INTO pt3 VALUES (1, 'one'), (2, 'two'); "
     "BEGIN DECLARE a INTEGER; DECLARE b VARCHAR(10); a, b = SELECT k, v FROM pt3 WHERE k = 2; "
     "SET @p19 = b || CAST(a AS VARCHAR(3)); END",
     "SELECT @p19", "('two2');", "BEGIN"},
    {"a variable from an aggregate",
     "CREATE TABLE pt4 (k INTEGER); INSERT INTO pt4 VALUES (4), (9), (2); "
     "BEGIN DECLARE m INTEGER; m = SELECT MAX(k) FROM pt4; SET @p19b = m; END",
     "SELECT @p19b", "(9);", "BEGIN"},
    {"a procedure with IN and OUT parameters",
     "CREATE PROCEDURE pp_add(a INTEGER, b INTEGER, OUT c INTEGER) BEGIN SET c = a + b; END; "
     "BEGIN DECLARE r INTEGER DEFAULT 0; CALL pp_add(2, 40, r); SET @p20 = r; END",
     "SELECT @p20", "(42);", "BEGIN DECLARE r"},
    {"a procedure's default parameter",
     "CREATE PROCEDURE pp_def(a INTEGER, b INTEGER = 5) BEGIN SET @p21 = a * b; END; CALL pp_def(3)",
     "SELECT @p21", "(15);", "CALL pp_def"},
    {"procedures calling each other",
     "CREATE PROCEDURE pp_twice(INOUT v INTEGER) BEGIN SET v = v * 2; END; "
     "CREATE PROCEDURE pp_four(INOUT v INTEGER) BEGIN CALL pp_twice(v); CALL pp_twice(v); END; "
     "BEGIN DECLARE x INTEGER DEFAULT 3; CALL pp_four(x); SET @p22 = x; END",
     "SELECT @p22", "(12);", "BEGIN DECLARE x"},
    {"a recursive procedure",
     "CREATE PROCEDURE pp_fact(n INTEGER, INOUT acc INTEGER) BEGIN IF n > 1 THEN SET acc = acc * n; "
     "CALL pp_fact(n - 1, acc); END IF END; "
     "BEGIN DECLARE a INTEGER DEFAULT 1; CALL pp_fact(6, a); SET @p23 = a; END",
     "SELECT @p23", "(720);", "BEGIN DECLARE a"},
    {"RETURN without a value ends a procedure",
     "CREATE PROCEDURE pp_ret() BEGIN SET @p24 = 1; RETURN; SET @p24 = 2; END; CALL pp_ret()", "SELECT @p24", "(1);", "CALL pp_ret"},
    {"a procedure's body writes a table",
     "CREATE TABLE pt5 (k INTEGER); CREATE PROCEDURE pp_fill(n INTEGER) BEGIN DECLARE i INTEGER DEFAULT 0; "
     "DELETE FROM pt5; WHILE i < n DO SET i = i + 1; INSERT INTO pt5 VALUES (i * i); END WHILE END; CALL pp_fill(4)",
     "SELECT k FROM pt5 ORDER BY k", "(1);(4);(9);(16);", "CALL pp_fill"},
    {"a function in a query",
     "CREATE TABLE pt6 (k INTEGER); INSERT INTO pt6 VALUES (1), (2), (3); "
     "CREATE FUNCTION pf_sq(x INTEGER) RETURNS INTEGER BEGIN RETURN x * x + 1; END",
     "SELECT k, pf_sq(k) FROM pt6 ORDER BY k", "(1, 2);(2, 5);(3, 10);"},
    {"a function with a loop and a text result",
     "CREATE FUNCTION pf_rep(s VARCHAR(10), n INTEGER) RETURNS VARCHAR(100) BEGIN DECLARE r VARCHAR(100) DEFAULT ''; "
     "DECLARE i INTEGER DEFAULT 0; WHILE i < n DO SET r = r || s; SET i = i + 1; END WHILE RETURN r; END",
     "SELECT pf_rep('ab', 3)", "('ababab');"},
    {"a function without RETURN gives NULL",
     "CREATE FUNCTION pf_none(x INTEGER) RETURNS INTEGER BEGIN IF x > 0 THEN RETURN x; END IF END",
     "SELECT pf_none(4), COALESCE(pf_none(-1), 99)", "(4, 99);"},
    {"a function in a WHERE condition",
     "CREATE TABLE pt7 (k INTEGER); INSERT INTO pt7 VALUES (1), (2), (3), (4), (5); "
     "CREATE FUNCTION pf_odd(x INTEGER) RETURNS INTEGER BEGIN RETURN x % 2; END",
     "SELECT k FROM pt7 WHERE pf_odd(k) = 1 ORDER BY k", "(1);(3);(5);"},
};

TEST_F(Procedural, ProgramsAnswerBeforeAndAfterAReopen) { RunThenReopen(kPrograms); }

// Stored routines called again after the reopen run from their stored text.
TEST_F(Procedural, RoutinesRunFromTheirStoredTextAfterAReopen) {
    ASSERT_EQ(FailureOf("CREATE PROCEDURE pr_set(v INTEGER) BEGIN SET @pr = v + 100; END"), "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION fr_neg(v INTEGER) RETURNS INTEGER BEGIN RETURN 0 - v; END"), "");
    Reopen();
    ASSERT_EQ(FailureOf("CALL pr_set(5)"), "");
    EXPECT_EQ(Answer("SELECT @pr, fr_neg(8)"), "(105, -8);");
    Reopen();
    EXPECT_EQ(Answer("SELECT fr_neg(fr_neg(3))"), "(3);");
}

struct Refusal {
    char const* script;
    char const* error;  // the start of our error: the code in hex
};

TEST_F(Procedural, RefusedProgramsNameTheirError) {
    ASSERT_EQ(FailureOf("CREATE PROCEDURE pq(a INTEGER, b INTEGER = 1) BEGIN SET @pq = a; END"), "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION fq(a INTEGER) RETURNS INTEGER BEGIN RETURN; END"), "");
    Refusal const cases[] = {
        {"CALL nowhere()", "92501"},
        {"CALL pq()", "21501"},
        {"CALL pq(1, 2, 3)", "21502"},
        {"CREATE PROCEDURE pq() BEGIN END", "92502"},
        {"DROP PROCEDURE nowhere", "92501"},
        {"BEGIN DECLARE x INTEGER; DECLARE x INTEGER; END", "93501"},
        {"CREATE PROCEDURE pd(a INTEGER, a INTEGER) BEGIN END", "93501"},
        {"CREATE PROCEDURE pr2() BEGIN RETURN 1; END; CALL pr2()", "55502"},
        {"SELECT fq(1)", "55502"},
        {"BEGIN ITERATE END", "55502"},
        {"BEGIN WHILE 1 = 1 DO BEGIN ITERATE END END WHILE END", "55502"},
        {"SET @@LastErrorNumber = 1", "93503"},
        {"CREATE PROCEDURE pself() BEGIN CALL pself(); END; CALL pself()", "55502"},
        {"CREATE FUNCTION fq(a INTEGER) RETURNS INTEGER BEGIN RETURN a; END", "94503"},
    };
    for (Refusal const& c : cases) {
        SCOPED_TRACE(c.script);
        std::string failure = FailureOf(c.script);
        EXPECT_EQ(failure.substr(0, std::string(c.error).size()), c.error) << failure;
    }
    // A refused second CREATE leaves the first function working.
    EXPECT_EQ(FailureOf("DROP FUNCTION fq"), "");
    EXPECT_EQ(FailureOf("DROP FUNCTION IF EXISTS fq"), "");
    EXPECT_EQ(FailureOf("DROP PROCEDURE IF EXISTS nowhere"), "");
}

// A loop that never ends stops at the turn limit with a coded error.
TEST_F(Procedural, ALoopWithoutEndStopsAtTheTurnLimit) {
    std::uint64_t const before = LoopTurnLimit();
    SetLoopTurnLimit(1000);
    std::string failure = FailureOf("BEGIN DECLARE i INTEGER DEFAULT 0; WHILE 1 = 1 DO SET i = i + 1; END WHILE END");
    std::string loop = FailureOf("BEGIN LOOP SET @x = 1; END LOOP END");
    std::string repeat = FailureOf("BEGIN REPEAT SET @x = 1; UNTIL 1 = 0 END REPEAT END");
    SetLoopTurnLimit(before);
    EXPECT_EQ(failure.substr(0, 5), "55502") << failure;
    EXPECT_EQ(loop.substr(0, 5), "55502") << loop;
    EXPECT_EQ(repeat.substr(0, 5), "55502") << repeat;
}

// The second half of the language: CASE, the EXCEPTION part with RAISE,
// cursors in every direction, EXECUTE of a built text with USING, PRINT.
Program const kMorePrograms[] = {
    {"a searched CASE takes its first WHEN that holds",
     "BEGIN DECLARE i INTEGER DEFAULT 0; SET @q1 = ''; WHILE i < 4 DO CASE WHEN i < 1 THEN SET @q1 = @q1 || 'a'; "
     "WHEN i < 3 THEN SET @q1 = @q1 || 'b'; ELSE SET @q1 = @q1 || 'c'; END CASE SET i = i + 1; END WHILE END",
     "SELECT @q1", "('abbc');", "BEGIN"},
    {"a simple CASE compares its operand; no WHEN and no ELSE runs nothing",
     "BEGIN DECLARE k INTEGER DEFAULT 2; SET @q2 = 0; CASE k WHEN 1 THEN SET @q2 = 10; WHEN 2 THEN SET @q2 = 20; "
     "END CASE CASE k WHEN 5 THEN SET @q2 = 50; END CASE END",
     "SELECT @q2", "(20);", "BEGIN"},
    {"a handler catches an error by its code and the block ends normally",
     "CREATE TABLE qt1 (k INTEGER UNIQUE); INSERT INTO qt1 VALUES (1); "
     "BEGIN SET @q3 = 'before'; INSERT INTO qt1 VALUES (1); SET @q3 = 'not reached'; "
     "EXCEPTION WHEN 70001 THEN SET @q3 = 'no'; WHEN OTHERS THEN SET @q3 = 'caught'; END",
     "SELECT @q3", "('caught');", "BEGIN"},
    {"RAISE of a user error reaches the handler of its code, every list that holds it runs",
     "BEGIN SET @q4 = ''; RAISE 70010, 'mine'; EXCEPTION WHEN 70010 OR 70011 THEN SET @q4 = @q4 || 'x'; "
     "WHEN 70010 THEN SET @q4 = @q4 || @@LastErrorMessage; WHEN OTHERS THEN SET @q4 = 'others'; END",
     "SELECT @q4", "('xmine');", "BEGIN"},
    {"RAISE in a handler goes to the enclosing block",
     "BEGIN SET @q5 = ''; BEGIN RAISE 70020; EXCEPTION WHEN 70020 THEN SET @q5 = 'inner'; RAISE; END "
     "EXCEPTION WHEN 70020 THEN SET @q5 = @q5 || ' outer'; END",
     "SELECT @q5", "('inner outer');", "BEGIN"},
    {"a handler of a procedure catches what its body throws",
     "CREATE PROCEDURE qp_safe(d INTEGER) BEGIN IF d = 0 THEN RAISE 70040; END IF SET @q6 = 10 / d; "
     "EXCEPTION WHEN 70040 THEN SET @q6 = -1; END; CALL qp_safe(0)",
     "SELECT @q6", "(-1);", "CALL qp_safe"},
    {"a cursor read forwards to its end, the end caught",
     "CREATE TABLE qt2 (k INTEGER, v VARCHAR(5)); INSERT INTO qt2 VALUES (1, 'a'), (2, 'b'), (3, 'c'); "
     "BEGIN DECLARE k INTEGER; DECLARE v VARCHAR(5); DECLARE c CURSOR FOR SELECT k, v FROM qt2 ORDER BY k; "
     "SET @q7 = ''; OPEN c; FETCH c INTO k, v; LOOP SET @q7 = @q7 || v; FETCH NEXT FROM c INTO k, v; END LOOP "
     "EXCEPTION WHEN 56503 THEN CLOSE c; END",
     "SELECT @q7", "('abc');", "BEGIN"},
    {"a cursor fetched in every direction",
     "CREATE TABLE qt3 (k INTEGER); INSERT INTO qt3 VALUES (10), (20), (30), (40), (50); "
     "BEGIN DECLARE k INTEGER; DECLARE c CURSOR FOR SELECT k FROM qt3 ORDER BY k; SET @q8 = ''; OPEN c; "
     "FETCH LAST FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH PRIOR FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH FIRST FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH ABSOLUTE 3 FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH RELATIVE 1 FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH BACKWARD FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH FORWARD FROM c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)) || ' '; "
     "FETCH c INTO k; SET @q8 = @q8 || CAST(k AS VARCHAR(3)); CLOSE c; END",
     "SELECT @q8", "('50 40 10 30 40 30 40 40');", "BEGIN"},
    {"a cursor over a text variable runs the text of each OPEN",
     "CREATE TABLE qt4 (k INTEGER); INSERT INTO qt4 VALUES (1), (2), (3); "
     "BEGIN DECLARE q VARCHAR(100) DEFAULT 'SELECT MAX(k) FROM qt4'; DECLARE k INTEGER; DECLARE c CURSOR FOR q; "
     "OPEN c; FETCH c INTO k; CLOSE c; SET @q9 = k; SET q = 'SELECT MIN(k) FROM qt4'; OPEN c; FETCH c INTO k; "
     "CLOSE c; SET @q9 = @q9 * 10 + k; END",
     "SELECT @q9", "(31);", "BEGIN"},
    {"a cursor of an outer block is seen in an inner one",
     "CREATE TABLE qt5 (k INTEGER); INSERT INTO qt5 VALUES (7); "
     "BEGIN DECLARE k INTEGER; DECLARE c CURSOR FOR SELECT k FROM qt5; OPEN c; BEGIN FETCH c INTO k; END "
     "CLOSE c; SET @q10 = k; END",
     "SELECT @q10", "(7);", "BEGIN"},
    {"EXECUTE of a built text with USING",
     "CREATE TABLE qt6 (k INTEGER, v VARCHAR(10)); "
     "BEGIN DECLARE s VARCHAR(100) DEFAULT 'DELETE FROM qt6'; DECLARE a INTEGER DEFAULT 5; "
     "DECLARE b VARCHAR(10) DEFAULT 'five'; EXECUTE s; SET s = 'INSERT INTO ' || 'qt6' || ' VALUES (?, ?)'; EXECUTE s USING a, b; SET a = 6; SET b = 'six'; "
     "EXECUTE s USING a, b; END",
     "SELECT k, v FROM qt6 ORDER BY k", "(5, 'five');(6, 'six');", "BEGIN"},
    {"EXECUTE hands on its affected count and a later text",
     "CREATE TABLE qt7 (k INTEGER); INSERT INTO qt7 VALUES (1), (2), (3); "
     "BEGIN DECLARE s VARCHAR(100) DEFAULT 'UPDATE qt7 SET k = k + 10 WHERE k > 1'; EXECUTE s; "
     "SET s = 'DELETE FROM qt7 WHERE k = 12'; EXECUTE s; END",
     "SELECT k FROM qt7 ORDER BY k", "(1);(13);"},
};

TEST_F(Procedural, MoreProgramsAnswerBeforeAndAfterAReopen) { RunThenReopen(kMorePrograms); }

TEST_F(Procedural, MoreRefusalsNameTheirError) {
    ASSERT_EQ(FailureOf("CREATE TABLE qr (k INTEGER); INSERT INTO qr VALUES (1), (2)"), "");
    Refusal const cases[] = {
        {"BEGIN RAISE 70030; END", "70030"},
        {"BEGIN RAISE 12345; END", "92504"},
        {"BEGIN RAISE 7003; END", "62507"},
        // Without a code RAISE throws the last error again: 0x62507 of the case before.
        {"BEGIN RAISE; END", "62507"},
        {"BEGIN SET @x = 1; EXCEPTION WHEN 123 THEN SET @x = 2; END", "62507"},
        {"BEGIN RAISE 70031; EXCEPTION WHEN 70032 THEN SET @x = 2; END", "70031"},
        {"BEGIN OPEN nocursor; END", "51500"},
        {"BEGIN DECLARE c CURSOR FOR SELECT k FROM qr; OPEN c; OPEN c; END", "56501"},
        {"BEGIN DECLARE c CURSOR FOR SELECT k FROM qr; CLOSE c; END", "56502"},
        {"BEGIN DECLARE k INTEGER; DECLARE c CURSOR FOR SELECT k FROM qr; OPEN c; FETCH ABSOLUTE 9 FROM c INTO k; END",
         "56503"},
        {"BEGIN DECLARE k INTEGER; DECLARE c CURSOR FOR SELECT k, k FROM qr; OPEN c; FETCH c INTO k; END", "21501"},
        {"BEGIN DECLARE c CURSOR FOR SELECT k FROM qr; DECLARE c CURSOR FOR SELECT k FROM qr; END", "93501"},
        {"BEGIN DECLARE c CURSOR FOR novariable; END", "51500"},
        {"BEGIN DECLARE s VARCHAR(10) DEFAULT ''; EXECUTE s; END", "42000"},
        // A FETCH offset past 32 bits would wrap to another row.
        {"BEGIN DECLARE k INTEGER; DECLARE c CURSOR FOR SELECT k FROM qr; OPEN c; FETCH ABSOLUTE 4294967297 FROM c INTO k; "
         "END",
         "55502"},
        {"BEGIN DECLARE k INTEGER; DECLARE c CURSOR FOR SELECT k FROM qr; OPEN c; FETCH RELATIVE 2147483648 FROM c INTO k; "
         "END",
         "55502"},
        // A report is made over a cursor of a text only.
        {"BEGIN DECLARE c CURSOR FOR SELECT k FROM qr FOR REPORT p.r; END", "A504"},
    };
    for (Refusal const& c : cases) {
        SCOPED_TRACE(c.script);
        std::string failure = FailureOf(c.script);
        EXPECT_EQ(failure.substr(0, std::string(c.error).size()), c.error) << failure;
    }
}

// PRINT reaches the query's output messages, NULL as "NULL".
TEST_F(Procedural, PrintWritesOutputMessages) {
    smart_ptr<QueryResult> result =
        db->SqlQueryEx(String("BEGIN PRINT 'one'; PRINT 1 + 1; PRINT @q_never_set; END"), 7);
    ASSERT_TRUE(result && result->get_Outputs());
    std::string seen;
    for (std::uint32_t i = 1; i <= result->get_Outputs()->get_Count(); ++i)
        seen += result->get_Outputs()->get_ItemAt(i).toUtf8() + ";";
    EXPECT_EQ(seen, "one;2;NULL;");
}

// A PRINT in a loop reads its subquery at each turn, over the rows the
// turns before wrote; a function's PRINT at each call.
TEST_F(Procedural, PrintReadsItsSubqueryAtEachTurn) {
    ASSERT_EQ(ExecOurs("CREATE TABLE qtp (k INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE FUNCTION qf_print(x INTEGER) RETURNS INTEGER BEGIN "
                       "PRINT 0 + (SELECT COUNT(*) FROM qtp WHERE qtp.k < x); RETURN x; END"),
              0u);
    smart_ptr<QueryResult> result = db->SqlQueryEx(
        String("BEGIN DECLARE i, j INTEGER DEFAULT 0; WHILE i < 3 DO INSERT INTO qtp VALUES (i); "
               "PRINT 0 + (SELECT COUNT(*) FROM qtp); SET j = qf_print(i); SET i = i + 1; END WHILE END"),
        7);
    ASSERT_TRUE(result && result->get_Outputs());
    std::string seen;
    for (std::uint32_t i = 1; i <= result->get_Outputs()->get_Count(); ++i)
        seen += result->get_Outputs()->get_ItemAt(i).toUtf8() + ";";
    EXPECT_EQ(seen, "1;0;2;1;3;2;");
}

// An expression tested against a list holding variables and parameters,
// in a statement a loop runs again on one preparation, in a procedural
// expression of each turn and in a function's body run for each row:
// every run looks up the values as they are then, never those of an
// earlier turn or call. SQLite is given each turn's query with the
// values written in, and the function's as a correlated subquery.
TEST_F(Procedural, ALoopLooksUpTheVariablesOfEachTurnInAList) {
    char const* const table = "CREATE TABLE lq (id INTEGER, a INTEGER, r DOUBLE)";
    std::string rows = "INSERT INTO lq VALUES ";
    for (int i = 1; i <= 30; ++i)
        rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " +
                (i % 9 == 0 ? std::string("NULL") : std::to_string(i % 11 - 5)) + ", " + std::to_string((i % 7) * 0.5) +
                ")";
    for (std::string const& text : {std::string(table), rows}) {
        ASSERT_EQ(FailureOf(text), "") << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text;
    }
    ASSERT_EQ(FailureOf("CREATE TABLE lr (turn INTEGER, id INTEGER)"), "");
    ASSERT_EQ(FailureOf("SET @lq_seen = ''"), "");
    ASSERT_EQ(FailureOf("BEGIN DECLARE v INTEGER DEFAULT -8; DECLARE w DOUBLE DEFAULT 1.0; WHILE v <= 8 DO "
                        "INSERT INTO lr SELECT v, id FROM lq WHERE a * 2 IN (v, w, 6); "
                        "INSERT INTO lr SELECT v + 100, id FROM lq WHERE a * 2 NOT IN (v, 4); "
                        "INSERT INTO lr SELECT v + 200, id FROM lq WHERE r * 2 IN (w, v); "
                        "SET @lq_seen = @lq_seen || CASE WHEN v + 0 IN (w, 2, -4) THEN 'y' ELSE 'n' END; "
                        "SET v = v + 2; SET w = w * -2; END WHILE END"),
              "");
    std::string expected, seen;
    std::string peer;
    double w = 1.0;
    for (int v = -8; v <= 8; v += 2, w *= -2) {
        std::string const vs = std::to_string(v), ws = std::to_string(w);
        peer += std::string(peer.empty() ? "" : " UNION ALL ") + "SELECT " + vs + ", id FROM lq WHERE a * 2 IN (" +
                vs + ", " + ws + ", 6) UNION ALL SELECT " + std::to_string(v + 100) +
                ", id FROM lq WHERE a * 2 NOT IN (" + vs + ", 4) UNION ALL SELECT " + std::to_string(v + 200) +
                ", id FROM lq WHERE r * 2 IN (" + ws + ", " + vs + ")";
        seen += v == w || v == 2 || v == -4 ? 'y' : 'n';
    }
    EXPECT_EQ(DiffRows(RunOursText("SELECT turn, id FROM lr"), RunSqlite(peer), Compare::kMultiset), "");
    EXPECT_EQ(Answer("SELECT @lq_seen"), "('" + seen + "');");
    // A function's parameter in the list of its body's query, bound anew for each row.
    ASSERT_EQ(FailureOf("CREATE FUNCTION lq_f(x INTEGER, y DOUBLE) RETURNS INTEGER BEGIN "
                        "RETURN 0 + (SELECT COUNT(*) FROM lq WHERE a * 2 IN (x, y, 100)); END"),
              "");
    EXPECT_EQ(DiffersAsText("SELECT id, lq_f(a, r * 2) FROM lq",
                            "SELECT id, (SELECT COUNT(*) FROM lq AS q WHERE q.a * 2 IN (lq.a, lq.r * 2, 100)) FROM lq",
                            Compare::kMultiset),
              "");
}

// A typo in EXECUTE is refused rather than run as text or bound as its name.
TEST_F(Procedural, ExecuteRefusesNamesThatAreNoVariable) {
    ASSERT_EQ(FailureOf("CREATE TABLE qx (k INTEGER)"), "");
    EXPECT_EQ(FailureOf("BEGIN EXECUTE qx_nothing; END").substr(0, 5), "51500");
    EXPECT_EQ(FailureOf("BEGIN DECLARE s VARCHAR(50) DEFAULT 'INSERT INTO qx VALUES (?)'; EXECUTE s USING nothere; END")
                  .substr(0, 5),
              "51500");
    EXPECT_EQ(Answer("SELECT COUNT(*) FROM qx"), "(0);");
}

// Faults that end in a coded error instead of a crash, a hang or a text
// stored that can never run.
TEST_F(Procedural, FaultsEndInACodedError) {
    // RETURN outside any routine.
    EXPECT_EQ(FailureOf("BEGIN RETURN; END").substr(0, 5), "55502");
    EXPECT_EQ(FailureOf("BEGIN RETURN 1; END").substr(0, 5), "55502");
    // A routine created inside a block would keep the whole block's text.
    EXPECT_EQ(FailureOf("BEGIN CREATE PROCEDURE qin() BEGIN END; END").substr(0, 4), "A000");
    EXPECT_EQ(FailureOf("CALL qin()").substr(0, 5), "92501");
    // A built-in name could never be called.
    EXPECT_EQ(FailureOf("CREATE FUNCTION abs(v INTEGER) RETURNS INTEGER BEGIN RETURN v; END").substr(0, 5), "94503");
    // A function that calls itself without end stops at the call depth.
    ASSERT_EQ(FailureOf("CREATE FUNCTION qrec(n INTEGER) RETURNS INTEGER BEGIN RETURN 1; END"), "");
    ASSERT_EQ(FailureOf("CREATE OR REPLACE FUNCTION qrec(n INTEGER) RETURNS INTEGER BEGIN RETURN qrec(n) + 1; END"), "");
    EXPECT_EQ(FailureOf("SELECT qrec(1)").substr(0, 5), "55502");
}

// Labels on loops and blocks: LEAVE and ITERATE of a label act on the
// construct of that label, passing every construct in between.
Program const kLabels[] = {
    {"LEAVE of the out1 loop ends both",
     "BEGIN DECLARE i, n INTEGER DEFAULT 0; out1: LOOP SET i = i + 1; in1: LOOP SET n = n + 1; "
     "IF n >= 3 THEN LEAVE out1 END IF END LOOP in1 END LOOP out1 SET @lb1 = i * 100 + n; END",
     "SELECT @lb1", "(103);", "BEGIN"},
    {"ITERATE of the out1 loop from the in1 one",
     "BEGIN DECLARE i, s INTEGER DEFAULT 0; DECLARE j INTEGER; out1: WHILE i < 4 DO SET i = i + 1; SET j = 0; "
     "in1: WHILE j < 10 DO SET j = j + 1; IF j > i THEN ITERATE out1 END IF SET s = s + 1; END WHILE END WHILE "
     "SET @lb2 = s; END",
     "SELECT @lb2", "(10);", "BEGIN"},
    {"an unlabelled LEAVE still leaves the innermost loop only",
     "BEGIN DECLARE i, n INTEGER DEFAULT 0; a: WHILE i < 3 DO SET i = i + 1; LOOP SET n = n + 1; LEAVE END LOOP "
     "END WHILE SET @lb3 = i * 10 + n; END",
     "SELECT @lb3", "(33);", "BEGIN"},
    {"LEAVE of a labelled block ends the block, its loop goes on",
     "BEGIN DECLARE i, s INTEGER DEFAULT 0; WHILE i < 5 DO SET i = i + 1; body: BEGIN IF i % 2 = 0 THEN LEAVE body "
     "END IF SET s = s + i; END body END WHILE SET @lb4 = s; END",
     "SELECT @lb4", "(9);", "BEGIN"},
    {"ITERATE through a nested block to a labelled REPEAT",
     "BEGIN DECLARE i, s INTEGER DEFAULT 0; r: REPEAT SET i = i + 1; BEGIN IF i = 2 THEN ITERATE r END IF "
     "SET s = s + i; END UNTIL i >= 4 END REPEAT SET @lb5 = s; END",
     "SELECT @lb5", "(8);", "BEGIN"},
    {"labels differ in letter case only",
     "BEGIN DECLARE n INTEGER DEFAULT 0; Out1: LOOP SET n = n + 1; LOOP LEAVE OUT1 END LOOP END LOOP out1 "
     "SET @lb6 = n; END",
     "SELECT @lb6", "(1);", "BEGIN"},
    {"a labelled loop in a procedure, left from a handler",
     "CREATE PROCEDURE plb(INOUT n INTEGER) BEGIN scan: LOOP SET n = n + 1; BEGIN IF n > 3 THEN RAISE 70050; END IF "
     "EXCEPTION WHEN 70050 THEN LEAVE scan END END LOOP END; "
     "BEGIN DECLARE v INTEGER DEFAULT 0; CALL plb(v); SET @lb7 = v; END",
     "SELECT @lb7", "(4);", "BEGIN DECLARE v"},
    {"a labelled loop in a function",
     "CREATE FUNCTION flb(n INTEGER) RETURNS INTEGER BEGIN DECLARE i, s INTEGER DEFAULT 0; "
     "whole: WHILE 1 = 1 DO SET i = i + 1; IF i > n THEN LEAVE whole END IF SET s = s + i; END WHILE whole RETURN s; END",
     "SELECT flb(4), flb(0)", "(10, 0);"},
};

TEST_F(Procedural, LabelsAnswerBeforeAndAfterAReopen) {
    RunThenReopen(kLabels);
    Reopen();
    // The routines come back from their text with their labels.
    EXPECT_EQ(FailureOf("BEGIN DECLARE v INTEGER DEFAULT 1; CALL plb(v); SET @lb8 = v; END"), "");
    EXPECT_EQ(Answer("SELECT @lb8, flb(3)"), "(4, 6);");
}

// A label that names nothing around its statement, or the wrong kind of
// construct, is refused before anything runs; what ran before is kept.
TEST_F(Procedural, LabelsThatNameNothingAreRefused) {
    Refusal const cases[] = {
        {"BEGIN SET @lr = 1; LOOP LEAVE nowhere END LOOP END", "55501"},
        {"BEGIN SET @lr = 2; a: LOOP LEAVE a END LOOP a LOOP ITERATE a END LOOP END", "55501"},
        {"BEGIN SET @lr = 3; blk: BEGIN LOOP ITERATE blk END LOOP END blk END", "55501"},
        {"BEGIN SET @lr = 4; a: LOOP LEAVE a END LOOP b END", "55501"},
        {"CREATE PROCEDURE plr() BEGIN x: LOOP LEAVE y END LOOP END", "55501"},
        {"CREATE FUNCTION flr() RETURNS INTEGER BEGIN WHILE 1 = 1 DO ITERATE w END WHILE RETURN 1; END", "55501"},
    };
    RefusedBeforeAnyRuns(cases, "@lr");
    EXPECT_EQ(FailureOf("CALL plr()").substr(0, 5), "92501");
    EXPECT_EQ(FailureOf("SELECT flr()").substr(0, 5), "9050E");
    Reopen();
    EXPECT_EQ(FailureOf("CALL plr()").substr(0, 5), "92501");
}

// Named conditions: DECLARE name CONDITION FOR code, written in place of
// the code by the handlers and RAISE statements of the block and of the
// blocks inside it.
Program const kConditions[] = {
    {"a handler names the condition of a raised code",
     "BEGIN DECLARE oops CONDITION FOR 70061; SET @nc1 = 0; BEGIN RAISE 70061; EXCEPTION WHEN oops THEN SET @nc1 = 1; "
     "END END",
     "SELECT @nc1", "(1);", "BEGIN"},
    {"RAISE of a condition's name, caught by its code, with its message",
     "BEGIN DECLARE oops CONDITION FOR 70062; BEGIN RAISE oops, 'by name'; EXCEPTION WHEN 70062 THEN "
     "SET @nc2 = @@LastErrorMessage; END END",
     "SELECT @nc2", "('by name');", "BEGIN"},
    {"a condition for an error of the system: FETCH past the end",
     "CREATE TABLE nct (k INTEGER); INSERT INTO nct VALUES (1), (2), (3); "
     "BEGIN DECLARE at_end CONDITION FOR 56503; DECLARE k, s INTEGER DEFAULT 0; DECLARE c CURSOR FOR SELECT k FROM nct; "
     "OPEN c; FETCH c INTO k; BEGIN LOOP SET s = s + k; FETCH NEXT FROM c INTO k; END LOOP "
     "EXCEPTION WHEN at_end THEN SET @nc3 = s; END END",
     "SELECT @nc3", "(6);", "BEGIN"},
    {"an inner block's condition hides an outer one of its name",
     "BEGIN DECLARE e CONDITION FOR 70063; SET @nc4 = 0; BEGIN DECLARE e CONDITION FOR 70064; RAISE e; "
     "EXCEPTION WHEN 70063 THEN SET @nc4 = 3; WHEN 70064 THEN SET @nc4 = 4; END END",
     "SELECT @nc4", "(4);", "BEGIN"},
    {"a name and codes in one WHEN list, names in letter case of their own",
     "BEGIN DECLARE Lo CONDITION FOR 70065; DECLARE hi CONDITION FOR 70066; SET @nc5 = 0; BEGIN RAISE HI; "
     "EXCEPTION WHEN lo, 70067 THEN SET @nc5 = 1; WHEN 70068 OR Hi THEN SET @nc5 = 2; END END",
     "SELECT @nc5", "(2);", "BEGIN"},
    {"a procedure's conditions, raised to its caller",
     "CREATE PROCEDURE pnc(v INTEGER) BEGIN DECLARE too_big CONDITION FOR 70069; IF v > 5 THEN RAISE too_big, 'big'; "
     "END IF SET @nc6 = v; END; "
     "BEGIN DECLARE big CONDITION FOR 70069; CALL pnc(3); CALL pnc(9); EXCEPTION WHEN big THEN SET @nc6 = @nc6 + 100; END",
     "SELECT @nc6", "(103);", "BEGIN DECLARE big"},
};

TEST_F(Procedural, NamedConditionsAnswerBeforeAndAfterAReopen) {
    RunThenReopen(kConditions);
    // The procedure's condition comes back from its stored text.
    EXPECT_EQ(FailureOf("CALL pnc(8)").substr(0, 5), "70069");
    EXPECT_EQ(FailureOf("BEGIN DECLARE b CONDITION FOR 70069; CALL pnc(7); EXCEPTION WHEN b THEN SET @nc7 = 7; END"), "");
    EXPECT_EQ(Answer("SELECT @nc7"), "(7);");
}

// A condition that names no code, a name no block declares, a second
// condition of one name, or a RAISE of a code outside the user range is
// refused before anything runs.
TEST_F(Procedural, ConditionsThatNameNoCodeAreRefused) {
    Refusal const cases[] = {
        {"BEGIN SET @ncr = 1; DECLARE e CONDITION FOR 7006; END", "62507"},
        {"BEGIN SET @ncr = 2; DECLARE e CONDITION FOR other; END", "62507"},
        {"BEGIN SET @ncr = 3; RAISE nothing_declared; END", "62507"},
        {"BEGIN SET @ncr = 4; DECLARE e CONDITION FOR 70071; DECLARE E CONDITION FOR 70072; END", "93501"},
        {"BEGIN SET @ncr = 5; DECLARE e CONDITION FOR 56503; RAISE e; END", "92504"},
        {"BEGIN SET @ncr = 6; BEGIN DECLARE e CONDITION FOR 70073; END RAISE e; END", "62507"},
        {"BEGIN SET @ncr = 7; EXCEPTION WHEN later THEN SET @ncr = 8; END", "62507"},
        {"CREATE PROCEDURE pncr() BEGIN RAISE undeclared; END", "62507"},
    };
    RefusedBeforeAnyRuns(cases, "@ncr");
    Reopen();
    EXPECT_EQ(FailureOf("CALL pncr()").substr(0, 5), "92501");
}

// A function called over many rows keeps its prepared body for the query
// and runs it again for each row: every call still starts afresh (its
// parameters bound by value, its variables empty, its cursors closed).
Program const kKeptBodies[] = {
    {"a parameter assigned in the body changes nothing of the caller's",
     "CREATE FUNCTION kf_inc(v INTEGER) RETURNS INTEGER BEGIN SET v = v + 10; RETURN v; END",
     "SELECT k, kf_inc(k), kf_inc(1) FROM kt ORDER BY k", "(1, 11, 11);(2, 12, 11);(3, 13, 11);(4, 14, 11);"},
    {"a variable without default starts empty at each call",
     "CREATE FUNCTION kf_acc(v INTEGER) RETURNS INTEGER BEGIN DECLARE s INTEGER; SET s = s + v; RETURN s; END",
     "SELECT kf_acc(k) FROM kt ORDER BY k", "(1);(2);(3);(4);"},
    {"a cursor left open by one call is closed for the next",
     "CREATE FUNCTION kf_cur(v INTEGER) RETURNS INTEGER BEGIN DECLARE r INTEGER; "
     "DECLARE c CURSOR FOR SELECT k FROM kt WHERE k = v; OPEN c; FETCH c INTO r; RETURN r * 2; END",
     "SELECT kf_cur(k) FROM kt ORDER BY k", "(2);(4);(6);(8);"},
    {"NULL arguments among values, and back",
     "CREATE FUNCTION kf_nul(v INTEGER) RETURNS INTEGER BEGIN RETURN COALESCE(v, -1) + 1; END",
     "SELECT k, kf_nul(n) FROM kt ORDER BY k", "(1, 0);(2, 3);(3, 0);(4, 5);"},
    {"texts of every length",
     "CREATE FUNCTION kf_txt(t VARCHAR(20)) RETURNS VARCHAR(40) BEGIN RETURN t || '|' || t; END",
     "SELECT kf_txt(s) FROM kt ORDER BY k", "('a|a');('bbbb|bbbb');('|');('cc|cc');"},
    {"a default parameter after the argument",
     "CREATE FUNCTION kf_def(a INTEGER, b INTEGER = 5) RETURNS INTEGER BEGIN SET b = b + 1; RETURN a * b; END",
     "SELECT kf_def(k), kf_def(k, 2) FROM kt ORDER BY k", "(6, 3);(12, 6);(18, 9);(24, 12);"},
    {"a handler inside the body for some of the rows",
     "CREATE FUNCTION kf_hdl(v INTEGER) RETURNS INTEGER BEGIN DECLARE r INTEGER DEFAULT 0; "
     "BEGIN IF v % 2 = 0 THEN RAISE 70041; END IF SET r = v; EXCEPTION WHEN 70041 THEN SET r = -v; END RETURN r; END",
     "SELECT kf_hdl(k) FROM kt ORDER BY k", "(1);(-2);(3);(-4);"},
    {"RETURN inside a branch and at the end",
     "CREATE FUNCTION kf_br(v INTEGER) RETURNS INTEGER BEGIN IF v > 2 THEN RETURN 100; END IF RETURN v; END",
     "SELECT kf_br(k) FROM kt ORDER BY k", "(1);(2);(100);(100);"},
    {"a recursive function",
     "CREATE FUNCTION kf_fact(v INTEGER) RETURNS INTEGER BEGIN IF v <= 1 THEN RETURN 1; END IF "
     "RETURN v * kf_fact(v - 1); END",
     "SELECT kf_fact(k) FROM kt ORDER BY k", "(1);(2);(6);(24);"},
    {"a function calling another in its arguments and its body",
     "CREATE FUNCTION kf_two(v INTEGER) RETURNS INTEGER BEGIN RETURN kf_inc(v) + kf_inc(kf_inc(v)); END",
     "SELECT kf_two(k), kf_two(kf_two(k)) FROM kt ORDER BY k", "(32, 94);(34, 98);(36, 102);(38, 106);"},
    {"LEAVE ends the body without RETURN",
     "CREATE FUNCTION kf_lv(v INTEGER) RETURNS INTEGER BEGIN IF v > 2 THEN LEAVE END IF RETURN v; END",
     "SELECT k, COALESCE(kf_lv(k), 0) FROM kt ORDER BY k", "(1, 1);(2, 2);(3, 0);(4, 0);"},
};

TEST_F(Procedural, FunctionsOverManyRowsStartEachCallAfresh) {
    ASSERT_EQ(FailureOf("CREATE TABLE kt (k INTEGER, n INTEGER, s VARCHAR(20)); "
                        "INSERT INTO kt VALUES (1, NULL, 'a'), (2, 2, 'bbbb'), (3, NULL, ''), (4, 4, 'cc')"),
              "");
    RunThenReopen(kKeptBodies, 2);
}

// A statement held across a change of the function runs the new body; a
// dropped function is refused by name, and a failing call leaves the next
// run of the statement sound.
TEST_F(Procedural, AHeldStatementRunsTheFunctionAsItIsNow) {
    ASSERT_EQ(FailureOf("CREATE TABLE kh (k INTEGER); INSERT INTO kh VALUES (1), (2), (3); "
                        "CREATE FUNCTION kh_f(v INTEGER) RETURNS INTEGER BEGIN RETURN v + 1; END"),
              "");
    smart_ptr<I_SqlStatement> st = db->CreateStatement(String("SELECT kh_f(k) FROM kh ORDER BY k"));
    auto run = [&]() -> std::string {
        try {
            smart_ptr<I_Cursor> cursor = st->SqlSelect();
            std::string out;
            if (cursor)
                for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) out += Show(CursorRow(*cursor)) + ";";
            return out;
        } catch (xException const& e) {
            char code[16];
            std::snprintf(code, sizeof code, "%X", e.get_ErrorCode());
            return code;
        }
    };
    EXPECT_EQ(run(), "(2);(3);(4);");
    ASSERT_EQ(FailureOf("CREATE OR REPLACE FUNCTION kh_f(v INTEGER) RETURNS INTEGER BEGIN RETURN v * 10; END"), "");
    EXPECT_EQ(run(), "(10);(20);(30);");
    ASSERT_EQ(FailureOf("CREATE OR REPLACE FUNCTION kh_f(v INTEGER) RETURNS INTEGER BEGIN "
                        "IF v = 2 THEN RAISE 70042; END IF RETURN v; END"),
              "");
    EXPECT_EQ(run(), "70042");
    ASSERT_EQ(FailureOf("CREATE OR REPLACE FUNCTION kh_f(v INTEGER) RETURNS INTEGER BEGIN RETURN 0 - v; END"), "");
    EXPECT_EQ(run(), "(-1);(-2);(-3);");
    ASSERT_EQ(FailureOf("DROP FUNCTION kh_f"), "");
    EXPECT_NE(run().substr(0, 1), "(");
    db->RemoveStatement(*st);
}

// SQL functions over random rows answer as the same expressions written
// inline answer in SQLite; the functions come back from their text after
// every reopen, and the rows are read back from the files.
TEST_F(Procedural, FunctionsOverRandomRowsAnswerAsTheInlineExpressionInSqlite) {
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_lin(a INTEGER, b INTEGER) RETURNS INTEGER BEGIN RETURN a * 3 - b; END"), "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_max(a INTEGER, b INTEGER) RETURNS INTEGER BEGIN IF a > b THEN RETURN a; "
                        "END IF RETURN b; END"),
              "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_sum(n INTEGER) RETURNS INTEGER BEGIN DECLARE i, s INTEGER DEFAULT 0; "
                        "WHILE i < n DO SET i = i + 1; SET s = s + i; END WHILE RETURN s; END"),
              "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_cat(t VARCHAR(20)) RETURNS VARCHAR(40) BEGIN RETURN t || '.'; END"), "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_half(d DOUBLE) RETURNS DOUBLE BEGIN RETURN d / 2; END"), "");
    // A parameter set in the body starts from the argument again at the
    // next call; a 64-bit argument comes through whole.
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_twice(v INTEGER) RETURNS INTEGER BEGIN SET v = v * 2; RETURN v + 1; END"),
              "");
    ASSERT_EQ(FailureOf("CREATE FUNCTION df_same(v BIGINT) RETURNS BIGINT BEGIN RETURN v; END"), "");
    std::vector<TextCase> const cases = {
        {"SELECT id, df_lin(sh, md) FROM s", "SELECT id, sh * 3 - md FROM s"},
        {"SELECT id, df_max(sh, ln) FROM s", "SELECT id, CASE WHEN sh > ln THEN sh ELSE ln END FROM s"},
        {"SELECT id, df_sum(bo * 5 + 3) FROM s WHERE bo IS NOT NULL",
         "SELECT id, (bo * 5 + 3) * (bo * 5 + 4) / 2 FROM s WHERE bo IS NOT NULL"},
        {"SELECT id, df_cat(st) FROM s", "SELECT id, st || '.' FROM s"},
        {"SELECT id, df_half(db) FROM s", "SELECT id, db / 2 FROM s"},
        {"SELECT id, df_twice(sh), df_twice(md) FROM s", "SELECT id, sh * 2 + 1, md * 2 + 1 FROM s"},
        {"SELECT id, df_lin(df_lin(sh, md), bt) FROM s", "SELECT id, (sh * 3 - md) * 3 - bt FROM s"},
        {"SELECT id, df_same(ll), df_same(id) FROM s", "SELECT id, ll, id FROM s"},
        {"SELECT id FROM s WHERE df_lin(sh, md) > 0", "SELECT id FROM s WHERE sh * 3 - md > 0"},
        {"SELECT COUNT(*) FROM s WHERE df_max(sh, ln) = ln", "SELECT COUNT(*) FROM s WHERE CASE WHEN sh > ln THEN sh ELSE ln END = ln"},
    };
    int const seeds = DifferentialSeeds(12);
    unsigned const first = DifferentialFirstSeed();
    for (unsigned seed = first; seed < first + static_cast<unsigned>(seeds); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Load(ScalarTable(seed, 50));
        for (TextCase const& c : cases)
            EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, Compare::kMultiset), "") << c.ours;
        if (seed % 3 == 0) {
            Reopen();
            for (TextCase const& c : cases)
                EXPECT_EQ(DiffersAsText(c.ours, c.sqlite, Compare::kMultiset), "") << "after a reopen: " << c.ours;
        }
        DropLoaded();
    }
}

// Blocks, IF, CASE and the loops nested past the parser's limit end in its
// coded error, not in a stack overflow of the parser, the tree builder or
// the run; nested within it they run. A procedure so deep is never stored.
TEST_F(Procedural, NestingPastTheLimitEndsInACodedError) {
    struct Form {
        char const* what;
        char const* open;
        char const* close;
    } const forms[] = {
        {"blocks", "BEGIN ", " END"},
        {"IF", "IF 1 = 1 THEN ", " END IF"},
        {"ELSE", "IF 1 = 0 THEN SET @nd = 9; ELSE ", " END IF"},
        {"searched CASE", "CASE WHEN 1 = 1 THEN ", " END CASE"},
        {"simple CASE", "CASE 1 WHEN 1 THEN ", " END CASE"},
        {"WHILE", "WHILE @nd = 0 DO ", " END WHILE"},
        {"REPEAT", "REPEAT ", " UNTIL 1 = 1 END REPEAT"},
        {"LOOP", "LOOP ", " LEAVE END LOOP"},
        {"labelled loops", "w: WHILE @nd = 0 DO ", " END WHILE w"},
        {"mixed", "IF 1 = 1 THEN LOOP CASE WHEN 1 = 1 THEN REPEAT ", " UNTIL 1 = 1 END REPEAT END CASE LEAVE END LOOP END IF"},
    };
    auto nested = [](Form const& f, int depth) {
        std::string text = "BEGIN SET @nd = 0; ";
        for (int i = 0; i < depth; ++i) text += f.open;
        text += "SET @nd = @nd + 1;";
        for (int i = 0; i < depth; ++i) text += f.close;
        return text + " END";
    };
    for (Form const& f : forms) {
        SCOPED_TRACE(f.what);
        EXPECT_EQ(FailureOf(nested(f, 30)), "");
        EXPECT_EQ(Answer("SELECT @nd"), "(1);");
        std::string const failure = FailureOf(nested(f, 100000));
        EXPECT_EQ(failure.substr(0, 5), "71000") << failure.substr(0, 200);
        EXPECT_NE(failure.find("nested too deeply"), std::string::npos) << failure.substr(0, 200);
        std::string const procedure = FailureOf("CREATE PROCEDURE pdeep() " + nested(f, 100000));
        EXPECT_EQ(procedure.substr(0, 5), "71000") << procedure.substr(0, 200);
        EXPECT_EQ(FailureOf("CALL pdeep()").substr(0, 5), "92501");
    }
}

// A routine whose body no longer compiles after a change of the schema is
// refused under its own name, the missing object named beside it; once the
// object is back the routine runs again, also from its text after a reopen.
TEST_F(Procedural, ARoutineThatNoLongerCompilesNamesItselfAndWhatItMisses) {
    ASSERT_EQ(FailureOf("CREATE TABLE sc_rows (k INTEGER); "
                        "CREATE PROCEDURE sc_put(v INTEGER) BEGIN INSERT INTO sc_rows VALUES (v); END; "
                        "CREATE PROCEDURE sc_outer() BEGIN CALL sc_put(7); END; "
                        "CREATE FUNCTION sc_count() RETURNS INTEGER BEGIN DECLARE n INTEGER; "
                        "n = SELECT COUNT(*) FROM sc_rows; RETURN n; END; "
                        "CALL sc_put(1)"),
              "");
    EXPECT_EQ(Answer("SELECT sc_count()"), "(1);");
    ASSERT_EQ(FailureOf("DROP TABLE sc_rows"), "");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "kept bodies" : "after a reopen, from the stored text");
        struct Case {
            char const* call;
            char const* routine;  // named by the error
        } const cases[] = {
            {"CALL sc_put(2)", "sc_put"},
            // A routine called by another is the one named.
            {"CALL sc_outer()", "sc_put"},
            {"SELECT sc_count()", "sc_count"},
        };
        for (Case const& c : cases) {
            std::string const failure = FailureOf(c.call);
            EXPECT_EQ(failure.substr(0, 5), "55503") << c.call << ": " << failure;
            EXPECT_NE(failure.find(c.routine), std::string::npos) << c.call << ": " << failure;
            EXPECT_NE(failure.find("sc_rows"), std::string::npos) << c.call << ": " << failure;
        }
        // Like every refusal of a preparation, it passes the caller's
        // handlers: the caller stops there.
        std::string const handled =
            FailureOf("BEGIN SET @sc = 0; CALL sc_put(3); SET @sc = 2; EXCEPTION WHEN OTHERS THEN SET @sc = 1; END");
        EXPECT_EQ(handled.substr(0, 5), "55503") << handled;
        EXPECT_EQ(Answer("SELECT @sc"), "(0);");
        Reopen();
    }
    ASSERT_EQ(FailureOf("CREATE TABLE sc_rows (k INTEGER)"), "");
    EXPECT_EQ(FailureOf("CALL sc_put(4); CALL sc_outer()"), "");
    EXPECT_EQ(Answer("SELECT k FROM sc_rows ORDER BY k"), "(4);(7);");
    EXPECT_EQ(Answer("SELECT sc_count()"), "(2);");
    // An error of the run itself passes unchanged.
    EXPECT_EQ(FailureOf("CREATE PROCEDURE sc_raise() BEGIN RAISE 70090; END; CALL sc_raise()").substr(0, 5), "70090");
}

// A calculated field whose expression calls an SQL function reads through
// the function, before and after a reopen. The function may be dropped
// while the field uses it (nothing that calls a routine stops its drop):
// the field's compiled expression then answers the error of an unknown
// routine, naming it; after a reopen its text no longer compiles, which is
// no error: the field reads as NULL (and a warning is logged) until a
// function of the name is made again.
TEST_F(Procedural, ACalculatedFieldCallsAnSqlFunction) {
    ASSERT_EQ(FailureOf("CREATE FUNCTION cf_scale(v INTEGER, m INTEGER) RETURNS INTEGER BEGIN "
                        "IF v IS NULL THEN RETURN -1; END IF RETURN v * m + 1; END; "
                        "CREATE FUNCTION cf_tag(t VARCHAR(10)) RETURNS VARCHAR(20) BEGIN RETURN '<' || t || '>'; END; "
                        "CREATE TABLE cf (k INTEGER, s VARCHAR(10), "
                        "scaled INTEGER METHOD ('cf_scale(k, 10)'), tagged VARCHAR(20) METHOD ('cf_tag(s)')); "
                        "INSERT INTO cf (k, s) VALUES (1, 'a'), (2, 'bb'), (NULL, '')"),
              "");
    char const* const all = "SELECT k, scaled, tagged FROM cf ORDER BY k";
    char const* const rows = "(NULL, -1, '<>');(1, 11, '<a>');(2, 21, '<bb>');";
    EXPECT_EQ(Answer(all), rows);
    EXPECT_EQ(Answer("SELECT k FROM cf WHERE scaled > 15"), "(2);");
    Reopen();
    EXPECT_EQ(Answer(all), rows);
    ASSERT_EQ(FailureOf("UPDATE cf SET k = 5 WHERE k = 2"), "");
    EXPECT_EQ(Answer("SELECT scaled FROM cf WHERE k = 5"), "(51);");
    ASSERT_EQ(FailureOf("DROP FUNCTION cf_scale"), "");
    std::string const failure = FailureOf("SELECT scaled FROM cf");
    EXPECT_EQ(failure.substr(0, 5), "92501") << failure;
    EXPECT_NE(failure.find("cf_scale"), std::string::npos) << failure;
    char const* const tagged = "SELECT k, tagged FROM cf ORDER BY k";
    char const* const tags = "(NULL, '<>');(1, '<a>');(5, '<bb>');";
    EXPECT_EQ(Answer(tagged), tags);
    Reopen();
    EXPECT_EQ(Answer("SELECT k, scaled FROM cf ORDER BY k"), "(NULL, NULL);(1, NULL);(5, NULL);");
    EXPECT_EQ(Answer(tagged), tags);
    ASSERT_EQ(FailureOf("CREATE FUNCTION cf_scale(v INTEGER, m INTEGER) RETURNS INTEGER BEGIN RETURN v + m; END"), "");
    EXPECT_EQ(Answer("SELECT k, scaled FROM cf ORDER BY k"), "(NULL, NULL);(1, 11);(5, 15);");
}

// Under a host server CREATE PROCEDURE and CREATE FUNCTION compile the body
// as the client's own LazySQLCompilation says: off, a body with an error is
// refused at CREATE; on, it is stored and refused at its first call.
TEST_F(Procedural, LazyCompilationIsTheClientsOwnUnderAHostServer) {
    orx::test::FakeClientHandler client;
    orx::test::ClientScope scope(&client);
    bool const processWide = gLazySQLCompilation.load();
    gLazySQLCompilation = false;
    ASSERT_EQ(FailureOf("SET PROPERTY LazySQLCompilation TO 1"), "");
    ASSERT_TRUE(client.mLazy);
    EXPECT_FALSE(gLazySQLCompilation.load());
    char const* const procedure = "CREATE PROCEDURE lz_p() BEGIN INSERT INTO lz_none VALUES (1); END";
    char const* const function = "CREATE FUNCTION lz_f() RETURNS INTEGER BEGIN WHILE 1 = 1 DO ITERATE w END WHILE RETURN 1; END";
    EXPECT_EQ(FailureOf(procedure), "");
    EXPECT_EQ(FailureOf(function), "");
    std::string const call = FailureOf("CALL lz_p()");
    EXPECT_EQ(call.substr(0, 5), "55503") << call;
    EXPECT_NE(call.find("lz_p"), std::string::npos) << call;
    EXPECT_EQ(FailureOf("SELECT lz_f()").substr(0, 5), "55503");
    EXPECT_EQ(FailureOf("DROP PROCEDURE lz_p; DROP FUNCTION lz_f"), "");
    ASSERT_EQ(FailureOf("SET PROPERTY LazySQLCompilation TO 0"), "");
    ASSERT_FALSE(client.mLazy);
    // The process-wide flag, on, does not make this client lazy.
    gLazySQLCompilation = true;
    EXPECT_NE(FailureOf(procedure).substr(0, 5), "");
    EXPECT_EQ(FailureOf(function).substr(0, 5), "55501");
    gLazySQLCompilation = processWide;
    EXPECT_EQ(FailureOf("CALL lz_p()").substr(0, 5), "92501");
    EXPECT_EQ(FailureOf("SELECT lz_f()").substr(0, 5), "9050E");
}

}  // namespace
}  // namespace orx::zsql::test
