// One prepared statement run many times: each run answers with the values
// bound for it, whatever was bound before; a subquery's result holds its
// table only while a cursor of the run is open; and a cursor held from an
// earlier run keeps reading its own run's subquery values while the
// statement runs again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

TableSpec Small(std::mt19937& rng, int rows) {
    TableSpec k;
    k.name = "k";
    k.columns = {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"a", kTypeLong, 0, false, "INTEGER"},
                 {"s", kTypeVarChar, 24, false, "TEXT"}};
    for (int i = 1; i <= rows; ++i)
        k.rows.push_back({Cell::Int(i), rng() % 8 ? Cell::Int(static_cast<long long>(rng() % 100) - 50) : Cell::Null(),
                          rng() % 6 ? Cell::Text(std::string(1 + rng() % 12, static_cast<char>('a' + rng() % 26)))
                                    : Cell::Null()});
    return k;
}

class PreparedRuns : public SqlDifferential {
protected:
    static void BindCell(I_SqlStatement& s, std::uint32_t index, Cell const& c) {
        switch (c.kind) {
            case Cell::kNull: s.Bind_null(index); break;
            case Cell::kInt:
                if (c.i >= -2147483647LL && c.i <= 2147483647LL)
                    s.Bind_int32(index, static_cast<std::int32_t>(c.i));
                else
                    s.Bind_int64(index, c.i);
                break;
            case Cell::kReal: s.Bind_double(index, c.d); break;
            case Cell::kText: s.Bind_string(index, String(c.text.c_str())); break;
        }
    }
    static Rows ReadAll(I_Cursor& cursor) {
        Rows rows;
        for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) rows.push_back(CursorRow(cursor));
        return rows;
    }
    // The statement run with the values, against SQLite's answer to its text.
    std::string RunAgainstSqlite(I_SqlStatement& s, char const* text, std::vector<Cell> const& values,
                                 smart_ptr<I_Cursor>* keep = nullptr) {
        for (std::uint32_t i = 0; i < values.size(); ++i) BindCell(s, i, values[i]);
        smart_ptr<I_Cursor> cursor;
        try {
            cursor = s.SqlSelect();
        } catch (xException const& e) {
            return std::string(text) + ": error " + std::to_string(e.get_ErrorCode());
        }
        std::string const differs = DiffRows(ReadAll(*cursor), RunSqlite(text, values), Compare::kOrdered);
        if (keep) *keep = cursor;
        return differs.empty() ? "" : std::string(text) + ": " + differs;
    }
};

