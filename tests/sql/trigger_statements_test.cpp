// CREATE, ALTER and DROP TRIGGER in our engine alone: what SQLite has no
// peer for (statement triggers, assignments to NEW, ENABLE and DISABLE,
// database triggers, the nesting limit) and the refusals with their codes,
// each checked for what it left; every case is read again after a reopen.
#include <algorithm>
#include <string>
#include <vector>

#include "database/create_database.h"
#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/i_trigger.h"
#include "zshared/streams/disk_location.h"
#include "sql/create_sql_database.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_differential.h"
#include "sql/sql_trigger.h"

namespace orx::zsql::test {
namespace {

class TriggerStatements : public SqlDifferential {
protected:
    void Ours(std::string const& text) { ASSERT_EQ(ExecOurs(text), 0u) << text; }

    // t(id, a, s), u(id, a) and audit(tag, id, a, b) with two rows in t.
    void MakeTables() {
        for (char const* table : {"t", "t2", "u", "audit"}) ExecOurs(std::string("DROP TABLE IF EXISTS ") + table);
        Ours("CREATE TABLE t (id INTEGER, a INTEGER, s VARCHAR(20))");
        Ours("CREATE TABLE u (id INTEGER, a INTEGER)");
        Ours("CREATE TABLE audit (tag VARCHAR(10), id INTEGER, a INTEGER, b INTEGER)");
        Ours("INSERT INTO t VALUES (1, 10, 'x'), (2, 20, 'y')");
    }

    // The rows of a query as one text, "(1, 'a'); (2, 'b');", in the query's order.
    std::string Answer(std::string const& query) {
        std::string out;
        for (Row const& row : RunOursText(query)) out += Show(row) + "; ";
        return out;
    }

    std::uint32_t TriggerCount() { return db->get_BaseDatabase()->get_TriggerCount(); }

    smart_ptr<I_Trigger> Trigger(char const* name) { return db->get_BaseDatabase()->get_Trigger(String(name)); }

    void DropTriggers() {
        while (TriggerCount() != 0)
            Ours("DROP TRIGGER \"" + db->get_BaseDatabase()->get_Trigger(1u)->get_Name().toUtf8() + "\"");
    }
};

struct RefusalCase {
    char const* name;
    char const* text;
    std::uint32_t code;
};

// Each refused CREATE leaves no trigger behind.
std::vector<RefusalCase> const kRefusals = {
    {"an object that is neither table nor view", "CREATE TRIGGER r AFTER INSERT ON nosuch FOR EACH ROW BEGIN END", 0x70503},
    {"an event written twice", "CREATE TRIGGER r BEFORE INSERT OR INSERT ON t FOR EACH ROW BEGIN END", 0x91506},
    {"INSTEAD OF on a table", "CREATE TRIGGER r INSTEAD OF INSERT ON t FOR EACH ROW BEGIN END", 0x91504},
    {"a definition event on a table", "CREATE TRIGGER r AFTER CREATE ON DATABASE BEGIN END", 0x91505},
    {"BEFORE STARTUP", "CREATE TRIGGER r BEFORE STARTUP ON DATABASE BEGIN END", 0x91505},
    {"OLD on insert", "CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('x', OLD.id, 0, 0); END", 0x91507},
    {"NEW on delete", "CREATE TRIGGER r AFTER DELETE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('x', NEW.id, 0, 0); END", 0x91507},
    {"NEW in a statement trigger", "CREATE TRIGGER r AFTER INSERT ON t FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES ('x', NEW.id, 0, 0); END", 0x91507},
    {"a body over a missing table", "CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO nosuch VALUES (1); END", 0x70503},
    {"a name not well formed", "CREATE TRIGGER \"\" AFTER INSERT ON t FOR EACH ROW BEGIN END", 0x91503},
    {"a body that is no block", "CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW INSERT INTO audit VALUES ('x', 1, 1, 1)", 0x71000},
    {"WHEN on a statement trigger", "CREATE TRIGGER r AFTER INSERT ON t FOR EACH STATEMENT WHEN 1 = 1 BEGIN END", 0x71000},
    {"no FOR EACH clause", "CREATE TRIGGER r AFTER INSERT ON t BEGIN END", 0x71000},
    {"DROP of a missing trigger", "DROP TRIGGER nosuch", 0x91501},
    {"ALTER of a missing trigger", "ALTER TRIGGER nosuch DISABLE", 0x91501},
    // A refused replacement keeps the trigger it would have replaced.
    {"OR REPLACE with a body that does not compile",
     "CREATE OR REPLACE TRIGGER kept BEFORE INSERT ON t FOR EACH ROW BEGIN INSERT INTO nosuch VALUES (1); END", 0x70503},
    {"OR REPLACE with events the object does not have",
     "CREATE OR REPLACE TRIGGER kept BEFORE STARTUP ON DATABASE BEGIN END", 0x91505},
};

TEST_F(TriggerStatements, RefusalsAnswerTheirCodesAndLeaveNothing) {
    MakeTables();
    Ours("CREATE TRIGGER kept BEFORE INSERT ON t FOR EACH ROW BEGIN END");
    for (RefusalCase const& c : kRefusals) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExecOurs(c.text), c.code) << c.text;
        EXPECT_EQ(TriggerCount(), 1u);
    }
    // A second trigger of one slot, and a name taken.
    EXPECT_EQ(ExecOurs("CREATE TRIGGER r2 BEFORE INSERT ON t FOR EACH ROW BEGIN END"), 0x91506u);
    EXPECT_EQ(ExecOurs("CREATE TRIGGER kept AFTER INSERT ON t FOR EACH ROW BEGIN END"), 0x91502u);
    // The slot of another level is free.
    Ours("CREATE TRIGGER r3 BEFORE INSERT ON t FOR EACH STATEMENT BEGIN END");
    EXPECT_EQ(TriggerCount(), 2u);
    EXPECT_EQ(ExecOurs("DROP TRIGGER IF EXISTS nosuch"), 0u);
    Reopen();
    EXPECT_EQ(TriggerCount(), 2u);
    EXPECT_EQ(Answer("SELECT id, a FROM t ORDER BY id"), "(1, 10); (2, 20); ");
}

