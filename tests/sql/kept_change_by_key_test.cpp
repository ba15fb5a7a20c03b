// Prepared UPDATE and DELETE statements kept over many runs with bound
// values, as a host runs them: each run changes what SQLite's run of the
// same text changes (the same count, the same refusals, the same rows left)
// with the schema changed between runs (an index made and dropped over the
// searched column, a column's type changed, a column added), in and out of
// transactions, and made again after a reopen of the database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "planner/planning/query.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// t(id primary key, u unique, a, v, s): 30 rows, a repeating by tens, some
// NULLs of u and s.
TableSpec KeyedTable() {
    TableSpec t;
    t.name = "t";
    t.columns = {
        {"id", kTypeLong, 0, false, "INTEGER"}, {"u", kTypeLong, 0, false, "INTEGER"},
        {"a", kTypeLong, 0, false, "INTEGER"},  {"v", kTypeDouble, 0, false, "REAL"},
        {"s", kTypeVarChar, 8, false, "TEXT"},
    };
    t.columns[0].primary = true;
    t.columns[1].unique = true;
    for (int i = 1; i <= 30; ++i)
        t.rows.push_back({Cell::Int(i), i % 6 ? Cell::Int(100 + i) : Cell::Null(), Cell::Int(i % 10),
                          Cell::Real(i * 0.5), i % 4 ? Cell::Text("s" + std::to_string(i)) : Cell::Null()});
    return t;
}

class KeptChangesByKey : public SqlDifferential {
protected:
    // One statement of each side, kept over the runs.
    struct Kept {
        std::string text;
        smart_ptr<I_SqlStatement> ours;
        sqlite3_stmt* theirs = nullptr;
    };

    void Keep(std::string const& text) {
        Kept k{text, db->CreateStatement(String::fromUtf8(text)), nullptr};
        ASSERT_EQ(sqlite3_prepare_v2(peer, text.c_str(), -1, &k.theirs, nullptr), SQLITE_OK) << text;
        kept.push_back(std::move(k));
    }
    void Forget() {
        for (Kept& k : kept) {
            // A reopen leaves the statements of the database closed unusable.
            try {
                db->RemoveStatement(*k.ours);
            } catch (xException const&) {
            }
            sqlite3_finalize(k.theirs);
        }
        kept.clear();
    }
    void TearDown() override {
        Forget();
        SqlDifferential::TearDown();
    }

    // Runs the kept statement with the values on both sides: empty when
    // both take it with one count or both refuse it, else what differs.
    std::string Run(Kept& k, std::vector<Cell> const& values) {
        std::string shown = k.text + " with";
        for (std::size_t i = 0; i < values.size(); ++i) {
            k.ours->Bind_value(static_cast<std::uint32_t>(i), OurBinding(values[i]));
            BindCell(k.theirs, static_cast<int>(i) + 1, values[i]);
            shown += " " + Show(values[i]);
        }
        long long ours = -1;
        std::string error;
        try {
            ours = k.ours->SqlExecute();
        } catch (xException const& e) {
            error = e.get_ErrorString().toUtf8();
        }
        int const rc = sqlite3_step(k.theirs);
        long long const theirs = rc == SQLITE_DONE ? sqlite3_changes(peer) : -1;
        std::string const message = rc == SQLITE_DONE ? "" : sqlite3_errmsg(peer);
        sqlite3_reset(k.theirs);
        if (ours == theirs) return {};
        return shown + ": ours " + (ours < 0 ? "refused (" + error + ")" : std::to_string(ours)) + ", SQLite " +
               (theirs < 0 ? "refused (" + message + ")" : std::to_string(theirs));
    }

    static void BindCell(sqlite3_stmt* st, int index, Cell const& c) {
        switch (c.kind) {
            case Cell::kNull: sqlite3_bind_null(st, index); break;
            case Cell::kInt: sqlite3_bind_int64(st, index, c.i); break;
            case Cell::kReal: sqlite3_bind_double(st, index, c.d); break;
            case Cell::kText: sqlite3_bind_text(st, index, c.text.c_str(), -1, SQLITE_TRANSIENT); break;
        }
    }

