// A prepared SELECT whose WHERE is one equality on a unique key, run again
// and again with a bound value, finds the key's one record without a set of
// the table's records. Each run answers as SQLite does, and as a statement
// prepared for that run alone: values of other types bound for the key,
// keys past the column's range, NULL, texts under a collation, and the
// table written, rolled back, altered, dropped and made again between runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "planner/planning/query.h"
#include "sql/sql_statement.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class PointQueries : public SqlDifferential {
protected:
    void MakeP() {
        ASSERT_EQ(ExecOurs("CREATE TABLE p (id INTEGER PRIMARY KEY, a INTEGER, b DOUBLE, s VARCHAR(10))"), 0u);
        ASSERT_EQ(ExecSqlite("CREATE TABLE p (id INTEGER NOT NULL UNIQUE, a INTEGER, b REAL, s VARCHAR(10))"),
                  SQLITE_OK);
        std::string values;
        for (int i = 1; i <= 40; ++i)
            values += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + (i % 7 ? std::to_string(i * 3 - 50) : "NULL") +
                      ", " + std::to_string(i) + ".25, " + (i % 5 ? "'s" + std::to_string(i) + "'" : "NULL") + ")";
        ASSERT_EQ(ExecOurs("INSERT INTO p (id, a, b, s) VALUES " + values), 0u);
        ASSERT_EQ(ExecSqlite("INSERT INTO p (id, a, b, s) VALUES " + values), SQLITE_OK);
    }
    void MakeQ() {
        ASSERT_EQ(ExecOurs("CREATE TABLE q (k VARCHAR(6) PRIMARY KEY, v INTEGER)"), 0u);
        ASSERT_EQ(ExecSqlite("CREATE TABLE q (k VARCHAR(6) NOT NULL UNIQUE, v INTEGER)"), SQLITE_OK);
        char const* const values = "('a', 1), ('ab', 2), ('abcdef', 3), ('B', 4), ('', 5), ('5', 6), ('x y', 7)";
        ASSERT_EQ(ExecOurs(std::string("INSERT INTO q (k, v) VALUES ") + values), 0u);
        ASSERT_EQ(ExecSqlite(std::string("INSERT INTO q (k, v) VALUES ") + values), SQLITE_OK);
    }
    static PreparedStep Bind(Cell value) { return {{}, {std::move(value)}}; }
    static PreparedStep After(std::vector<std::pair<std::string, std::string>> changes, Cell value) {
        return {std::move(changes), {std::move(value)}};
    }
};

// Each bound value against the integer key, one statement over all of them:
// present and absent keys, the type's ends and past them, other types.
TEST_F(PointQueries, ABoundValueOfAnyKindAnswersAsSqlite) {
    MakeP();
    std::vector<PreparedStep> const steps = {
        Bind(Cell::Int(5)),          Bind(Cell::Int(5)),         Bind(Cell::Int(40)),
        Bind(Cell::Int(1)),          Bind(Cell::Int(41)),        Bind(Cell::Int(0)),
        Bind(Cell::Int(-1)),         Bind(Cell::Int(7)),         Bind(Cell::Int(2147483647)),
        Bind(Cell::Int(-2147483648LL)), Bind(Cell::Int(2147483648LL)), Bind(Cell::Int(4294967301LL)),
        Bind(Cell::Int(1LL << 40)),  Bind(Cell::Text("5")),      Bind(Cell::Text("x")),
        Bind(Cell::Text("")),        Bind(Cell::Real(5.0)),      Bind(Cell::Real(5.5)),
        Bind(Cell::Real(-0.0)),      Bind(Cell::Real(1e300)),    Bind(Cell::Null()),
        Bind(Cell::Int(10)),         Bind(Cell::Null()),         Bind(Cell::Int(10)),
    };
    for (char const* text : {"SELECT a, b, s FROM p WHERE id = ?", "SELECT id, s AS t, a + 1 FROM p WHERE id = ?"}) {
        std::uint64_t const before = Query::get_SingleFinds();
        EXPECT_EQ(DiffersAsPreparedRuns(text, steps, Compare::kOrdered), "");
        // The kept runs of the statement find the key's record alone.
        EXPECT_GT(Query::get_SingleFinds(), before) << text;
    }
    EXPECT_EQ(DiffersAsPreparedRuns("SELECT * FROM p WHERE ? = id", steps, Compare::kOrdered), "");
}