struct BehaviourCase {
    char const* name;
    std::vector<char const*> statements;  // run in order, each taken
    char const* query;                    // what it leaves
    char const* answer;
};

std::vector<BehaviourCase> const kBehaviours = {
    {"BEFORE INSERT sets NEW",
     {"CREATE TRIGGER b BEFORE INSERT ON t FOR EACH ROW BEGIN SET NEW.a = NEW.id * 100; END",
      "INSERT INTO t VALUES (3, 1, 'z'), (4, NULL, 'w')"},
     "SELECT id, a FROM t ORDER BY id", "(1, 10); (2, 20); (3, 300); (4, 400); "},
    {"BEFORE UPDATE sets NEW",
     {"CREATE TRIGGER b BEFORE UPDATE ON t FOR EACH ROW BEGIN SET NEW.s = 'was ' || OLD.s; END",
      "UPDATE t SET a = a + 1 WHERE id = 2"},
     "SELECT id, a, s FROM t ORDER BY id", "(1, 10, 'x'); (2, 21, 'was y'); "},
    {"statement triggers fire once, also for no rows",
     {"CREATE TRIGGER s1 BEFORE INSERT ON t FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES ('bi', 0, 0, 0); END",
      "CREATE TRIGGER s2 AFTER UPDATE ON t FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES ('au', 0, 0, 0); END",
      "CREATE TRIGGER s3 AFTER DELETE ON t FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES ('ad', 0, 0, 0); END",
      "INSERT INTO t VALUES (3, 30, 'a'), (4, 40, 'b')", "UPDATE t SET a = 0 WHERE id > 100", "UPDATE t SET a = 1",
      "DELETE FROM t WHERE id = 1", "DELETE FROM t WHERE id > 100"},
     "SELECT tag, count(*) FROM audit GROUP BY tag ORDER BY tag", "('ad', 2); ('au', 2); ('bi', 1); "},
    {"REFERENCING names the rows",
     {"CREATE TRIGGER r AFTER UPDATE ON t REFERENCING OLD AS was NEW AS Now FOR EACH ROW "
      "BEGIN INSERT INTO audit VALUES ('r', NOW.id, Was.a, now.a); END",
      "UPDATE t SET a = a * 2"},
     "SELECT id, a, b FROM audit ORDER BY id", "(1, 10, 20); (2, 20, 40); "},
    {"a trigger fires another one",
     {"CREATE TRIGGER tu AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO u VALUES (NEW.id, NEW.a + 1); END",
      "CREATE TRIGGER ua AFTER INSERT ON u FOR EACH ROW BEGIN INSERT INTO audit VALUES ('u', NEW.id, NEW.a, 0); END",
      "INSERT INTO t VALUES (5, 50, 'q')"},
     "SELECT tag, id, a FROM audit", "('u', 5, 51); "},
    {"RETURN ends the body",
     {"CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('1', NEW.id, 0, 0); "
      "IF NEW.a > 0 THEN RETURN; END IF INSERT INTO audit VALUES ('2', NEW.id, 0, 0); END",
      "INSERT INTO t VALUES (6, 1, 'a'), (7, -1, 'b')"},
     "SELECT tag, id FROM audit ORDER BY id, tag", "('1', 6); ('1', 7); ('2', 7); "},
    {"a handler of the body keeps the statement",
     {"CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN RAISE 70001, 'no'; "
      "EXCEPTION WHEN 70001 THEN INSERT INTO audit VALUES ('h', NEW.id, 0, 0); END",
      "INSERT INTO t VALUES (8, 1, 'a')"},
     "SELECT tag, id FROM audit UNION ALL SELECT s, id FROM t WHERE id = 8", "('h', 8); ('a', 8); "},
    {"a disabled trigger does not fire, enabled again it does",
     {"CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, 0, 0); END",
      "ALTER TRIGGER r DISABLE", "INSERT INTO t VALUES (9, 1, 'a')", "ALTER TRIGGER r ENABLE",
      "INSERT INTO t VALUES (10, 1, 'a')"},
     "SELECT id FROM audit", "(10); "},
    {"OR REPLACE replaces, IF NOT EXISTS keeps",
     {"CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('one', NEW.id, 0, 0); END",
      "CREATE OR REPLACE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('two', NEW.id, 0, 0); END",
      "CREATE TRIGGER IF NOT EXISTS r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('three', NEW.id, 0, 0); END",
      "INSERT INTO t VALUES (11, 1, 'a')"},
     "SELECT tag, id FROM audit", "('two', 11); "},
    {"a renamed table keeps its triggers",
     {"CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, NEW.a, 0); END",
      "ALTER TABLE t RENAME AS t2", "INSERT INTO t2 VALUES (14, 4, 'r')"},
     "SELECT tag, id, a FROM audit", "('i', 14, 4); "},
    {"NEW in the lists of WHEN and of the body's query: each row its own values",
     {"INSERT INTO u VALUES (1, 5), (2, 4), (3, 7), (4, 3)",
      "CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW WHEN NEW.id + 0 IN (NEW.a, 3) BEGIN "
      "INSERT INTO audit SELECT 'w', NEW.id, u.id, 0 FROM u WHERE u.a * 1 IN (NEW.a, NEW.id, -1); END",
      "INSERT INTO t VALUES (3, 5, 'a'), (4, 4, 'b'), (6, 7, 'c')"},
     "SELECT id, a FROM audit ORDER BY id, a", "(3, 1); (3, 4); (4, 2); "},
    {"a body that changes what it reads is compiled again",
     {"CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO u (id, a) VALUES (NEW.id, NEW.a); END",
      "INSERT INTO t VALUES (12, 1, 'a')", "DROP TABLE u", "CREATE TABLE u (id INTEGER, a INTEGER, c INTEGER)",
      "INSERT INTO t VALUES (13, 2, 'b')"},
     "SELECT id, a, c FROM u", "(13, 2, NULL); "},
};