    // Both sides take the change (ours's text, SQLite's the same when empty).
    void Both(std::string const& ours, std::string const& theirs = {}) {
        ASSERT_EQ(ExecOurs(ours), 0u) << ours << ": " << MessageOf(ours);
        ASSERT_EQ(ExecSqlite(theirs.empty() ? ours : theirs), SQLITE_OK) << (theirs.empty() ? ours : theirs);
    }

    std::vector<Kept> kept;
};

// A key as users bind it: present, absent, at and past the column's range,
// NULL, a text of a number, a real with and without a fraction.
Cell PickKey(SeededPicks& p, int top) {
    switch (p.Pick(12)) {
        case 0: return Cell::Null();
        case 1: return Cell::Int(2147483647);
        case 2: return Cell::Int(-2147483648LL);
        case 3: return Cell::Int(1LL << 40);
        case 4: return Cell::Text(std::to_string(1 + p.Pick(top)));
        case 5: return Cell::Real(1 + p.Pick(top));
        case 6: return Cell::Real(p.Pick(top) + 0.5);
        case 7: return Cell::Int(-p.Pick(3));
        default: return Cell::Int(1 + p.Pick(top));
    }
}

// A value for v or s: numbers, NULL, texts up to the column's length
// (longer ones are refused by ours, kept by SQLite).
Cell PickValue(SeededPicks& p, bool text) {
    if (p.Chance(15)) return Cell::Null();
    if (text) return p.Chance(20) ? Cell::Text("") : Cell::Text(std::string(1 + p.Pick(8), "abcdefgh"[p.Pick(8)]));
    return p.Chance(50) ? Cell::Int(p.Pick(2000) - 1000) : Cell::Real((p.Pick(4000) - 2000) / 8.0);
}

// The kept statements: by the primary key, by the unique key, by a column
// of repeating values, and a change of the key itself, which a key another
// row holds refuses.
char const* const kTexts[] = {
    "UPDATE t SET v = ? WHERE id = ?",
    "UPDATE t SET s = ?, a = a + 1 WHERE u = ?",
    "UPDATE t SET v = ? WHERE a = ?",
    "UPDATE t SET id = ? WHERE id = ?",
    "UPDATE t SET u = ? WHERE id = ?",
    "DELETE FROM t WHERE id = ?",
    "DELETE FROM t WHERE a = ?",
    "INSERT INTO t (id, u, a, v, s) VALUES (?, ?, ?, 1.5, 'back')",
};