// Each value of a sequence bound in turn into the same placeholder of one
// prepared statement: every run reads the value as bound for it, of its own
// type, whatever the earlier runs bound.
TEST_F(PreparedRuns, AParameterTakesTheTypeOfEachBinding) {
    std::mt19937 rng(3);
    Load(Small(rng, 12));
    char const* const texts[] = {
        "SELECT ?, id FROM k WHERE id <= 3 ORDER BY id",
        "SELECT id, ? FROM k WHERE id <= 2 ORDER BY id",
        "SELECT ? || s, id FROM k WHERE id <= 4 AND s IS NOT NULL ORDER BY id",
        "SELECT id, a + ? FROM k WHERE id <= 3 ORDER BY id",
        "SELECT id FROM k WHERE s = ? OR a = ? ORDER BY id",
    };
    std::vector<std::vector<Cell>> const sequences = {
        {Cell::Int(7), Cell::Text("abc"), Cell::Real(2.5), Cell::Null(), Cell::Int(-4), Cell::Text("")},
        {Cell::Text("x y"), Cell::Int(12), Cell::Int(5000000000LL), Cell::Int(3), Cell::Real(-0.25)},
        {Cell::Real(1.5), Cell::Int(9), Cell::Text("a much longer text than the first"), Cell::Text("z")},
        {Cell::Null(), Cell::Int(1), Cell::Text("q"), Cell::Real(7.25)},
    };
    for (char const* text : texts) {
        bool const twoPlaces = std::string(text).find("a = ?") != std::string::npos;
        // A text added to a number is a text here, a number in SQLite.
        bool const sums = std::string(text).find("a + ?") != std::string::npos;
        for (auto const& sequence : sequences) {
            smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
            for (std::size_t i = 0; i < sequence.size(); ++i) {
                if (sums && sequence[i].kind == Cell::kText) continue;
                std::vector<Cell> values{sequence[i]};
                if (twoPlaces) values.push_back(sequence[(i + 1) % sequence.size()]);
                EXPECT_EQ(RunAgainstSqlite(*s, text, values), "") << "run " << i;
            }
            db->RemoveStatement(*s);
        }
    }
    // Seeded sequences of every kind, across a reopen.
    char const* const text = "SELECT ?, id, ? FROM k WHERE id = ?";
    for (unsigned seed = 1; seed <= 30 && !HasFailure(); ++seed) {
        SeededPicks picks(seed);
        auto draw = [&picks]() -> Cell {
            switch (picks.Pick(4)) {
                case 0: return Cell::Null();
                case 1: return Cell::Int(picks.Pick(2) ? picks.Pick(1000) - 500 : 4000000000LL + picks.Pick(9));
                case 2: return Cell::Real(picks.Pick(800) / 8.0 - 50);
                default: return Cell::Text(std::string(static_cast<std::size_t>(picks.Pick(30)), 'a' + picks.Pick(26)));
            }
        };
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
        for (int run = 0; run < 12; ++run) {
            std::vector<Cell> values{draw(), draw(), Cell::Int(1 + picks.Pick(12))};
            ASSERT_EQ(RunAgainstSqlite(*s, text, values), "") << "seed " << seed << " run " << run;
        }
        db->RemoveStatement(*s);
        if (seed % 10 == 0) Reopen();
    }
}

// A text bound in a later run longer than the first run's is not cut to
// the room the first run gave the column made of it: COALESCE, NULLIF,
// CASE and || beside a column of its own width, in the select list and
// tested in WHERE.
TEST_F(PreparedRuns, ALongerTextThanTheFirstRunsIsNotCutToItsRoom) {
    std::mt19937 rng(5);
    Load(Small(rng, 8));
    char const* const texts[] = {
        "SELECT id, COALESCE(s, ?) FROM k ORDER BY id",
        "SELECT id, COALESCE(?, s) FROM k ORDER BY id",
        "SELECT id, NULLIF(?, s) FROM k ORDER BY id",
        "SELECT id, CASE WHEN a > 0 THEN s ELSE ? END FROM k ORDER BY id",
        "SELECT id, CASE WHEN s IS NULL THEN ? ELSE s END FROM k ORDER BY id",
        "SELECT id, s || ? FROM k ORDER BY id",
        "SELECT id FROM k WHERE COALESCE(s, ?) = 'a text much longer than the column holds' ORDER BY id",
    };
    std::vector<Cell> const sequence = {Cell::Text("ab"), Cell::Text("a text much longer than the column holds"),
                                        Cell::Text(""), Cell::Text("abc"),
                                        Cell::Text("a text longer still than the one the second run bound")};
    for (char const* text : texts) {
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
        for (std::size_t i = 0; i < sequence.size(); ++i)
            EXPECT_EQ(RunAgainstSqlite(*s, text, {sequence[i]}), "") << "run " << i;
        db->RemoveStatement(*s);
    }
    // So too a change that writes such a text: what it stores is whole.
    char const* const change = "UPDATE k SET s = ? || 'x' WHERE id = ?";
    smart_ptr<I_SqlStatement> s = db->CreateStatement(String(change));
    for (long long id : {1, 2, 3}) {
        std::string const text = std::string(static_cast<std::size_t>(4 * id), 'a' + static_cast<char>(id));
        BindCell(*s, 0, Cell::Text(text));
        BindCell(*s, 1, Cell::Int(id));
        EXPECT_EQ(s->SqlExecute(), 1u) << text;
        ASSERT_EQ(ExecSqlite("UPDATE k SET s = '" + text + "' || 'x' WHERE id = " + std::to_string(id)), SQLITE_OK);
    }
    db->RemoveStatement(*s);
    EXPECT_EQ(TablesDiffer(), "");
}