TEST_F(TriggerStatements, BodiesRunAsWritten) {
    for (BehaviourCase const& c : kBehaviours) {
        SCOPED_TRACE(c.name);
        MakeTables();
        DropTriggers();
        for (char const* statement : c.statements) Ours(statement);
        EXPECT_EQ(Answer(c.query), c.answer);
        Reopen();
        EXPECT_EQ(Answer(c.query), c.answer) << "after reopening";
    }
}

struct RunCountCase {
    char const* name;
    char const* trigger;
    std::vector<char const*> statements;  // run in order, each taken but the last when `code` is given
    std::uint32_t code;                   // what the last statement answers
    std::int64_t runs;
};

std::vector<RunCountCase> const kRunCounts = {
    {"a row trigger runs once a row",
     "CREATE TRIGGER c AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, 0, 0); END",
     {"INSERT INTO t VALUES (3, 1, 'a'), (4, 2, 'b'), (5, 3, 'c')"}, 0, 3},
    {"a statement trigger once a statement, also for no rows",
     "CREATE TRIGGER c AFTER UPDATE ON t FOR EACH STATEMENT BEGIN END",
     {"UPDATE t SET a = 0", "UPDATE t SET a = 1 WHERE id > 100"}, 0, 2},
    {"a statement DELETE trigger also for no rows", "CREATE TRIGGER c BEFORE DELETE ON t FOR EACH STATEMENT BEGIN END",
     {"DELETE FROM t WHERE id > 100", "DELETE FROM t WHERE id = 1"}, 0, 2},
    {"a WHEN that holds for one row of two", "CREATE TRIGGER c BEFORE UPDATE ON t FOR EACH ROW WHEN OLD.a > 15 BEGIN END",
     {"UPDATE t SET a = a + 1"}, 0, 1},
    {"UPDATE OF a column only when the change sets it", "CREATE TRIGGER c AFTER UPDATE OF s ON t FOR EACH ROW BEGIN END",
     {"UPDATE t SET a = 0", "UPDATE t SET s = 'q' WHERE id = 1"}, 0, 1},
    {"a RETURN ends a run that counts", "CREATE TRIGGER c AFTER DELETE ON t FOR EACH ROW BEGIN RETURN; END",
     {"DELETE FROM t"}, 0, 2},
    {"a body that fails does not count",
     "CREATE TRIGGER c AFTER INSERT ON t FOR EACH ROW BEGIN RAISE 70001, 'no'; END",
     {"INSERT INTO t VALUES (3, 1, 'a')"}, 0x70001, 0},
    {"a disabled trigger does not run",
     "CREATE TRIGGER c AFTER INSERT ON t FOR EACH ROW BEGIN END",
     {"ALTER TRIGGER c DISABLE", "INSERT INTO t VALUES (3, 1, 'a')"}, 0, 0},
    // t holds ids 1 and 2, u only 1: one row matched, one row not.
    {"a MERGE that updates by two clauses is one UPDATE statement",
     "CREATE TRIGGER c BEFORE UPDATE ON t FOR EACH STATEMENT BEGIN END",
     {"INSERT INTO u VALUES (1, 5)",
      "MERGE INTO t USING u ON t.id = u.id WHEN MATCHED THEN UPDATE SET a = u.a "
      "WHEN NOT MATCHED BY SOURCE THEN UPDATE SET a = 0"}, 0, 1},
    {"a MERGE that deletes by two clauses is one DELETE statement",
     "CREATE TRIGGER c AFTER DELETE ON t FOR EACH STATEMENT BEGIN END",
     {"INSERT INTO u VALUES (1, 5)",
      "MERGE INTO t USING u ON t.id = u.id WHEN MATCHED THEN DELETE WHEN NOT MATCHED BY SOURCE THEN DELETE"}, 0, 1},
    {"a MERGE fires the statement trigger of each event it may make",
     "CREATE TRIGGER c AFTER DELETE OR UPDATE ON t FOR EACH STATEMENT BEGIN END",
     {"INSERT INTO u VALUES (1, 5)",
      "MERGE INTO t USING u ON t.id = u.id WHEN MATCHED THEN DELETE WHEN NOT MATCHED BY SOURCE THEN UPDATE SET a = 0"},
     0, 2},
};