TEST_F(KeptChangesByKey, RandomRunsBetweenSchemaChangesAnswerAsSqlite) {
    unsigned const first = DifferentialFirstSeed();
    unsigned const seeds = static_cast<unsigned>(DifferentialSeeds(12));
    int singles = 0, refused = 0;
    for (unsigned seed = first; seed < first + seeds && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        SeededPicks p(seed);
        Forget();
        DropLoaded();
        sqlite3_exec(peer, "DROP INDEX IF EXISTS ix_a", nullptr, nullptr, nullptr);
        Load(KeyedTable());
        for (char const* text : kTexts) Keep(text);
        bool indexed = false, inTransaction = false;
        int added = 0;
        std::uint64_t const finds = Query::get_SingleFinds();
        for (int step = 0; step < 120 && !HasFailure(); ++step) {
            int const what = p.Pick(100);
            if (what < 5 && !inTransaction) {
                Both(indexed ? "DROP INDEX ix_a ON t" : "CREATE INDEX ix_a ON t (a)",
                     indexed ? "DROP INDEX ix_a" : "CREATE INDEX ix_a ON t (a)");
                indexed = !indexed;
            } else if (what < 7 && !inTransaction && added < 2) {
                ++added;
                std::string const c = "c" + std::to_string(added);
                Both("ALTER TABLE t ADD " + c + " INTEGER DEFAULT 3", "ALTER TABLE t ADD COLUMN " + c + " INTEGER DEFAULT 3");
            } else if (what < 9 && !inTransaction && !indexed) {
                // The type changes on ours alone: the values stay the same.
                // (MODIFY leaves the column without its index: not here.)
                ASSERT_EQ(ExecOurs(p.Chance(50) ? "ALTER TABLE t MODIFY a BIGINT" : "ALTER TABLE t MODIFY a INTEGER"), 0u);
            } else if (what < 12 && !inTransaction) {
                Both("BEGIN TRANSACTION");
                inTransaction = true;
            } else if (what < 15 && inTransaction) {
                Both(p.Chance(50) ? "COMMIT" : "ROLLBACK");
                inTransaction = false;
            } else if (what < 17 && !inTransaction) {
                // The statements are made again over the database reopened.
                Forget();
                Reopen();
                for (char const* text : kTexts) Keep(text);
                ASSERT_EQ(TablesDiffer(), "") << "after the reopen at step " << step;
            } else {
                int const s = p.Pick(static_cast<int>(kept.size()));
                std::vector<Cell> values;
                switch (s) {
                    case 0: values = {PickValue(p, false), PickKey(p, 34)}; break;
                    case 1: values = {PickValue(p, true), Cell::Int(100 + 1 + p.Pick(34))}; break;
                    case 2: values = {PickValue(p, false), PickKey(p, 11)}; break;
                    // A new key the column holds as it is: SQLite keeps a
                    // real with a fraction, or an integer past 32 bits, in
                    // an INTEGER column, where ours rounds or refuses it.
                    case 3: values = {p.Chance(10) ? Cell::Null() : Cell::Int(1 + p.Pick(40)), PickKey(p, 34)}; break;
                    case 4: values = {p.Chance(20) ? Cell::Null() : Cell::Int(100 + p.Pick(40)), PickKey(p, 34)}; break;
                    case 5: values = {PickKey(p, 34)}; break;
                    case 6: values = {PickKey(p, 11)}; break;
                    default: values = {Cell::Int(1 + p.Pick(36)), Cell::Int(100 + p.Pick(40)), Cell::Int(p.Pick(10))};
                }
                std::string const differs = Run(kept[static_cast<std::size_t>(s)], values);
                ASSERT_EQ(differs, "") << "step " << step;
                if (sqlite3_errcode(peer) == SQLITE_CONSTRAINT) ++refused;
            }
            ASSERT_EQ(TablesDiffer(), "") << "step " << step;
        }
        if (inTransaction) Both("COMMIT");
        singles += static_cast<int>(Query::get_SingleFinds() - finds);
        // SQLite closes no connection that still holds statements.
        Forget();
        Reopen();
        ASSERT_EQ(TablesDiffer(), "") << "after the last reopen";
    }
    // The kept runs by a unique key went by its one record's search, and
    // the scripts met refusals.
    EXPECT_GT(singles, static_cast<int>(seeds) * 3);
    EXPECT_GT(refused, 0);
}

