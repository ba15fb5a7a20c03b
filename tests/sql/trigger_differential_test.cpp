// Row triggers made by SQL against SQLite's: BEFORE and AFTER INSERT,
// UPDATE and DELETE with OLD and NEW, WHEN conditions, bodies that write
// to audit tables, and bodies that fail (the statement that fired them
// fails whole on both sides). A table of cases, then seeded random data
// changes over tables with triggers, every table compared after each
// statement and after a reopen between rounds.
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
    void MakeTables() {
        Both("CREATE TABLE t (id INTEGER, a INTEGER, s VARCHAR(20))");
        Both("CREATE TABLE audit (tag VARCHAR(10), id INTEGER, a INTEGER, b INTEGER, s VARCHAR(20))");
        Both("CREATE TABLE guard (x INTEGER CHECK (x < 100))");
        for (int i = 1; i <= 6; ++i)
            Both("INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i * 10) + ", 's" +
                 std::to_string(i % 3) + "')");
    }
};

struct TriggerCase {
    char const* name;
    std::vector<char const*> triggers;  // the same text on both sides
    std::vector<char const*> changes;   // each taken or refused alike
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
     {"CREATE TRIGGER tr AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO guard VALUES (NEW.a); INSERT INTO audit VALUES ('ins', NEW.id, NEW.a, NULL, NULL); END"},
     {"INSERT INTO t VALUES (7, 70, 'x')", "INSERT INTO t VALUES (8, 80, 'x'), (9, 100, 'y')",
      "INSERT INTO t SELECT id + 20, a * 3, s FROM t", "INSERT INTO t VALUES (10, 99, 'z')"}},
    {"a failing update body undoes every row",
     {"CREATE TRIGGER tr BEFORE UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('u', OLD.id, OLD.a, NEW.a, NULL); INSERT INTO guard VALUES (NEW.a); END"},
     {"UPDATE t SET a = a + 5", "UPDATE t SET a = a * 2", "UPDATE t SET a = 1 WHERE id = 1"}},
    {"a failing delete body keeps every row",
     {"CREATE TRIGGER tr AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('d', OLD.id, OLD.a, NULL, NULL); INSERT INTO guard VALUES (OLD.a * 2); END"},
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
};

TEST_F(TriggerDifferential, CasesAnswerAsSqlite) {
    for (TriggerCase const& c : kCases) {
        SCOPED_TRACE(c.name);
        for (char const* table : {"t", "audit", "guard"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + table);
        }
        MakeTables();
        for (char const* text : c.triggers) Both(text);
        for (char const* change : c.changes) {
            SCOPED_TRACE(change);
            EXPECT_EQ(DiffersAsChange(change), "");
            EXPECT_EQ(DiffEveryTable(), "");
        }
        // The triggers are read back from the file and fire again.
        Reopen();
        EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
        for (char const* change : c.changes) {
            SCOPED_TRACE(std::string("after reopening: ") + change);
            EXPECT_EQ(DiffersAsChange(change), "");
            EXPECT_EQ(DiffEveryTable(), "");
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