// The run counter counts the runs of the body; it is not stored, so a
// reopened trigger starts from 0.
TEST_F(TriggerStatements, TheRunCounterCountsTheRunsOfTheBody) {
    for (RunCountCase const& c : kRunCounts) {
        SCOPED_TRACE(c.name);
        MakeTables();
        DropTriggers();
        Ours(c.trigger);
        ASSERT_TRUE(Trigger("c"));
        EXPECT_EQ(Trigger("c")->get_Statistics().Get(0), 0);
        for (std::size_t i = 0; i < c.statements.size(); ++i) {
            bool const last = i + 1 == c.statements.size();
            EXPECT_EQ(ExecOurs(c.statements[i]), last ? c.code : 0u) << c.statements[i];
        }
        EXPECT_EQ(Trigger("c")->get_Statistics().Get(0), c.runs);
        Reopen();
        EXPECT_EQ(Trigger("c")->get_Statistics().Get(0), 0) << "after reopening";
    }
}

struct CompileCase {
    char const* name;
    char const* trigger;
    std::vector<char const*> firings;  // each fires the trigger, once or for several rows
    char const* count;                 // what the body wrote, counted
    long long written;
};

std::vector<CompileCase> const kCompiles = {
    {"a row trigger's block",
     "CREATE TRIGGER c AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('c', NEW.id, NEW.a, 0); END",
     {"INSERT INTO t VALUES (3, 30, 'z')", "INSERT INTO t VALUES (4, 40, 'z'), (5, 50, 'z')",
      "INSERT INTO t SELECT id + 10, a, s FROM t"},
     "SELECT COUNT(*) FROM audit WHERE tag = 'c'", 8},
    {"WHEN and a body of two statements",
     "CREATE TRIGGER c BEFORE UPDATE ON t FOR EACH ROW WHEN NEW.a > OLD.a BEGIN "
     "INSERT INTO audit VALUES ('c', NEW.id, OLD.a, NEW.a); UPDATE u SET a = a + 1; END",
     {"UPDATE t SET a = a + 1 WHERE id = 1", "UPDATE t SET a = a - 1", "UPDATE t SET a = a + 5"},
     "SELECT COUNT(*) FROM audit WHERE tag = 'c'", 3},
    {"a statement trigger whose body reads a subquery",
     "CREATE TRIGGER c AFTER DELETE ON t FOR EACH STATEMENT BEGIN "
     "INSERT INTO audit VALUES ('c', (SELECT COUNT(*) FROM t), 0, 0); END",
     {"DELETE FROM t WHERE id = 1", "DELETE FROM t WHERE id = 99", "DELETE FROM t"},
     "SELECT SUM(id) FROM audit WHERE tag = 'c'", 2},  // 1 + 1 + 0: a statement that deletes nothing fires it too
};