// The kept statement answers its later runs by the key's search alone,
// the key on either side of the equality. A run while the caller still
// reads the last run's cursor makes a result of its own: the held cursor
// keeps its row.
TEST_F(PointQueries, KeptRunsTakeTheKeysSearchAndLeaveAHeldCursorItsRow) {
    MakeP();
    for (char const* text : {"SELECT a, b, s FROM p WHERE id = ?", "SELECT a, b, s FROM p WHERE ? = id"}) {
        smart_ptr<I_SqlStatement> kept = db->CreateStatement(String(text));
        auto const& statement = static_cast<SqlStatement const&>(*kept);
        std::uint64_t const finds = Query::get_SingleFinds();
        for (int id : {3, 4, 41, 5, 0, 40}) {
            kept->Bind_int32(0, id);
            EXPECT_EQ(DiffRows(ReadCursor(*kept->SqlSelect()), RunSqlite(text, {Cell::Int(id)}), Compare::kOrdered), "")
                << text << " " << id;
        }
        EXPECT_EQ(statement.get_PointRuns(), 5u) << text;
        EXPECT_EQ(Query::get_SingleFinds() - finds, 5u) << text;
        kept->Bind_int32(0, 6);
        smart_ptr<I_Cursor> held = kept->SqlSelect();
        kept->Bind_int32(0, 7);
        smart_ptr<I_Cursor> second = kept->SqlSelect();
        EXPECT_EQ(statement.get_PointRuns(), 6u) << text << ": the held cursor's result was taken";
        EXPECT_EQ(DiffRows(ReadCursor(*held), RunSqlite(text, {Cell::Int(6)}), Compare::kOrdered), "") << text;
        EXPECT_EQ(DiffRows(ReadCursor(*second), RunSqlite(text, {Cell::Int(7)}), Compare::kOrdered), "") << text;
        held = nullptr;
        second = nullptr;
        kept->Bind_int32(0, 8);
        EXPECT_EQ(DiffRows(ReadCursor(*kept->SqlSelect()), RunSqlite(text, {Cell::Int(8)}), Compare::kOrdered), "")
            << text;
        db->RemoveStatement(*kept);
    }
}

// A constant key in the text: each run of the statement finds it again.
TEST_F(PointQueries, AConstantKeyAnswersEachRun) {
    MakeP();
    for (char const* text : {"SELECT a, s FROM p WHERE id = 12", "SELECT a, s FROM p WHERE id = 41",
                             "SELECT a, s FROM p WHERE id = '3'", "SELECT a, s FROM p WHERE id = 3.5"}) {
        EXPECT_EQ(DiffersAsPreparedRuns(text, {{}, {}, After({{"DELETE FROM p WHERE id = 12", ""}}, {}), {}},
                                        Compare::kOrdered),
                  "");
    }
}