// A kept statement over a column searched by its index, the index dropped,
// made again, and the column's type changed between the runs: each run
// finds the records the column holds then.
TEST_F(KeptChangesByKey, AKeptSearchFollowsItsIndexAndItsColumn) {
    Load(KeyedTable());
    Both("CREATE INDEX ix_a ON t (a)");
    Keep("UPDATE t SET v = ? WHERE a = ?");
    Keep("DELETE FROM t WHERE a = ?");
    Keep("UPDATE t SET v = ? WHERE u = ?");
    struct Step {
        char const* ours;
        char const* theirs;
        std::size_t statement;
        std::vector<Cell> values;
    } const steps[] = {
        {nullptr, nullptr, 0, {Cell::Real(1.25), Cell::Int(3)}},
        {"DROP INDEX ix_a ON t", "DROP INDEX ix_a", 0, {Cell::Real(2.5), Cell::Int(3)}},
        {"UPDATE t SET a = 3 WHERE id = 7", nullptr, 0, {Cell::Real(3.75), Cell::Int(3)}},
        {"CREATE INDEX ix_a ON t (a)", nullptr, 0, {Cell::Real(5.0), Cell::Int(3)}},
        {nullptr, nullptr, 1, {Cell::Int(4)}},
        {"DROP INDEX ix_a ON t", "DROP INDEX ix_a", 1, {Cell::Int(5)}},
        {"ALTER TABLE t MODIFY a BIGINT", "", 0, {Cell::Real(6.25), Cell::Int(3)}},
        {"CREATE INDEX ix_a ON t (a)", nullptr, 1, {Cell::Int(6)}},
        {"ALTER TABLE t MODIFY a INTEGER", "", 1, {Cell::Int(7)}},
        {nullptr, nullptr, 2, {Cell::Real(7.5), Cell::Int(102)}},
        {"ALTER TABLE t MODIFY u BIGINT", "", 2, {Cell::Real(8.75), Cell::Int(103)}},
        {"CREATE UNIQUE INDEX ix_ua ON t (a, u)", nullptr, 2, {Cell::Real(10.0), Cell::Int(104)}},
        {"DROP INDEX ix_ua ON t", "DROP INDEX ix_ua", 2, {Cell::Real(11.25), Cell::Int(104)}},
        {"ALTER TABLE t ADD w INTEGER DEFAULT 1", "ALTER TABLE t ADD COLUMN w INTEGER DEFAULT 1", 0,
         {Cell::Real(12.5), Cell::Int(3)}},
    };
    for (Step const& s : steps) {
        SCOPED_TRACE(std::string(s.ours ? s.ours : "no change") + " then " + kept[s.statement].text);
        if (s.ours && (!s.theirs || *s.theirs)) {
            Both(s.ours, s.theirs ? s.theirs : "");
        } else if (s.ours) {
            ASSERT_EQ(ExecOurs(s.ours), 0u) << MessageOf(s.ours);
        }
        ASSERT_EQ(Run(kept[s.statement], s.values), "");
        ASSERT_EQ(TablesDiffer(), "");
    }
}