// An expression tested against a list of placeholders (and constants
// beside them) answers each run with the values bound for it: the values
// looked up are those of the run, never the first run's. Each text runs
// with a sequence of bindings: integers, reals equal to them and not,
// 64-bit values, NULLs (an unknown answer, which NOT IN keeps unknown), in
// WHERE, under NOT, and in the select list, where the unknown shows.
TEST_F(PreparedRuns, AnExpressionInAListOfPlaceholdersLooksUpEachRunsValues) {
    std::mt19937 rng(5);
    Load(Small(rng, 40));
    char const* const numberTexts[] = {
        "SELECT id FROM k WHERE a * 2 IN (?, ?) ORDER BY id",
        "SELECT id FROM k WHERE a * 2 NOT IN (?, ?) ORDER BY id",
        "SELECT id FROM k WHERE NOT (a * 2 IN (?, 8, ?)) ORDER BY id",
        "SELECT id, a * 2 IN (?, ?, -4) FROM k ORDER BY id",
        "SELECT id, a + 0 NOT IN (?, 3, ?) FROM k ORDER BY id",
        "SELECT id FROM k WHERE a - 1 IN (?, ?) OR a * 2 NOT IN (?, ?) ORDER BY id",
    };
    std::vector<std::vector<Cell>> const numbers = {
        {Cell::Int(4), Cell::Int(-10), Cell::Int(30), Cell::Int(0)},
        {Cell::Real(4.0), Cell::Real(-10.5), Cell::Int(12), Cell::Real(2.0)},
        {Cell::Null(), Cell::Int(8), Cell::Int(-6), Cell::Null()},
        {Cell::Int(9223372036854775807LL), Cell::Int(-2), Cell::Real(6.0), Cell::Int(14)},
        {Cell::Int(-44), Cell::Int(60), Cell::Null(), Cell::Int(2)},
    };
    for (char const* text : numberTexts) {
        std::size_t const places = static_cast<std::size_t>(std::count(text, text + std::strlen(text), '?'));
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
        for (int round = 0; round < 3; ++round)
            for (std::size_t run = 0; run < numbers.size(); ++run) {
                std::vector<Cell> values(numbers[(run + round) % numbers.size()].begin(),
                                         numbers[(run + round) % numbers.size()].begin() + places);
                EXPECT_EQ(RunAgainstSqlite(*s, text, values), "") << "round " << round << " run " << run;
            }
        db->RemoveStatement(*s);
    }
    char const* const textTexts[] = {
        "SELECT id FROM k WHERE s || '' IN (?, ?) ORDER BY id",
        "SELECT id, s || '' NOT IN (?, 'q', ?) FROM k ORDER BY id",
    };
    std::vector<std::string> shown;
    for (int i = 1; i <= 40; ++i) {
        Row const& row = loaded.back().rows[static_cast<std::size_t>(i - 1)];
        if (row[2].kind == Cell::kText) shown.push_back(row[2].text);
    }
    for (char const* text : textTexts) {
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
        for (std::size_t run = 0; run + 1 < shown.size() && run < 12; ++run) {
            std::vector<Cell> values{Cell::Text(shown[run]), run % 4 == 3 ? Cell::Null() : Cell::Text(shown[run + 1])};
            EXPECT_EQ(RunAgainstSqlite(*s, text, values), "") << "run " << run;
        }
        db->RemoveStatement(*s);
    }
}