// The table changes between the runs of the one statement: the key's record
// written, its key changed, taken back, the table altered and made again.
TEST_F(PointQueries, TheTableChangedBetweenRunsAnswersAsItIsThen) {
    MakeP();
    std::vector<PreparedStep> const steps = {
        Bind(Cell::Int(8)),
        After({{"UPDATE p SET a = 77, s = 'new' WHERE id = 8", ""}}, Cell::Int(8)),
        After({{"DELETE FROM p WHERE id = 8", ""}}, Cell::Int(8)),
        After({{"INSERT INTO p (id, a, b, s) VALUES (8, 1, 2.5, 'back')", ""}}, Cell::Int(8)),
        After({{"UPDATE p SET id = 108 WHERE id = 8", ""}}, Cell::Int(8)),
        Bind(Cell::Int(108)),
        After({{"INSERT INTO p (id, a, b, s) VALUES (41, 41, 41.5, 'last')", ""}}, Cell::Int(41)),
        After({{"BEGIN TRANSACTION", ""}, {"DELETE FROM p WHERE id = 9", ""}}, Cell::Int(9)),
        After({{"ROLLBACK", ""}}, Cell::Int(9)),
        After({{"BEGIN TRANSACTION", ""}, {"INSERT INTO p (id, a) VALUES (500, 5)", ""}, {"ROLLBACK", ""}}, Cell::Int(500)),
        After({{"BEGIN TRANSACTION", ""}, {"UPDATE p SET id = 600 WHERE id = 10", ""}, {"COMMIT", ""}}, Cell::Int(600)),
        Bind(Cell::Int(10)),
        After({{"ALTER TABLE p ADD c INTEGER DEFAULT 3", "ALTER TABLE p ADD COLUMN c INTEGER DEFAULT 3"}},
              Cell::Int(11)),
        After({{"DELETE FROM p", ""}}, Cell::Int(11)),
        After({{"INSERT INTO p (id, a, b, s) VALUES (11, -1, 0.5, 'only')", ""}}, Cell::Int(11)),
        After({{"DROP TABLE p", ""},
               {"CREATE TABLE p (id INTEGER PRIMARY KEY, a INTEGER, b DOUBLE, s VARCHAR(10))",
                "CREATE TABLE p (id INTEGER NOT NULL UNIQUE, a INTEGER, b REAL, s VARCHAR(10))"},
               {"INSERT INTO p (id, a, b, s) VALUES (11, 2, 3.5, 'remade'), (12, 3, 4.5, NULL)", ""}},
              Cell::Int(11)),
        Bind(Cell::Int(12)),
        Bind(Cell::Int(13)),
    };
    EXPECT_EQ(DiffersAsPreparedRuns("SELECT a, b, s FROM p WHERE id = ?", steps, Compare::kOrdered), "");
}

// A text key: lengths at and past the column's, a longer text bound after
// a shorter one, letter case, a number bound.
TEST_F(PointQueries, ATextKeyAnswersAsSqlite) {
    MakeQ();
    std::vector<PreparedStep> const steps = {
        Bind(Cell::Text("a")),       Bind(Cell::Text("A")),      Bind(Cell::Text("ab")),
        Bind(Cell::Text("abcdef")),  Bind(Cell::Text("abcdefg")), Bind(Cell::Text("abcde")),
        Bind(Cell::Text("b")),       Bind(Cell::Text("B")),      Bind(Cell::Text("")),
        Bind(Cell::Text("x y")),     Bind(Cell::Text("a ")),     Bind(Cell::Int(5)),
        Bind(Cell::Null()),          Bind(Cell::Text("5")),
        After({{"UPDATE q SET k = 'zz' WHERE k = 'ab'", ""}}, Cell::Text("ab")),
        Bind(Cell::Text("zz")),
    };
    // The key's search, and a scan comparing each record's text with the
    // one bound: a longer text bound after a shorter one is compared whole.
    for (char const* text : {"SELECT v FROM q WHERE k = ?", "SELECT v FROM q WHERE k = ? OR v < 0"})
        EXPECT_EQ(DiffersAsPreparedRuns(text, steps, Compare::kOrdered), "") << text;
}