// The change of one record found by a unique key keeps every rule of the
// table, as SQLite's does: a unique key another row holds refuses it and
// leaves the row as it was, a CHECK over the column set and another, a row
// trigger, the rows of other tables that name the key (CASCADE, SET NULL,
// RESTRICT), an index over the column set (its lookups find the new value,
// never the old), a ROLLBACK of the changes and a key no row holds. Each
// case is a schema beside t and kept statements run by turns; after each
// run every table and the lookups through the index agree with SQLite's.
TEST_F(KeptChangesByKey, OneRecordByAUniqueKeyKeepsEveryRule) {
    struct Step {
        char const* text;  // kept when it has a '?', else run on both sides; REOPEN reopens both
        std::vector<Cell> values;
    };
    struct Case {
        char const* name;
        std::vector<std::pair<char const*, char const*>> schema;  // ours, SQLite's (the same when null)
        std::vector<ForeignKey> keys;                             // of table c to t
        std::vector<Step> steps;
    };
    auto const I = [](long long i) { return Cell::Int(i); };
    std::vector<Case> const cases = {
        {"a unique key another row holds",
         {},
         {},
         {{"UPDATE t SET u = ? WHERE id = ?", {I(102), I(1)}},
          {"UPDATE t SET u = ? WHERE id = ?", {I(150), I(1)}},
          {"BEGIN TRANSACTION", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(9.5), I(3)}},
          {"UPDATE t SET u = ? WHERE id = ?", {I(104), I(3)}},
          {"UPDATE t SET id = ? WHERE id = ?", {I(4), I(3)}},
          {"UPDATE t SET u = ? WHERE u = ?", {I(150), I(102)}},
          {"COMMIT", {}},
          {"UPDATE t SET u = ? WHERE id = ?", {I(102), I(3)}}}},
        {"a CHECK over the column set and another",
         {{"ALTER TABLE t ADD CONSTRAINT tva CHECK (v < a + 20)",
           "CREATE TRIGGER tva BEFORE UPDATE ON t FOR EACH ROW WHEN NOT (NEW.v < NEW.a + 20) "
           "BEGIN SELECT RAISE(ABORT, 'tva'); END"}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(28.5), I(9)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(19.5), I(10)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(20), I(10)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(-3), I(10)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(25), I(13)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(22.5), I(13)}}}},
        {"a row trigger",
         {{"CREATE TABLE n (k INTEGER, w REAL)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO n VALUES (OLD.id, NEW.v); END", nullptr},
          {"CREATE TRIGGER td BEFORE DELETE ON t FOR EACH ROW BEGIN INSERT INTO n VALUES (OLD.id, OLD.v); END", nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.25), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.25), I(99)}},
          {"DELETE FROM t WHERE id = ?", {I(5)}},
          {"UPDATE t SET u = ? WHERE id = ?", {I(107), I(8)}},
          {"DELETE FROM t WHERE u = ?", {I(101)}}}},
        {"rows of another table naming the key, CASCADE",
         {},
         {{"p", "t", "id", 2}},
         {{"UPDATE t SET id = ? WHERE id = ?", {I(40), I(2)}},
          {"DELETE FROM t WHERE id = ?", {I(3)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(7.5), I(40)}},
          {"DELETE FROM t WHERE id = ?", {I(40)}}}},
        {"rows of another table naming the key, SET NULL",
         {},
         {{"p", "t", "id", 1}},
         {{"UPDATE t SET id = ? WHERE id = ?", {I(41), I(2)}}, {"DELETE FROM t WHERE id = ?", {I(4)}}}},
        {"rows of another table naming the key, RESTRICT",
         {},
         {{"p", "t", "id", 3}},
         {{"UPDATE t SET id = ? WHERE id = ?", {I(42), I(2)}},
          {"DELETE FROM t WHERE id = ?", {I(2)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(6.5), I(2)}},
          {"DELETE FROM t WHERE id = ?", {I(29)}}}},
        {"an index over the column set",
         {{"CREATE INDEX ix_v ON t (v)", nullptr}, {"CREATE INDEX ix_s ON t (s)", nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(0.5), I(6)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Null(), I(6)}},
          {"UPDATE t SET s = ?, a = a + 1 WHERE u = ?", {Cell::Text("s2"), I(103)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(2.0), I(7)}},
          {"DELETE FROM t WHERE id = ?", {I(1)}}}},
        {"a ROLLBACK after the changes",
         {{"CREATE INDEX ix_v ON t (v)", nullptr}},
         {{"p", "t", "id", 2}},
         {{"BEGIN TRANSACTION", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(-1), I(11)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(-2), I(11)}},
          {"UPDATE t SET id = ? WHERE id = ?", {I(43), I(2)}},
          {"DELETE FROM t WHERE id = ?", {I(12)}},
          {"DELETE FROM t WHERE id = ?", {I(43)}},
          {"ROLLBACK", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(-3), I(11)}}}},
        {"a ROLLBACK of changes to a table no other names",
         {{"CREATE INDEX ix_s ON t (s)", nullptr}},
         {},
         {{"BEGIN TRANSACTION", {}},
          {"DELETE FROM t WHERE id = ?", {I(3)}},
          {"UPDATE t SET s = ?, a = a + 1 WHERE u = ?", {Cell::Text("s3"), I(105)}},
          {"DELETE FROM t WHERE u = ?", {I(107)}},
          {"DELETE FROM t WHERE id = ?", {I(2)}},
          {"ROLLBACK", {}},
          {"DELETE FROM t WHERE id = ?", {I(2)}},
          {"BEGIN TRANSACTION", {}},
          {"DELETE FROM t WHERE id = ?", {I(1)}},
          {"COMMIT", {}}}},
        {"a row trigger counting into a table of one row, across a ROLLBACK and a reopen",
         {{"CREATE TABLE n (k INTEGER, w REAL)", nullptr},
          {"INSERT INTO n VALUES (0, 1)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN UPDATE n SET k = k + 1; END", nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(2.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1), I(99)}},
          {"UPDATE t SET v = ? WHERE u = ?", {Cell::Real(3.5), I(107)}},
          {"BEGIN TRANSACTION", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(4.5), I(6)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(5.5), I(7)}},
          {"ROLLBACK", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(6.5), I(7)}},
          {"REOPEN", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(7.5), I(7)}},
          {"UPDATE n SET k = 10", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(8.5), I(8)}}}},
        // A NULL the body computes for a column that takes none refuses the
        // UPDATE that fired it: neither the row nor the count changes.
        {"a counting body that refuses the row",
         {{"CREATE TABLE n (k INTEGER NOT NULL, w REAL)", nullptr},
          {"INSERT INTO n VALUES (0, 1)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN UPDATE n SET k = k + w; END", nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.5), I(5)}},
          {"UPDATE n SET w = NULL", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(2.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(2.5), I(6)}},
          {"BEGIN TRANSACTION", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(3.5), I(6)}},
          {"UPDATE n SET w = 2", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(4.5), I(6)}},
          {"COMMIT", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(5.5), I(6)}}}},
        {"a counting row trigger whose WHEN is false for some rows",
         {{"CREATE TABLE n (k INTEGER, w REAL)", nullptr},
          {"INSERT INTO n VALUES (0, 1)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW WHEN NEW.v > 10 BEGIN UPDATE n SET k = k + 1; END",
           nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(11.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Null(), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(12), I(9)}}}},
        {"a row trigger writing the row's NEW columns into the table of one row",
         {{"CREATE TABLE n (k INTEGER, w REAL)", nullptr},
          {"INSERT INTO n VALUES (0, 1)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW BEGIN UPDATE n SET w = w + NEW.v; "
           "UPDATE n SET k = k + NEW.id, w = w - OLD.v; END",
           nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(-4), I(12)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Null(), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(2), I(5)}}}},
        // The body writes the table that fired it, a column the trigger's
        // UPDATE OF does not name, so neither engine fires it again.
        {"a row trigger whose body writes the key's table",
         {{"CREATE TABLE n (k INTEGER, w REAL)", nullptr},
          {"INSERT INTO n VALUES (0, 1)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE OF v ON t FOR EACH ROW BEGIN UPDATE n SET k = k + 1; "
           "UPDATE t SET a = a + 1 WHERE id = NEW.id % 30 + 1; END",
           nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(2.5), I(30)}},
          {"UPDATE t SET v = ? WHERE u = ?", {Cell::Real(3.5), I(107)}},
          {"BEGIN TRANSACTION", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(4.5), I(8)}},
          {"ROLLBACK", {}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(5.5), I(8)}}}},
        // NEW and OLD read after the body moved the table's buffer to another
        // row: each still names the row that fired it.
        {"a row trigger reading NEW and OLD after its body moved to another row",
         {{"CREATE TABLE n (k INTEGER, w REAL)", nullptr},
          {"CREATE TRIGGER tu AFTER UPDATE OF v ON t FOR EACH ROW BEGIN "
           "UPDATE t SET a = a + 1 WHERE id = NEW.id % 30 + 1; INSERT INTO n VALUES (NEW.id, NEW.v); "
           "INSERT INTO n VALUES (NEW.a, OLD.v); END",
           nullptr}},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1.5), I(5)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(-2.5), I(30)}},
          {"UPDATE t SET v = ? WHERE u = ?", {Cell::Null(), I(107)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(4), I(6)}}}},
        // A text past the column's length is held by no row, however its
        // first characters read.
        {"a unique text key searched with a longer text",
         {{"CREATE TABLE w (k VARCHAR(4) UNIQUE, n INTEGER)", "CREATE TABLE w (k TEXT UNIQUE, n INTEGER)"},
          {"INSERT INTO w VALUES ('abcd', 1)", nullptr},
          {"INSERT INTO w VALUES ('ab', 2)", nullptr}},
         {},
         {{"UPDATE w SET n = ? WHERE k = ?", {I(5), Cell::Text("abcdef")}},
          {"UPDATE w SET n = ? WHERE k = ?", {I(6), Cell::Text("abcd")}},
          {"UPDATE w SET n = ? WHERE k = ?", {I(7), Cell::Text("ab")}},
          {"DELETE FROM w WHERE k = ?", {Cell::Text("abcde")}},
          {"DELETE FROM w WHERE k = ?", {Cell::Text("")}},
          {"DELETE FROM w WHERE k = ?", {Cell::Text("ab")}}}},
        {"a key no row holds",
         {},
         {},
         {{"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1), I(31)}},
          {"DELETE FROM t WHERE id = ?", {I(0)}},
          {"DELETE FROM t WHERE id = ?", {I(14)}},
          {"DELETE FROM t WHERE id = ?", {I(14)}},
          {"UPDATE t SET v = ? WHERE id = ?", {Cell::Real(1), I(14)}},
          {"UPDATE t SET v = ? WHERE u = ?", {Cell::Real(1), Cell::Null()}}}},
    };
    // Lookups through the indexes a case may make, each value the steps
    // wrote or left.
    std::vector<std::string> const lookups = {
        "SELECT id FROM t WHERE v = 0.5", "SELECT id FROM t WHERE v = 3",   "SELECT id FROM t WHERE v = 2",
        "SELECT id FROM t WHERE v = 3.5", "SELECT id FROM t WHERE v IS NULL", "SELECT id FROM t WHERE s = 's2'",
        "SELECT id FROM t WHERE s = 's3'", "SELECT id FROM t WHERE id = 1", "SELECT id FROM t WHERE u = 103"};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Forget();
        DropLoaded();
        for (char const* gone : {"DROP TABLE IF EXISTS n", "DROP TABLE IF EXISTS w", "DROP TRIGGER IF EXISTS tu",
                                 "DROP TRIGGER IF EXISTS td"})
            sqlite3_exec(peer, gone, nullptr, nullptr, nullptr);
        ExecOurs("DROP TABLE n");
        ExecOurs("DROP TABLE w");
        Load(KeyedTable());
        if (!c.keys.empty()) {
            TableSpec p;
            p.name = "c";
            p.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"p", kTypeLong, 0, true, "INTEGER"}};
            for (int i = 1; i <= 12; ++i) p.rows.push_back({Cell::Int(i), Cell::Int(i % 5 + 1)});
            p.keys = c.keys;
            Load(p);
        }
        for (auto const& [ours, theirs] : c.schema) Both(ours, theirs ? theirs : "");
        for (Step const& s : c.steps) {
            std::string const text = s.text;
            if (text == "REOPEN") {
                Forget();
                Reopen();
            } else if (text.find('?') == std::string::npos) {
                Both(text);
            } else {
                auto at = std::find_if(kept.begin(), kept.end(), [&](Kept const& k) { return k.text == text; });
                if (at == kept.end()) {
                    Keep(text);
                    at = kept.end() - 1;
                }
                ASSERT_EQ(Run(*at, s.values), "");
            }
            ASSERT_EQ(TablesDiffer(), "") << "after " << text;
            for (std::string const& q : lookups) ASSERT_EQ(DiffersAsText(q, nullptr, Compare::kMultiset), "") << text;
            bool const logged = std::any_of(c.schema.begin(), c.schema.end(), [](auto const& e) {
                return std::string(e.first).find("TABLE n") != std::string::npos;
            });
            if (logged) {
                ASSERT_EQ(DiffersAsText("SELECT k, w FROM n", nullptr, Compare::kMultiset), "") << text;
            }
            bool const worded = std::any_of(c.schema.begin(), c.schema.end(), [](auto const& e) {
                return std::string(e.first).find("TABLE w") != std::string::npos;
            });
            if (worded) {
                ASSERT_EQ(DiffersAsText("SELECT k, n FROM w", nullptr, Compare::kMultiset), "") << text;
            }
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