// A prepared text of several statements numbers its "?" afresh in each, as
// SQLite numbers those of each statement it prepares: the typed binds'
// index 0 is the first "?" of every statement (":2" the second).
TEST_F(PreparedRuns, EachStatementOfATextNumbersItsPlaceholdersFromTheFirst) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER, b INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE u (c INTEGER, d INTEGER, e INTEGER)"), 0u);
    smart_ptr<I_SqlStatement> s =
        db->CreateStatement(String("INSERT INTO t VALUES (?, ?); INSERT INTO u VALUES (?, 0, :2)"));
    s->Bind_int32(0, 10);
    s->Bind_int32(1, 20);
    EXPECT_EQ(s->SqlExecute(), 2u);
    s->Bind_int32(0, 11);
    EXPECT_EQ(s->SqlExecute(), 2u);
    EXPECT_EQ(DiffRows(RunOursText("SELECT a, b FROM t ORDER BY a"),
                       {{Cell::Int(10), Cell::Int(20)}, {Cell::Int(11), Cell::Int(20)}}, Compare::kOrdered),
              "");
    EXPECT_EQ(DiffRows(RunOursText("SELECT c, d, e FROM u ORDER BY c"),
                       {{Cell::Int(10), Cell::Int(0), Cell::Int(20)}, {Cell::Int(11), Cell::Int(0), Cell::Int(20)}},
                       Compare::kOrdered),
              "");
}

// A statement whose query holds a subquery leaves its table free once the
// cursor of its run is gone: DROP TABLE is taken while the statement
// lives, and refused only while a cursor of it is open.
TEST_F(PreparedRuns, ASubqueryHoldsItsTableOnlyWhileACursorOfTheRunIsOpen) {
    char const* const texts[] = {
        "SELECT id, (SELECT MAX(a) FROM k) FROM k WHERE id <= ?",
        "SELECT id, (SELECT COUNT(*) FROM k AS x WHERE x.a > k.a) FROM k WHERE id > ?",
        "SELECT id, s FROM k WHERE a IN (SELECT a FROM k WHERE id < ?)",
        "SELECT id FROM k WHERE EXISTS (SELECT 1 FROM k AS x WHERE x.id = ? AND x.a IS NOT NULL)",
        ("SELECT id FROM k WHERE a NOT IN (SELECT a FROM k AS x WHERE x.id < 3 AND x.a IS NOT NULL) AND id > ? "
         "ORDER BY id"),
        "SELECT id, (SELECT COUNT(*) FROM k) * 2 FROM k WHERE id > ? ORDER BY id DESC LIMIT 4",
    };
    std::mt19937 rng(11);
    for (char const* text : texts) {
        Load(Small(rng, 20));
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
        for (int id : {3, 8, 15}) ASSERT_EQ(RunAgainstSqlite(*s, text, {Cell::Int(id)}), "");
        {
            smart_ptr<I_Cursor> open;
            ASSERT_EQ(RunAgainstSqlite(*s, text, {Cell::Int(5)}, &open), "");
            EXPECT_EQ(ExecOurs("DROP TABLE k"), 0x70508u) << text;
        }
        // The statement prepared and run, no cursor of it open.
        EXPECT_EQ(ExecOurs("DROP TABLE k"), 0u) << text;
        ExecSqlite("DROP TABLE k");
        loaded.clear();
        // The table made again: the statement answers it.
        Load(Small(rng, 16));
        for (int id : {2, 9}) EXPECT_EQ(RunAgainstSqlite(*s, text, {Cell::Int(id)}), "") << text;
        db->RemoveStatement(*s);
        DropLoaded();
    }
}

// A cursor held from one run reads the subquery values of its own run:
// the statement run again after a write answers the table as it is then,
// and the held cursor still shows what it showed before that run.
TEST_F(PreparedRuns, AHeldCursorKeepsItsRunsSubqueryValues) {
    char const* const texts[] = {
        "SELECT id, (SELECT MAX(a) FROM k) FROM k WHERE id <= ?",
        "SELECT id, (SELECT COUNT(*) FROM k WHERE a > 0) + id FROM k WHERE id <= ?",
        "SELECT id, (SELECT MIN(s) FROM k WHERE s IS NOT NULL) || '.' FROM k WHERE id <= ?",
    };
    for (char const* text : texts) {
        for (unsigned seed = 1; seed <= 6 && !HasFailure(); ++seed) {
            std::mt19937 rng(seed);
            Load(Small(rng, 20));
            smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
            std::vector<smart_ptr<I_Cursor>> cursors;
            std::vector<Rows> shown;
            for (int round = 0; round < 5; ++round) {
                smart_ptr<I_Cursor> c;
                ASSERT_EQ(RunAgainstSqlite(*s, text, {Cell::Int(3 + round)}, &c), "") << "round " << round;
                cursors.push_back(c);
                shown.push_back(ReadAll(*c));
                // A write that moves every subquery's answer.
                std::string const change = "UPDATE k SET a = a + " + std::to_string(10 + round * 7) +
                                           ", s = '" + std::string(1, static_cast<char>('a' + round)) +
                                           "' WHERE id = " + std::to_string(1 + round);
                ASSERT_EQ(ExecOurs(change), 0u);
                ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
                for (std::size_t k = 0; k < cursors.size(); ++k)
                    EXPECT_EQ(DiffRows(ReadAll(*cursors[k]), shown[k], Compare::kOrdered), "")
                        << text << " seed " << seed << " round " << round << ": the cursor of run " << k;
            }
            cursors.clear();
            db->RemoveStatement(*s);
            DropLoaded();
        }
    }
}