// A trigger's body and WHEN are compiled once, at CREATE TRIGGER, and the
// firings after run that compilation, whatever the statement and however
// many rows fire it; a schema change since compiles it once more, at the
// next firing. The body's writes show each firing ran.
TEST_F(TriggerStatements, ABodyIsCompiledOnceForItsFiringsAndAgainAfterASchemaChange) {
    auto compiles = [&] {
        auto* trigger = dynamic_cast<SqlTrigger*>(Trigger("c").get());
        return trigger ? trigger->get_CompileCount() : 0u;
    };
    for (CompileCase const& c : kCompiles) {
        SCOPED_TRACE(c.name);
        MakeTables();
        DropTriggers();
        Ours("INSERT INTO u VALUES (1, 0)");
        Ours(c.trigger);
        ASSERT_TRUE(Trigger("c"));
        std::uint32_t const made = compiles();
        EXPECT_EQ(made, 1u);
        for (char const* firing : c.firings) {
            SCOPED_TRACE(firing);
            Ours(firing);
            EXPECT_EQ(compiles(), made);
        }
        EXPECT_EQ(Answer(c.count), "(" + std::to_string(c.written) + "); ");
        Ours("CREATE TABLE other (x INTEGER)");
        Ours(c.firings.front());
        EXPECT_EQ(compiles(), made + 1) << "after a schema change";
        Ours(c.firings.back());
        EXPECT_EQ(compiles(), made + 1);
        Ours("DROP TABLE other");
    }
}

struct DependedFieldsCase {
    char const* name;
    char const* trigger;
    std::vector<char const*> newFields;  // columns of t read through NEW
    std::vector<char const*> oldFields;  // through OLD
};

std::vector<DependedFieldsCase> const kDependedFields = {
    {"NEW and OLD in the body",
     "CREATE TRIGGER d AFTER UPDATE ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('d', NEW.id, OLD.a, NEW.a); END",
     {"id", "a"}, {"a"}},
    {"an assignment to NEW from OLD", "CREATE TRIGGER d BEFORE UPDATE ON t FOR EACH ROW BEGIN SET NEW.s = OLD.s || 'x'; END",
     {"s"}, {"s"}},
    {"the WHEN condition", "CREATE TRIGGER d AFTER DELETE ON t FOR EACH ROW WHEN OLD.a > 5 BEGIN END", {}, {"a"}},
    {"UPDATE OF names columns it does not read",
     "CREATE TRIGGER d AFTER UPDATE OF a, s ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('d', NEW.id, 0, 0); END",
     {"id"}, {}},
    {"names given by REFERENCING",
     "CREATE TRIGGER d AFTER UPDATE ON t REFERENCING OLD AS was NEW AS now FOR EACH ROW "
     "BEGIN INSERT INTO audit VALUES ('d', now.id, was.s, 0); END",
     {"id"}, {"s"}},
    {"columns of another table are not the row's",
     "CREATE TRIGGER d AFTER INSERT ON t FOR EACH ROW BEGIN UPDATE u SET a = NEW.a WHERE u.id = 1; END", {"a"}, {}},
    {"a statement trigger reads no row",
     "CREATE TRIGGER d AFTER INSERT ON t FOR EACH STATEMENT BEGIN INSERT INTO audit VALUES ('d', 0, 0, 0); END", {}, {}},
};

