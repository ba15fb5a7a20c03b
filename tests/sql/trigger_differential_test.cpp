// Row triggers made by SQL against SQLite's: BEFORE and AFTER INSERT,
// UPDATE and DELETE with OLD and NEW, WHEN conditions, bodies that write
// to audit tables, and bodies that fail (the statement that fired them
// fails whole on both sides). A table of cases, then seeded random data
// changes over tables with triggers, every table compared after each
// statement and after a reopen between rounds.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class TriggerDifferential : public SqlDifferential {
protected:
    // The same statement on both sides; both must take it.
    void Both(std::string const& text) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), SQLITE_OK) << text << ": " << sqlite3_errmsg(peer);
    }

    // t(id, a, s) with a few rows; audit(tag, id, a, b, s) and guard(x) whose
    // CHECK refuses 100 and more, so a body that writes it fails.
    // The tables made again, whatever an earlier case left in them.
    void MakeTablesAnew() {
        for (char const* table : {"t", "audit", "guard"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
        }
        MakeTables();
    }
    void MakeTables() {
        Both("CREATE TABLE t (id INTEGER, a INTEGER, s VARCHAR(20))");
        Both("CREATE TABLE audit (tag VARCHAR(10), id INTEGER, a INTEGER, b INTEGER, s VARCHAR(20))");
        Both("CREATE TABLE guard (x INTEGER CHECK (x < 100))");
        for (int i = 1; i <= 6; ++i)
            Both("INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i * 10) + ", 's" +
                 std::to_string(i % 3) + "')");
    }
};

// A change, and where it changes a view through an INSTEAD OF trigger the
// query whose count of the view's rows it reaches ours answers as its
// affected count (SQLite counts none of them).
struct Change {
    Change(char const* t) : text(t) {}
    Change(char const* t, char const* rows) : text(t), viewRows(rows) {}
    char const* text;
    char const* viewRows = nullptr;
};

struct TriggerCase {
    char const* name;
    std::vector<char const*> triggers;  // the same text on both sides
    std::vector<Change> changes;        // each taken or refused alike
};

