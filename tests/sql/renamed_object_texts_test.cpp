// A table, view or column renamed by SQL or through the host's put_Name:
// the checks and triggers that name it keep working after a reopen (their
// texts are compiled again then), compared with SQLite, whose ALTER TABLE
// ... RENAME rewrites its checks and triggers the same way (here: a
// trigger's ON, its NEW and OLD columns and its UPDATE OF list; and a
// renamed table where other triggers' bodies and views name it).
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_view.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/i_trigger.h"
#include "sql/sql_differential.h"
#include "support/error_of.h"
#include "tables/i_table_ex.h"

namespace orx::zsql::test {
namespace {

enum class Way { kSql, kHost };

struct RenameCase {
    char const* name;
    std::vector<char const*> setup;  // run alike on both sides
    char const* table;               // the table (or view) renamed, or whose column is
    char const* column;              // the renamed column, or null for the table itself
    char const* newName;
    std::vector<char const*> changes;  // after the rename and a reopen, both sides
};

std::vector<RenameCase> const kCases = {
    {"a column's check",
     {"CREATE TABLE t (id INTEGER, a INTEGER CHECK (a > 0), b INTEGER)"},
     "t", "a", "c",
     {"INSERT INTO t VALUES (1, 5, 1)", "INSERT INTO t VALUES (2, -5, 1)", "UPDATE t SET c = -1 WHERE id = 1",
      "UPDATE t SET c = 7 WHERE id = 1"}},
    {"a table check over two columns, one renamed",
     {"CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER, CHECK (a < b))"},
     "t", "b", "hi",
     {"INSERT INTO t VALUES (1, 1, 2)", "INSERT INTO t VALUES (2, 3, 2)", "UPDATE t SET hi = 0 WHERE id = 1"}},
    {"a check naming the column twice and another column of the same letters",
     {"CREATE TABLE t (id INTEGER, a INTEGER, aa INTEGER, CHECK (a + a < aa))"},
     "t", "a", "x",
     {"INSERT INTO t VALUES (1, 1, 5)", "INSERT INTO t VALUES (2, 3, 5)"}},
    {"a column that triggers read through NEW and OLD and name in UPDATE OF",
     {"CREATE TABLE t (id INTEGER, a INTEGER, b INTEGER)", "CREATE TABLE audit (id INTEGER, a INTEGER)",
      "INSERT INTO t VALUES (1, 1, 1), (2, 2, 2)",
      "CREATE TRIGGER ru AFTER UPDATE OF a ON t FOR EACH ROW WHEN NEW.a <> OLD.a BEGIN "
      "INSERT INTO audit VALUES (OLD.a, NEW.a); END",
      "CREATE TRIGGER ri BEFORE INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES (NEW.id, NEW.a + NEW.b); END"},
     "t", "a", "x",
     {"UPDATE t SET x = x + 10 WHERE id = 1", "UPDATE t SET b = 5", "UPDATE t SET x = x WHERE id = 2",
      "INSERT INTO t VALUES (3, 30, 3)"}},
    {"the table of a check and of a trigger",
     {"CREATE TABLE t (id INTEGER, a INTEGER CHECK (a <> 13))", "CREATE TABLE audit (id INTEGER, a INTEGER)",
      "CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES (NEW.id, NEW.a); END"},
     "t", nullptr, "t2",
     {"INSERT INTO t2 VALUES (1, 5)", "INSERT INTO t2 VALUES (2, 13)", "INSERT INTO t2 VALUES (3, 7)"}},
    {"a table with a BEFORE UPDATE and an AFTER DELETE trigger",
     {"CREATE TABLE t (id INTEGER, a INTEGER)", "CREATE TABLE audit (id INTEGER, a INTEGER)",
      "INSERT INTO t VALUES (1, 1), (2, 2), (3, 3)",
      "CREATE TRIGGER ru BEFORE UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES (OLD.id, NEW.a); END",
      "CREATE TRIGGER rd AFTER DELETE ON t FOR EACH ROW WHEN OLD.a > 1 BEGIN INSERT INTO audit VALUES (OLD.id, 0); END"},
     "t", nullptr, "renamed",
     {"UPDATE renamed SET a = a * 10 WHERE id < 3", "DELETE FROM renamed WHERE id <> 2", "DELETE FROM renamed"}},
    {"a table another table's trigger writes into and names as a qualifier",
     {"CREATE TABLE t (id INTEGER, a INTEGER)", "CREATE TABLE audit (id INTEGER, a INTEGER)",
      "CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES (NEW.id, NEW.a); "
      "DELETE FROM audit WHERE audit.a < 0; UPDATE audit SET a = audit.a + 1 WHERE audit.id = NEW.id; END"},
     "audit", nullptr, "log2",
     {"INSERT INTO t VALUES (1, 5)", "INSERT INTO t VALUES (2, -1)", "UPDATE log2 SET a = a * 2"}},
    {"a table a view reads, by its name and as a qualifier",
     {"CREATE TABLE t (id INTEGER, a INTEGER)", "CREATE TABLE audit (id INTEGER, a INTEGER)",
      "INSERT INTO t VALUES (1, 1), (2, 5)", "CREATE VIEW v AS SELECT t.id, a FROM t WHERE t.a > 1"},
     "t", nullptr, "t2",
     {"INSERT INTO t2 VALUES (3, 7)", "INSERT INTO audit SELECT id, a FROM v"}},
    {"a table a view joins and lists after a comma",
     {"CREATE TABLE t (id INTEGER, a INTEGER)", "CREATE TABLE audit (id INTEGER, a INTEGER)",
      "INSERT INTO t VALUES (1, 1), (2, 5)", "INSERT INTO audit VALUES (1, 10), (2, 20)",
      "CREATE VIEW v AS SELECT t.id, audit.a FROM audit JOIN t ON t.id = audit.id",
      "CREATE VIEW w AS SELECT t.id, t.a FROM audit, t WHERE t.id = audit.id AND audit.a > 10"},
     "t", nullptr, "renamed",
     {"INSERT INTO renamed VALUES (3, 7)", "INSERT INTO audit VALUES (3, 30)", "INSERT INTO audit SELECT * FROM v",
      "INSERT INTO audit SELECT * FROM w"}},
};

class RenamedObjectTexts : public SqlDifferential {
protected:
    void Both(std::string const& text) {
        ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecSqlite(text), 0) << text;
    }