// The columns of its table a trigger's compiled text reads through NEW
// and through OLD, as column indexes.
TEST_F(TriggerStatements, DependedFieldsAreTheColumnsReadThroughNewAndOld) {
    auto indexes = [&](std::vector<char const*> const& names) {
        std::vector<RecID> out;
        smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String("t"));
        for (char const* name : names) out.push_back(table->get_Field(String(name))->get_ColumnIndex());
        std::sort(out.begin(), out.end());
        return out;
    };
    auto noted = [&](std::uint32_t kind) {
        std::vector<RecID> out;
        if (smart_ptr<ArraySet> set = Trigger("d")->get_DependedFields(kind)) out.assign(set->begin(), set->end());
        std::sort(out.begin(), out.end());
        return out;
    };
    for (DependedFieldsCase const& c : kDependedFields) {
        SCOPED_TRACE(c.name);
        MakeTables();
        DropTriggers();
        Ours(c.trigger);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round ? "after reopening" : "as made");
            ASSERT_TRUE(Trigger("d"));
            Trigger("d")->Prepare();
            EXPECT_EQ(noted(1), indexes(c.newFields));
            EXPECT_EQ(noted(2), indexes(c.oldFields));
            EXPECT_EQ(noted(3), std::vector<RecID>{});
            Reopen();
        }
    }
}