std::vector<TriggerCase> const kCases = {
    {"after insert logs the new row",
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('ins', NEW.id, NEW.a, NULL, NEW.s); END"},
     {"INSERT INTO t VALUES (7, 70, 'x')", "INSERT INTO t VALUES (8, NULL, NULL), (9, 90, 'y')",
      "INSERT INTO t SELECT id + 100, a + 1, s FROM t WHERE id < 4"}},
    {"before insert logs the new row",
     {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('bins', NEW.id, NEW.a, NULL, NEW.s); END"},
     {"INSERT INTO t VALUES (7, 70, 'x')", "INSERT INTO t (id) VALUES (8)"}},
    {"a WHEN condition picks the rows",
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW WHEN NEW.a > 50 BEGIN INSERT INTO audit VALUES ('big', NEW.id, NEW.a, NULL, NULL); END"},
     {"INSERT INTO t VALUES (7, 70, 'x'), (8, 5, 'y'), (9, NULL, 'z')", "INSERT INTO t SELECT id + 10, a, s FROM t"}},
    {"after update sees old and new",
     {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('upd', OLD.id, OLD.a, NEW.a, NEW.s); END"},
     {"UPDATE t SET a = a + 1 WHERE id > 3", "UPDATE t SET s = 'z'", "UPDATE t SET a = NULL WHERE id = 2", "UPDATE t SET s = s",
      "UPDATE t SET a = 5 WHERE id = 4242"}},
    {"before update sees old and new",
     {"CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('bupd', OLD.id, OLD.a, NEW.a, OLD.s); END"},
     {"UPDATE t SET a = a * 2 WHERE id < 4", "UPDATE t SET a = id, s = 'q' WHERE id = 5"}},
    {"delete sees the old row, before and after",
     {"CREATE TRIGGER tr1 BEFORE DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('bdel', OLD.id, OLD.a, NULL, OLD.s); END",
      "CREATE TRIGGER tr2 AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('del', OLD.id, OLD.a, NULL, OLD.s); END"},
     {"DELETE FROM t WHERE id = 2", "DELETE FROM t WHERE a > 30", "DELETE FROM t"}},
    {"a failing body fails its statement whole",
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO guard VALUES (coalesce(NEW.a, 0)); INSERT INTO audit VALUES ('ins', NEW.id, NEW.a, NULL, NULL); END"},
     {"INSERT INTO t VALUES (7, 70, 'x')", "INSERT INTO t VALUES (8, 80, 'x'), (9, 100, 'y')",
      "INSERT INTO t SELECT id + 20, a * 3, s FROM t", "INSERT INTO t VALUES (10, 99, 'z')"}},
    {"a failing update body undoes every row",
     {"CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('u', OLD.id, OLD.a, NEW.a, NULL); INSERT INTO guard VALUES (coalesce(NEW.a, 0)); END"},
     {"UPDATE t SET a = a + 5", "UPDATE t SET a = a * 2", "UPDATE t SET a = 1 WHERE id = 1"}},
    {"a failing delete body keeps every row",
     {"CREATE TRIGGER tr AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('d', OLD.id, OLD.a, NULL, NULL); INSERT INTO guard VALUES (coalesce(OLD.a * 2, 0)); END"},
     {"DELETE FROM t WHERE id < 3", "DELETE FROM t", "DELETE FROM t WHERE id = 5"}},
    {"triggers on every event of one table",
     {"CREATE TRIGGER ti AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, NEW.a, NULL, NULL); END",
      "CREATE TRIGGER tu AFTER UPDATE ON t FOR EACH ROW WHEN OLD.a <> NEW.a BEGIN INSERT INTO audit VALUES ('u', NEW.id, OLD.a, NEW.a, NULL); END",
      "CREATE TRIGGER td BEFORE DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('d', OLD.id, OLD.a, NULL, NULL); END"},
     {"INSERT INTO t VALUES (7, 7, 'a')", "UPDATE t SET a = 7 WHERE id > 5", "DELETE FROM t WHERE a = 7",
      "UPDATE t SET a = a + 0"}},
    {"a body of several statements updates another table",
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('x', NEW.id, 0, 0, NULL); "
      "UPDATE audit SET b = b + NEW.a WHERE tag = 'x'; DELETE FROM audit WHERE id = NEW.id - 2; END"},
     {"INSERT INTO t VALUES (7, 1, 'a')", "INSERT INTO t VALUES (8, 2, 'a'), (9, 3, 'b'), (10, 4, 'c')"}},
    {"UPDATE OF fires for an update that sets one of its columns",
     {"CREATE TRIGGER tr AFTER UPDATE OF a, id ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('uo', NEW.id, OLD.a, NEW.a, NULL); END",
      "CREATE TRIGGER tb BEFORE UPDATE OF S ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('us', NEW.id, NULL, NULL, NEW.s); END"},
     {"UPDATE t SET s = 'z'", "UPDATE t SET a = a WHERE id < 3", "UPDATE t SET s = 'q', a = a + 1 WHERE id = 4",
      "UPDATE t SET id = id + 10 WHERE id = 6"}},
    {"INSTEAD OF INSERT on a view writes the table under it",
     {"CREATE VIEW v AS SELECT id, a, s FROM t WHERE a IS NULL OR a < 1000",
      "CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO t VALUES (NEW.id, NEW.a * 2, NEW.s); "
      "INSERT INTO audit VALUES ('vi', NEW.id, NEW.a, NULL, NEW.s); END"},
     {{"INSERT INTO v VALUES (7, 70, 'x')", "SELECT 1"}, {"INSERT INTO v (s, id) VALUES ('y', 8), ('z', 9)", "SELECT 2"},
      {"INSERT INTO v SELECT id + 10, a, s FROM t WHERE id < 3", "SELECT COUNT(*) FROM t WHERE id < 3"},
      {"INSERT INTO v VALUES (10, 600, 'w')", "SELECT 1"}}},
    {"INSTEAD OF UPDATE on a view sees old and new",
     {"CREATE VIEW v AS SELECT id, a, s FROM t WHERE id > 1",
      "CREATE TRIGGER vu INSTEAD OF UPDATE ON v FOR EACH ROW BEGIN UPDATE t SET a = NEW.a + 1 WHERE id = OLD.id; "
      "INSERT INTO audit VALUES ('vu', OLD.id, OLD.a, NEW.a, NEW.s); END"},
     {{"UPDATE v SET a = a * 3 WHERE id < 5", "SELECT COUNT(*) FROM v WHERE id < 5"},
      {"UPDATE v SET s = 'q'", "SELECT COUNT(*) FROM v"},
      {"UPDATE v SET a = 0 WHERE id = 99", "SELECT COUNT(*) FROM v WHERE id = 99"}}},
    {"INSTEAD OF DELETE on a view sees the old row",
     {"CREATE VIEW v AS SELECT id, a + 1 AS b, s FROM t",
      "CREATE TRIGGER vd INSTEAD OF DELETE ON v FOR EACH ROW WHEN OLD.b > 21 BEGIN DELETE FROM t WHERE id = OLD.id; "
      "INSERT INTO audit VALUES ('vd', OLD.id, OLD.b, NULL, OLD.s); END"},
     {{"DELETE FROM v WHERE id = 1", "SELECT COUNT(*) FROM v WHERE id = 1"},
      {"DELETE FROM v WHERE b > 40", "SELECT COUNT(*) FROM v WHERE b > 40"}, {"DELETE FROM v", "SELECT COUNT(*) FROM v"}}},
    {"a view takes only the changes it has a trigger for",
     {"CREATE VIEW v AS SELECT id, a FROM t",
      "CREATE TRIGGER vd INSTEAD OF DELETE ON v FOR EACH ROW BEGIN DELETE FROM t WHERE id = OLD.id; END"},
     {"INSERT INTO v VALUES (7, 7)", "UPDATE v SET a = 1", {"DELETE FROM v WHERE id = 2", "SELECT COUNT(*) FROM v WHERE id = 2"}}},
    {"a failing INSTEAD OF body undoes the statement",
     {"CREATE VIEW v AS SELECT id, a FROM t",
      "CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO t VALUES (NEW.id, NEW.a, NULL); "
      "INSERT INTO guard VALUES (coalesce(NEW.a, 0)); END"},
     {{"INSERT INTO v VALUES (7, 1), (8, 200)", "SELECT 2"}, {"INSERT INTO v VALUES (9, 2)", "SELECT 1"}}},
    // Bodies that read and write the triggering table itself: the row the
    // statement is storing stays as it was given.
    {"a body reads its own table",
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit SELECT 'cnt', NEW.id, COUNT(*), MAX(a), NEW.s FROM t; END"},
     {"INSERT INTO t VALUES (7, 70, 'x')", "INSERT INTO t VALUES (8, 80, 'y'), (9, 90, 'z')"}},
    {"an aggregate over no rows reads NEW and OLD",
     {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit SELECT 'none', NEW.id, COUNT(*), "
      "OLD.a, NEW.s FROM guard WHERE x > 1000; END"},
     {"UPDATE t SET a = a + 1 WHERE id < 3", "UPDATE t SET s = 'q' WHERE id = 4"}},
    // The rows of a VALUES read the tables as the statement found them: a
    // row's subquery does not see what an earlier row's trigger wrote, nor
    // the earlier row itself (SQLite evaluates every row before the first
    // goes in where the table has row triggers or a row reads it; no other
    // rule decides).
    {"VALUES rows whose subqueries read what an after trigger writes",
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('ins', NEW.id, NEW.a, NULL, NEW.s); END"},
     {"INSERT INTO t VALUES (7, (SELECT COUNT(*) FROM audit), 'x'), (8, (SELECT COUNT(*) FROM audit), 'y')",
      "INSERT INTO t VALUES (9, (SELECT COUNT(*) FROM t), 'x'), (10, (SELECT MAX(a) FROM t), 'y'), "
      "(11, (SELECT COUNT(*) FROM audit), (SELECT MAX(s) FROM audit))",
      "INSERT INTO t (a, id) VALUES ((SELECT COUNT(*) FROM audit WHERE id > 6), 12), (NULL, 13), "
      "((SELECT SUM(a) FROM audit), 14)"}},
    {"VALUES rows whose subqueries read what a before trigger writes",
     {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('bins', NEW.id, NEW.a, NULL, NEW.s); END"},
     {"INSERT INTO t VALUES (7, (SELECT COUNT(*) FROM audit), 'x'), (8, (SELECT COUNT(*) FROM audit), 'y')",
      "INSERT INTO t VALUES (9, (SELECT COUNT(*) FROM t), 'x'), (10, 1 + (SELECT COUNT(*) FROM audit), 'y')"}},
    {"VALUES rows whose subqueries read their own table",
     {},
     {"INSERT INTO t VALUES (7, (SELECT COUNT(*) FROM t), 'x'), (8, (SELECT MAX(id) FROM t), 'y')",
      "INSERT INTO t VALUES (9, (SELECT MAX(a) FROM t WHERE id > 6), NULL), (10, NULL, (SELECT MAX(s) FROM t))"}},
    {"an after update body updates another row of its table",
     {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW WHEN NEW.id = 1 BEGIN UPDATE t SET s = 'hit', a = OLD.a WHERE id = 6; END"},
     {"UPDATE t SET a = a + 1", "UPDATE t SET s = 'q' WHERE id < 3"}},
};

TEST_F(TriggerDifferential, CasesAnswerAsSqlite) {
    for (TriggerCase const& c : kCases) {
        SCOPED_TRACE(c.name);
        ExecOurs("DROP VIEW IF EXISTS v");
        ExecSqlite("DROP VIEW IF EXISTS v");
        MakeTablesAnew();
        for (char const* text : c.triggers) Both(text);
        for (Change const& change : c.changes) {
            SCOPED_TRACE(change.text);
            EXPECT_EQ(DiffersAsChange(change.text, nullptr, change.viewRows), "");
            EXPECT_EQ(DiffEveryTable(), "");
        }
        // The triggers are read back from the file and fire again.
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        for (Change const& change : c.changes) {
            SCOPED_TRACE(std::string("after reopening: ") + change.text);
            EXPECT_EQ(DiffersAsChange(change.text, nullptr, change.viewRows), "");
            EXPECT_EQ(DiffEveryTable(), "");
        }
    }
}

// One trigger or none for each of the six row slots of t (ours takes one
// trigger a slot), from a pool: logging rows, WHEN conditions, a body that
// counts into u, bodies that fail through guard's CHECK.
std::vector<std::vector<char const*>> const kSlotPool = {
    {"CREATE TRIGGER ai AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('ai', NEW.id, NEW.a, NULL, NEW.s); END",
     "CREATE TRIGGER ai AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO guard VALUES (coalesce(NEW.a, 0)); END"},
    {"CREATE TRIGGER bi BEFORE INSERT ON t FOR EACH ROW WHEN NEW.a > 50 BEGIN INSERT INTO audit VALUES ('bi', NEW.id, NEW.a, NULL, NULL); END"},
    {"CREATE TRIGGER au AFTER UPDATE ON t FOR EACH ROW WHEN OLD.a <> NEW.a BEGIN INSERT INTO audit VALUES ('au', NEW.id, OLD.a, NEW.a, NEW.s); END",
     "CREATE TRIGGER au AFTER UPDATE ON t FOR EACH ROW BEGIN UPDATE u SET n = n + 1 WHERE k = NEW.id % 3; END",
     "CREATE TRIGGER au AFTER UPDATE OF a ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('uo', NEW.id, OLD.a, NEW.a, NULL); END"},
    {"CREATE TRIGGER bu BEFORE UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('bu', OLD.id, OLD.a, NEW.a, OLD.s); END",
     "CREATE TRIGGER bu BEFORE UPDATE ON t FOR EACH ROW WHEN NEW.a > 90 BEGIN INSERT INTO guard VALUES (NEW.a + 10); END"},
    {"CREATE TRIGGER ad AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('ad', OLD.id, OLD.a, NULL, OLD.s); END",
     "CREATE TRIGGER ad AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO guard VALUES (coalesce(OLD.a, 0)); END"},
    {"CREATE TRIGGER bd BEFORE DELETE ON t FOR EACH ROW WHEN OLD.a < 30 BEGIN INSERT INTO audit VALUES ('bd', OLD.id, OLD.a, NULL, NULL); "
     "UPDATE u SET n = n + OLD.a WHERE k = 0; END"},
};

class RandomChanges {
public:
    explicit RandomChanges(unsigned seed) : mRng(seed) {}

    int Pick(int n) { return static_cast<int>(mRng() % static_cast<unsigned>(n)); }

    std::string Value() {
        if (Pick(8) == 0) return "NULL";
        return std::to_string(Pick(130) - 10);
    }

    std::string Next() {
        switch (Pick(7)) {
            case 0: {
                std::string text = "INSERT INTO t VALUES ";
                for (int i = 0, n = 1 + Pick(3); i < n; ++i) {
                    // At times a value the row triggers' writes would change.
                    std::string const a = Pick(5) == 0 ? "(SELECT COUNT(*) FROM audit)" : Value();
                    text += (i ? ", (" : "(") + std::to_string(mNextId++) + ", " + a + ", 's" + std::to_string(Pick(4)) + "')";
                }
                return text;
            }
            case 1:
                mNextId += 100;
                return "INSERT INTO t SELECT id + " + std::to_string(mNextId) + ", a + " + std::to_string(Pick(20)) +
                       ", s FROM t WHERE id % 4 = " + std::to_string(Pick(4));
            case 2:
                return "UPDATE t SET a = a + " + std::to_string(Pick(40) - 10) + " WHERE id % 3 = " + std::to_string(Pick(3));
            case 3: return "UPDATE t SET s = 's" + std::to_string(Pick(4)) + "' WHERE a > " + std::to_string(Pick(120));
            case 4: return "UPDATE t SET a = " + Value() + " WHERE id = " + std::to_string(1 + Pick(mNextId));
            case 5: return "DELETE FROM t WHERE id % 5 = " + std::to_string(Pick(5));
            default: return "DELETE FROM t WHERE a > " + std::to_string(Pick(120));
        }
    }

private:
    std::mt19937 mRng;
    int mNextId = 7;
};

TEST_F(TriggerDifferential, RandomChangesAnswerAsSqlite) {
    int const kSeeds = DifferentialSeeds(60);
    unsigned const first = DifferentialFirstSeed();
    int constexpr kRounds = 3;
    int constexpr kStatements = 10;
    int taken = 0, refused = 0;
    for (unsigned seed = first; seed < first + static_cast<unsigned>(kSeeds) && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        for (char const* table : {"t", "audit", "guard", "u"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
        }
        MakeTables();
        Both("CREATE TABLE u (k INTEGER, n INTEGER)");
        for (int k = 0; k < 3; ++k) Both("INSERT INTO u VALUES (" + std::to_string(k) + ", 0)");
        RandomChanges script(seed);
        for (auto const& slot : kSlotPool) {
            int const choice = script.Pick(static_cast<int>(slot.size()) + 1);
            if (choice < static_cast<int>(slot.size())) Both(slot[static_cast<std::size_t>(choice)]);
        }
        for (int round = 0; round < kRounds && !HasFailure(); ++round) {
            for (int i = 0; i < kStatements && !HasFailure(); ++i) {
                std::string const text = script.Next();
                SCOPED_TRACE(text);
                EXPECT_EQ(DiffersAsChange(text), "");
                EXPECT_EQ(DiffEveryTable(), "");
                (lastChangeRefused ? refused : taken) += 1;
            }
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        }
    }
    // Both ways were walked: statements taken, and statements a body failed.
    EXPECT_GT(taken, kSeeds * 10);
    EXPECT_GT(refused, kSeeds / 2);
}

// A row trigger that runs before its change shares the record buffer the
// change stores: a body that moves it to another record of the table would
// store that record's values, so the change is refused whole (0x70508) and
// every table stays as it was (SQLite, which keeps a copy of the row, takes
// these; ours refuse rather than store a wrong row).
TEST_F(TriggerDifferential, BeforeBodiesThatMoveTheirTablesRecordAreRefused) {
    struct Case {
        char const* trigger;
        char const* change;
    };
    Case const cases[] = {
        {"CREATE TRIGGER tr BEFORE INSERT ON t FOR EACH ROW WHEN NEW.id < 100 BEGIN INSERT INTO t VALUES (NEW.id + 100, NEW.a + 1, 'copy'); END",
         "INSERT INTO t VALUES (7, 70, 'x'), (8, 80, 'y')"},
        {"CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW WHEN NEW.id = 2 BEGIN DELETE FROM t WHERE id = 5; END",
         "UPDATE t SET a = a * 2 WHERE id < 4"},
        {"CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW WHEN NEW.id = 2 BEGIN UPDATE t SET s = 'hit' WHERE id = 6; END",
         "UPDATE t SET a = a + 1"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.trigger);
        MakeTablesAnew();
        ASSERT_EQ(ExecOurs(c.trigger), 0u);
        EXPECT_EQ(ExecOurs(c.change), 0x70508u);
        EXPECT_EQ(DiffEveryTable(), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// NEW in a row trigger fired after its change reads the row the change
// left while the body's statements walk the trigger's own table through
// the same buffer: an UPDATE of the table setting a column from NEW, a
// query over it whose rows read NEW, a body that inserts into its table
// before it reads NEW; and OLD after a statement of the body changed a
// record of the table. Before, NEW read each record the statement walked
// (NEW.id of an AFTER INSERT under UPDATE t ... WHERE id = 1 read 1), and
// OLD the previous values of the record the body changed.
TEST_F(TriggerDifferential, AfterBodiesReadTheirNewRowWhileTheyWalkTheirTable) {
    struct Case {
        char const* trigger;
        char const* change;
    };
    Case const cases[] = {
        {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN UPDATE t SET a = NEW.a + 1 WHERE id = 1; END",
         "INSERT INTO t VALUES (7, 70, 'x'), (8, 80, 'y')"},
        {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN UPDATE t SET s = NEW.s, a = NEW.id WHERE id < 3; END",
         "INSERT INTO t VALUES (7, 70, 'x')"},
        {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW WHEN NEW.id = 2 BEGIN "
         "UPDATE t SET a = NEW.a + OLD.a WHERE id = 1; END",
         "UPDATE t SET a = 5 WHERE id = 2"},
        {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW WHEN NEW.id <= 3 BEGIN "
         "UPDATE t SET s = NEW.s || 'n', a = NEW.a WHERE id = NEW.id + 3; END",
         "UPDATE t SET a = a + 1, s = 'u' WHERE id <= 3"},
        {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW WHEN NEW.id = 2 BEGIN "
         "INSERT INTO audit SELECT 'walk', id, NEW.a, a, NEW.s FROM t WHERE id > 3; END",
         "UPDATE t SET a = 7, s = 'w' WHERE id = 2"},
        {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW WHEN NEW.id < 100 BEGIN "
         "INSERT INTO t VALUES (NEW.id + 100, NEW.a + 1, NEW.s); UPDATE t SET a = NEW.a WHERE id = 1; "
         "INSERT INTO audit VALUES ('ins', NEW.id, NEW.a, NULL, NEW.s); END",
         "INSERT INTO t VALUES (7, 70, 'x'), (8, 80, 'y')"},
        // OLD after a statement of the body changed a record of the table.
        {"CREATE TRIGGER tr AFTER UPDATE ON t FOR EACH ROW WHEN NEW.id = 2 BEGIN UPDATE t SET a = 0, s = 'o' WHERE id = 1; "
         "INSERT INTO audit VALUES ('old', OLD.id, OLD.a, NEW.a, OLD.s); END",
         "UPDATE t SET a = 5, s = 'z' WHERE id = 2"},
        {"CREATE TRIGGER tr AFTER DELETE ON t FOR EACH ROW BEGIN UPDATE t SET a = 0, s = 'o' WHERE id = 1; "
         "INSERT INTO audit VALUES ('del', OLD.id, OLD.a, NULL, OLD.s); END",
         "DELETE FROM t WHERE id = 2"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.trigger);
        MakeTablesAnew();
        Both(c.trigger);
        EXPECT_EQ(ExecOurs(c.change), 0u) << c.change;
        ASSERT_EQ(ExecSqlite(c.change), SQLITE_OK) << c.change;
        EXPECT_EQ(DiffEveryTable(), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// NEW of a BLOB in a row trigger fired after its change is the row's own
// BLOB while the body walks and changes its table, one of many bytes too,
// and NULL where the row holds none.
TEST_F(TriggerDifferential, AfterBodiesReadTheBlobOfTheirNewRowWhileTheyWalkTheirTable) {
    std::string const longBlob = "x'" + std::string(12000, 'E') + "'";
    struct Case {
        std::string trigger;
        std::string change;
    };
    Case const cases[] = {
        {"CREATE TRIGGER tr AFTER INSERT ON tb FOR EACH ROW BEGIN UPDATE tb SET b = NEW.b WHERE id = 1; END",
         "INSERT INTO tb VALUES (7, x'AB', 0), (8, x'CD', 0)"},
        {"CREATE TRIGGER tr AFTER INSERT ON tb FOR EACH ROW BEGIN UPDATE tb SET n = n + 1 WHERE id < 3; "
         "INSERT INTO seen VALUES (NEW.id, NEW.b); END",
         "INSERT INTO tb VALUES (7, x'AB', 0), (8, NULL, 0), (9, " + longBlob + ", 0)"},
        {"CREATE TRIGGER tr AFTER UPDATE ON tb FOR EACH ROW WHEN NEW.id <= 3 BEGIN "
         "UPDATE tb SET b = NEW.b WHERE id = NEW.id + 3; END",
         "UPDATE tb SET b = x'1234' WHERE id <= 3"},
        {"CREATE TRIGGER tr AFTER INSERT ON tb FOR EACH ROW WHEN NEW.id < 100 BEGIN "
         "INSERT INTO tb VALUES (NEW.id + 100, x'99', 0); INSERT INTO seen VALUES (NEW.id, NEW.b); END",
         "INSERT INTO tb VALUES (7, " + longBlob + ", 0), (8, x'CD', 0)"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.trigger);
        for (char const* table : {"tb", "seen"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
        }
        Both("CREATE TABLE tb (id INTEGER, b BLOB, n INTEGER)");
        Both("CREATE TABLE seen (id INTEGER, b BLOB)");
        for (int i = 1; i <= 6; ++i) Both("INSERT INTO tb VALUES (" + std::to_string(i) + ", x'0" + std::to_string(i) + "', 0)");
        Both(c.trigger);
        EXPECT_EQ(ExecOurs(c.change), 0u) << c.change;
        ASSERT_EQ(ExecSqlite(c.change), SQLITE_OK) << c.change;
        EXPECT_EQ(DiffEveryTable(), "");
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
    }
}

// NEW of a BLOB read after the change by bodies that change their own
// table first, the BLOB empty, NULL, and of lengths at and past each
// segment of its chain, inserted by one statement of many rows and then
// replaced by one of another length, by NULL and by an empty one; the
// rows a body copies it into and those it logs beside SQLite's, after a
// reopen too.
TEST_F(TriggerDifferential, AfterBodiesReadNewBlobsOfEveryLengthTheirChainsTake) {
    std::vector<std::string> blobs = {"NULL", "x''"};
    for (int n : {1, 1000, 1016, 1020, 1023, 1024, 1025, 2040, 2047, 2048, 2049, 3072, 3073, 4097}) {
        std::string hex = "x'";
        for (int i = 0; i < n; ++i) {
            char byte[3];
            std::snprintf(byte, sizeof byte, "%02X", (i * 7 + n) % 256);
            hex += byte;
        }
        blobs.push_back(hex + "'");
    }
    for (char const* table : {"tb", "seen"}) {
        ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
        ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
    }
    Both("CREATE TABLE tb (id INTEGER, b BLOB, n INTEGER)");
    Both("CREATE TABLE seen (id INTEGER, b BLOB, tag VARCHAR(4))");
    for (int i = 1; i <= 3; ++i) Both("INSERT INTO tb VALUES (" + std::to_string(i) + ", x'0" + std::to_string(i) + "', 0)");
    Both("CREATE TRIGGER ti AFTER INSERT ON tb FOR EACH ROW WHEN NEW.id > 100 BEGIN "
         "UPDATE tb SET n = n + 1 WHERE id < 3; INSERT INTO seen VALUES (NEW.id, NEW.b, 'ins'); END");
    Both("CREATE TRIGGER tu AFTER UPDATE ON tb FOR EACH ROW WHEN NEW.id > 100 BEGIN "
         "UPDATE tb SET n = n + 1 WHERE id = 1; INSERT INTO seen VALUES (NEW.id, NEW.b, 'upd'); "
         "UPDATE tb SET b = NEW.b WHERE id = 2; END");
    std::string insert = "INSERT INTO tb VALUES ";
    for (std::size_t k = 0; k < blobs.size(); ++k)
        insert += (k ? ", (" : "(") + std::to_string(101 + k) + ", " + blobs[k] + ", 0)";
    EXPECT_EQ(ExecOurs(insert), 0u);
    ASSERT_EQ(ExecSqlite(insert), SQLITE_OK);
    EXPECT_EQ(DiffEveryTable(), "");
    // Each row's BLOB replaced by the next length's, the last by the first.
    for (std::size_t k = 0; k < blobs.size(); ++k) {
        std::string const update = "UPDATE tb SET b = " + blobs[(k + 1) % blobs.size()] + " WHERE id = " + std::to_string(101 + k);
        EXPECT_EQ(ExecOurs(update), 0u) << update.substr(0, 60);
        ASSERT_EQ(ExecSqlite(update), SQLITE_OK);
    }
    EXPECT_EQ(DiffEveryTable(), "");
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

// A body may drop its own trigger: the running body ends as it began, and
// the next change fires nothing.
TEST_F(TriggerDifferential, ABodyThatDropsItsTriggerEndsSoundly) {
    MakeTables();
    ASSERT_EQ(ExecOurs("CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN "
                       "INSERT INTO audit VALUES ('once', NEW.id, NULL, NULL, NULL); DROP TRIGGER tr; "
                       "INSERT INTO audit VALUES ('after', NEW.id, NULL, NULL, NULL); END"),
              0u);
    EXPECT_EQ(ExecOurs("INSERT INTO t VALUES (7, 70, 'x')"), 0u);
    EXPECT_EQ(ExecOurs("INSERT INTO t VALUES (8, 80, 'y')"), 0u);
    ASSERT_EQ(ExecSqlite("INSERT INTO t VALUES (7, 70, 'x'), (8, 80, 'y')"), SQLITE_OK);
    ASSERT_EQ(ExecSqlite("INSERT INTO audit VALUES ('once', 7, NULL, NULL, NULL), ('after', 7, NULL, NULL, NULL)"), SQLITE_OK);
    EXPECT_EQ(DiffEveryTable(), "");
    // The trigger is gone for good.
    Reopen();
    EXPECT_EQ(ExecOurs("INSERT INTO t VALUES (9, 90, 'z')"), 0u);
    ASSERT_EQ(ExecSqlite("INSERT INTO t VALUES (9, 90, 'z')"), SQLITE_OK);
    EXPECT_EQ(DiffEveryTable(), "");
}

}  // namespace
}  // namespace orx::zsql::test