// A key under a collation compares by it: each run answers as a statement
// prepared for that run alone (SQLite has no such collation to compare).
TEST_F(PointQueries, ACollatedTextKeyAnswersAsANewStatement) {
    ASSERT_EQ(ExecOurs("CREATE TABLE c (k VARCHAR(8) COLLATE de PRIMARY KEY, v INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO c (k, v) VALUES ('Straße', 1), ('apfel', 2), ('Äpfel', 3), ('zebra', 4)"), 0u);
    smart_ptr<I_SqlStatement> kept = db->CreateStatement(String("SELECT v, k FROM c WHERE k = ?"));
    for (char const* key : {"apfel", "Apfel", "APFEL", "Äpfel", "äpfel", "Strasse", "Straße", "zebra", "Zebra", "z"}) {
        kept->Bind_string(0, String::fromUtf8(key));
        Rows const rows = ReadCursor(*kept->SqlSelect());
        Rows const alone = RunOursText("SELECT v, k FROM c WHERE k = ?", {Cell::Text(key)});
        EXPECT_EQ(DiffRows(rows, alone, Compare::kOrdered), "") << key;
    }
    db->RemoveStatement(*kept);
}

}  // namespace
}  // namespace orx::zsql::test


namespace orx::zsql::test {
namespace {

// Seeded scripts over the integer key: binds of every kind between writes
// that add, drop and move keys, some inside a transaction taken back, each
// script's statement kept over its runs, the databases closed and opened
// again between scripts, so that reads after a reopen check the writes
// before it.
TEST_F(PointQueries, RandomScriptsAnswerAsSqlite) {
    unsigned const firstSeed = DifferentialFirstSeed();
    unsigned const seeds = static_cast<unsigned>(DifferentialSeeds(20));
    for (unsigned seed = firstSeed; seed < firstSeed + seeds && !HasFailure(); ++seed) {
        SeededPicks picks(seed);
        MakeP();
        int next = 41;
        auto key = [&]() -> Cell {
            switch (picks.Pick(12)) {
                case 0: return Cell::Null();
                case 1: return Cell::Text(std::to_string(picks.Pick(next + 2)));
                case 2: return Cell::Real(picks.Pick(next + 2) + (picks.Chance(50) ? 0.5 : 0.0));
                case 3: return Cell::Int(picks.Chance(50) ? 2147483648LL + picks.Pick(3) : -2147483649LL);
                default: return Cell::Int(picks.Pick(next + 2) - 1);
            }
        };
        for (int script = 0; script < 4 && !HasFailure(); ++script) {
            std::vector<PreparedStep> steps;
            for (int run = 0; run < 12; ++run) {
                PreparedStep step{{}, {key()}};
                std::string const k = std::to_string(picks.Pick(next + 1));
                switch (picks.Pick(8)) {
                    case 0:
                        step.changes.push_back({"INSERT INTO p (id, a, b, s) VALUES (" + std::to_string(next) + ", " +
                                                    std::to_string(next % 9) + ", 0.5, 'n" + std::to_string(next) + "')",
                                                ""});
                        ++next;
                        break;
                    case 1: step.changes.push_back({"DELETE FROM p WHERE id = " + k, ""}); break;
                    case 2:
                        // To a key no record holds.
                        step.changes.push_back(
                            {"UPDATE p SET id = " + std::to_string(next++) + ", s = 'moved' WHERE id = " + k, ""});
                        break;
                    case 3: step.changes.push_back({"UPDATE p SET a = a + 1, s = NULL WHERE id = " + k, ""}); break;
                    case 4:
                        step.changes = {{"BEGIN TRANSACTION", ""},
                                        {"DELETE FROM p WHERE id = " + k, ""},
                                        {"INSERT INTO p (id, a) VALUES (" + std::to_string(next) + ", 1)", ""},
                                        {"ROLLBACK", ""}};
                        break;
                    default: break;
                }
                steps.push_back(std::move(step));
            }
            char const* const text = script % 2 ? "SELECT id, s FROM p WHERE id = ?" : "SELECT a, b, s FROM p WHERE id = ?";
            ASSERT_EQ(DiffersAsPreparedRuns(text, steps, Compare::kOrdered), "") << "seed " << seed << " script " << script;
            Reopen();
        }
        DropBoth("p");
    }
}

// In memory, where a found record's cells and its text's page are fetched
// ahead of the read: texts over many pages, of the lengths 0, 1, the
// column's longest and between, moved between pages by writes that make
// them longer or shorter, deleted and written again, with the table closed
// and opened again between scripts. A database in memory takes no
// transaction: every change stands.
class PointQueriesInMemory : public PointQueries {
protected:
    void SetUp() override {
        storage = kStorage_RAM;
        PointQueries::SetUp();
    }
};

TEST_F(PointQueriesInMemory, KeysOverManyTextPagesAnswerAsSqliteAcrossWrites) {
    constexpr int kRows = 1500;
    constexpr int kLongest = 600;
    unsigned const firstSeed = DifferentialFirstSeed();
    unsigned const seeds = static_cast<unsigned>(DifferentialSeeds(6));
    for (unsigned seed = firstSeed; seed < firstSeed + seeds && !HasFailure(); ++seed) {
        SeededPicks picks(seed);
        auto text = [&]() -> std::string {
            switch (picks.Pick(6)) {
                case 0: return "NULL";
                case 1: return "''";
                case 2: return "'" + std::string(kLongest, static_cast<char>('a' + picks.Pick(26))) + "'";
                case 3: return "'x'";
                default: return "'" + std::string(1 + picks.Pick(kLongest), static_cast<char>('a' + picks.Pick(26))) + "'";
            }
        };
        ASSERT_EQ(ExecOurs("CREATE TABLE w (id INTEGER PRIMARY KEY, a INTEGER, s VARCHAR(600))"), 0u);
        ASSERT_EQ(ExecSqlite("CREATE TABLE w (id INTEGER NOT NULL UNIQUE, a INTEGER, s VARCHAR(600))"), SQLITE_OK);
        for (int from = 1; from <= kRows; from += 100) {
            std::string values;
            for (int i = from; i < from + 100; ++i)
                values += (i > from ? ", (" : "(") + std::to_string(i) + ", " + std::to_string(i % 13) + ", " + text() + ")";
            ASSERT_EQ(ExecOurs("INSERT INTO w (id, a, s) VALUES " + values), 0u);
            ASSERT_EQ(ExecSqlite("INSERT INTO w (id, a, s) VALUES " + values), SQLITE_OK);
        }
        int next = kRows + 1;
        auto key = [&]() -> Cell {
            switch (picks.Pick(10)) {
                case 0: return Cell::Null();
                case 1: return Cell::Text(std::to_string(picks.Pick(next + 2)));
                case 2: return Cell::Real(picks.Pick(next + 2) + (picks.Chance(50) ? 0.5 : 0.0));
                default: return Cell::Int(picks.Pick(next + 2));
            }
        };
        for (int script = 0; script < 3 && !HasFailure(); ++script) {
            std::vector<PreparedStep> steps;
            for (int run = 0; run < 40; ++run) {
                Cell const k = key();
                // The row just asked for, changed before the next run asks
                // for it again, or another one.
                std::string const id = k.kind == Cell::kInt && picks.Chance(50)
                                           ? std::to_string(k.i)
                                           : std::to_string(1 + picks.Pick(next));
                PreparedStep step{{}, {k}};
                switch (picks.Pick(6)) {
                    case 0: step.changes.push_back({"UPDATE w SET s = " + text() + ", a = a + 1 WHERE id = " + id, ""}); break;
                    case 1: step.changes.push_back({"DELETE FROM w WHERE id = " + id, ""}); break;
                    case 2:
                        step.changes.push_back({"INSERT INTO w (id, a, s) VALUES (" + std::to_string(next++) + ", 1, " +
                                                    text() + ")",
                                                ""});
                        break;
                    default: break;
                }
                steps.push_back(std::move(step));
                if (k.kind == Cell::kInt && picks.Chance(30)) steps.push_back(PreparedStep{{}, {k}});
            }
            char const* const query = script % 2 ? "SELECT s, id FROM w WHERE id = ?" : "SELECT a, s FROM w WHERE id = ?";
            ASSERT_EQ(DiffersAsPreparedRuns(query, steps, Compare::kOrdered), "") << "seed " << seed << " script " << script;
            Reopen();
        }
        DropBoth("w");
    }
}

}  // namespace
}  // namespace orx::zsql::test