    void Rename(RenameCase const& c, Way way) {
        std::string const table = c.table, newName = c.newName;
        std::string const peer = c.column ? "ALTER TABLE " + table + " RENAME COLUMN " + c.column + " TO " + newName
                                          : "ALTER TABLE " + table + " RENAME TO " + newName;
        ASSERT_EQ(ExecSqlite(peer), 0) << peer;
        if (way == Way::kSql) {
            std::string const ours = c.column
                                         ? "ALTER TABLE " + table + " ALTER COLUMN " + c.column + " RENAME AS " + newName
                                         : "ALTER TABLE " + table + " RENAME AS " + newName;
            ASSERT_EQ(ExecOurs(ours), 0u) << ours;
            return;
        }
        smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String::fromUtf8(table));
        ASSERT_TRUE(t);
        if (c.column) {
            I_FieldEx* f = t->get_Field(String::fromUtf8(c.column));
            ASSERT_TRUE(f);
            f->put_Name(String::fromUtf8(newName));
        } else {
            t->put_Name(String::fromUtf8(newName));
        }
    }

    void Clear() {
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        while (base->get_TriggerCount() != 0) base->DropTrigger(base->get_Trigger(1u));
        for (char const* v : {"v", "w"}) {
            ExecOurs(std::string("DROP VIEW IF EXISTS ") + v);
            ExecSqlite(std::string("DROP VIEW IF EXISTS ") + v);
        }
        for (char const* t : {"t", "t2", "renamed", "audit", "log2"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + t);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + t);
        }
    }
};

TEST_F(RenamedObjectTexts, ChecksAndTriggersFollowTheNewNameAfterAReopen) {
    for (Way way : {Way::kSql, Way::kHost}) {
        for (RenameCase const& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + (way == Way::kSql ? " (SQL)" : " (host)"));
            Clear();
            for (char const* s : c.setup) Both(s);
            Rename(c, way);
            Reopen();
            for (char const* change : c.changes) EXPECT_EQ(DiffersAsChange(change), "") << change;
            EXPECT_EQ(DiffEveryTable(), "");
            Reopen();
            EXPECT_EQ(DiffEveryTable(), "") << "after a second reopen";
        }
    }
}