// A prepared INSERT whose VALUES hold a subquery, run again after each
// write to the subquery's table (or to the target itself): each run's row
// reads the tables as they are then; rows of constants and parameters
// beside it keep their bound values. A binding of another kind prepares
// the statement again, and its subqueries must still be found.
TEST_F(PreparedRuns, AnInsertsSubqueryInValuesReadsTheTableAsItIsAtEachRun) {
    char const* const texts[] = {
        "INSERT INTO d VALUES (?, (SELECT MAX(a) FROM k))",
        "INSERT INTO d VALUES (?, COALESCE((SELECT SUM(a) FROM k WHERE a > 0), -1) + 1)",
        "INSERT INTO d VALUES (?, CASE WHEN EXISTS (SELECT 1 FROM k WHERE a > 60) THEN 1 ELSE 0 END)",
        "INSERT INTO d VALUES (?, CASE WHEN 40 IN (SELECT a FROM k) THEN 7 ELSE 3 END)",
        "INSERT INTO d VALUES (?, (SELECT COUNT(*) FROM d))",
        "INSERT INTO d VALUES (?, 5), (-1, (SELECT COUNT(*) FROM k))",
    };
    for (char const* text : texts) {
        std::mt19937 rng(7);
        Load(Small(rng, 10));
        char const* const make = "CREATE TABLE d (n INTEGER, v INTEGER)";
        ASSERT_EQ(ExecOurs(make), 0u);
        ASSERT_EQ(ExecSqlite(make), SQLITE_OK);
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(text));
        for (int run = 0; run < 6; ++run) {
            // Runs 4 and 5 bind a number of another kind (a real of whole
            // value), which prepares the statement again.
            Cell const n = run < 4 ? Cell::Int(run) : Cell::Real(run);
            BindCell(*s, 0, n);
            ASSERT_NO_THROW(s->SqlExecute()) << text << " run " << run;
            RunSqlite(text, {n});
            std::string const change = "INSERT INTO k VALUES (" + std::to_string(100 + run) + ", " +
                                       std::to_string(run * 20) + ", 'r')";
            ASSERT_EQ(ExecOurs(change), 0u);
            ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
        }
        char const* const check = "SELECT n, v FROM d ORDER BY n, v";
        EXPECT_EQ(DiffRows(RunOursText(check), RunSqlite(check), Compare::kOrdered), "") << text;
        db->RemoveStatement(*s);
        ASSERT_EQ(ExecOurs("DROP TABLE d"), 0u);
        ExecSqlite("DROP TABLE d");
        DropLoaded();
    }
}