// The session's switch turns every trigger of the database off and on
// again without a change to what is stored.
TEST_F(TriggerStatements, TheSessionSwitchStopsTriggersWithoutStoringAChange) {
    MakeTables();
    Ours("CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, 0, 0); END");
    struct Case {
        bool stored, session;
    };
    RecID id = 10;
    int fired = 0;
    for (Case const c : {Case{true, true}, Case{true, false}, Case{false, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(std::string(c.stored ? "enabled" : "disabled") + (c.session ? ", session on" : ", session off"));
        Ours(c.stored ? "ALTER TRIGGER r ENABLE" : "ALTER TRIGGER r DISABLE");
        db->get_BaseDatabase()->put_CurrentSession_TriggersEnabled(c.session);
        bool const on = c.stored && c.session;
        EXPECT_EQ(Trigger("r")->get_Enabled(), on);
        EXPECT_EQ(Trigger("r")->get_StoredEnabled(), c.stored);
        EXPECT_EQ(Answer("GET PROPERTY Enabled OF TRIGGER r"), on ? "(1); " : "(0); ");
        std::int64_t const runs = Trigger("r")->get_Statistics().Get(0);
        Ours("INSERT INTO t VALUES (" + std::to_string(++id) + ", 0, 'a')");
        fired += on;
        EXPECT_EQ(Trigger("r")->get_Statistics().Get(0), runs + on);
        EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(" + std::to_string(fired) + "); ");
    }
    // Off for the session: a copy keeps the stored flag.
    db->get_BaseDatabase()->put_CurrentSession_TriggersEnabled(false);
    std::string const copy = folder->str() + "/copy";
    Ours("CLONE DATABASE STRUCTURE TO '" + copy + "'");
    {
        smart_ptr<I_Database> cloned = CreateSqlDatabase(kStorage_Disk, false)->get_BaseDatabase();
        cloned->put_Location(CreateDiskLocation(String::fromUtf8(copy)));
        cloned->Open();
        ASSERT_TRUE(cloned->get_Trigger(String("r")));
        EXPECT_TRUE(cloned->get_Trigger(String("r"))->get_Enabled()) << "in the copy";
        cloned->Close();
    }
    // Off when the database closes: the stored flag comes back on.
    Reopen();
    EXPECT_TRUE(Trigger("r")->get_Enabled());
    Ours("INSERT INTO t VALUES (100, 0, 'a')");
    EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(" + std::to_string(fired + 1) + "); ");
}

// The maker of trigger objects stays set when a database without SQL is
// made: the SQL database made before it still makes its triggers, and
// reads them back when it opens again.
TEST_F(TriggerStatements, ADatabaseWithoutSqlMadeLaterTakesNoTriggersAway) {
    MakeTables();
    smart_ptr<I_Database> plain = CreateDatabase(kStorage_RAM, false);
    Ours("CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, 0, 0); END");
    Ours("INSERT INTO t VALUES (3, 0, 'a')");
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    base->Close();
    plain = CreateDatabase(kStorage_RAM, false);
    base->Open();
    EXPECT_EQ(TriggerCount(), 1u);
    Ours("INSERT INTO t VALUES (4, 0, 'a')");
    EXPECT_EQ(Answer("SELECT id FROM audit ORDER BY id"), "(3); (4); ");
}

TEST_F(TriggerStatements, AFailingBodyFailsItsStatementWhole) {
    MakeTables();
    Ours("CREATE TRIGGER r AFTER INSERT ON t FOR EACH ROW BEGIN INSERT INTO audit VALUES ('i', NEW.id, 0, 0); "
         "IF NEW.a < 0 THEN RAISE 70002, 'negative'; END IF END");
    EXPECT_EQ(ExecOurs("INSERT INTO t VALUES (3, 1, 'a'), (4, -1, 'b'), (5, 1, 'c')"), 0x70002u);
    EXPECT_EQ(Answer("SELECT id FROM t ORDER BY id"), "(1); (2); ");
    EXPECT_EQ(Answer("SELECT id FROM audit"), "");
    Ours("INSERT INTO t VALUES (3, 1, 'a')");
    Reopen();
    EXPECT_EQ(Answer("SELECT id FROM audit"), "(3); ");
}

TEST_F(TriggerStatements, ATriggerThatFiresItselfStopsAtTheNestingLimit) {
    MakeTables();
    Ours("CREATE TRIGGER r AFTER INSERT ON u FOR EACH ROW BEGIN INSERT INTO u VALUES (NEW.id + 1, 0); END");
    EXPECT_EQ(ExecOurs("INSERT INTO u VALUES (1, 0)"), 0x55502u);
    EXPECT_EQ(Answer("SELECT count(*) FROM u"), "(0); ");
    // A bounded recursion runs to its end.
    Ours("CREATE OR REPLACE TRIGGER r AFTER INSERT ON u FOR EACH ROW WHEN NEW.id < 10 "
         "BEGIN INSERT INTO u VALUES (NEW.id + 1, NEW.id); END");
    Ours("INSERT INTO u VALUES (1, 0)");
    EXPECT_EQ(Answer("SELECT count(*), max(id) FROM u"), "(10, 10); ");
}

TEST_F(TriggerStatements, TheDefinitionIsKeptAndListed) {
    MakeTables();
    std::string const text = "CREATE TRIGGER Keep_It AFTER UPDATE OF a, s OR DELETE ON t FOR EACH ROW WHEN OLD.a > 5 "
                             "BEGIN INSERT INTO audit VALUES ('k', OLD.id, OLD.a, 0); END";
    Ours("  " + text + "  ");
    Ours("ALTER TRIGGER Keep_It DISABLE");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round ? "after reopening" : "as made");
        smart_ptr<I_Trigger> trigger = db->get_BaseDatabase()->get_Trigger(String("keep_it"));
        ASSERT_TRUE(trigger);
        EXPECT_EQ(trigger->get_Text().toUtf8(), text);
        EXPECT_FALSE(trigger->get_Enabled());
        EXPECT_EQ(trigger->get_TriggerEvents(), kTriggerUpdate | kTriggerDelete);
        EXPECT_EQ(trigger->get_TriggerTime(), kTriggerAfter);
        Rows listed = RunOursListing("SHOW TRIGGERS");
        ASSERT_EQ(listed.size(), 1u);
        std::string const row = Show(listed[0]);
        for (char const* part : {"'Keep_It'", "'After'", "'DeleteUpdate'", "'Table'", "'t'"})
            EXPECT_NE(row.find(part), std::string::npos) << part << " in " << row;
        Reopen();
    }
    Ours("ALTER TRIGGER Keep_It ENABLE");
    Ours("DELETE FROM t WHERE id = 2");
    EXPECT_EQ(Answer("SELECT id, a FROM audit"), "(2, 20); ");
    // The table's triggers go with it.
    Ours("DROP TABLE t");
    EXPECT_EQ(TriggerCount(), 0u);
    Reopen();
    EXPECT_EQ(TriggerCount(), 0u);
}