// The stored definition of a trigger names its table or view as it is now,
// so a dump of the schema or SHOW TRIGGERS writes a text that makes it again.
TEST_F(RenamedObjectTexts, ATriggersTextNamesItsObjectAsItIsNow) {
    Clear();
    ExecOurs("DROP VIEW IF EXISTS v");
    ExecOurs("DROP VIEW IF EXISTS w");
    ASSERT_EQ(ExecOurs("CREATE TABLE t (id INTEGER, a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE audit (id INTEGER, a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER r AFTER INSERT ON t /* on t */ FOR EACH ROW BEGIN "
                       "INSERT INTO audit VALUES (NEW.id, NEW.a); END"),
              0u);
    ASSERT_EQ(ExecOurs("CREATE VIEW v AS SELECT id, a FROM t"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER iv INSTEAD OF INSERT ON v FOR EACH ROW BEGIN "
                       "INSERT INTO t VALUES (NEW.id, NEW.a + 100); END"),
              0u);
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    ASSERT_EQ(ExecOurs("ALTER TABLE t RENAME AS \"T two\""), 0u);
    base->get_View(String("v"))->put_Name(String("w"));
    auto text = [&](char const* trigger) { return base->get_Trigger(String(trigger))->get_Text().toUtf8(); };
    EXPECT_EQ(text("r"), "CREATE TRIGGER r AFTER INSERT ON \"T two\" /* on t */ FOR EACH ROW BEGIN "
                         "INSERT INTO audit VALUES (NEW.id, NEW.a); END");
    // The body of the view's trigger names the renamed table too, and so
    // does the view's query.
    EXPECT_EQ(text("iv"), "CREATE TRIGGER iv INSTEAD OF INSERT ON \"w\" FOR EACH ROW BEGIN "
                          "INSERT INTO \"T two\" VALUES (NEW.id, NEW.a + 100); END");
    EXPECT_NE(base->get_View(String("w"))->get_Text().toUtf8().find("FROM \"T two\""), std::string::npos);
    // Renamed back by the host: the text names it again as it was.
    base->get_Table(String("T two"))->put_Name(String("t"));
    EXPECT_EQ(text("r"), "CREATE TRIGGER r AFTER INSERT ON \"t\" /* on t */ FOR EACH ROW BEGIN "
                         "INSERT INTO audit VALUES (NEW.id, NEW.a); END");
    EXPECT_EQ(text("iv"), "CREATE TRIGGER iv INSTEAD OF INSERT ON \"w\" FOR EACH ROW BEGIN "
                          "INSERT INTO \"t\" VALUES (NEW.id, NEW.a + 100); END");
    Reopen();
    base = db->get_BaseDatabase();
    ASSERT_EQ(ExecOurs("INSERT INTO w VALUES (1, 1)"), 0u);
    EXPECT_EQ(Show(RunOursText("SELECT id, a FROM audit")[0]), "(1, 101)");
    EXPECT_NE(text("iv").find("ON \"w\" FOR"), std::string::npos);
}

// A check that qualifies its column by the table's name, the table renamed
// through the host: still enforced after a reopen.
TEST_F(RenamedObjectTexts, ACheckQualifiedByItsTableFollowsTheTablesNewName) {
    Clear();
    ASSERT_EQ(ExecOurs("CREATE TABLE t (id INTEGER, a INTEGER, CONSTRAINT pos CHECK (t.a > 0))"), 0u);
    db->get_BaseDatabase()->get_Table(String("t"))->put_Name(String("t2"));
    Reopen();
    EXPECT_EQ(ExecOurs("INSERT INTO t2 VALUES (1, -1)"), 0x23504u);
    EXPECT_EQ(ExecOurs("INSERT INTO t2 VALUES (2, 1)"), 0u);
    EXPECT_EQ(RunOursText("SELECT id FROM t2").size(), 1u);
}

// A new name holding a double quote is written into the texts in backticks,
// so the texts still read as they did; a name holding both delimiters has
// no written form and is refused with nothing changed (a user's text given
// as a name must never become part of a stored trigger's body).
TEST_F(RenamedObjectTexts, NamesWithQuotesAreWrittenSoTheTextsStillReadTheirWay) {
    Clear();
    ASSERT_EQ(ExecOurs("CREATE TABLE qt (id INTEGER, a INTEGER, CONSTRAINT pos CHECK (qt.a > 0))"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE qaudit (id INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER qr AFTER INSERT ON qt FOR EACH ROW BEGIN INSERT INTO qaudit VALUES (NEW.id); END"),
              0u);
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    ASSERT_EQ(ExecOurs("ALTER TABLE qt RENAME AS `q\"x`"), 0u);
    base->get_Table(String("q\"x"))->get_Field(String("a"))->put_Name(String("a\"b"));
    auto text = [&] { return base->get_Trigger(String("qr"))->get_Text().toUtf8(); };
    EXPECT_EQ(text(), "CREATE TRIGGER qr AFTER INSERT ON `q\"x` FOR EACH ROW BEGIN INSERT INTO qaudit VALUES (NEW.id); END");
    struct Refused {
        char const* name;
    } const refused[] = {{"z\" FOR EACH ROW BEGIN DELETE FROM qaudit; END -- `"}, {"`\""}};
    for (Refused const& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(orx::test::ErrorOf([&] { base->get_Table(String("q\"x"))->put_Name(String::fromUtf8(r.name)); }),
                  0x70502u);
        EXPECT_EQ(orx::test::ErrorOf([&] {
                      base->get_Table(String("q\"x"))->get_Field(String("a\"b"))->put_Name(String::fromUtf8(r.name));
                  }),
                  0x80502u);
        EXPECT_TRUE(base->get_Table(String("q\"x")));
    }
    Reopen();
    base = db->get_BaseDatabase();
    EXPECT_EQ(ExecOurs("INSERT INTO `q\"x` VALUES (1, -1)"), 0x23504u) << "the check still holds";
    EXPECT_EQ(ExecOurs("INSERT INTO `q\"x` VALUES (2, 5)"), 0u);
    EXPECT_EQ(Show(RunOursText("SELECT id FROM qaudit")[0]), "(2)");
    EXPECT_EQ(text(), "CREATE TRIGGER qr AFTER INSERT ON `q\"x` FOR EACH ROW BEGIN INSERT INTO qaudit VALUES (NEW.id); END");
}

}  // namespace
}  // namespace orx::zsql::test