// The same of the values an UPDATE sets, an upsert's and a MERGE's
// assignments, the condition of an UPDATE and of a DELETE, and a routine's
// parameter that a call binds to a subquery:
// each run of the kept statement reads the subquery's table as it is then,
// while values of constants and placeholders keep their bound values. Where
// SQLite writes it otherwise, its text is the statement's meaning (ON
// CONFLICT for the upsert, UPDATE ... WHERE ... IN for the MERGE's matched
// rows, the routine's body with its argument in place).
TEST_F(PreparedRuns, SetValuesWithASubqueryReadTheTableAsItIsAtEachRun) {
    struct Case {
        char const* ours;
        char const* sqlite;
    };
    std::vector<Case> const cases = {
        {"UPDATE d SET v = (SELECT MAX(a) FROM k) WHERE n = ?", nullptr},
        {"UPDATE d SET w = ?, v = COALESCE((SELECT SUM(a) FROM k WHERE a > 0), -1) + 1 WHERE n >= 2", nullptr},
        {"UPDATE d SET v = CASE WHEN 40 IN (SELECT a FROM k) THEN 7 ELSE 3 END, w = ? WHERE n < 3", nullptr},
        {"UPDATE d SET v = ? WHERE n = 1", nullptr},
        {"UPDATE d SET v = v + 1, w = ? WHERE n = (SELECT COUNT(*) FROM k WHERE id >= 100)", nullptr},
        {"DELETE FROM d WHERE n = (SELECT COUNT(*) FROM k WHERE id >= 100) OR n = ? + 10", nullptr},
        {"INSERT INTO d (n, v) VALUES (?, 0) ON DUPLICATE KEY UPDATE v = (SELECT COUNT(*) FROM k)",
         "INSERT INTO d (n, v) VALUES (?, 0) ON CONFLICT (n) DO UPDATE SET v = (SELECT COUNT(*) FROM k)"},
        {"INSERT INTO d (n, v) VALUES (?, 0) ON DUPLICATE KEY UPDATE v = 5",
         "INSERT INTO d (n, v) VALUES (?, 0) ON CONFLICT (n) DO UPDATE SET v = 5"},
        {"MERGE INTO d USING k ON d.n = k.id WHEN MATCHED THEN UPDATE SET v = (SELECT MAX(a) FROM k) + ?",
         "UPDATE d SET v = (SELECT MAX(a) FROM k) + ? WHERE n IN (SELECT id FROM k)"},
        {"CALL up(? + (SELECT COUNT(*) FROM k))", "UPDATE d SET v = ? + (SELECT COUNT(*) FROM k) WHERE n = 1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.ours);
        char const* const sqlite = c.sqlite ? c.sqlite : c.ours;
        std::mt19937 rng(11);
        Load(Small(rng, 10));
        for (char const* make : {"CREATE TABLE d (n INTEGER PRIMARY KEY, v INTEGER, w INTEGER)",
                                 "INSERT INTO d (n, v, w) VALUES (0, 0, 0), (1, 0, 0), (2, 0, 0), (3, 0, 0), (4, 0, 0)"}) {
            ASSERT_EQ(ExecOurs(make), 0u) << make;
            ASSERT_EQ(ExecSqlite(make), SQLITE_OK) << make;
        }
        ASSERT_EQ(ExecOurs("CREATE PROCEDURE up(x INTEGER) BEGIN UPDATE d SET v = x WHERE n = 1; END"), 0u);
        smart_ptr<I_SqlStatement> s = db->CreateStatement(String(c.ours));
        for (int run = 0; run < 6; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            // Runs 4 and 5 bind a number of another kind (a real of whole
            // value), which prepares the statement again.
            Cell const n = run < 4 ? Cell::Int(run) : Cell::Real(run);
            BindCell(*s, 0, n);
            ASSERT_NO_THROW(s->SqlExecute());
            RunSqlite(sqlite, {n});
            std::string const change = "INSERT INTO k VALUES (" + std::to_string(100 + run) + ", " +
                                       std::to_string(run * 20) + ", 'r')";
            ASSERT_EQ(ExecOurs(change), 0u);
            ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
            char const* const check = "SELECT n, v, w FROM d ORDER BY n";
            EXPECT_EQ(DiffRows(RunOursText(check), RunSqlite(check), Compare::kOrdered), "");
        }
        db->RemoveStatement(*s);
        ASSERT_EQ(ExecOurs("DROP PROCEDURE up"), 0u);
        ASSERT_EQ(ExecOurs("DROP TABLE d"), 0u);
        ExecSqlite("DROP TABLE d");
        DropLoaded();
    }
}

}  // namespace
}  // namespace orx::zsql::test