// A prepared change of a view runs its trigger at every run, each over the
// view's rows as they are then.
TEST_F(TriggerStatements, APreparedChangeOfAViewRunsAgain) {
    MakeTables();
    Ours("CREATE VIEW v AS SELECT id, a FROM t");
    Ours("CREATE TRIGGER vi INSTEAD OF INSERT ON v FOR EACH ROW BEGIN INSERT INTO t VALUES (NEW.id, NEW.a, 'v'); END");
    Ours("CREATE TRIGGER vd INSTEAD OF DELETE ON v FOR EACH ROW BEGIN INSERT INTO audit VALUES ('d', OLD.id, OLD.a, 0); END");
    smart_ptr<I_SqlStatement> insert = db->CreateStatement(String("INSERT INTO v VALUES (?, ?)"));
    smart_ptr<I_SqlStatement> remove = db->CreateStatement(String("DELETE FROM v WHERE a > 15"));
    for (int run = 0; run < 3; ++run) {
        insert->Bind_int64(0, 3 + run);
        insert->Bind_int64(1, 30 + run);
        insert->SqlExecute();
        remove->SqlExecute();
    }
    EXPECT_EQ(Answer("SELECT id FROM t ORDER BY id"), "(1); (2); (3); (4); (5); ");
    // Each run's DELETE saw the rows the INSERTs before it had made.
    EXPECT_EQ(Answer("SELECT id, count(*) FROM audit GROUP BY id ORDER BY id"), "(2, 3); (3, 3); (4, 2); (5, 1); ");
    EXPECT_EQ(ExecOurs("UPDATE v SET a = 1"), 0x88506u);
    Reopen();
    EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(9); ");
}

TEST_F(TriggerStatements, DatabaseTriggersFireAtOpenAfterAReopen) {
    MakeTables();
    Ours("CREATE TRIGGER started AFTER STARTUP ON DATABASE BEGIN INSERT INTO audit VALUES ('start', 0, 0, 0); END");
    Reopen();
    Reopen();
    EXPECT_EQ(Answer("SELECT tag FROM audit"), "('start'); ('start'); ");
    Ours("DROP TRIGGER started");
    Reopen();
    EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(2); ");
}

// A close runs the shut-down trigger first, then the log-off one; what they
// write lasts, as a statement's change does; each slot takes one trigger,
// and neither event takes an AFTER trigger.
TEST_F(TriggerStatements, ShutDownAndLogOffTriggersRunAtCloseInThatOrder) {
    MakeTables();
    Ours("CREATE TRIGGER off BEFORE LOGOFF ON DATABASE BEGIN "
         "INSERT INTO audit VALUES ('off', (SELECT COUNT(*) FROM audit), 0, 0); END");
    Ours("CREATE TRIGGER down BEFORE SHUTDOWN ON DATABASE BEGIN "
         "INSERT INTO audit VALUES ('down', (SELECT COUNT(*) FROM audit), 0, 0); END");
    for (char const* refused : {"CREATE TRIGGER down2 BEFORE SHUTDOWN ON DATABASE BEGIN END",
                                "CREATE TRIGGER off2 BEFORE LOGOFF ON DATABASE BEGIN END"})
        EXPECT_EQ(ExecOurs(refused), 0x91506u) << refused;
    for (char const* refused : {"CREATE TRIGGER a1 AFTER SHUTDOWN ON DATABASE BEGIN END",
                                "CREATE TRIGGER a2 AFTER LOGOFF ON DATABASE BEGIN END"})
        EXPECT_EQ(ExecOurs(refused), 0x91505u) << refused;
    EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(0); ");
    Reopen();
    EXPECT_EQ(Answer("SELECT tag, id FROM audit"), "('down', 0); ('off', 1); ");
    Ours("DROP TRIGGER down");
    Reopen();
    EXPECT_EQ(Answer("SELECT tag, id FROM audit"), "('down', 0); ('off', 1); ('off', 2); ");
    Ours("DROP TRIGGER off");
    Reopen();
    EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(3); ");
}

// A start-up trigger that fails does not fail the open: the database is
// open (an Open that throws leaves it closed), the trigger's changes are
// undone with its statement, and the log-on trigger after it still runs.
TEST_F(TriggerStatements, AFailingStartUpTriggerLeavesTheDatabaseOpen) {
    MakeTables();
    Ours("CREATE TRIGGER started AFTER STARTUP ON DATABASE BEGIN INSERT INTO audit VALUES ('start', 0, 0, 0); "
         "RAISE 70003, 'no start'; END");
    Ours("CREATE TRIGGER logged AFTER LOGON ON DATABASE BEGIN INSERT INTO audit VALUES ('logon', 0, 0, 0); END");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        Reopen();
        EXPECT_TRUE(db->get_BaseDatabase()->get_IsOpen());
    }
    EXPECT_EQ(Answer("SELECT tag FROM audit"), "('logon'); ('logon'); ");
    Ours("DROP TRIGGER started");
    Reopen();
    EXPECT_EQ(Answer("SELECT count(*) FROM audit"), "(3); ");
}

}  // namespace
}  // namespace orx::zsql::test
