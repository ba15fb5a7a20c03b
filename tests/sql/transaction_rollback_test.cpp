// ROLLBACK after each kind of change, one case a row of the table below:
// records added, changed and deleted (texts around the length where their
// storage form changes, BLOBs of one segment and of several), cascades
// through a foreign key, pairs of a binary link, key-value pairs, sequence
// numbers, TRUNCATE, bulk copies, a statement refused half-way. After the
// ROLLBACK the database answers as it did before BEGIN: every table's rows,
// the join over the foreign key, the link's pairs, the store's pairs, the
// sequence's next number; the undo was in place (the files were not read
// anew), a table handle and a cursor taken before BEGIN still answer, and
// the diagnose passes. The same changes committed instead last across a
// reopen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "database/i_view.h"
#include "fields/i_fld_blob.h"
#include "indexes/i_index.h"
#include "kernel/errors/error_codes.h"
#include "kernel/objects/i_trigger.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_sequence.h"
#include "schema/i_stored_procedure.h"
#include "kernel/logs/logs.h"
#include "links/i_link.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/query_result.h"
#include "sql/sql_differential.h"
#include "support/diagnose_report.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"
#include "tables/changes/change_log.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/file_system_ops.h"
#include "zshared/system/i_property_container.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_compound.h"

namespace orx::zsql::test {
namespace {

// A hexadecimal BLOB literal of n bytes.
std::string Blob(std::size_t n, int seed) {
    static char const digits[] = "0123456789ABCDEF";
    std::string hex = "X'";
    for (std::size_t i = 0; i < n; ++i) {
        unsigned const byte = static_cast<unsigned>((i * 31 + static_cast<std::size_t>(seed) * 7) & 0xFF);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex + "'";
}

std::string Repeat(char c, std::size_t n) { return "'" + std::string(n, c) + "'"; }

class TransactionRollback : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        for (std::string const& text : std::vector<std::string>{
                 "CREATE TABLE p (id INTEGER PRIMARY KEY, name VARCHAR(600), note TEXT, b BLOB)",
                 "CREATE TABLE c (id INTEGER, p INTEGER REFERENCES p (id) ON DELETE CASCADE, v INTEGER)",
                 "CREATE INDEX c_v ON c (v)",
                 "CREATE BINARY LINK l ON TABLES (p, c) AS MANY TO MANY ON DELETE SET NULL",
                 "CREATE TABLE x (id INTEGER, s VARCHAR(20))",
                 "CREATE KEYVALUE kv",
                 "CREATE SEQUENCE sq",
             })
            ASSERT_EQ(ExecOurs(text), 0u) << text;
        for (int i = 1; i <= 12; ++i) {
            std::string const row = "INSERT INTO p VALUES (" + std::to_string(i) + ", " +
                                    Repeat(static_cast<char>('a' + i), 505 + static_cast<std::size_t>(i)) + ", " +
                                    Repeat('n', static_cast<std::size_t>(i) * 40) + ", " +
                                    Blob(static_cast<std::size_t>(i) * 300, i) + ")";
            ASSERT_EQ(ExecOurs(row), 0u) << i;
            for (int k = 0; k < 2; ++k)
                ASSERT_EQ(ExecOurs("INSERT INTO c VALUES (" + std::to_string(i * 10 + k) + ", " + std::to_string(i) +
                                   ", " + std::to_string(k) + ")"),
                          0u);
        }
        for (int i = 1; i <= 6; ++i)
            ASSERT_EQ(ExecOurs("LINK RECORD (" + std::to_string(i) + ") OF p WITH RECORD (" + std::to_string(i + 1) +
                               ") OF c USING l"),
                      0u);
        for (int i = 1; i <= 30; ++i)
            ASSERT_EQ(ExecOurs("INSERT INTO x VALUES (" + std::to_string(i) + ", 'x" + std::to_string(i) + "')"), 0u);
        ASSERT_EQ(ExecOurs("KEYVALUE kv INSERT ('a' : 1, 'b' : 'two', 'c' : NULL)"), 0u);
        for (int i = 0; i < 3; ++i) RunOursListing("SELECT nextval('sq')");
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    }

    Database_imp& Base() { return *dynamic_cast<Database_imp*>(db->get_BaseDatabase().get()); }

    // Everything the cases change, as one text; a long text or BLOB shows
    // as its length and a hash of its bytes.
    std::string State() {
        std::string out;
        auto add = [&](std::string const& what, Rows const& rows) {
            out += what + ":\n";
            for (Row const& r : rows) {
                out += " ";
                for (Cell const& c : r) {
                    if (c.kind == Cell::kText && c.text.size() > 24)
                        out += " [" + std::to_string(c.text.size()) + " " +
                               std::to_string(std::hash<std::string>{}(c.text) % 100000) + "]";
                    else
                        out += " " + Show(c);
                }
                out += "\n";
            }
        };
        add("p", RunOursText("SELECT id, name, note, b FROM p ORDER BY id"));
        add("c", RunOursText("SELECT id, p, v FROM c ORDER BY id"));
        add("x", RunOursText("SELECT * FROM x ORDER BY id"));
        add("join", RunOursText("SELECT p.id, c.id FROM p JOIN c ON c.p = p.id ORDER BY 1, 2"));
        add("by index", RunOursText("SELECT id FROM c WHERE v = 1 ORDER BY id"));
        add("by key", RunOursText("SELECT id, note FROM p WHERE id BETWEEN 2 AND 5 ORDER BY id"));
        std::string problem;
        add("link", OurLinkPairs("l", "p", &problem));
        out += problem;
        add("kv", RunOursText("KEYVALUE kv GET (ALL)"));
        // The keys' table, where a case made it: its rows, a read through
        // each of its indexes, and a key it refuses.
        if (HasTable("k")) {
            add("k", RunOursText("SELECT id, u, v, w FROM k ORDER BY id, u"));
            add("k by index", RunOursText("SELECT id FROM k WHERE v = 200 ORDER BY id"));
            add("k by key", RunOursText("SELECT v FROM k WHERE id = 2 AND u = 20 AND w = 2000"));
            add("k by two columns", RunOursText("SELECT id FROM k WHERE u = 20 AND v = 200"));
            add("k by two keys", RunOursText("SELECT id FROM k WHERE v = 200 AND w = 3000"));
        }
        // The old table of the drops, where a case made it: its rows and a
        // read through each of its indexes.
        if (HasTable("d") && Base().get_Table(String("d"))->get_FieldCount() == 4) {
            add("d", RunOursText("SELECT id, u, v, s FROM d ORDER BY id"));
            add("d by index", RunOursText("SELECT id FROM d WHERE v = 200 ORDER BY id"));
            add("d by key", RunOursText("SELECT s FROM d WHERE id = 2"));
            add("d by two columns", RunOursText("SELECT id FROM d WHERE u = 30 AND v = 200"));
        } else if (HasTable("d")) {
            add("d", RunOursText("SELECT * FROM d ORDER BY 1"));
        }
        // The old table of the column drops, where a case made it, and a
        // read through the index over n where it has one.
        if (HasTable("e")) add("e", RunOursText("SELECT * FROM e ORDER BY 1"));
        if (smart_ptr<I_TableEx> e = Base().get_Table(String("e")))
            if (I_FieldEx* n = e->get_Field(String("n")); n && n->get_Indexed())
                add("e by index", RunOursText("SELECT id FROM e WHERE n = 30 ORDER BY id"));
        // The old table of the linked drops, where a case made it: its rows,
        // the join over its foreign key and its link's pairs.
        if (HasTable("h") && Base().get_Table(String("h"))->get_FieldCount() == 2 && Base().get_Link(String("hl"))) {
            add("h", RunOursText("SELECT id, p FROM h ORDER BY id"));
            add("h join", RunOursText("SELECT h.id, p.id FROM h JOIN p ON h.p = p.id ORDER BY 1"));
            add("h link", OurLinkPairs("hl", "p", &problem));
            if (Base().get_Link(String("hl"))->get_KeyValue(String("hk")))
                add("hk", RunOursText("KEYVALUE hk OF LINK hl GET (ALL)"));
        } else if (HasTable("h")) {
            add("h", RunOursText("SELECT * FROM h ORDER BY 1"));
        }
        // The table referring to it, where a case made it: its rows and the
        // join over its foreign key.
        if (HasTable("hr") && HasTable("h")) {
            add("hr", RunOursText("SELECT id, h FROM hr ORDER BY id"));
            add("hr join", RunOursText("SELECT hr.id, h.id FROM hr JOIN h ON hr.h = h.id ORDER BY 1"));
        }
        // The referring table, where a case made it: its rows and the join
        // over its foreign key.
        if (HasTable("f")) {
            add("f", RunOursText("SELECT id, p FROM f ORDER BY id"));
            add("f join", RunOursText("SELECT f.id, p.id FROM f JOIN p ON f.p = p.id ORDER BY 1"));
        }
        // The table referring to the keys' table over two columns, and the
        // join over its key while that table is there.
        if (HasTable("g")) {
            add("g", RunOursText("SELECT id, gv, gw FROM g ORDER BY id"));
            if (HasTable("k"))
                add("g join", RunOursText("SELECT g.id, k.id FROM g JOIN k ON g.gv = k.v AND g.gw = k.w ORDER BY 1"));
        }
        // The table referring to itself, where a case made it: its rows and
        // the join over its key.
        if (HasTable("s") && Base().get_Table(String("s"))->get_FieldCount() == 4) {
            add("s", RunOursText("SELECT id, a, up, ua FROM s ORDER BY id"));
            add("s join", RunOursText("SELECT s.id, t.id FROM s JOIN s t ON s.up = t.id ORDER BY 1"));
        } else if (HasTable("s")) {
            add("s", RunOursText("SELECT * FROM s ORDER BY 1"));
        }
        // The tables of the ObjectPtr column, where a case made them: the
        // pointers and the join over them.
        if (HasTable("po")) add("po", RunOursText("SELECT * FROM po ORDER BY 1"));
        if (HasTable("po") && HasTable("pt") && Base().get_Table(String("po"))->get_FieldCount() == 2)
            add("po join", RunOursText("SELECT po.id, pt.id FROM po JOIN pt ON po.up = pt.RecID ORDER BY 1"));
        if (HasTable("pt")) add("pt", RunOursText("SELECT * FROM pt ORDER BY 1"));
        if (HasTable("pq")) add("pq", RunOursText("SELECT * FROM pq ORDER BY 1"));
        // The table keeping a store, where a case made it: its rows and its
        // store's pairs.
        if (smart_ptr<I_TableEx> ts = Base().get_Table(String("ts"))) {
            add("ts", RunOursText("SELECT * FROM ts ORDER BY 1"));
            if (ts->get_KeyValue(String("tk"))) add("tk", RunOursText("KEYVALUE tk OF TABLE ts GET (ALL)"));
        }
        // The old view's rows and the old function's answer, where a case
        // made them.
        if (Base().get_View(String("ov"))) add("ov", RunOursText("SELECT * FROM ov ORDER BY 1"));
        if (Base().get_StoredProcedure(String("rf"))) add("rf", RunOursText("SELECT rf(3)"));
        smart_ptr<I_Sequence> sq = Base().get_Sequence(String("sq"));
        out += "sq: " + (sq ? std::to_string(sq->get_CurrentValue_Simple()) : std::string("none")) + "\n";
        out += Schema();
        return out;
    }

    // An object's custom properties of the names the cases set (the system
    // keeps some of its own), each with its text.
    static std::string CustomOf(I_Unknown const* object) {
        static std::vector<std::string> const set = {"author", "note", "gone", "added", "other", "tag", "db", "a", "b"};
        auto const* storable =
            object ? static_cast<I_SchemaStorable const*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
        I_PropertyContainer const* properties = storable ? storable->get_CustomProperties() : nullptr;
        std::vector<std::string> named;
        for (std::uint32_t i = 1; properties && i <= properties->get_Count(); ++i)
            if (smart_ptr<I_Property> p = properties->get_PropertyAt(i);
                p && std::find(set.begin(), set.end(), p->get_Name().toUtf8()) != set.end())
                named.push_back(p->get_Name().toUtf8() + "=" + p->get_StringValue().toUtf8());
        std::sort(named.begin(), named.end());
        std::string out;
        for (std::string const& n : named) out += " {" + n + "}";
        return out;
    }

    // The tables with their fields (nullability and indexes), the
    // sequences, views and triggers, by name; the custom properties of the
    // database, its tables and their fields.
    std::string Schema() {
        std::vector<std::string> lines;
        Database_imp& base = Base();
        lines.push_back("database" + CustomOf(static_cast<I_Database*>(&base)));
        for (std::uint32_t i = 1; i <= base.get_TableCount(); ++i) {
            smart_ptr<I_TableEx> t = base.get_TableEx(i);
            // A compiled trigger's own rows (NEW of a view) are no schema.
            if (t->get_IsTemporary()) continue;
            std::string line = "table " + t->get_Name().toUtf8() + " (";
            for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                I_FieldEx* field = t->get_FieldEx(f);
                line += " " + field->get_Name().toUtf8();
                if (!field->get_Nullable()) line += "[not null]";
                if (field->get_Indexed()) line += field->get_Unique() ? "[unique]" : "[indexed]";
                if (smart_ptr<I_Value> d = field->get_DefaultValue()) line += "=" + d->get_String().toUtf8();
                line += CustomOf(field);
            }
            line += CustomOf(t.get());
            for (std::uint32_t k = 1; k <= t->get_KeyValueCount(); ++k)
                line += " store " + t->get_KeyValue(k)->get_Name().toUtf8();
            line += " ) indexes " + std::to_string(t->get_IndexCount()) + " constraints";
            // By name: a key made again may stand elsewhere in the list.
            std::vector<std::string> constraints;
            auto* list = static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID));
            for (std::uint16_t k = 1; list && k <= list->get_ConstraintCount(); ++k)
                constraints.push_back(list->get_Constraint(k)->get_Name().toUtf8() + ":" +
                                      std::to_string(static_cast<int>(list->get_Constraint(k)->get_Kind())));
            std::sort(constraints.begin(), constraints.end());
            for (std::string const& c : constraints) line += " " + c;
            lines.push_back(line);
        }
        for (std::uint32_t i = 1; i <= base.get_SequenceCount(); ++i)
            lines.push_back("sequence " + base.get_Sequence(i)->get_Name().toUtf8());
        // A link by its kind and rules too: one made again has the dropped one's.
        for (std::uint32_t i = 1; i <= base.get_LinkCount(); ++i) {
            smart_ptr<I_Link> link = base.get_Link(i);
            lines.push_back("link " + link->get_LinkName().toUtf8() + " " + std::to_string(link->get_Kind()) + " " +
                            std::to_string(static_cast<int>(link->get_OnDelete())) + " " +
                            std::to_string(static_cast<int>(link->get_OnUpdate())));
        }
        for (std::uint32_t i = 1; i <= base.get_KeyValueCount(); ++i)
            lines.push_back("store " + base.get_KeyValue(i)->get_Name().toUtf8());
        // A view or trigger by its text too: one put back is the one dropped.
        for (std::uint32_t i = 1; i <= base.get_ViewCount(); ++i)
            lines.push_back("view " + base.get_View(i)->get_Name().toUtf8() + ": " + base.get_View(i)->get_Text().toUtf8());
        for (std::uint32_t i = 1; i <= base.get_TriggerCount(); ++i)
            lines.push_back("trigger " + base.get_Trigger(i)->get_Name().toUtf8() + ": " +
                            base.get_Trigger(i)->get_Text().toUtf8());
        for (std::uint32_t i = 1; i <= base.get_StoredProcedureCount(); ++i)
            lines.push_back("routine " + base.get_StoredProcedure(i)->get_Name().toUtf8() + ": " +
                            base.get_StoredProcedure(i)->get_Text().toUtf8());
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (std::string const& line : lines) out += line + "\n";
        return out;
    }

    bool HasTable(char const* name) {
        smart_ptr<I_TableEx> t = Base().get_Table(String(name));
        return t != nullptr;
    }

    struct Case {
        char const* what;
        std::vector<std::string> statements;
        // The code each statement answers (0 when all succeed).
        std::uint32_t refused = 0;
        // Committed before BEGIN: what the case finds there (each may run
        // again over what an earlier run left).
        std::vector<std::string> before = {};
        // A host's call after the statements, and the statements after it.
        std::function<void(I_Database&)> host = nullptr;
        std::vector<std::string> after = {};
    };

    // The host's DropTable of the table of that name.
    static std::function<void(I_Database&)> DropByHost(char const* name) {
        return [name](I_Database& base) { base.DropTable(base.get_Table(String(name))); };
    }

    // The host's DropField of the table's field of that name.
    static std::function<void(I_Database&)> DropFieldByHost(char const* table, char const* field) {
        return [table, field](I_Database& base) {
            smart_ptr<I_TableEx> t = base.get_Table(String(table));
            t->DropField(t->get_Field(String(field)));
        };
    }

    void RunBefore(Case const& c) {
        for (std::string const& text : c.before) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    }

    void RunCase(Case const& c) {
        auto run = [&](std::vector<std::string> const& statements) {
            for (std::string const& text : statements) {
                std::uint32_t const code = ExecOurs(text);
                if (c.refused == 0 || code == 0)
                    EXPECT_EQ(code, 0u) << std::hex << code << " " << text.substr(0, 80);
                else
                    EXPECT_EQ(code, c.refused) << std::hex << code << " " << text.substr(0, 80);
            }
        };
        run(c.statements);
        if (c.host) {
            EXPECT_EQ(orx::test::ErrorOf([&] { c.host(*db->get_BaseDatabase()); }), 0u) << "the host's call";
        }
        run(c.after);
    }

    // In an order in which each case still finds what it changes after the
    // ones before it were committed.
    std::vector<Case> Cases() {
        return {
            {"records added", {"INSERT INTO p VALUES (100, 'new', 'n', X'01')", "INSERT INTO c VALUES (1000, 100, 1)"}},
            {"texts changed across their forms",
             {"UPDATE p SET name = " + Repeat('z', 513) + " WHERE id <= 4",
              "UPDATE p SET name = 'short', note = " + Repeat('q', 6000) + " WHERE id = 5"}},
            {"BLOBs written anew, grown and emptied",
             {"UPDATE p SET b = " + Blob(5000, 9) + " WHERE id = 2", "UPDATE p SET b = X'' WHERE id = 3",
              "UPDATE p SET b = NULL WHERE id = 4"}},
            {"link pairs linked and unlinked",
             {"LINK RECORD (9) OF p WITH RECORD (1) OF c USING l", "UNLINK RECORD (1) OF p FROM RECORD (2) OF c USING l"}},
            {"key-value pairs", {"KEYVALUE kv INSERT ('new' : 5)", "KEYVALUE kv UPDATE ('a' : 9)", "KEYVALUE kv DELETE ('b')"}},
            {"sequence numbers", {"SELECT nextval('sq')", "SELECT nextval('sq')"}},
            {"a bulk copy", {"INSERT INTO c SELECT id + 5000, p, v FROM c"}},
            {"a statement refused half-way keeps its neighbours until the rollback",
             {"UPDATE c SET v = 7 WHERE id = 10", "INSERT INTO p VALUES (1, 'twice', NULL, NULL)",
              "UPDATE c SET v = 8 WHERE id = 11"},
             0x23508},
            // Their undo writes the values back and leaves the index entries
            // of the other columns as they stand.
            {"unindexed columns of indexed tables changed",
             {"UPDATE c SET id = id + 100 WHERE v = 1", "UPDATE p SET note = 'n2' WHERE id BETWEEN 2 AND 5"}},
            {"records deleted", {"DELETE FROM c WHERE id < 40", "DELETE FROM c WHERE v = 1"}},
            {"a cascade through the foreign key and the link", {"DELETE FROM p WHERE id = 6"}},
            {"a table truncated", {"TRUNCATE TABLE x"}},
            {"every record of a table deleted", {"DELETE FROM p"}},
        };
    }

    // Each case rolled back; with a spill room, the transaction's log keeps
    // that many values in memory and writes the rest to its file (two last
    // statements make sure the case's own changes and a record reach it).
    void RollBackEachCase(std::size_t spillRoom) {
        for (Case c : Cases()) {
            SCOPED_TRACE(c.what);
            if (spillRoom != 0)
                for (char const* s : {"UPDATE x SET s = 'spilled' WHERE id <= 3", "UPDATE x SET id = 0 WHERE id = 4"})
                    c.statements.push_back(s);
            RollBackCase(c, spillRoom);
        }
    }

    void RollBackCase(Case const& c, std::size_t spillRoom) {
        RunBefore(c);
        std::string const before = State();
        smart_ptr<I_TableEx> held = db->get_BaseDatabase()->get_Table(String("p"));
        RecID const heldCount = held->get_RecordCount();
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String("SELECT id, name FROM p"));
        Rows const cursorRows = ReadCursor(*cursor);
        // One over the index some cases drop and make again.
        smart_ptr<I_TableEx> heldC = db->get_BaseDatabase()->get_Table(String("c"));
        RecID const heldCCount = heldC->get_RecordCount();
        smart_ptr<I_Cursor> byIndex = db->SqlSelect(String("SELECT id, v FROM c WHERE v = 1"));
        Rows const byIndexRows = ReadCursor(*byIndex);
        std::uint32_t const reloads = Base().get_ReloadCount();
        ChangeLog* log = Base().get_ChangeLog();
        ASSERT_TRUE(log);
        if (spillRoom != 0) log->put_SpillRoom(spillRoom);

        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        RunCase(c);
        EXPECT_NE(State(), before) << "the case changes something";
        if (spillRoom != 0) {
            EXPECT_GT(log->get_SpilledBytes(), 0u) << "the log wrote its file";
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(log->get_SpilledBytes(), 0u) << "the file went with the transaction";
        log->put_SpillRoom(ChangeLog::kSpillRoom);

        EXPECT_EQ(State(), before);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(held->get_RecordCount(), heldCount) << "a table handle kept across";
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), cursorRows, Compare::kOrdered), "") << "a cursor kept across";
        EXPECT_EQ(heldC->get_RecordCount(), heldCCount) << "a table handle kept across";
        EXPECT_EQ(DiffRows(ReadCursor(*byIndex), byIndexRows, Compare::kMultiset), "") << "a cursor kept across";
        EXPECT_EQ(DiffRows(RunOursText("SELECT id, v FROM c WHERE v = 1"), byIndexRows, Compare::kMultiset), "");
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
        cursor = nullptr;
        byIndex = nullptr;
        heldC = nullptr;
        held = nullptr;
        Reopen();
        EXPECT_EQ(State(), before) << "after a reopen";
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low)) << "after a reopen";
    }

    // Schema changes a ROLLBACK undoes in place, each with data changes
    // around it, of the tables it made and of those that were there.
    std::vector<Case> SchemaCases() {
        return {
            {"a table made and filled, an old one changed",
             {"CREATE TABLE m (id INTEGER PRIMARY KEY, s VARCHAR(600), b BLOB)",
              "INSERT INTO m VALUES (1, " + Repeat('m', 513) + ", " + Blob(3000, 1) + "), (2, 'two', NULL)",
              "UPDATE m SET s = 'short' WHERE id = 1", "UPDATE p SET name = 'changed' WHERE id = 2",
              "INSERT INTO x VALUES (99, 'new')"}},
            {"a table made with a foreign key into an old one",
             {"CREATE TABLE m (id INTEGER, p INTEGER REFERENCES p (id) ON DELETE CASCADE, v INTEGER)",
              "CREATE INDEX m_v ON m (v)", "INSERT INTO m VALUES (1, 3, 1), (2, 4, 2)", "DELETE FROM p WHERE id = 4",
              "DELETE FROM c WHERE id = 30"}},
            {"a table made with a serial column",
             {"CREATE TABLE m (k SERIAL32, v INTEGER)", "INSERT INTO m (v) VALUES (1), (2)", "SELECT nextval('sq')"}},
            {"a table made from a query, then renamed",
             {"CREATE TABLE m AS SELECT id, name FROM p WHERE id < 5", "ALTER TABLE m RENAME AS m9",
              "DELETE FROM p WHERE id = 7"}},
            {"a table made, filled and dropped again",
             {"CREATE TABLE m (id INTEGER, s VARCHAR(20))", "INSERT INTO m VALUES (1, 'a')", "DROP TABLE m",
              "UPDATE x SET s = 'u' WHERE id = 3"}},
            {"two tables made, a row refused by the first's key in between",
             {"CREATE TABLE m (id INTEGER UNIQUE)", "INSERT INTO m VALUES (1), (2)",
              "CREATE TABLE m2 AS SELECT id FROM p", "INSERT INTO m VALUES (3), (1)",
              "UPDATE c SET v = 5 WHERE id = 11"},
             0x23503},
            {"stores made and filled, one of them compressed, an old store's pairs changed",
             {"CREATE KEYVALUE kv2", "KEYVALUE kv2 INSERT ('x' : 1, 'y' : 'two')", "KEYVALUE kv UPSERT ('a' : 5)",
              "CREATE COMPRESSED KEYVALUE kv3", "KEYVALUE kv3 INSERT ('z' : 3)", "KEYVALUE kv2 DELETE ('x')"}},
            {"a view, a trigger and a sequence",
             {"CREATE VIEW xv AS SELECT id FROM x WHERE id < 5", "CREATE SEQUENCE sq2",
              "CREATE TRIGGER xt AFTER INSERT ON x FOR EACH ROW BEGIN UPDATE c SET v = v + 1 WHERE id = 10; END",
              "INSERT INTO x VALUES (77, 'fired')", "SELECT nextval('sq2')"}},
            {"an index, a column and a renamed column of an old table",
             {"CREATE INDEX x_s ON x (s)", "ALTER TABLE x ADD COLUMN w INTEGER DEFAULT 7",
              "ALTER TABLE x ALTER COLUMN s RENAME AS s2", "UPDATE x SET w = 8 WHERE id = 3"}},
            {"serial columns added to an old table, one of them read and filled",
             {"ALTER TABLE x ADD COLUMN k SERIAL32", "INSERT INTO x (id) VALUES (90)",
              "ALTER TABLE x ADD COLUMN k2 SERIAL64, ADD COLUMN w2 INTEGER", "UPDATE x SET w2 = k WHERE id < 5",
              "SELECT nextval('sq')"}},
            {"an old view and an old trigger dropped",
             {"DROP VIEW ov", "DROP TRIGGER ot", "DELETE FROM x WHERE id = 2", "UPDATE p SET name = 'd' WHERE id = 1"},
             0,
             OldViewAndTrigger()},
            {"an old view dropped and made again under its name, an old trigger dropped twice over",
             {"DROP VIEW ov", "CREATE VIEW ov AS SELECT id FROM x WHERE id > 25", "DROP TRIGGER ot",
              "CREATE TRIGGER ot AFTER DELETE ON x FOR EACH ROW BEGIN UPDATE c SET v = 0 WHERE id = 20; END",
              "DROP TRIGGER ot", "DELETE FROM x WHERE id = 5"},
             0,
             OldViewAndTrigger()},
            {"an old view and an old trigger replaced",
             {"CREATE OR REPLACE VIEW ov AS SELECT id FROM x WHERE id > 3",
              "CREATE OR REPLACE TRIGGER ot AFTER DELETE ON x FOR EACH ROW BEGIN UPDATE c SET v = 0 WHERE id = 21; END",
              "DELETE FROM x WHERE id = 6"},
             0,
             OldViewAndTrigger()},
            {"an old view altered, read, and altered again with its own column names",
             {"ALTER VIEW ov AS SELECT id FROM x WHERE id > 20", "DELETE FROM x WHERE id = 25", "SELECT * FROM ov",
              "ALTER VIEW ov (id) AS SELECT id FROM x WHERE id < 4 OR id = 30", "INSERT INTO ov VALUES (97)",
              "SELECT id FROM ov"},
             0,
             OldViewAndTrigger(true)},
            {"an old view altered, dropped and made again under its name",
             {"ALTER VIEW ov AS SELECT id FROM x WHERE id > 28", "DROP VIEW ov",
              "CREATE VIEW ov AS SELECT id * 2 FROM x WHERE id = 1"},
             0,
             OldViewAndTrigger()},
            {"old routines replaced, dropped and made again, a new one made, each called",
             {"CREATE OR REPLACE PROCEDURE rp() BEGIN UPDATE c SET v = v + 50 WHERE id = 11; END", "CALL rp()",
              "DROP FUNCTION rf", "CREATE FUNCTION rf(a INTEGER) RETURNS INTEGER BEGIN RETURN a * 100; END",
              "SELECT rf(2)", "CREATE OR REPLACE FUNCTION rf(a INTEGER) RETURNS INTEGER BEGIN RETURN a - 1; END",
              "CREATE PROCEDURE rn() BEGIN DELETE FROM x WHERE id = 1; END", "CALL rn()", "CALL rp()"},
             0,
             OldRoutines()},
            {"old routines dropped, one replaced first",
             {"CREATE OR REPLACE FUNCTION rf(a INTEGER) RETURNS INTEGER BEGIN RETURN 0; END", "DROP FUNCTION rf",
              "DROP PROCEDURE rp", "INSERT INTO x (id) VALUES (96)"},
             0,
             OldRoutines()},
            {"an old view with its trigger dropped",
             {"DROP VIEW ov", "INSERT INTO x (id) VALUES (98)"},
             0,
             OldViewAndTrigger(true)},
            {"an old table's index, unique index, primary key and unique constraint dropped",
             {"DROP INDEX k_v ON k", "DROP INDEX k_u ON k", "ALTER TABLE k DROP PRIMARY KEY",
              "ALTER TABLE k DROP CONSTRAINT k_w", "INSERT INTO k VALUES (1, 10, 200, 1000)",
              "UPDATE k SET v = 5 WHERE id = 2", "DELETE FROM k WHERE id = 3", "UPDATE p SET name = 'k' WHERE id = 4"},
             0,
             OldKeys()},
            // Made before the index there: the undo takes away what it made.
            {"a check made on an old table that has an index",
             {"ALTER TABLE k ADD CONSTRAINT k_c CHECK (v < 1000)",
              "UPDATE k SET v = 999 WHERE id = 1"},
             0,
             OldKeys()},
            // Its NULLs come back, changed or deleted before the key, as
            // the column takes NULLs again.
            {"a primary key made over an old column that took NULLs",
             {"ALTER TABLE k DROP PRIMARY KEY", "UPDATE k SET u = 20 WHERE id = 2", "DELETE FROM k WHERE id = 3",
              "ALTER TABLE k ADD CONSTRAINT k_pu PRIMARY KEY (u)", "INSERT INTO k VALUES (3, 30, 300, 3000)",
              "UPDATE k SET v = 7 WHERE u = 10"},
             0,
             KeysWithNulls()},
            // A row changed again once the column took no NULLs: its image,
            // read back then, still gives the NULL back.
            {"a primary key made over an old column that took NULLs, a row changed before it changed again",
             {"ALTER TABLE k DROP PRIMARY KEY", "UPDATE k SET u = 20 WHERE id = 2", "DELETE FROM k WHERE id = 3",
              "ALTER TABLE k ADD PRIMARY KEY (u)", "UPDATE k SET v = 9 WHERE id = 2"},
             0,
             KeysWithNulls()},
            // The table comes back after the records: the key's step before
            // them still finds it.
            {"a primary key made over an old column that took NULLs, then the table dropped",
             {"ALTER TABLE k DROP PRIMARY KEY", "UPDATE k SET u = 20 WHERE id = 2", "UPDATE k SET u = 30 WHERE id = 3",
              "ALTER TABLE k ADD PRIMARY KEY (u)", "DROP TABLE k"},
             0,
             KeysWithNulls()},
            {"a primary key made over an old column that took NULLs, dropped and made again",
             {"ALTER TABLE k DROP PRIMARY KEY", "UPDATE k SET u = 20 WHERE id = 2", "DELETE FROM k WHERE id = 3",
              "ALTER TABLE k ADD PRIMARY KEY (u)", "ALTER TABLE k DROP PRIMARY KEY", "ALTER TABLE k ADD PRIMARY KEY (u)",
              "UPDATE k SET u = 5 WHERE id = 1"},
             0,
             KeysWithNulls()},
            {"an old key dropped and made again over another column, then dropped again",
             {"ALTER TABLE k DROP PRIMARY KEY", "ALTER TABLE k ADD PRIMARY KEY (w)", "DELETE FROM k WHERE id = 1",
              "ALTER TABLE k DROP PRIMARY KEY", "INSERT INTO k VALUES (2, 21, 201, 2001)"},
             0,
             OldKeys()},
            {"an old table's index and unique index over two columns dropped",
             {"DROP INDEX k_uv ON k", "ALTER TABLE k DROP CONSTRAINT k_vw", "ALTER TABLE k DROP CONSTRAINT k_w",
              // The pair the unique index refused before its drop.
              "INSERT INTO k VALUES (4, 40, 200, 2000)", "UPDATE k SET u = 21 WHERE id = 2"},
             0,
             OldKeys()},
            {"an index over two columns made, then an old one dropped",
             {"CREATE INDEX k_wu ON k (w, u)", "DROP INDEX k_uv ON k", "DELETE FROM k WHERE id = 1",
              "CREATE UNIQUE INDEX k_uw ON k (u, w)"},
             0,
             OldKeys()},
            // The index made takes the dropped one's item ID: the step that
            // makes the dropped one again reads the item the records put back.
            {"an old index over one column dropped, one over two made on another table",
             {"DROP INDEX k_v ON k", "CREATE INDEX d_us ON d (u, s)", "UPDATE k SET v = 7 WHERE id = 1"},
             0,
             OldKeysAndTable()},
            {"an old unique index over one column dropped, a unique one over two made on another table",
             {"DROP INDEX k_u ON k", "CREATE UNIQUE INDEX d_su ON d (s, u)",
              // The value the unique index refused before its drop.
              "INSERT INTO k VALUES (4, 10, 400, 4000)"},
             0,
             OldKeysAndTable()},
            {"an old index over one column dropped, one over two made on its table",
             {"DROP INDEX k_v ON k", "CREATE INDEX k_wv ON k (w, v)", "DELETE FROM k WHERE id = 2"},
             0,
             OldKeysAndTable()},
            {"an old column's default changed, a default given and one dropped",
             {"ALTER TABLE k ALTER COLUMN v SET DEFAULT 9", "ALTER TABLE k ALTER w SET DEFAULT 77",
              "ALTER TABLE k ALTER COLUMN u DROP DEFAULT", "INSERT INTO k (id) VALUES (8)"},
             0,
             OldKeys()},
            // Each tried on a copy of the rows and refused before the
            // column changes: the copy leaves the rollback undoing in place.
            {"an old column changed with a check its rows fail, rows written around it",
             {"INSERT INTO k VALUES (4, 40, 400, 4000)", "ALTER TABLE k MODIFY COLUMN v INTEGER CHECK (v < 150)",
              "UPDATE k SET v = 7 WHERE id = 1"},
             0x23504,
             OldKeys()},
            {"an old column changed unique over rows that repeat it, rows written around it",
             {"DELETE FROM k WHERE id = 1", "ALTER TABLE k CHANGE COLUMN v v2 BIGINT UNIQUE",
              "INSERT INTO k VALUES (5, 50, 500, 5000)"},
             0x23503,
             OldKeys()},
            {"an old column changed to a foreign key its rows fail, rows written around it",
             {"UPDATE k SET u = 11 WHERE id = 1", "ALTER TABLE k MODIFY v INTEGER REFERENCES p (id)",
              "DELETE FROM k WHERE id = 2"},
             0x23502,
             OldKeys()},
            {"an old column changed under its old check its new values fail, rows written around it",
             {"INSERT INTO k VALUES (6, 60, 600, 6000)", "ALTER TABLE k MODIFY u INTEGER CHECK (u < 50)",
              "UPDATE k SET w = 7 WHERE id = 3"},
             0x23504,
             OldKeys()},
            {"an old column changed to a type its values do not fit, rows written around it",
             {"DELETE FROM k WHERE id = 3", "ALTER TABLE k MODIFY w TINYINT NOT NULL",
              "INSERT INTO k VALUES (8, 80, 800, 8000)"},
             0x62509,
             OldKeys()},
            {"an old column changed, then a check its rows fail in the same statement, rows written around it",
             {"UPDATE k SET v = 8 WHERE id = 2",
              "ALTER TABLE k MODIFY w BIGINT NOT NULL, ADD CONSTRAINT k_neg CHECK (v < 0)",
              "INSERT INTO k VALUES (7, 70, 700, 7000)"},
             0x23504,
             OldKeys()},
            {"an old check dropped, rows it refused written",
             {"ALTER TABLE k DROP CONSTRAINT k_chk", "UPDATE k SET u = 700 WHERE id = 1",
              "INSERT INTO k VALUES (5, 800, 5, 5000)"},
             0,
             OldKeys()},
            {"an old foreign key dropped, a row it refused written, a key it guarded deleted",
             {"ALTER TABLE f DROP CONSTRAINT f_p", "INSERT INTO f VALUES (4, 999)", "DELETE FROM p WHERE id = 62",
              "UPDATE f SET p = 5 WHERE id = 1"},
             0,
             OldForeignKey()},
            {"an old foreign key dropped, made again under another rule and dropped again",
             {"ALTER TABLE f DROP CONSTRAINT f_p",
              "ALTER TABLE f ADD CONSTRAINT f_p FOREIGN KEY (p) REFERENCES p (id) ON DELETE CASCADE",
              "DELETE FROM p WHERE id = 61", "ALTER TABLE f DROP CONSTRAINT f_p", "INSERT INTO f VALUES (5, 500)"},
             0,
             OldForeignKey()},
            {"an old foreign key over two columns dropped, a row it refused written, a pair it guarded deleted",
             {"DROP LINK g_k", "INSERT INTO g VALUES (5, 999, 999)", "DELETE FROM k WHERE id = 3",
              "UPDATE g SET gw = 7 WHERE id = 1"},
             0,
             KeysWithAKeyOverColumns()},
            {"a foreign key over two columns added to an old table",
             {"ALTER TABLE g ADD CONSTRAINT g_k2 FOREIGN KEY (gw, gv) REFERENCES k (w, v) ON DELETE SET NULL",
              "DELETE FROM k WHERE id = 2"},
             0,
             KeysWithAKeyOverColumns()},
            {"an old foreign key over two columns dropped, made again under another rule and dropped again",
             {"DROP LINK g_k",
              "ALTER TABLE g ADD CONSTRAINT g_k FOREIGN KEY (gv, gw) REFERENCES k (v, w) ON DELETE SET NULL",
              "DELETE FROM k WHERE id = 2", "DROP LINK g_k", "INSERT INTO g VALUES (6, 600, 600)"},
             0,
             KeysWithAKeyOverColumns()},
            {"custom properties of old objects set, changed, removed and set again",
             {"SET PROPERTY author OF TABLE x TO 'you'", "SET PROPERTY note OF TABLE x TO NULL",
              "SET PROPERTY added OF TABLE x TO 'new'", "SET PROPERTY tag, added OF FIELD x.id TO NULL, 'f'",
              "SET PROPERTY note OF TABLE x TO 'again'", "SET PROPERTY db, other OF DATABASE TO NULL, 'o'",
              "UPDATE x SET id = 31 WHERE id = 30"},
             0,
             OldProperties()},
            {"a custom property of a table made and dropped inside, one of an old table removed",
             {"CREATE TABLE m (id INTEGER)", "SET PROPERTY a OF TABLE m TO '1'", "SET PROPERTY b OF FIELD m.id TO '2'",
              "DROP TABLE m", "SET PROPERTY author OF TABLE x TO NULL"},
             0,
             OldProperties()},
            {"an old table with its keys, indexes, check, trigger and property dropped, its names taken again",
             {"UPDATE d SET v = 5 WHERE id = 1", "DROP TABLE d", "CREATE TABLE d (id INTEGER, s VARCHAR(9))",
              "CREATE INDEX d_v ON c (v, id)", "DROP INDEX d_v ON c", "INSERT INTO d VALUES (7, 'new')", "UPDATE c SET v = 3 WHERE id = 11"},
             0,
             OldTable()},
            {"an old table holding a foreign key and a binary link dropped, a key it referred to deleted",
             {"LINK RECORD (5) OF p WITH RECORD (3) OF h USING hl", "DROP TABLE h", "DELETE FROM p WHERE id = 81",
              "CREATE TABLE h (id INTEGER)", "INSERT INTO h VALUES (5)", "DELETE FROM p WHERE id = 83"},
             0,
             OldLinkedTable()},
            {"an old table holding a foreign key and a binary link replaced, a key it referred to deleted",
             {"CREATE OR REPLACE TABLE h (id INTEGER, p INTEGER REFERENCES p (id))", "INSERT INTO h VALUES (1, 82)",
              "DELETE FROM p WHERE id = 83"},
             0,
             OldLinkedTable()},
            {"an old table another old table's foreign key refers to dropped, a row the key refused written",
             {"DROP TABLE h", "INSERT INTO hr VALUES (9, 999)", "DELETE FROM p WHERE id = 83",
              "UPDATE hr SET h = 2 WHERE id = 1"},
             0,
             OldLinkedTable(true)},
            {"an old table another old table's foreign key over two columns refers to dropped, a row the key refused "
             "written",
             {"UPDATE k SET u = 11 WHERE id = 1", "DROP TABLE k", "INSERT INTO g VALUES (5, 999, 999)",
              "UPDATE g SET gw = 7 WHERE id = 1"},
             0,
             KeysWithAKeyOverColumns()},
            {"an old table another old table's foreign key over one column refers to dropped by the host, a row the "
             "key refused written",
             {"UPDATE h SET p = 82 WHERE id = 1"},
             0,
             OldLinkedTable(true),
             DropByHost("h"),
             {"INSERT INTO hr VALUES (9, 999)", "DELETE FROM p WHERE id = 83"}},
            {"an old table another old table's foreign key over two columns refers to dropped by the host, a row the "
             "key refused written",
             {"UPDATE k SET u = 11 WHERE id = 1"},
             0,
             KeysWithAKeyOverColumns(),
             DropByHost("k"),
             {"INSERT INTO g VALUES (5, 999, 999)"}},
            {"an old table with a foreign key over one column to itself dropped, its name taken again",
             {"UPDATE s SET a = 11 WHERE id = 1", "DROP TABLE s", "CREATE TABLE s (id INTEGER)",
              "INSERT INTO s VALUES (5)"},
             0,
             OldSelfReferringTable(false)},
            {"an old table with a foreign key over two columns to itself dropped, its key's name taken again",
             {"DELETE FROM s WHERE id = 4", "DROP TABLE s",
              "ALTER TABLE g ADD CONSTRAINT s_up FOREIGN KEY (gv, gw) REFERENCES k (v, w)",
              "INSERT INTO g VALUES (7, 100, 1000)"},
             0,
             OldSelfReferringTable(true)},
            {"an old table keeping a store dropped, the store's pairs changed first, its name taken again",
             {"KEYVALUE tk OF TABLE ts UPDATE ('1.a' : 9)", "KEYVALUE tk OF TABLE ts INSERT ('2.c' : 3)",
              "DELETE FROM ts WHERE id = 1", "DROP TABLE ts", "CREATE TABLE ts (id INTEGER)", "INSERT INTO ts VALUES (7)"},
             0,
             OldTableWithAStore()},
            {"an old table keeping a store dropped by the host",
             {"KEYVALUE tk OF TABLE ts DELETE ('2.b')"},
             0,
             OldTableWithAStore(),
             DropByHost("ts"),
             {"INSERT INTO x (id) VALUES (94)"}},
            {"an old table holding a binary link that keeps a store dropped, the store's pairs changed first",
             {"KEYVALUE hk OF LINK hl UPDATE ('2.1.a' : 9)", "KEYVALUE hk OF LINK hl DELETE ('5.2.b')",
              "DROP TABLE h", "CREATE TABLE h (id INTEGER)", "DELETE FROM p WHERE id = 83"},
             0,
             OldLinkedTable(false, true)},
            {"an old table an ObjectPtr column of another points into dropped, its name taken again, a pointer "
             "written",
             {"UPDATE po SET up = 2 WHERE id = 1", "DROP TABLE pt", "INSERT INTO po VALUES (5, NULL)",
              "CREATE TABLE pt (id INTEGER)", "INSERT INTO pt VALUES (7)"},
             0,
             OldPointedTables()},
            {"an old table an ObjectPtr column of another points into dropped by the host",
             {"UPDATE po SET up = NULL WHERE id = 2"},
             0,
             OldPointedTables(),
             DropByHost("pt"),
             {"INSERT INTO po VALUES (6, NULL)"}},
            {"an old table holding an ObjectPtr column dropped, a row it pointed to deleted, its name taken again",
             {"UPDATE po SET up = 2 WHERE id = 3", "DROP TABLE po", "DELETE FROM pt WHERE id = 3",
              "CREATE TABLE po (id INTEGER)"},
             0,
             OldPointedTables()},
            {"both tables of an ObjectPtr column dropped, its target first", {"DROP TABLE pt", "DROP TABLE po"}, 0,
             OldPointedTables()},
            {"both tables of an ObjectPtr column dropped, its own table first", {"DROP TABLE po", "DROP TABLE pt"}, 0,
             OldPointedTables()},
            {"an old table with an ObjectPtr column into itself dropped",
             {"UPDATE pq SET up = 1 WHERE id = 3", "DROP TABLE pq", "INSERT INTO x (id) VALUES (96)"},
             0,
             OldPointedTables(true)},
            {"an old table replaced, the new one filled",
             {"DELETE FROM d WHERE id = 2", "CREATE OR REPLACE TABLE d (id INTEGER PRIMARY KEY, w VARCHAR(5))",
              "INSERT INTO d VALUES (1, 'a'), (2, 'b')", "INSERT INTO x (id) VALUES (95)"},
             0,
             OldTable()},
            {"an old table replaced from a query, dropped, and made again under its name",
             {"CREATE OR REPLACE TABLE d AS SELECT id FROM x WHERE id < 4", "DROP TABLE d",
              "CREATE TABLE d (u INTEGER UNIQUE)", "INSERT INTO d VALUES (1)"},
             0,
             OldTable()},
            // The join's ORDER BY over c.id sorts by an index it makes for
            // itself once the index made over the column went with its drop.
            {"an index made over a column a sort had indexed for itself and dropped, a join sorted by it",
             {"CREATE INDEX c_i ON c (id)", "DROP INDEX c_i ON c",
              "SELECT p.id, c.id FROM p JOIN c ON c.p = p.id ORDER BY 1, 2", "UPDATE c SET v = 4 WHERE id = 11"}},
            // The column's cells of the records changed before the drop get
            // their values back; those the table changed after it kept theirs.
            {"an old column dropped, rows changed before and after the drop",
             {"UPDATE d SET s = 'changed' WHERE id = 1", "DELETE FROM d WHERE id = 2",
              "INSERT INTO d VALUES (4, 40, 400, 'four')", "ALTER TABLE d DROP COLUMN s",
              "UPDATE d SET v = 7 WHERE id = 3", "DELETE FROM d WHERE id = 4", "INSERT INTO d VALUES (5, 50, 500)",
              "UPDATE d SET v = 8 WHERE id = 1"},
             0,
             OldTable()},
            // The last record deleted before the drop shortens the column's
            // files; a record added before it and deleted after lets go of
            // its BLOB at the rollback.
            {"old columns of a text and a BLOB dropped, rows changed around the drops",
             {"UPDATE e SET t = " + Repeat('u', 700) + ", b = " + Blob(4000, 5) + " WHERE id = 1",
              "DELETE FROM e WHERE id = 4", "INSERT INTO e VALUES (5, " + Repeat('f', 600) + ", " + Blob(2500, 6) + ", 50)",
              "ALTER TABLE e DROP COLUMN b", "UPDATE e SET n = 9 WHERE id = 3", "DELETE FROM e WHERE id = 5",
              "ALTER TABLE e DROP COLUMN t", "INSERT INTO e VALUES (6, 60)", "DELETE FROM e WHERE id = 2"},
             0,
             OldTextTable()},
            {"two old columns dropped by one statement",
             {"UPDATE e SET b = NULL WHERE id = 2", "ALTER TABLE e DROP COLUMN t, DROP COLUMN b",
              "UPDATE e SET n = 0"},
             0,
             OldTextTable()},
            {"an old column dropped by the host",
             {"UPDATE e SET b = " + Blob(3000, 7) + " WHERE id = 3"},
             0,
             OldTextTable(),
             DropFieldByHost("e", "b"),
             {"INSERT INTO e VALUES (7, 'seven', 70)", "UPDATE e SET t = 'one' WHERE id = 1"}},
            {"an old column dropped and one of its name added and filled",
             {"ALTER TABLE d DROP COLUMN s", "ALTER TABLE d ADD COLUMN s INTEGER", "UPDATE d SET s = id * 2"},
             0,
             OldTable()},
            // The index comes back after the column's cells: its entries are
            // the values of BEGIN, those of the rows changed after the drop
            // among them.
            {"an old column with an index over it alone dropped, rows changed around the drop",
             {"UPDATE e SET n = 99 WHERE id = 1", "INSERT INTO e VALUES (5, 'five', NULL, 30)",
              "ALTER TABLE e DROP COLUMN n", "UPDATE e SET t = 'after' WHERE id = 3",
              "INSERT INTO e VALUES (6, 'six', NULL)", "DELETE FROM e WHERE id = 2"},
             0,
             IndexedTextTable()},
            {"an old indexed column dropped, one of its name added, indexed under its index's name and filled",
             {"ALTER TABLE e DROP COLUMN n", "ALTER TABLE e ADD COLUMN n INTEGER", "CREATE INDEX e_n ON e (n)",
              "UPDATE e SET n = 30"},
             0,
             IndexedTextTable()},
            // Each action tells its undo as it is done: the drop after
            // another finds the schema undoable, and the steps run the
            // last first.
            {"an old column dropped after a column added by the same statement, both filled after",
             {"UPDATE e SET b = NULL WHERE id = 1", "ALTER TABLE e ADD COLUMN z INTEGER DEFAULT 4, DROP COLUMN b",
              "UPDATE e SET z = 5 WHERE id = 2", "INSERT INTO e VALUES (7, 'seven', 70, 7)", "DELETE FROM e WHERE id = 3"},
             0,
             OldTextTable()},
            {"an old indexed column dropped after another column's rename and a check added by the same statement",
             {"UPDATE e SET n = 35 WHERE id = 4",
              "ALTER TABLE e ALTER COLUMN t RENAME AS t2, ADD CONSTRAINT e_c CHECK (id < 100), DROP COLUMN n",
              "UPDATE e SET t2 = 'x' WHERE id = 3", "INSERT INTO e VALUES (8, 'eight', NULL)"},
             0,
             IndexedTextTable()},
            // A row the key refuses after the drop is undone by its own
            // statement over the images without the column.
            {"an old unique column dropped, its value taken, a row the primary key refuses after",
             {"UPDATE d SET u = 11 WHERE id = 1", "ALTER TABLE d DROP COLUMN u", "INSERT INTO d VALUES (4, 200, 'four')",
              "INSERT INTO d VALUES (2, 5, 'twice')", "UPDATE d SET v = 5 WHERE id = 2"},
             0x23508,
             OldTableWithoutItsIndexOverTwo()},
            {"an old column with an index and a check over it dropped, a row the check refused written",
             {"UPDATE d SET v = 300 WHERE id = 1", "ALTER TABLE d DROP COLUMN v", "INSERT INTO d VALUES (4, 40, 'four')",
              "DELETE FROM d WHERE id = 3", "ALTER TABLE d ADD COLUMN v INTEGER", "UPDATE d SET v = 5000 WHERE id = 4"},
             0,
             OldTableWithoutItsIndexOverTwo()},
            // The index over two columns goes first with the column's
            // other keys, and is made again over both columns' cells.
            {"an old column an index over two columns needs dropped, rows changed around the drop",
             {"UPDATE d SET v = 300 WHERE id = 1", "ALTER TABLE d DROP COLUMN v", "INSERT INTO d VALUES (4, 40, 'four')",
              "DELETE FROM d WHERE id = 2", "UPDATE d SET u = 21 WHERE id = 3"},
             0,
             OldTable()},
            {"an old column a unique index over two columns needs dropped, a pair it refused written after",
             {"UPDATE k SET w = 2500 WHERE id = 2", "ALTER TABLE k DROP COLUMN v", "INSERT INTO k VALUES (4, 40, 4000)",
              "UPDATE k SET u = 31 WHERE id = 3", "ALTER TABLE k ADD COLUMN v INTEGER", "UPDATE k SET v = 200"},
             0,
             OldKeys()},
            {"an old column dropped and another added by one statement, filled after",
             {"UPDATE e SET t = 'changed' WHERE id = 1", "ALTER TABLE e DROP COLUMN t, ADD COLUMN u INTEGER",
              "UPDATE e SET u = id * 3", "INSERT INTO e VALUES (5, " + Blob(100, 8) + ", 50, 5)"},
             0,
             OldTextTable()},
            {"an old indexed column dropped and another added by one statement, then dropped by another",
             {"UPDATE e SET n = 12 WHERE id = 2", "ALTER TABLE e DROP COLUMN n, ADD COLUMN z VARCHAR(9) DEFAULT 'zz'",
              "INSERT INTO e VALUES (6, 'six', NULL, 'z6')", "ALTER TABLE e DROP COLUMN z",
              "ALTER TABLE e ADD COLUMN n TEXT", "UPDATE e SET n = 'text' WHERE id = 3"},
             0,
             IndexedTextTable()},
            // The ADD finds the table as the DROP before it left it: the
            // name is free, the new column empty (or its default) and
            // without the old one's index.
            {"an old indexed column dropped and one of its name added by one statement, filled after",
             {"UPDATE e SET n = 12 WHERE id = 2", "ALTER TABLE e DROP COLUMN n, ADD COLUMN n VARCHAR(9)",
              "UPDATE e SET n = 'text' WHERE id = 3", "INSERT INTO e VALUES (6, 'six', NULL, 'n6')"},
             0,
             IndexedTextTable()},
            {"an old text column dropped and one of its name added with a default by one statement",
             {"UPDATE e SET t = 'changed' WHERE id = 1", "ALTER TABLE e DROP COLUMN t, ADD t INTEGER DEFAULT 5",
              "UPDATE e SET t = t + id WHERE id > 2", "DELETE FROM e WHERE id = 4"},
             0,
             OldTextTable()},
            {"an old column dropped, one of its name added, dropped and added again by one statement",
             {"ALTER TABLE e DROP COLUMN n, ADD n VARCHAR(5) DEFAULT 'x', DROP COLUMN n, ADD n INTEGER DEFAULT 8",
              "UPDATE e SET n = n + 1 WHERE id = 1", "INSERT INTO e VALUES (7, 'seven', NULL, 70)"},
             0,
             IndexedTextTable()},
            {"an old column dropped and another renamed to its name by one statement",
             {"UPDATE e SET n = 17 WHERE id = 1", "ALTER TABLE e DROP COLUMN t, ALTER n RENAME AS t",
              "UPDATE e SET t = 5 WHERE id = 2", "INSERT INTO e VALUES (8, NULL, 80)"},
             0,
             IndexedTextTable()},
            {"a column added and dropped by one statement",
             {"UPDATE e SET n = 11 WHERE id = 1", "ALTER TABLE e ADD COLUMN z INTEGER DEFAULT 3, DROP COLUMN z",
              "INSERT INTO e VALUES (7, 'seven', NULL, 70)"},
             0,
             OldTextTable()},
            // Refused when prepared: the second drop's column is gone.
            {"an old column dropped twice by one statement, refused, rows changed around it",
             {"UPDATE e SET n = 13 WHERE id = 3", "ALTER TABLE e DROP COLUMN n, DROP COLUMN n",
              "UPDATE e SET n = 14 WHERE id = 4"},
             0x8050B,
             IndexedTextTable()},
            // What the statement tried on a copy before its first action
            // leaves nothing for the rollback to read anew.
            {"a drop and an add refused by a key the new column's default breaks, rows changed around it",
             {"UPDATE e SET n = 15 WHERE id = 1", "ALTER TABLE e DROP COLUMN t, ADD t INTEGER DEFAULT 1 UNIQUE",
              "UPDATE e SET n = 16 WHERE id = 2"},
             0x23503,
             OldTextTable()},
            {"an old column dropped and another added by two statements, filled after",
             {"DELETE FROM e WHERE id = 3", "ALTER TABLE e DROP COLUMN b", "ALTER TABLE e ADD COLUMN z INTEGER DEFAULT 7",
              "UPDATE e SET z = n + 1 WHERE id < 3", "INSERT INTO e VALUES (9, 'nine', 90, 9)"},
             0,
             OldTextTable()},
            // Last: committed, it leaves c without the index the others find.
            {"an old index dropped, one of its name made over other columns and dropped, one more made",
             {"DROP INDEX c_v ON c", "CREATE INDEX c_v ON c (p, v)", "UPDATE c SET v = 1 WHERE id = 30",
              "DROP INDEX c_v ON c", "CREATE INDEX c_v2 ON c (v)", "INSERT INTO c VALUES (700, 2, 1)"}},
        };
    }

    // A table with a primary key, a unique index, an index and a unique
    // constraint (over a NOT NULL column, so that a primary key made over
    // it has an undo), each over one column, an index and a unique index
    // over two, a check and a default, made anew each time.
    static std::vector<std::string> OldKeys() {
        return {"DROP TABLE IF EXISTS g", "DROP TABLE IF EXISTS k",
                "CREATE TABLE k (id INTEGER PRIMARY KEY, u INTEGER DEFAULT 5, v INTEGER, w INTEGER NOT NULL, "
                "CONSTRAINT k_w UNIQUE (w), CONSTRAINT k_chk CHECK (u < 500))",
                "CREATE UNIQUE INDEX k_u ON k (u)", "CREATE INDEX k_v ON k (v)", "CREATE INDEX k_uv ON k (u, v)",
                "CREATE UNIQUE INDEX k_vw ON k (v, w)",
                "INSERT INTO k VALUES (1, 10, 100, 1000), (2, 20, 200, 2000), (3, 30, 200, 3000)"};
    }

    // The same with the table of OldTable() beside it.
    static std::vector<std::string> OldKeysAndTable() {
        std::vector<std::string> keys = OldKeys();
        for (std::string const& text : OldTable()) keys.push_back(text);
        return keys;
    }

    // The same with a table whose foreign key over two columns refers to
    // k's unique pair (v, w), deleting the records that refer to a pair
    // that goes.
    static std::vector<std::string> KeysWithAKeyOverColumns() {
        std::vector<std::string> keys = OldKeys();
        keys.push_back("CREATE TABLE g (id INTEGER, gv INTEGER, gw INTEGER, "
                       "CONSTRAINT g_k FOREIGN KEY (gv, gw) REFERENCES k (v, w) ON DELETE CASCADE)");
        keys.push_back("INSERT INTO g VALUES (1, 100, 1000), (2, 200, 2000), (3, 200, 3000), (4, NULL, 5)");
        return keys;
    }

    // The same with NULLs in u, which a primary key over it refuses.
    static std::vector<std::string> KeysWithNulls() {
        std::vector<std::string> keys = OldKeys();
        keys.push_back("UPDATE k SET u = NULL WHERE id > 1");
        return keys;
    }

    // A table with no link, holding a primary key, a unique column, an
    // index over one column and one over two, a check, a trigger and a
    // custom property, made anew each time.
    static std::vector<std::string> OldTable() {
        return {"DROP TABLE IF EXISTS d",
                "CREATE TABLE d (id INTEGER PRIMARY KEY, u INTEGER UNIQUE, v INTEGER, s VARCHAR(20), "
                "CONSTRAINT d_chk CHECK (v < 1000))",
                "CREATE INDEX d_v ON d (v)", "CREATE INDEX d_uv ON d (u, v)",
                "CREATE TRIGGER dt AFTER INSERT ON d FOR EACH ROW BEGIN UPDATE c SET v = v + 1 WHERE id = 20; END",
                "SET PROPERTY author OF TABLE d TO 'me'",
                "INSERT INTO d VALUES (1, 10, 100, 'one'), (2, 20, 200, 'two'), (3, 30, 200, " + Repeat('t', 15) + ")"};
    }

    static std::vector<std::string> Then(std::vector<std::string> made, char const* more) {
        made.push_back(more);
        return made;
    }

    // The table of OldTable() without its index over two columns: each of
    // u and v has only keys, indexes and checks over it alone.
    static std::vector<std::string> OldTableWithoutItsIndexOverTwo() { return Then(OldTable(), "DROP INDEX d_uv ON d"); }

    // The table of OldTextTable() with an index over n.
    static std::vector<std::string> IndexedTextTable() { return Then(OldTextTable(), "CREATE INDEX e_n ON e (n)"); }

    // A table with a text and a BLOB around their lengths where their
    // storage forms change, and a number, made anew each time.
    static std::vector<std::string> OldTextTable() {
        return {"DROP TABLE IF EXISTS e", "CREATE TABLE e (id INTEGER, t TEXT, b BLOB, n INTEGER)",
                "INSERT INTO e VALUES (1, " + Repeat('a', 40) + ", " + Blob(200, 1) + ", 10)",
                "INSERT INTO e VALUES (2, " + Repeat('b', 5000) + ", " + Blob(6000, 2) + ", 20)",
                "INSERT INTO e VALUES (3, NULL, NULL, 30)",
                "INSERT INTO e VALUES (4, " + Repeat('d', 513) + ", " + Blob(1, 4) + ", 40)"};
    }

    // A table with a foreign key into p that deletes with its key, and a
    // binary link with p, made anew each time with its rows and pairs and
    // the keys it refers to; with `referred`, a table whose foreign key
    // refers to it.
    static std::vector<std::string> OldLinkedTable(bool referred = false, bool store = false) {
        std::vector<std::string> made = {
                "DROP TABLE IF EXISTS hr", "DROP TABLE IF EXISTS h", "DELETE FROM p WHERE id > 80",
                "INSERT INTO p (id) VALUES (81), (82), (83)",
                "CREATE TABLE h (id INTEGER PRIMARY KEY, p INTEGER, "
                "CONSTRAINT h_p FOREIGN KEY (p) REFERENCES p (id) ON DELETE CASCADE)",
                "CREATE BINARY LINK hl ON TABLES (p, h) AS MANY TO MANY",
                "INSERT INTO h VALUES (1, 81), (2, 83), (3, NULL), (4, 83)",
                "LINK RECORD (2) OF p WITH RECORD (1) OF h USING hl",
                "LINK RECORD (5) OF p WITH RECORD (2) OF h USING hl"};
        if (referred)
            for (char const* text : {"CREATE TABLE hr (id INTEGER, h INTEGER, CONSTRAINT hr_h FOREIGN KEY (h) "
                                     "REFERENCES h (id) ON DELETE SET NULL)",
                                     "INSERT INTO hr VALUES (1, 1), (2, 2), (3, 4)"})
                made.push_back(text);
        if (store)
            for (char const* text : {"CREATE KEYVALUE hk FOR LINK hl",
                                     "KEYVALUE hk OF LINK hl INSERT ('2.1.a' : 1, '5.2.b' : 'two', '5.2.c' : NULL)"})
                made.push_back(text);
        return made;
    }

    // A table whose foreign key refers to itself, over one column or over
    // two to its unique pair, deleting the rows that refer to a key that
    // goes, made anew each time with the keys' table and the table
    // referring to it.
    static std::vector<std::string> OldSelfReferringTable(bool twoColumns) {
        std::vector<std::string> made = KeysWithAKeyOverColumns();
        for (char const* text :
             {"DROP TABLE IF EXISTS s", "CREATE TABLE s (id INTEGER PRIMARY KEY, a INTEGER, up INTEGER, ua INTEGER)",
              "CREATE UNIQUE INDEX s_ia ON s (id, a)",
              twoColumns ? "ALTER TABLE s ADD CONSTRAINT s_up FOREIGN KEY (up, ua) REFERENCES s (id, a) ON DELETE CASCADE"
                         : "ALTER TABLE s ADD CONSTRAINT s_up FOREIGN KEY (up) REFERENCES s (id) ON DELETE CASCADE",
              "INSERT INTO s VALUES (1, 10, NULL, NULL), (2, 20, 1, 10), (3, 30, 2, 20), (4, 40, 1, 10)"})
            made.push_back(text);
        return made;
    }

    // A table keeping a store of its own, its keys by the records' IDs,
    // made anew each time.
    static std::vector<std::string> OldTableWithAStore() {
        return {"DROP TABLE IF EXISTS ts", "CREATE TABLE ts (id INTEGER PRIMARY KEY, v INTEGER)",
                "INSERT INTO ts VALUES (1, 10), (2, 20), (3, 30)", "CREATE KEYVALUE tk FOR TABLE ts",
                "KEYVALUE tk OF TABLE ts INSERT ('1.a' : 1, '2.b' : 'two', '3.c' : NULL)"};
    }

    // A table that an ObjectPtr column of another points into, its pointers
    // set NULL when their record goes, made anew each time; with `self`, a
    // table whose ObjectPtr column points into itself.
    static std::vector<std::string> OldPointedTables(bool self = false) {
        if (self)
            return {"DROP TABLE IF EXISTS pq", "CREATE TABLE pq (id INTEGER, up OBJECTPTR REFERENCES pq)",
                    "INSERT INTO pq VALUES (1, NULL), (2, 1), (3, 2)"};
        return {"DROP TABLE IF EXISTS po", "DROP TABLE IF EXISTS pt",
                "CREATE TABLE pt (id INTEGER PRIMARY KEY, s VARCHAR(9))",
                "INSERT INTO pt VALUES (1, 'a'), (2, 'b'), (3, 'c')",
                "CREATE TABLE po (id INTEGER, up OBJECTPTR REFERENCES pt ON DELETE SET NULL)",
                "INSERT INTO po VALUES (1, 1), (2, 3), (3, NULL), (4, 3)"};
    }

    // Custom properties of the database, of x and of its column id, made
    // anew each time.
    static std::vector<std::string> OldProperties() {
        return {"SET PROPERTY author, note, gone, added, other OF TABLE x TO 'me', 'kept', NULL, NULL, NULL",
                "SET PROPERTY tag, added OF FIELD x.id TO 'old', NULL",
                "SET PROPERTY db, other OF DATABASE TO 'base', NULL"};
    }

    // A table whose named foreign key into p sets its pointers NULL when
    // their key goes, made anew each time with the keys it refers to.
    static std::vector<std::string> OldForeignKey() {
        return {"DROP TABLE IF EXISTS f", "DELETE FROM p WHERE id > 60", "INSERT INTO p (id) VALUES (61), (62)",
                "CREATE TABLE f (id INTEGER, p INTEGER, "
                "CONSTRAINT f_p FOREIGN KEY (p) REFERENCES p (id) ON DELETE SET NULL)",
                "INSERT INTO f VALUES (1, 61), (2, 62), (3, NULL)"};
    }

    // A procedure and a function that were there before BEGIN, made anew
    // each time.
    static std::vector<std::string> OldRoutines() {
        return {"DROP PROCEDURE IF EXISTS rp", "DROP FUNCTION IF EXISTS rf", "DROP PROCEDURE IF EXISTS rn",
                "CREATE PROCEDURE rp() BEGIN UPDATE c SET v = v + 1 WHERE id = 10; END",
                "CREATE FUNCTION rf(a INTEGER) RETURNS INTEGER BEGIN RETURN a + 1; END"};
    }

    // A view and a trigger that were there before BEGIN (the trigger on
    // the view when `onView`, on x else), made anew each time.
    static std::vector<std::string> OldViewAndTrigger(bool onView = false) {
        return {"DROP TRIGGER IF EXISTS ot", "DROP VIEW IF EXISTS ov",
                "CREATE VIEW ov AS SELECT id FROM x WHERE id < 10",
                onView ? "CREATE TRIGGER ot INSTEAD OF INSERT ON ov FOR EACH ROW BEGIN INSERT INTO x (id) VALUES (NEW.id); "
                         "END"
                       : "CREATE TRIGGER ot AFTER DELETE ON x FOR EACH ROW BEGIN UPDATE c SET v = v + 1 WHERE id = 10; "
                         "END"};
    }
};

TEST_F(TransactionRollback, EachKindOfChangeRolledBackLeavesTheStateBeforeBegin) { RollBackEachCase(0); }

// The same with the log's memory room at a value or two: what the
// transaction kept comes back from its file, in place.
TEST_F(TransactionRollback, EachKindOfChangeRolledBackFromTheLogsFileLeavesTheStateBeforeBegin) {
    for (std::size_t room : {1u, 2u, 5u}) {
        SCOPED_TRACE(room);
        RollBackEachCase(room);
    }
}

// Writes through a view's INSTEAD OF triggers change only data, also where
// a column of the view is an expression its column list names: the table
// that holds the view's rows for the statement, its columns renamed to the
// view's, is no schema object, so the ROLLBACK undoes in place.
TEST_F(TransactionRollback, WritesThroughAViewsInsteadOfTriggersRollBackInPlace) {
    for (char const* query : {"ev (e, s) AS SELECT id + 100, s FROM x", "ev AS SELECT id + 100 AS e, s FROM x"}) {
        SCOPED_TRACE(query);
        std::vector<std::string> const view = {
            "DROP TRIGGER IF EXISTS ei", "DROP TRIGGER IF EXISTS eu", "DROP TRIGGER IF EXISTS ed",
            "DROP VIEW IF EXISTS ev", std::string("CREATE VIEW ") + query,
            "CREATE TRIGGER ei INSTEAD OF INSERT ON ev FOR EACH ROW BEGIN INSERT INTO x VALUES (NEW.e - 100, NEW.s); "
            "END",
            "CREATE TRIGGER eu INSTEAD OF UPDATE ON ev FOR EACH ROW BEGIN UPDATE x SET s = NEW.s WHERE id = OLD.e - "
            "100; END",
            "CREATE TRIGGER ed INSTEAD OF DELETE ON ev FOR EACH ROW BEGIN DELETE FROM x WHERE id = OLD.e - 100; END"};
        std::vector<Case> const cases = {
            {"rows inserted through the view", {"INSERT INTO ev VALUES (150, 'fifty'), (151, 'more')"}, 0, view},
            {"rows of a query inserted through the view", {"INSERT INTO ev SELECT id + 200, s FROM x WHERE id < 3"}, 0,
             view},
            {"rows updated through the view", {"UPDATE ev SET s = 'changed' WHERE e < 105"}, 0, view},
            {"rows deleted through the view", {"DELETE FROM ev WHERE e > 125"}, 0, view},
            {"rows inserted, updated and deleted through the view, a row read from it",
             {"INSERT INTO ev VALUES (160, 'sixty')", "UPDATE ev SET s = 'u' WHERE e = 160",
              "DELETE FROM ev WHERE e = 101", "SELECT e, s FROM ev WHERE e = 160"},
             0,
             view},
        };
        for (Case const& c : cases) {
            SCOPED_TRACE(c.what);
            RollBackCase(c, 0);
        }
    }
}

// Twice: the names of what the first round made are free again.
TEST_F(TransactionRollback, EachSchemaChangeRolledBackInPlaceLeavesTheStateBeforeBegin) {
    for (int round = 0; round < 2; ++round)
        for (Case const& c : SchemaCases()) {
            SCOPED_TRACE(c.what);
            RollBackCase(c, 0);
        }
}

// The drops of the tables an ObjectPtr column joins, undone with what the
// log kept in its file: with a room of one value or five every statement's
// end writes it there, the tables' changes before the drop and after it;
// the ROLLBACK reads them back and puts the tables back in place, the
// handles and cursors held across working.
TEST_F(TransactionRollback, TheTablesAnObjectPtrColumnJoinsComeBackFromTheLogsFile) {
    std::size_t rows = 0;
    for (std::size_t room : {1u, 5u})
        for (Case c : SchemaCases()) {
            if (std::string(c.what).find("ObjectPtr") == std::string::npos) continue;
            SCOPED_TRACE(std::string(c.what) + ", a room of " + std::to_string(room));
            for (char const* s : {"UPDATE x SET s = 'spilled' WHERE id <= 3", "UPDATE x SET id = 0 WHERE id = 4"})
                c.after.push_back(s);
            RollBackCase(c, room);
            ++rows;
        }
    EXPECT_EQ(rows, 2u * 6u) << "the rows of the ObjectPtr columns' drops";
}

// There are no savepoints: SAVEPOINT, ROLLBACK TO SAVEPOINT and RELEASE
// SAVEPOINT are refused as syntax errors inside a transaction that
// dropped the tables an ObjectPtr column joins, and leave the transaction
// as it stood, the drops in it; its ROLLBACK then puts the tables back in
// place, after a reopen too.
TEST_F(TransactionRollback, SavepointStatementsAreRefusedAndLeaveTheTransactionAsItStood) {
    for (std::string const& text : OldPointedTables()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    smart_ptr<I_TableEx> target = Base().get_Table(String("pt"));
    for (char const* dropped : {"pt", "po"}) {
        SCOPED_TRACE(dropped);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE po SET up = 2 WHERE id = 1"), 0u);
        ASSERT_EQ(ExecOurs(std::string("DROP TABLE ") + dropped), 0u);
        std::string const inside = State();
        for (char const* text : {"SAVEPOINT s", "ROLLBACK TO SAVEPOINT s", "ROLLBACK TO s", "RELEASE SAVEPOINT s"}) {
            EXPECT_EQ(ExecOurs(text), 0x71000u) << text;
            EXPECT_TRUE(Base().get_InTransaction()) << text;
            EXPECT_EQ(State(), inside) << text << " left the transaction as it stood";
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(Base().get_Table(String("pt")), target) << "the same target";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }
    target = nullptr;
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
}

TEST_F(TransactionRollback, EachSchemaChangeCommittedLastsAcrossAReopen) {
    for (Case const& c : SchemaCases()) {
        SCOPED_TRACE(c.what);
        RunBefore(c);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        RunCase(c);
        std::string const inside = State();
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        Reopen();
        EXPECT_EQ(State(), inside) << "after a reopen";
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
        // The next case makes its tables under the same names.
        for (char const* made : {"m", "m2", "m9"}) {
            if (db->get_BaseDatabase()->get_Table(String(made))) {
                ASSERT_EQ(ExecOurs(std::string("DROP TABLE ") + made), 0u);
            }
        }
    }
}

TEST_F(TransactionRollback, EachKindOfChangeCommittedLastsAcrossAReopen) {
    for (Case const& c : Cases()) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        RunCase(c);
        std::string const inside = State();
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        EXPECT_EQ(State(), inside);
        Reopen();
        EXPECT_EQ(State(), inside) << "after a reopen";
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
    }
}

// Many transactions in turn over the same records, each rolled back or
// committed, with a reopen now and then: what a rollback undid never comes
// back, what a commit kept never goes.
TEST_F(TransactionRollback, RollbacksAndCommitsInTurnKeepOnlyTheCommits) {
    std::string model = State();
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        std::string const id = std::to_string(200 + round);
        EXPECT_EQ(ExecOurs("INSERT INTO p VALUES (" + id + ", 'r', NULL, " + Blob(700, round) + ")"), 0u);
        EXPECT_EQ(ExecOurs("UPDATE c SET v = " + id + " WHERE id = " + std::to_string(10 + round % 3)), 0u);
        EXPECT_EQ(ExecOurs("KEYVALUE kv UPSERT ('k" + id + "' : " + id + ")"), 0u);
        RunOursListing("SELECT nextval('sq')");
        bool const keep = round % 3 == 0;
        ASSERT_EQ(ExecOurs(keep ? "COMMIT" : "ROLLBACK"), 0u);
        if (keep) model = State();
        EXPECT_EQ(State(), model);
        if (round % 5 == 4) {
            Reopen();
            EXPECT_EQ(State(), model) << "after a reopen";
        }
    }
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
}

// A trigger's body runs inside the statement that fired it, and so does a
// procedure it calls: a COMMIT or a ROLLBACK there would keep or undo half
// of that statement, so both are refused (0xA000), and the statement with
// them leaves nothing; inside a transaction, the transaction goes on with
// what came before.
TEST_F(TransactionRollback, CommitAndRollbackInsideATriggerBodyAreRefused) {
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE end_c() BEGIN COMMIT; END"), 0u);
    ASSERT_EQ(ExecOurs("CREATE PROCEDURE end_r() BEGIN ROLLBACK; END"), 0u);
    for (char const* end : {"COMMIT", "ROLLBACK", "CALL end_c()", "CALL end_r()"}) {
        SCOPED_TRACE(end);
        ASSERT_EQ(ExecOurs(std::string("CREATE TRIGGER tr AFTER INSERT ON x FOR EACH ROW BEGIN ") + end + "; END"), 0u);
        std::string const before = State();
        for (bool inTransaction : {true, false}) {
            SCOPED_TRACE(inTransaction ? "in a transaction" : "outside one");
            if (inTransaction) {
                ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                ASSERT_EQ(ExecOurs("UPDATE c SET v = 99 WHERE id = 10"), 0u);
            }
            std::string const inside = State();
            EXPECT_EQ(ExecOurs("INSERT INTO x VALUES (500, 'fired')"), 0xA000u);
            EXPECT_EQ(State(), inside) << "the statement left nothing";
            EXPECT_EQ(Base().get_InTransaction(), inTransaction);
            if (inTransaction) {
                ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
            }
            EXPECT_EQ(State(), before);
        }
        ASSERT_EQ(ExecOurs("DROP TRIGGER tr"), 0u);
    }
}

// After a ROLLBACK in place of schema changes the database is its last
// commit again: the next BEGIN writes and syncs nothing (no flush), and
// what that transaction commits lasts across a reopen.
TEST_F(TransactionRollback, ABeginAfterSchemaChangesRolledBackInPlaceWritesNothing) {
    for (Case const& c : SchemaCases()) {
        SCOPED_TRACE(c.what);
        RunBefore(c);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        RunCase(c);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        FaultPlan plan;
        plan.fakeSync = true;
        InstallFaultInjection(plan);
        std::uint32_t const code = ExecOurs("BEGIN TRANSACTION");
        std::uint64_t const calls = GetFaultCallCount();
        RemoveFaultInjection();
        ASSERT_EQ(code, 0u);
        EXPECT_EQ(calls, 0u) << "the BEGIN wrote";
        ASSERT_EQ(ExecOurs("UPDATE x SET s = 'kept' WHERE id = 1"), 0u);
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const committed = State();
        Reopen();
        EXPECT_EQ(State(), committed) << "after a reopen";
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
    }
}

// A view and a trigger dropped inside come back at the ROLLBACK as the
// objects they were: a handle of the view taken before BEGIN is the view
// again, the view answers its rows, the trigger fires once a row, a
// statement prepared over the view before BEGIN runs; the same after a
// reopen.
TEST_F(TransactionRollback, ADroppedViewAndTriggerComeBackAsTheObjectsTheyWere) {
    for (std::string const& text : OldViewAndTrigger()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    smart_ptr<I_View> heldView = Base().get_View(String("ov"));
    smart_ptr<I_Trigger> heldTrigger = Base().get_Trigger(String("ot"));
    ASSERT_TRUE(heldView && heldTrigger);
    smart_ptr<I_SqlStatement> overView = db->CreateStatement(String("SELECT id FROM ov"));
    Rows const viewRows = RunOursText("SELECT id FROM x WHERE id < 10 ORDER BY id");
    std::uint32_t const reloads = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DROP VIEW ov"), 0u);
    ASSERT_EQ(ExecOurs("DROP TRIGGER ot"), 0u);
    ASSERT_EQ(ExecOurs("DELETE FROM x WHERE id = 2"), 0u);
    EXPECT_EQ(RunOursText("SELECT v FROM c WHERE id = 10")[0][0].i, 0) << "no trigger inside";
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after a reopen" : "after the rollback");
        if (!reopened) {
            EXPECT_EQ(Base().get_View(String("ov")), heldView) << "the view held is the view";
            EXPECT_EQ(Base().get_Trigger(String("ot")), heldTrigger);
            EXPECT_EQ(DiffRows(ReadCursor(*overView->SqlSelect()), viewRows, Compare::kMultiset), "");
        }
        EXPECT_EQ(DiffRows(RunOursText("SELECT id FROM ov ORDER BY id"),
                           RunOursText("SELECT id FROM x WHERE id < 10 ORDER BY id"), Compare::kOrdered),
                  "");
        std::int64_t const hits = RunOursText("SELECT v FROM c WHERE id = 10")[0][0].i;
        ASSERT_EQ(ExecOurs(std::string("DELETE FROM x WHERE id = ") + (reopened ? "8" : "7")), 0u);
        EXPECT_EQ(RunOursText("SELECT v FROM c WHERE id = 10")[0][0].i, hits + 1) << "the trigger fires once";
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
        if (!reopened) {
            ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            db->RemoveStatement(*overView);
            overView = nullptr;
            heldView = nullptr;
            heldTrigger = nullptr;
            Reopen();
        }
    }
}

// A view altered and routines replaced or dropped inside are, after the
// ROLLBACK, the objects they were: the handles taken before BEGIN are the
// database's again, with their texts; statements prepared before BEGIN
// over the view, the function and the procedure answer as before it, the
// function map calls the old function; the same after a reopen.
TEST_F(TransactionRollback, AnAlteredViewAndReplacedRoutinesAreTheObjectsTheyWere) {
    for (std::string const& text : OldViewAndTrigger()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    for (std::string const& text : OldRoutines()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    smart_ptr<I_View> heldView = Base().get_View(String("ov"));
    smart_ptr<I_StoredProcedure> heldProcedure = Base().get_StoredProcedure(String("rp"));
    smart_ptr<I_StoredProcedure> heldFunction = Base().get_StoredProcedure(String("rf"));
    ASSERT_TRUE(heldView && heldProcedure && heldFunction);
    std::string const viewText = heldView->get_Text().toUtf8();
    smart_ptr<I_SqlStatement> overView = db->CreateStatement(String("SELECT id FROM ov"));
    smart_ptr<I_SqlStatement> callsFunction = db->CreateStatement(String("SELECT rf(5)"));
    smart_ptr<I_SqlStatement> callsProcedure = db->CreateStatement(String("CALL rp()"));
    Rows const viewRows = RunOursText("SELECT id FROM x WHERE id < 10 ORDER BY id");
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("ALTER VIEW ov AS SELECT id FROM x WHERE id > 25"), 0u);
    ASSERT_EQ(ExecOurs("CREATE OR REPLACE PROCEDURE rp() BEGIN UPDATE c SET v = 0 WHERE id = 10; END"), 0u);
    ASSERT_EQ(ExecOurs("CREATE OR REPLACE FUNCTION rf(a INTEGER) RETURNS INTEGER BEGIN RETURN a * 7; END"), 0u);
    EXPECT_EQ(ReadCursor(*callsFunction->SqlSelect())[0][0].i, 35) << "the new function inside";
    EXPECT_EQ(ReadCursor(*overView->SqlSelect()).size(), 5u) << "the new query inside";
    ASSERT_EQ(ExecOurs("DROP FUNCTION rf"), 0u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(State(), before);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after a reopen" : "after the rollback");
        if (!reopened) {
            EXPECT_EQ(Base().get_View(String("ov")), heldView) << "the view held is the view";
            EXPECT_EQ(heldView->get_Text().toUtf8(), viewText);
            EXPECT_EQ(Base().get_StoredProcedure(String("rp")), heldProcedure);
            EXPECT_EQ(Base().get_StoredProcedure(String("rf")), heldFunction);
            EXPECT_EQ(DiffRows(ReadCursor(*overView->SqlSelect()), viewRows, Compare::kMultiset), "");
            EXPECT_EQ(ReadCursor(*callsFunction->SqlSelect())[0][0].i, 6);
        }
        EXPECT_EQ(DiffRows(RunOursText("SELECT id FROM ov ORDER BY id"), viewRows, Compare::kOrdered), "");
        EXPECT_EQ(RunOursText("SELECT rf(5)")[0][0].i, 6);
        std::int64_t const v = RunOursText("SELECT v FROM c WHERE id = 10")[0][0].i;
        if (!reopened)
            callsProcedure->SqlExecute();
        else
            ASSERT_EQ(ExecOurs("CALL rp()"), 0u);
        EXPECT_EQ(RunOursText("SELECT v FROM c WHERE id = 10")[0][0].i, v + 1) << "the old procedure runs";
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
        if (!reopened) {
            ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            for (auto* statement : {&overView, &callsFunction, &callsProcedure}) {
                db->RemoveStatement(**statement);
                *statement = nullptr;
            }
            heldView = nullptr;
            heldProcedure = nullptr;
            heldFunction = nullptr;
            Reopen();
        }
    }
}

// The host's own calls: a procedure it made inside goes at the ROLLBACK,
// one it dropped comes back as the object it was, in place; the same after
// a reopen.
TEST_F(TransactionRollback, ProceduresTheHostMadeOrDroppedRollBackInPlace) {
    for (std::string const& text : OldRoutines()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    smart_ptr<I_StoredProcedure> held = Base().get_StoredProcedure(String("rp"));
    ASSERT_TRUE(held);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    Base().DropStoredProcedure(held);
    smart_ptr<I_StoredProcedure> made = Base().CreateStoredProcedure(
        String("rp"), String("CREATE PROCEDURE rp() BEGIN DELETE FROM x; END"), nullptr);
    ASSERT_TRUE(made);
    Base().CreateStoredProcedure(String("hp"), String("CREATE PROCEDURE hp() BEGIN DELETE FROM c; END"), nullptr);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(Base().get_StoredProcedure(String("rp")), held);
    EXPECT_EQ(State(), before);
    ASSERT_EQ(ExecOurs("CALL rp()"), 0u);
    EXPECT_EQ(RunOursText("SELECT COUNT(*) FROM x")[0][0].i, 30) << "the old body runs";
    std::string const called = State();
    made = nullptr;
    held = nullptr;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    Reopen();
    EXPECT_EQ(State(), called) << "after a reopen";
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
}

// The host's writes of records and of fields' values inside a transaction:
// through the table (a record added, changed, deleted with its cascade
// through the key and the link) and straight to a field (a cell of an
// indexed column, with the index kept by the host or left as it stood, of
// a long text and of a BLOB). The ROLLBACK undoes each in place, with every
// index and link as before BEGIN and the handles taken before it still
// answering; committed, each lasts across a reopen, the diagnose passing.
TEST_F(TransactionRollback, TheHostsWritesOfRecordsAndFieldsRollBackInPlace) {
    auto table = [&](char const* name) { return Base().get_Table(String(name)); };
    auto field = [&](char const* t, char const* f) { return table(t)->get_Field(String(f)); };
    auto put = [&](char const* t, char const* f, std::string const& text) {
        field(t, f)->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8(text));
    };
    auto valueOf = [&](char const* t, char const* f, std::string const& text) {
        smart_ptr<I_Value> v = field(t, f)->get_Value()->Clone(false);
        v->put_String(String::fromUtf8(text));
        return v;
    };
    struct HostCase {
        char const* what;
        std::function<void()> change;
    };
    std::vector<HostCase> const cases = {
        {"a record added through the table",
         [&] {
             table("p")->SetBlank(kValueAccessNew);
             for (auto [f, v] : {std::pair{"id", "300"}, {"name", "added"}, {"note", "n"}})
                 field("p", f)->get_Value(kValueAccessNew)->put_String(String(v));
             table("p")->AddRecord();
             table("c")->SetBlank(kValueAccessNew);
             for (auto [f, v] : {std::pair{"id", "3000"}, {"p", "300"}, {"v", "1"}})
                 field("c", f)->get_Value(kValueAccessNew)->put_String(String(v));
             table("c")->AddRecord();
         }},
        {"a record changed through the table",
         [&] {
             ASSERT_TRUE(table("c")->put_RecID(5));
             put("c", "v", "1");
             table("c")->UpdateRecord(5);
             ASSERT_TRUE(table("p")->put_RecID(2));
             put("p", "name", std::string(550, 'u'));
             table("p")->UpdateRecord(2);
         }},
        {"a record deleted through the table, cascading through the key and the link",
         [&] { table("p")->DeleteRecord(3); }},
        {"an indexed column's cells written straight to the field, the index kept by the host",
         [&] {
             I_FieldEx* v = field("c", "v");
             ASSERT_TRUE(table("c")->put_RecID(7));
             v->DeleteFromIndex(7, false);
             put("c", "v", "1");
             v->WriteValue(7);
             v->AddToIndex(7);
             ASSERT_TRUE(table("c")->put_RecID(9));
             v->DeleteFromIndex(9, false);
             v->WriteValue(9, valueOf("c", "v", "1").get());
             v->ReadValue(9);
             v->AddToIndex(9);
         }},
        {"an indexed column's cell written straight to the field that leaves its index, refused",
         [&] {
             EXPECT_EQ(orx::test::ErrorOf([&] { field("c", "v")->WriteValue(11, valueOf("c", "v", "1").get()); }),
                       0x0A000u);
             field("p", "note")->WriteValue(4, valueOf("p", "note", "written").get());
         }},
        {"a long text and a BLOB written straight to their fields",
         [&] {
             field("p", "name")->WriteValue(4, valueOf("p", "name", std::string(520, 'w')).get());
             ASSERT_TRUE(table("p")->put_RecID(5));
             put("p", "note", std::string(3000, 't'));
             field("p", "note")->WriteValue(5);
             I_FieldEx* b = field("p", "b");
             ASSERT_TRUE(table("p")->put_RecID(6));
             std::string const bytes(4000, 'b');
             static_cast<I_FldBlob*>(b->QueryInterface(I_FldBlob::kIID))
                 ->WriteData(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
             b->WriteValue(6);
         }},
    };
    for (HostCase const& c : cases) {
        SCOPED_TRACE(c.what);
        std::string const before = State();
        std::uint32_t const reloads = Base().get_ReloadCount();
        smart_ptr<I_TableEx> held = table("c");
        RecID const heldCount = held->get_RecordCount();
        I_FieldEx* heldField = held->get_Field(String("v"));
        std::uint32_t const ones = heldField->FindValue(valueOf("c", "v", "1"), nullptr)->get_Count();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        c.change();
        EXPECT_NE(State(), before) << "the case changes something";
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(held->get_RecordCount(), heldCount) << "a table handle kept across";
        EXPECT_EQ(heldField->FindValue(valueOf("c", "v", "1"), nullptr)->get_Count(), ones) << "a field kept across";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        held = nullptr;
        Reopen();
        EXPECT_EQ(State(), before) << "after a reopen";
        // The log kept in its file from the first change on: the index
        // entries of the cells written straight are judged without the
        // values the file keeps, by what the cells hold now.
        Base().get_ChangeLog()->put_SpillRoom(1);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        c.change();
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        Base().get_ChangeLog()->put_SpillRoom(ChangeLog::kSpillRoom);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place from the log's file";
        EXPECT_EQ(State(), before) << "from the log's file";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "from the log's file";
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        c.change();
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const committed = State();
        EXPECT_NE(committed, before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "committed";
        Reopen();
        EXPECT_EQ(State(), committed) << "committed, after a reopen";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after a reopen";
    }
}

// A write straight to a field's cell (WriteValue, not the table's
// UpdateRecord) is refused (0x0A000) where the field's index holds the
// record and the host does not keep it itself (DeleteFromIndex before the
// write, AddToIndex after), and writes nothing: the index would answer the
// value the cell held. A compound index over the field follows the write,
// the table moving the record's entry (no host can keep it); a key a unique
// one holds for another record is refused (0x23503). Outside a
// transaction, committed and rolled back, every key the cells hold or held
// is found through the indexes in the records that hold it, before and
// after a reopen.
TEST_F(TransactionRollback, AWriteStraightToAFieldKeepsItsIndexesOrIsRefused) {
    auto table = [&] { return Base().get_Table(String("s")); };
    auto field = [&](char const* f) { return table()->get_Field(String(f)); };
    auto valueOf = [&](char const* f, char const* text) {
        smart_ptr<I_Value> v = field(f)->get_Value()->Clone(false);
        v->put_String(String(text));
        return v;
    };
    struct StraightCase {
        char const* what;
        std::function<void()> write;
        std::uint32_t refused = 0;
    };
    std::vector<StraightCase> const cases = {
        {"an indexed column, a value given", [&] { field("v")->WriteValue(3, valueOf("v", "30").get()); }, 0x0A000},
        {"an indexed text column, the field's own value",
         [&] {
             ASSERT_TRUE(table()->put_RecID(3));
             field("n")->get_Value(kValueAccessUpdate)->put_String(String("zz"));
             field("n")->WriteValue(3);
         },
         0x0A000},
        {"a unique column", [&] { field("id")->WriteValue(3, valueOf("id", "9").get()); }, 0x0A000},
        {"the host keeping the column's own index itself",
         [&] {
             ASSERT_TRUE(table()->put_RecID(3));
             field("v")->DeleteFromIndex(3, false);
             field("v")->get_Value(kValueAccessUpdate)->put_String(String("30"));
             field("v")->WriteValue(3);
             field("v")->AddToIndex(3);
         }},
        {"the host keeping a unique column's own index itself",
         [&] {
             ASSERT_TRUE(table()->put_RecID(3));
             field("id")->DeleteFromIndex(3, false);
             field("id")->WriteValue(3, valueOf("id", "9").get());
             field("id")->ReadValue(3);
             field("id")->AddToIndex(3);
         }},
        {"a column of a compound index alone", [&] { field("g")->WriteValue(3, valueOf("g", "5").get()); }},
        {"a column of a unique compound index, a key another record holds",
         [&] { field("g")->WriteValue(3, valueOf("g", "0").get()); }, 0x23503},
        {"a column of a compound index written NULL, then a value over it",
         [&] {
             smart_ptr<I_Value> null = valueOf("g", "1");
             null->put_IsNull(true);
             field("g")->WriteValue(3, null.get());
             field("g")->WriteValue(3, valueOf("g", "7").get());
         }},
    };
    // Each key of a field that the cells hold or held, with the records
    // found under it through the field's index or by reading the cells; the
    // same of the compound index over (g, v).
    auto reads = [&](bool throughIndexes) {
        std::string out;
        std::vector<std::pair<char const*, std::vector<char const*>>> const keys = {
            {"id", {"1", "2", "3", "4", "5", "6", "9"}}, {"v", {"1", "2", "3", "30"}},
            {"n", {"n1", "n2", "n3", "n4", "n5", "n6", "zz"}}};
        auto ids = [](smart_ptr<BitSet> const& found) {
            std::string text;
            if (found) found->ForEach([&](RecID r) { text += " " + std::to_string(r); });
            return text;
        };
        for (auto const& [f, texts] : keys)
            for (char const* text : texts)
                out += std::string(f) + "=" + text + ":" +
                       ids(field(f)->FindValue(valueOf(f, text), nullptr,
                                               throughIndexes ? kSearchUseIndex : kSearchScan)) +
                       "\n";
        I_Index* pair = table()->get_CompoundIndex(1);
        auto cell = [&](char const* f, RecID r) {
            smart_ptr<I_Value> v = field(f)->get_Value()->Clone(false);
            field(f)->ReadValue(r, v.get());
            return v;
        };
        auto known = [&](RecID r) { return !cell("g", r)->get_IsNull() && !cell("v", r)->get_IsNull(); };
        std::vector<std::pair<long long, long long>> held;
        for (long long r = 1; r <= 6; ++r) held.emplace_back(r % 2, (r + 1) / 2);
        for (RecID r = 1; r <= 6; ++r)
            if (known(r)) held.emplace_back(cell("g", r)->get_LLong(), cell("v", r)->get_LLong());
        for (auto const& [g, v] : held) {
            smart_ptr<BitSet> found(new BitSet(6));
            if (throughIndexes) {
                smart_ptr<I_Value> key = pair->get_BaseValue()->Clone(false);
                auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
                parts->get_Part(1)->put_LLong(g);
                parts->get_Part(2)->put_LLong(v);
                found = pair->FindAsBitSet(*key, 6);
            } else {
                for (RecID r = 1; r <= 6; ++r)
                    if (known(r) && cell("g", r)->get_LLong() == g && cell("v", r)->get_LLong() == v) found->Include(r);
            }
            out += "(g, v)=(" + std::to_string(g) + ", " + std::to_string(v) + "):" + ids(found) + "\n";
        }
        return out;
    };
    for (char const* mode : {"outside a transaction", "committed", "rolled back"}) {
        for (StraightCase const& c : cases) {
            SCOPED_TRACE(std::string(mode) + ": " + c.what);
            for (char const* text :
                 {"DROP TABLE IF EXISTS s", "CREATE TABLE s (id INTEGER UNIQUE, g INTEGER, v INTEGER, n VARCHAR(20))",
                  "CREATE INDEX s_v ON s (v)", "CREATE INDEX s_n ON s (n)", "CREATE UNIQUE INDEX s_gv ON s (g, v)"})
                ASSERT_EQ(ExecOurs(text), 0u) << text;
            for (int i = 1; i <= 6; ++i)
                ASSERT_EQ(ExecOurs("INSERT INTO s VALUES (" + std::to_string(i) + ", " + std::to_string(i % 2) + ", " +
                                   std::to_string((i + 1) / 2) + ", 'n" + std::to_string(i) + "')"),
                          0u);
            ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            std::string const before = reads(false);
            ASSERT_EQ(reads(true), before);
            bool const inside = std::string(mode) != "outside a transaction";
            if (inside) {
                ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            }
            EXPECT_EQ(orx::test::ErrorOf(c.write), c.refused);
            std::string const written = reads(false);
            EXPECT_EQ(written == before, c.refused != 0) << "a refused write writes nothing";
            EXPECT_EQ(reads(true), written) << "after the write";
            if (inside) {
                ASSERT_EQ(ExecOurs(std::string(mode) == "committed" ? "COMMIT" : "ROLLBACK"), 0u);
            }
            std::string const after = std::string(mode) == "rolled back" ? before : written;
            EXPECT_EQ(reads(false), after);
            EXPECT_EQ(reads(true), after);
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
            Reopen();
            EXPECT_EQ(reads(false), after) << "after a reopen";
            EXPECT_EQ(reads(true), after) << "after a reopen";
        }
    }
}

// An old table dropped inside comes back at the ROLLBACK as the object it
// was: a handle of it and of its field taken before BEGIN answer again,
// while it is dropped the handle says so (0x70503), its unique column and
// check refuse again, its trigger fires, and its index is found by name;
// committed, the drop lasts and the names are free, after a reopen too.
TEST_F(TransactionRollback, ADroppedTableComesBackAsTheObjectItWas) {
    for (std::string const& text : OldTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const duplicate = ExecOurs("INSERT INTO d VALUES (9, 10, 1, 'twice')");
    std::uint32_t const checked = ExecOurs("INSERT INTO d VALUES (9, 90, 5000, 'big')");
    ASSERT_NE(duplicate, 0u);
    ASSERT_NE(checked, 0u);
    for (char const* replace : {"DROP TABLE d", "CREATE OR REPLACE TABLE d (id INTEGER)"}) {
        SCOPED_TRACE(replace);
        std::uint32_t const reloads = Base().get_ReloadCount();
        smart_ptr<I_TableEx> held = Base().get_Table(String("d"));
        ASSERT_TRUE(held);
        I_FieldEx* heldField = held->get_FieldEx(3);
        smart_ptr<I_Value> v200 = heldField->get_Value()->Clone(false);
        v200->put_Long(200);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE d SET s = 'inside' WHERE id = 3"), 0u);
        ASSERT_EQ(ExecOurs(replace), 0u);
        EXPECT_EQ(orx::test::ErrorOf([&] { held->get_RecordCount(); }), 0x70503u) << "dropped";
        for (auto const& [what, call] : std::vector<std::pair<char const*, std::function<void()>>>{
                 {"a read", [&] { heldField->ReadValue(1); }},
                 {"a search through its index", [&] { heldField->FindValue(v200, nullptr); }},
                 {"a search of its cells", [&] { heldField->FindValue(v200, nullptr, kSearchScan); }},
                 {"a search of NULLs", [&] { heldField->FindNulls(nullptr); }},
                 {"a write", [&] { heldField->WriteValue(1); }}})
            EXPECT_EQ(orx::test::ErrorOf(call), 0x70503u) << "its field, as the table: " << what;
        EXPECT_EQ(ExecOurs("CREATE INDEX d_uv ON x (id)"), 0u) << "its index's name is free";
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(Base().get_Table(String("d")), held) << "the same object";
        EXPECT_EQ(held->get_RecordCount(), 3u);
        EXPECT_EQ(heldField->get_Name().toUtf8(), "v");
        EXPECT_EQ(heldField->FindValue(v200, nullptr)->get_Count(), 2u) << "its field searches again";
        heldField->ReadValue(1);
        EXPECT_EQ(heldField->get_Value()->get_Long(), 100) << "and reads again";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(ExecOurs("INSERT INTO d VALUES (9, 10, 1, 'twice')"), duplicate);
        EXPECT_EQ(ExecOurs("INSERT INTO d VALUES (9, 90, 5000, 'big')"), checked);
        long long const fired = RunOursText("SELECT v FROM c WHERE id = 20")[0][0].i;
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("INSERT INTO d VALUES (4, 40, 400, 'four')"), 0u);
        EXPECT_EQ(RunOursText("SELECT v FROM c WHERE id = 20")[0][0].i, fired + 1) << "the trigger fired";
        ASSERT_EQ(ExecOurs("DROP INDEX d_uv ON d"), 0u) << "found by its name";
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        held = nullptr;
        Reopen();
        EXPECT_EQ(State(), before) << "after a reopen";
    }
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE d"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
        EXPECT_FALSE(HasTable("d"));
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        EXPECT_EQ(ExecOurs("CREATE TABLE d (id INTEGER)"), 0u);
        EXPECT_EQ(ExecOurs("CREATE INDEX d_uv ON d (id)"), 0u);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
}

// A statement that changed an old table's records, dropped the table and
// then failed leaves nothing of itself: its own undo puts the records back
// into the table before the step that lists it again, so the table is
// there in place with its rows as before the statement, its handle
// answering; the ROLLBACK after it stays in place too.
TEST_F(TransactionRollback, AStatementThatChangedATableDroppedItAndFailedLeavesNothing) {
    for (std::string const& text : OldTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    // Its second row finds the table the first one dropped.
    ASSERT_EQ(ExecOurs("DROP TRIGGER IF EXISTS xd"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER xd AFTER DELETE ON x FOR EACH ROW BEGIN UPDATE d SET s = 'gone', v = 300 "
                       "WHERE id <= 2; DELETE FROM d WHERE id = 3; INSERT INTO d VALUES (4, 40, 400, 'four'); "
                       "DROP TABLE d; END"),
              0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    smart_ptr<I_TableEx> held = Base().get_Table(String("d"));
    ASSERT_TRUE(held);
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    EXPECT_NE(ExecOurs("DELETE FROM x WHERE id <= 2"), 0u) << "the second row finds no table";
    EXPECT_EQ(State(), before) << "the statement left nothing";
    EXPECT_EQ(Base().get_Table(String("d")), held) << "the same object";
    EXPECT_EQ(held->get_RecordCount(), 3u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(State(), before);
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    held = nullptr;
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
    ASSERT_EQ(ExecOurs("DROP TRIGGER xd"), 0u);
}

// A statement that changed an old table's records, dropped the table and
// went on to its end keeps what it did: the changes' images go into the
// transaction with the table dropped, where the table refused to answer
// their fold (0x70503), which left the statement's changes in place and
// its undo lost. The ROLLBACK then puts the table back with its rows as
// at BEGIN; a COMMIT keeps it dropped, after a reopen too. One change a
// row: a one-column UPDATE (written a column at a time), a two-column one,
// a DELETE, an INSERT; each after a reopen too.
TEST_F(TransactionRollback, AStatementThatChangedATableAndDroppedItKeepsBothUntilTheRollback) {
    for (char const* change :
         {"UPDATE d SET s = 'gone' WHERE id <= 2", "UPDATE d SET s = 'gone', v = 300 WHERE id <= 2",
          "DELETE FROM d WHERE id = 3", "INSERT INTO d VALUES (4, 40, 400, 'four')"})
        for (bool const reopen : {false, true}) {
            SCOPED_TRACE(std::string(change) + (reopen ? ", reopened" : ""));
            for (std::string const& text : OldTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
            ASSERT_EQ(ExecOurs("DROP TRIGGER IF EXISTS xd"), 0u);
            ASSERT_EQ(ExecOurs(std::string("CREATE TRIGGER xd AFTER DELETE ON x FOR EACH ROW BEGIN ") + change +
                               "; DROP TABLE d; END"),
                      0u);
            ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            if (reopen) Reopen();
            std::string const before = State();
            std::uint32_t const reloads = Base().get_ReloadCount();
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            ASSERT_EQ(ExecOurs("DELETE FROM x WHERE id = 1"), 0u);
            EXPECT_FALSE(HasTable("d"));
            std::string const after = State();
            EXPECT_TRUE(RunOursText("SELECT id FROM x WHERE id = 1").empty());
            ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
            EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
            EXPECT_EQ(State(), before);
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
            Reopen();
            EXPECT_EQ(State(), before) << "after a reopen";
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            ASSERT_EQ(ExecOurs("DELETE FROM x WHERE id = 1"), 0u);
            ASSERT_EQ(ExecOurs("COMMIT"), 0u);
            EXPECT_EQ(State(), after) << "committed";
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
            Reopen();
            EXPECT_EQ(State(), after) << "committed, after a reopen";
            ASSERT_EQ(ExecOurs("DROP TRIGGER xd"), 0u);
            ASSERT_EQ(ExecOurs("INSERT INTO x VALUES (1, 'x1')"), 0u);
            ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        }
}

// A statement inside a transaction whose undo cannot be taken into the
// transaction's (memory runs out as the fold takes one of its tables) is
// refused 0x53200 and leaves nothing: its scope stays open until the fold
// is done, which makes its room first and then cannot fail half-way. The
// transaction goes on; its ROLLBACK, in place, puts back what it changed
// and what the statement changed once run again, after a reopen too. The
// cases: a set deleted with its cascade and link pairs (the fold failing
// at its first and its second table), a set changed whose records the
// transaction had changed in other fields, a set changed after the
// transaction's images went to the log's file; each kept in column runs.
TEST_F(TransactionRollback, AStatementWhoseUndoCannotBeTakenIntoTheTransactionsLeavesNothing) {
    struct FoldCase {
        char const* statement;
        int failAt;        // the table of the fold that fails
        std::size_t spillRoom;
    };
    std::vector<FoldCase> const cases = {
        {"DELETE FROM p WHERE id > 8", 1, ChangeLog::kSpillRoom},
        {"DELETE FROM p WHERE id > 8", 2, ChangeLog::kSpillRoom},
        {"UPDATE p SET note = 'set', b = NULL WHERE id > 6", 1, ChangeLog::kSpillRoom},
        {"UPDATE x SET s = 'set' WHERE id > 20", 1, 1},
    };
    std::string const before = State();
    ChangeLog* log = Base().get_ChangeLog();
    ASSERT_TRUE(log);
    for (FoldCase const& c : cases) {
        SCOPED_TRACE(std::string(c.statement) + ", failing at table " + std::to_string(c.failAt) +
                     (c.spillRoom == 1 ? ", the log's file written" : ""));
        std::uint32_t const reloads = Base().get_ReloadCount();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        for (char const* change : {"UPDATE p SET note = 'inside' WHERE id > 9", "UPDATE c SET v = 7 WHERE p = 10",
                                   "DELETE FROM x WHERE id = 25", "INSERT INTO x VALUES (31, 'x31')"})
            ASSERT_EQ(ExecOurs(change), 0u) << change;
        log->put_SpillRoom(c.spillRoom);
        std::string const inside = State();
        int folds = 0;
        log->put_FoldHook([&] {
            if (++folds == c.failAt) throw std::bad_alloc();
        });
        EXPECT_EQ(ExecOurs(c.statement), kErrOutOfMemory);
        log->put_FoldHook(nullptr);
        EXPECT_GE(folds, c.failAt) << "the fold took its tables";
        EXPECT_EQ(State(), inside) << "the refused statement left nothing";
        EXPECT_TRUE(Base().get_InTransaction());
        ASSERT_EQ(ExecOurs(c.statement), 0u) << "run again";
        if (c.spillRoom == 1) {
            EXPECT_GT(log->get_SpilledBytes(), 0u);
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        log->put_SpillRoom(ChangeLog::kSpillRoom);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        Reopen();
        log = Base().get_ChangeLog();
        EXPECT_EQ(State(), before) << "after a reopen";
    }
}

// The records of an old table the transaction changed and then dropped
// stay in its log for the ROLLBACK; past the log's room they go to its file
// with the rest, at a statement's end or before a host's change, the
// dropped table's definition read for them: the ROLLBACK brings the table
// back in place with its rows as at BEGIN.
TEST_F(TransactionRollback, TheLogSpilledAfterATableItKeptWasDroppedPutsTheTableBack) {
    for (bool const byHost : {false, true}) {
        SCOPED_TRACE(byHost ? "spilled before a host's change" : "spilled at a statement's end");
        for (std::string const& text : OldTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const before = State();
        std::uint32_t const reloads = Base().get_ReloadCount();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE d SET s = 'gone', v = 300 WHERE id <= 2"), 0u);
        ASSERT_EQ(ExecOurs("DELETE FROM d WHERE id = 3"), 0u);
        ASSERT_EQ(ExecOurs("DROP TABLE d"), 0u);
        Base().get_ChangeLog()->put_SpillRoom(1);
        if (byHost) {
            smart_ptr<I_TableEx> x = Base().get_Table(String("x"));
            EXPECT_EQ(orx::test::ErrorOf([&] { x->DeleteRecord(5); }), 0u);
        } else {
            EXPECT_EQ(ExecOurs("UPDATE x SET s = 'spilled' WHERE id <= 5"), 0u);
        }
        Base().get_ChangeLog()->put_SpillRoom(ChangeLog::kSpillRoom);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        Reopen();
        EXPECT_EQ(State(), before) << "after a reopen";
    }
}

// Outside a transaction a statement that changes data (a trigger's body)
// cannot drop a table: the drop would have no undo, so a statement failing
// after it left the table gone, and a reopen found it again without its
// rows. The drop is refused and the statement leaves nothing.
TEST_F(TransactionRollback, AStatementOutsideATransactionCannotDropATable) {
    for (std::string const& text : OldTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("DROP TRIGGER IF EXISTS xd"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TRIGGER xd AFTER DELETE ON x FOR EACH ROW BEGIN UPDATE d SET s = 'gone', v = 300 "
                       "WHERE id <= 2; DROP TABLE d; END"),
              0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    for (char const* text : {"DELETE FROM x WHERE id <= 2", "DELETE FROM x WHERE id = 1"}) {
        EXPECT_EQ(ExecOurs(text), 0xA000u) << text;
        EXPECT_EQ(State(), before) << text;
    }
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
    ASSERT_EQ(ExecOurs("DROP TRIGGER xd"), 0u);
}

// An old table dropped with its foreign key and binary link comes back with
// both as the objects they were: while it is dropped a key it referred to
// deletes without reaching it; after the ROLLBACK a handle of the link
// taken before BEGIN answers its pairs, and one of the store it keeps its
// pairs as they were, the key refuses a pointer to no key and cascades
// again, after a reopen too; committed, the link goes.
TEST_F(TransactionRollback, ADroppedTableComesBackWithItsLinks) {
    for (std::string const& text : OldLinkedTable(false, true)) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const refused = ExecOurs("INSERT INTO h VALUES (9, 999)");
    ASSERT_NE(refused, 0u);
    std::uint32_t const reloads = Base().get_ReloadCount();
    smart_ptr<I_Link> heldLink = Base().get_Link(String("hl"));
    ASSERT_TRUE(heldLink);
    smart_ptr<I_KeyValue> heldStore(heldLink->get_KeyValue(String("hk")));
    ASSERT_TRUE(heldStore);
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("KEYVALUE hk OF LINK hl DELETE ('2.1.a')"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE h"), 0u);
    EXPECT_FALSE(Base().get_Link(String("hl")));
    EXPECT_EQ(ExecOurs("DELETE FROM p WHERE id = 81"), 0u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(Base().get_Link(String("hl")), heldLink) << "the same link";
    EXPECT_EQ(heldLink->get_Count(), 2u);
    EXPECT_EQ(heldLink->get_KeyValue(String("hk")), heldStore.get()) << "the same store";
    auto* pairs = static_cast<I_KeyValueEx*>(heldStore->QueryInterface(I_KeyValueEx::kIID));
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->get_PairCount(), 3u);
    heldStore = nullptr;
    heldLink = nullptr;
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
        EXPECT_EQ(State(), before);
        EXPECT_EQ(ExecOurs("INSERT INTO h VALUES (9, 999)"), refused);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("DELETE FROM p WHERE id = 83"), 0u);
        EXPECT_EQ(RunOursText("SELECT COUNT(*) FROM h")[0][0].i, 2) << "the key cascades";
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE h"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
        EXPECT_FALSE(Base().get_Link(String("hl")));
        EXPECT_EQ(ExecOurs("DELETE FROM p WHERE id = 81"), 0u);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
}

// An old table a foreign key refers to, dropped inside, comes back at the
// ROLLBACK as the object it was, with the key: a handle of the table and
// of its field taken before BEGIN answer again, the key refuses a pointer
// to no key again and acts by its rule when a key goes, after a reopen
// too; while the table is dropped another table's key refuses nothing.
// The key of the table into itself leaves and comes back with it, so a
// handle of its link answers again; another table's key is made again,
// and a handle of its link stays the dropped one's (0x81502). Committed,
// the drop lasts, a referring table keeps its rows, and the database
// diagnoses clean, after a reopen too.
TEST_F(TransactionRollback, ADroppedTableAForeignKeyRefersToComesBackAsTheObjectItWas) {
    struct Shape {
        char const* what;
        std::vector<std::string> made;
        char const* table;
        // A field of it and its name.
        std::uint16_t field;
        char const* fieldName;
        char const* orphan;
        // A key that goes, and the referring rows left by the rule.
        char const* keyGone;
        char const* rows;
        long long rowsLeft;
        // The key's link, and whether the key is the table's own.
        char const* link;
        bool own;
        // Dropped by the host's DropTable, not by SQL.
        bool host = false;
    };
    std::vector<Shape> const shapes = {
        {"another table's key over one column", OldLinkedTable(true), "h", 2, "p", "INSERT INTO hr VALUES (9, 999)",
         "DELETE FROM h WHERE id = 1", "SELECT COUNT(*) FROM hr WHERE h IS NULL", 1, "hr_h", false},
        {"another table's key over two columns", KeysWithAKeyOverColumns(), "k", 3, "v",
         "INSERT INTO g VALUES (9, 999, 999)", "DELETE FROM k WHERE id = 2", "SELECT COUNT(*) FROM g", 3, "g_k",
         false},
        {"its own key over one column", OldSelfReferringTable(false), "s", 2, "a",
         "INSERT INTO s VALUES (9, 90, 999, 999)", "DELETE FROM s WHERE id = 2", "SELECT COUNT(*) FROM s", 2, "s_up",
         true},
        {"its own key over two columns", OldSelfReferringTable(true), "s", 2, "a",
         "INSERT INTO s VALUES (9, 90, 999, 999)", "DELETE FROM s WHERE id = 2", "SELECT COUNT(*) FROM s", 2, "s_up",
         true},
        {"another table's key over one column, by the host", OldLinkedTable(true), "h", 2, "p",
         "INSERT INTO hr VALUES (9, 999)", "DELETE FROM h WHERE id = 1", "SELECT COUNT(*) FROM hr WHERE h IS NULL", 1,
         "hr_h", false, true},
        {"another table's key over two columns, by the host", KeysWithAKeyOverColumns(), "k", 3, "v",
         "INSERT INTO g VALUES (9, 999, 999)", "DELETE FROM k WHERE id = 2", "SELECT COUNT(*) FROM g", 3, "g_k",
         false, true},
        {"its own key over one column, by the host", OldSelfReferringTable(false), "s", 2, "a",
         "INSERT INTO s VALUES (9, 90, 999, 999)", "DELETE FROM s WHERE id = 2", "SELECT COUNT(*) FROM s", 2, "s_up",
         true, true},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.what);
        for (std::string const& text : shape.made) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const before = State();
        std::string const drop = std::string("DROP TABLE ") + shape.table;
        auto dropIt = [&]() -> std::uint32_t {
            if (!shape.host) return ExecOurs(drop);
            return orx::test::ErrorOf([&] { db->get_BaseDatabase()->DropTable(Base().get_Table(String(shape.table))); });
        };
        std::uint32_t const refused = ExecOurs(shape.orphan);
        ASSERT_NE(refused, 0u);
        std::uint32_t const reloads = Base().get_ReloadCount();
        smart_ptr<I_TableEx> held = Base().get_Table(String(shape.table));
        ASSERT_TRUE(held);
        RecID const count = held->get_RecordCount();
        I_FieldEx* heldField = held->get_FieldEx(shape.field);
        smart_ptr<I_Link> heldLink = Base().get_Link(String(shape.link));
        ASSERT_TRUE(heldLink);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(dropIt(), 0u);
        EXPECT_EQ(orx::test::ErrorOf([&] { held->get_RecordCount(); }), 0x70503u) << "dropped";
        EXPECT_FALSE(Base().get_Link(String(shape.link))) << "the key went";
        if (!shape.own) {
            EXPECT_EQ(ExecOurs(shape.orphan), 0u) << "no key while the table is dropped";
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(Base().get_Table(String(shape.table)), held) << "the same object";
        EXPECT_EQ(held->get_RecordCount(), count);
        EXPECT_EQ(heldField->get_Name().toUtf8(), shape.fieldName);
        if (shape.own) {
            EXPECT_EQ(Base().get_Link(String(shape.link)), heldLink) << "the same link";
            EXPECT_EQ(heldLink->get_LinkName().toUtf8(), shape.link);
        } else {
            EXPECT_TRUE(Base().get_Link(String(shape.link))) << "made again";
            EXPECT_EQ(orx::test::ErrorOf([&] { heldLink->CheckUsable(); }), 0x81502u);
        }
        heldLink = nullptr;
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after the rollback";
        held = nullptr;
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
            EXPECT_EQ(State(), before);
            EXPECT_EQ(ExecOurs(shape.orphan), refused);
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            ASSERT_EQ(ExecOurs(shape.keyGone), 0u);
            EXPECT_EQ(RunOursText(shape.rows)[0][0].i, shape.rowsLeft) << "the key's rule";
            ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
            if (!reopened) Reopen();
        }
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(dropIt(), 0u);
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "committed, after a reopen" : "committed, before a reopen");
            EXPECT_FALSE(HasTable(shape.table));
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
            if (!reopened) Reopen();
        }
        if (!shape.own) {
            EXPECT_EQ(ExecOurs(shape.orphan), 0u) << "the key went with the table";
        }
    }
}

// An old table dropped inside comes back at the ROLLBACK with the store
// it keeps, as the objects they were: handles of both taken before BEGIN
// answer again, the store with its pairs as they were, also those a
// deletion of their record took; while the table is dropped the store
// refuses as the table does (0x70503). Committed, the store goes with the
// table, after a reopen too.
TEST_F(TransactionRollback, ADroppedTableComesBackWithItsStore) {
    for (std::string const& text : OldTableWithAStore()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    smart_ptr<I_TableEx> held = Base().get_Table(String("ts"));
    ASSERT_TRUE(held);
    smart_ptr<I_KeyValue> heldStore(held->get_KeyValue(String("tk")));
    ASSERT_TRUE(heldStore);
    auto* pairs = static_cast<I_KeyValueEx*>(heldStore->QueryInterface(I_KeyValueEx::kIID));
    ASSERT_TRUE(pairs);
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("KEYVALUE tk OF TABLE ts INSERT ('2.z' : 5)"), 0u);
    ASSERT_EQ(ExecOurs("DELETE FROM ts WHERE id = 3"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE ts"), 0u);
    // While the table is dropped its store answers as the table does, to
    // reads and writes alike, and a write refused leaves nothing.
    EXPECT_EQ(orx::test::ErrorOf([&] { pairs->get_PairCount(); }), 0x70503u) << "a count";
    EXPECT_EQ(orx::test::ErrorOf([&] { pairs->Get(String("1.a")); }), 0x70503u) << "a read";
    EXPECT_EQ(orx::test::ErrorOf([&] { pairs->Insert(String("3.w"), smart_ptr<I_Value const>()); }), 0x70503u)
        << "a write";
    EXPECT_EQ(orx::test::ErrorOf([&] { pairs->DeleteAll(); }), 0x70503u) << "a deletion";
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(Base().get_Table(String("ts")), held) << "the same table";
    EXPECT_EQ(held->get_KeyValue(String("tk")), heldStore.get()) << "the same store";
    EXPECT_EQ(pairs->get_PairCount(), 3u);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after the rollback";
    pairs = nullptr;
    heldStore = nullptr;
    held = nullptr;
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
    // With a change that has no undo after the drop, the rollback reads
    // the database anew, and the dropped table lets go of its store's
    // files as they were.
    std::uint32_t const reloadsBefore = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("KEYVALUE tk OF TABLE ts DELETE ('1.a')"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE ts"), 0u);
    ASSERT_EQ(ExecOurs("ALTER TABLE x MODIFY s VARCHAR(30)"), 0u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloadsBefore + 1) << "read anew";
    EXPECT_EQ(State(), before) << "read anew";
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "read anew";
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE ts"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "committed, after a reopen" : "committed, before a reopen");
        EXPECT_FALSE(HasTable("ts"));
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
}

// The two tables an ObjectPtr column joins, each dropped inside, come back
// at the ROLLBACK as the objects they were, with the column's link: handles
// of both tables and of the link taken before BEGIN answer again, the
// column points where it did and its rule acts again when a row it points
// to goes. While its target is dropped the column points nowhere, as after
// any drop; while its own table is dropped its link refuses as the table
// does (0x70503) and rows of the target go without touching it. A
// statement that dropped the target and then failed leaves nothing. The
// drops committed last across a reopen, and the database diagnoses clean.
TEST_F(TransactionRollback, TheTablesAnObjectPtrColumnJoinsComeBackAsTheObjectsTheyWere) {
    for (std::string const& text : OldPointedTables()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("DROP TRIGGER IF EXISTS xd"), 0u);
    // Its second row finds the table the first one dropped.
    ASSERT_EQ(ExecOurs("CREATE TRIGGER xd AFTER DELETE ON x FOR EACH ROW BEGIN UPDATE po SET up = 2 WHERE id = 1; "
                       "DELETE FROM pt WHERE id = 3; DROP TABLE pt; END"),
              0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    smart_ptr<I_TableEx> target = Base().get_Table(String("pt"));
    smart_ptr<I_TableEx> owner = Base().get_Table(String("po"));
    ASSERT_TRUE(target && owner);
    smart_ptr<I_Link> link = owner->get_Link(std::uint16_t{1});
    ASSERT_TRUE(link);
    String const name = link->get_LinkName();
    auto pointersGone = [&] { return RunOursText("SELECT COUNT(*) FROM po WHERE up IS NULL")[0][0].i; };
    for (char const* dropped : {"pt", "po"}) {
        SCOPED_TRACE(dropped);
        bool const ofTarget = std::string(dropped) == "pt";
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs(std::string("DROP TABLE ") + dropped), 0u);
        if (ofTarget) {
            EXPECT_EQ(pointersGone(), 4) << "the column points nowhere";
            EXPECT_EQ(link->get_Table(1), nullptr);
            EXPECT_EQ(ExecOurs("UPDATE po SET up = 1 WHERE id = 3"), 0u);
        } else {
            EXPECT_EQ(orx::test::ErrorOf([&] { link->get_Count(); }), 0x70503u) << "the link refuses";
            EXPECT_FALSE(Base().get_Link(name));
            EXPECT_EQ(ExecOurs("DELETE FROM pt WHERE id = 3"), 0u);
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(Base().get_Table(String("pt")), target) << "the same target";
        EXPECT_EQ(Base().get_Table(String("po")), owner) << "the same table";
        EXPECT_EQ(Base().get_Link(name), link) << "the same link";
        EXPECT_EQ(link->get_Table(1), target.get());
        EXPECT_EQ(link->get_Count(), 3u);
        EXPECT_EQ(State(), before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after the rollback";
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("DELETE FROM pt WHERE id = 3"), 0u);
        EXPECT_EQ(pointersGone(), 3) << "the column's rule";
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    }
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    EXPECT_NE(ExecOurs("DELETE FROM x WHERE id <= 2"), 0u) << "the second row finds no table";
    EXPECT_EQ(State(), before) << "the statement left nothing";
    EXPECT_EQ(Base().get_Table(String("pt")), target) << "the same target";
    EXPECT_EQ(link->get_Table(1), target.get());
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(State(), before);
    link = nullptr;
    owner = nullptr;
    target = nullptr;
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
    ASSERT_EQ(ExecOurs("DROP TRIGGER xd"), 0u);
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE pt"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "committed, after a reopen" : "committed, before a reopen");
        EXPECT_FALSE(HasTable("pt"));
        EXPECT_EQ(pointersGone(), 4);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DROP TABLE po"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "committed, after a reopen" : "committed, before a reopen");
        EXPECT_FALSE(HasTable("po"));
        EXPECT_FALSE(Base().get_Link(name));
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
}

// The step that puts a dropped table back refuses where a name of one of
// its indexes or links is taken when it runs, with the error that making
// an object of that kind under the name would give: 0x2350A for an index,
// 0x81501 for a link (0x70506 stays the table's own). The undo runs
// here straight from the change log, after a step of the test's own has
// taken the name without an undo (no statement can: what the transaction
// made after the drop goes before the step); the ROLLBACK after it reads
// the database anew and leaves it as before BEGIN.
TEST_F(TransactionRollback, APutBackTableRefusesANameTakenWithTheErrorOfItsKind) {
    struct Shape {
        char const* what;
        std::vector<std::string> made;
        char const* drop;
        // Made after the drop under the name, then taken again by the step.
        char const* take;
        std::function<void(Database_imp&)> takeAgain;
        std::uint32_t code;
    };
    smart_ptr<I_Index> index;
    smart_ptr<I_Link> link;
    std::vector<Shape> const shapes = {
        {"an index's name", OldTable(), "DROP TABLE d", "CREATE INDEX d_v ON c (v, id)",
         [&](Database_imp& base) { base.OnCreateIndex(index.get()); }, 0x2350A},
        {"a link's name", OldLinkedTable(), "DROP TABLE h", "CREATE BINARY LINK hl ON TABLES (p, x) AS MANY TO MANY",
         [&](Database_imp& base) { base.AddLink(link); }, 0x81501},
    };
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.what);
        for (std::string const& text : shape.made) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const before = State();
        ChangeLog* log = Base().get_ChangeLog();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs(shape.drop), 0u);
        log->NoteUndoStep([&] { shape.takeAgain(Base()); });
        ASSERT_EQ(ExecOurs(shape.take), 0u);
        index = Base().get_Index(String("d_v"));
        link = Base().get_Link(String("hl"));
        EXPECT_EQ(orx::test::ErrorOf([&] { log->Undo(1); }), shape.code);
        index = nullptr;
        link = nullptr;
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(State(), before) << "read anew";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }
}

// An old column dropped inside comes back at the ROLLBACK as the object it
// was, at its place: a handle of it taken before BEGIN says while it is
// dropped that it is (0x8050B), and reads and finds again after; its name
// is free meanwhile. Committed, the drop lasts and the handle refuses,
// after a reopen too. A close inside the transaction leaves the column as
// at BEGIN. The images of the table the log wrote to its file before the
// drop would name the old positions: such a drop reads the database anew
// at the ROLLBACK, one before the log writes its file does not.
TEST_F(TransactionRollback, ADroppedColumnComesBackAsTheObjectItWas) {
    auto make = [&] {
        for (std::string const& text : OldTextTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    };
    make();
    std::string const before = State();
    smart_ptr<I_TableEx> table = Base().get_Table(String("e"));
    // Held as its own: a column dropped for good is no table's.
    smart_ptr<I_FieldEx> held(table->get_Field(String("t")));
    ASSERT_TRUE(held);
    ASSERT_EQ(table->get_FieldEx(2), held.get());
    smart_ptr<I_Value> a40 = held->get_Value()->Clone(false);
    a40->put_String(String(std::string(40, 'a').c_str()));
    std::uint32_t const reloads = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("UPDATE e SET t = 'inside' WHERE id = 1"), 0u);
    ASSERT_EQ(ExecOurs("ALTER TABLE e DROP COLUMN t"), 0u);
    EXPECT_EQ(table->get_FieldCount(), 3u);
    EXPECT_EQ(orx::test::ErrorOf([&] { held->ReadValue(1); }), 0x8050Bu) << "dropped";
    EXPECT_EQ(orx::test::ErrorOf([&] { held->FindValue(a40, nullptr, kSearchScan); }), 0x8050Bu) << "dropped";
    EXPECT_EQ(ExecOurs("SELECT t FROM e"), ExecOurs("SELECT nosuch FROM e")) << "as a column never there";
    EXPECT_EQ(ExecOurs("ALTER TABLE e ADD COLUMN t INTEGER"), 0u) << "its name is free";
    EXPECT_EQ(ExecOurs("UPDATE e SET t = 1"), 0u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(table->get_FieldEx(2), held.get()) << "the same object at its place";
    EXPECT_EQ(held->FindValue(a40, nullptr, kSearchScan)->get_Count(), 1u) << "it finds again";
    held->ReadValue(1);
    EXPECT_EQ(held->get_Value()->get_String().toUtf8(), std::string(40, 'a')) << "and reads its value from BEGIN";
    EXPECT_EQ(State(), before);
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");

    // A close inside the transaction: the journal puts the column back.
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("DELETE FROM e WHERE id = 4"), 0u);
    ASSERT_EQ(ExecOurs("ALTER TABLE e DROP COLUMN b"), 0u);
    table = nullptr;
    Reopen();
    EXPECT_EQ(State(), before) << "closed inside, after a reopen";
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "closed inside";

    // Past the log's memory: changed before the drop reads anew, after it not.
    ChangeLog* log = Base().get_ChangeLog();
    for (bool changedBefore : {true, false}) {
        SCOPED_TRACE(changedBefore ? "the log's file written before the drop" : "after the drop");
        std::uint32_t const at = Base().get_ReloadCount();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        log->put_SpillRoom(1);
        if (changedBefore) {
            ASSERT_EQ(ExecOurs("UPDATE e SET t = 'spilled', n = 0 WHERE id < 3"), 0u);
            ASSERT_EQ(ExecOurs("UPDATE x SET s = 'spilled' WHERE id <= 3"), 0u);
        }
        ASSERT_EQ(ExecOurs("ALTER TABLE e DROP COLUMN t"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE e SET n = 1 WHERE id > 1"), 0u);
        ASSERT_EQ(ExecOurs("DELETE FROM e WHERE id = 2"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE x SET s = 'spilled' WHERE id <= 3"), 0u);
        EXPECT_GT(log->get_SpilledBytes(), 0u) << "the log wrote its file";
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        log->put_SpillRoom(ChangeLog::kSpillRoom);
        EXPECT_EQ(Base().get_ReloadCount(), at + (changedBefore ? 1u : 0u));
        EXPECT_EQ(State(), before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }

    // Committed: the drop lasts, a handle of the column refuses.
    table = Base().get_Table(String("e"));
    held = smart_ptr<I_FieldEx>(table->get_Field(String("t")));
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("UPDATE e SET t = 'inside', n = 5 WHERE id = 2"), 0u);
    ASSERT_EQ(ExecOurs("ALTER TABLE e DROP COLUMN t"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const committed = State();
    EXPECT_EQ(orx::test::ErrorOf([&] { held->ReadValue(1); }), 0x8050Bu) << "committed";
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "committed";
    table = nullptr;
    Reopen();
    EXPECT_EQ(State(), committed) << "committed, after a reopen";
    EXPECT_EQ(Base().get_Table(String("e"))->get_FieldCount(), 3u);
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after a reopen";
}

// A column dropped with the index, the unique key or the check over it
// (alone or with another column) comes back at the ROLLBACK as the object
// it was, indexed again: a search of each value through its index finds
// what a scan of its cells finds (the values of BEGIN, a row changed
// after the drop among them), a unique key refuses a value taken (a pair,
// over two columns) and a check a value past it.
// Committed, the column goes with its keys, also after a reopen.
TEST_F(TransactionRollback, AColumnDroppedWithItsKeysComesBackIndexed) {
    struct Column {
        char const* name;
        // A row the column's key or check refuses once it is back.
        char const* refused;
        std::uint32_t code;
        // A key over it and another column, made before.
        char const* made = nullptr;
    };
    for (Column const& c : {Column{"u", "INSERT INTO d VALUES (7, 20, 7, 'seven')", 0x23503u},
                            Column{"v", "INSERT INTO d VALUES (7, 70, 5000, 'seven')", 0x23504u},
                            Column{"v", "INSERT INTO d VALUES (7, 70, 100, 'one')", 0x23503u,
                                   "CREATE UNIQUE INDEX d_vs ON d (v, s)"}}) {
        SCOPED_TRACE(std::string(c.name) + (c.made ? ", with a key over two columns" : ""));
        for (std::string const& text : OldTableWithoutItsIndexOverTwo()) ASSERT_EQ(ExecOurs(text), 0u) << text;
        if (c.made) {
            ASSERT_EQ(ExecOurs(c.made), 0u);
        }
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        EXPECT_EQ(ExecOurs(c.refused), c.code) << "refused before";
        std::string const before = State();
        smart_ptr<I_TableEx> table = Base().get_Table(String("d"));
        smart_ptr<I_FieldEx> held(table->get_Field(String(c.name)));
        ASSERT_TRUE(held && held->get_Indexed());
        std::uint16_t const position = held->get_ColumnIndex();
        std::uint32_t const reloads = Base().get_ReloadCount();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs(std::string("UPDATE d SET ") + c.name + " = 300 WHERE id = 1"), 0u);
        ASSERT_EQ(ExecOurs(std::string("ALTER TABLE d DROP COLUMN ") + c.name), 0u);
        ASSERT_EQ(ExecOurs("UPDATE d SET s = 'after' WHERE id = 2"), 0u);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(table->get_Field(String(c.name)), held.get()) << "the same object";
        EXPECT_EQ(held->get_ColumnIndex(), position) << "at its place";
        EXPECT_TRUE(held->get_Indexed());
        EXPECT_EQ(State(), before);
        smart_ptr<I_Value> value = held->get_Value()->Clone(false);
        for (long long v : {10, 20, 30, 100, 200, 300}) {
            SCOPED_TRACE(v);
            value->put_Long(v);
            // None found: no set.
            smart_ptr<BitSet> const byIndex = held->FindValue(value, nullptr, kSearchUseIndex);
            smart_ptr<BitSet> const byScan = held->FindValue(value, nullptr, kSearchScan);
            for (RecID id = 1; id <= 4; ++id)
                EXPECT_EQ(byIndex && byIndex->Contains(id), byScan && byScan->Contains(id)) << id;
        }
        EXPECT_EQ(ExecOurs(c.refused), c.code) << "refused again";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");

        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs(std::string("ALTER TABLE d DROP COLUMN ") + c.name), 0u);
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        EXPECT_EQ(orx::test::ErrorOf([&] { held->ReadValue(1); }), 0x8050Bu) << "committed";
        std::string const committed = State();
        held = nullptr;
        table = nullptr;
        Reopen();
        EXPECT_EQ(State(), committed) << "committed, after a reopen";
        EXPECT_FALSE(Base().get_Table(String("d"))->get_Field(String(c.name)));
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after a reopen";
    }
}

// A cursor open over an old table while one of its columns is dropped
// inside a transaction and put back: while the drop lasts the cursor
// answers its rows as at BEGIN (the column keeps its files until the
// COMMIT), and after the ROLLBACK it answers them again, the column at its
// place; a query run anew answers the same. One case a query and a drop:
// all columns, a selection, the dropped column alone, an order of its
// own; a text and a BLOB column; by SQL and by the host.
TEST_F(TransactionRollback, ACursorOverATableWhoseColumnIsDroppedAndPutBackAnswersItsRows) {
    struct CursorCase {
        char const* query;
        char const* column;
        bool byHost;
    };
    std::vector<CursorCase> const cases = {
        {"SELECT * FROM e", "t", false},
        {"SELECT id, t, n FROM e WHERE n > 10", "t", false},
        {"SELECT t FROM e", "t", true},
        {"SELECT n, id, b FROM e ORDER BY n DESC", "b", false},
        {"SELECT b, id FROM e WHERE id <> 3", "b", true},
    };
    for (std::string const& text : OldTextTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    for (CursorCase const& c : cases) {
        SCOPED_TRACE(std::string(c.query) + ", " + c.column + (c.byHost ? " dropped by the host" : " dropped"));
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.query));
        ASSERT_TRUE(cursor);
        Rows const rows = ReadCursor(*cursor);
        ASSERT_EQ(DiffRows(rows, RunOursText(c.query), Compare::kOrdered), "");
        std::uint16_t const fields = cursor->get_FieldCount();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE x SET s = 'inside' WHERE id = 1"), 0u);
        if (c.byHost) {
            EXPECT_EQ(orx::test::ErrorOf([&] { DropFieldByHost("e", c.column)(*db->get_BaseDatabase()); }), 0u);
        } else {
            ASSERT_EQ(ExecOurs(std::string("ALTER TABLE e DROP COLUMN ") + c.column), 0u);
        }
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), rows, Compare::kOrdered), "") << "while the drop lasts";
        EXPECT_EQ(cursor->get_FieldCount(), fields);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), rows, Compare::kOrdered), "") << "after the ROLLBACK";
        EXPECT_EQ(cursor->get_FieldCount(), fields);
        EXPECT_EQ(DiffRows(RunOursText(c.query), rows, Compare::kOrdered), "") << "run anew";
        EXPECT_EQ(State(), before);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
}

// A cursor kept open over a table while one of its columns is dropped.
// One that reads the column (a column of its rows, or one computed from
// it) shares the column's files: outside a transaction the drop is refused
// while the cursor lives, as DROP TABLE's is, and leaves the column and its
// values (after a reopen too); inside one the drop goes, the cursor reads
// the cells kept for a ROLLBACK, and the COMMIT lets go of it, which then
// answers why. A cursor over the table's other columns keeps answering its
// rows whichever way the drop goes. Never an empty cell. One case a query
// (a selection, a join, an order, a computed column), a drop of a text or
// a number column by SQL or the host, and how the drop ends; each kept by
// the host as the cursor, and as the cursor's result table alone (the
// cursor gone), which holds the column's files just the same.
TEST_F(TransactionRollback, AKeptCursorOverATableWhoseColumnIsDroppedNeverAnswersEmptyCells) {
    enum Ending { kOutside, kCommitted, kRolledBack };
    struct CursorCase {
        char const* query;
        char const* column;
        bool reads;  // whether the cursor reads the dropped column
        bool byHost;
        Ending ending;
    };
    std::vector<CursorCase> const cases = {
        {"SELECT id, t FROM e WHERE n > 10", "t", true, false, kOutside},
        {"SELECT id, t FROM e WHERE n > 10", "t", true, false, kCommitted},
        {"SELECT id, t FROM e WHERE n > 10", "t", true, true, kRolledBack},
        {"SELECT id, n FROM e", "n", true, true, kOutside},
        {"SELECT id, n FROM e", "n", true, true, kCommitted},
        {"SELECT e.id, e.t FROM e JOIN x ON x.id = e.id", "t", true, false, kOutside},
        {"SELECT e.id, e.n FROM x JOIN e ON x.id = e.id", "n", true, true, kOutside},
        {"SELECT e.id, e.n FROM e JOIN x ON x.id = e.id", "n", true, true, kCommitted},
        {"SELECT e.id, e.t FROM e JOIN x ON x.id = e.id", "t", true, false, kRolledBack},
        {"SELECT id, t FROM e ORDER BY n DESC", "t", true, false, kOutside},
        {"SELECT id, n FROM e ORDER BY t", "n", true, true, kOutside},
        {"SELECT id, n FROM e ORDER BY t", "n", true, false, kCommitted},
        {"SELECT id, UPPER(t) FROM e WHERE n > 10", "t", true, false, kOutside},
        {"SELECT id, n * 2 + 1 FROM e ORDER BY id DESC", "n", true, true, kCommitted},
        {"SELECT id, UPPER(t) FROM e WHERE n > 10", "t", true, false, kRolledBack},
        // Over the table's other columns.
        {"SELECT id, n FROM e WHERE n > 10", "t", false, false, kOutside},
        {"SELECT id, n FROM e WHERE n > 10", "b", false, true, kCommitted},
        {"SELECT e.id, x.s FROM e JOIN x ON x.id = e.id", "t", false, false, kOutside},
        {"SELECT e.id, e.n, x.s FROM x JOIN e ON x.id = e.id", "b", false, true, kCommitted},
        {"SELECT id, t FROM e ORDER BY n DESC", "b", false, false, kOutside},
        {"SELECT id, n FROM e ORDER BY t", "b", false, false, kCommitted},
        {"SELECT id, LENGTH(t) FROM e WHERE n > 10", "n", false, true, kOutside},
        {"SELECT id, n FROM e", "t", false, false, kRolledBack},
    };
    // Each case twice: the cursor kept, then its result table alone.
    for (std::size_t round = 0; round < 2 * cases.size(); ++round) {
        CursorCase const& c = cases[round / 2];
        bool const tableAlone = round % 2 == 1;
        SCOPED_TRACE(std::string(c.query) + ", " + c.column + (c.reads ? " read" : " not read") +
                     (c.byHost ? " by the host" : " by SQL") +
                     (c.ending == kOutside     ? ", outside a transaction"
                      : c.ending == kCommitted ? ", committed"
                                               : ", rolled back") +
                     (tableAlone ? ", its result table kept alone" : ""));
        for (std::string const& text : OldTextTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        Rows const table = RunOursText("SELECT * FROM e ORDER BY id");
        std::string const column = c.column;
        std::string const without = std::string("SELECT id") + (column != "t" ? ", t" : "") +
                                    (column != "b" ? ", b" : "") + (column != "n" ? ", n" : "") +
                                    " FROM e ORDER BY id";
        Rows const tableWithout = RunOursText(without);
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.query));
        ASSERT_TRUE(cursor);
        Rows const rows = ReadCursor(*cursor);
        ASSERT_EQ(DiffRows(rows, RunOursText(c.query), Compare::kOrdered), "");
        smart_ptr<I_TableEx> kept(cursor.get());
        if (tableAlone) {
            kept = cursor->get_Table();
            ASSERT_TRUE(kept);
            cursor = nullptr;
        }
        // Taken with the query run: an order by a column may index it.
        std::string const before = State();
        if (c.ending != kOutside) {
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        }
        std::uint32_t const code =
            c.byHost ? orx::test::ErrorOf([&] { DropFieldByHost("e", c.column)(*db->get_BaseDatabase()); })
                     : ExecOurs("ALTER TABLE e DROP COLUMN " + column);
        bool const goes = c.ending != kOutside || !c.reads;
        EXPECT_EQ(code, goes ? 0u : 0x70508u) << "the drop";
        Rows after;
        std::uint32_t read = orx::test::ErrorOf([&] { after = ReadCursor(*kept); });
        if (c.reads && c.ending != kOutside && read != 0) {
            // A column computed from the dropped one names a field gone
            // until the ROLLBACK brings it back.
            EXPECT_EQ(read, 0x8050Bu) << "the kept cursor, before the drop ends";
        } else {
            EXPECT_EQ(read, 0u) << "the kept cursor, before the drop ends";
            EXPECT_EQ(DiffRows(after, rows, Compare::kOrdered), "") << "the kept cursor, before the drop ends";
        }
        if (c.ending != kOutside) {
            ASSERT_EQ(ExecOurs(c.ending == kCommitted ? "COMMIT" : "ROLLBACK"), 0u);
        }
        after.clear();
        read = orx::test::ErrorOf([&] { after = ReadCursor(*kept); });
        bool const gone = c.ending != kRolledBack && goes;
        if (c.reads && c.ending == kCommitted) {
            EXPECT_EQ(read, 0x56504u) << "the kept cursor";
        } else {
            EXPECT_EQ(read, 0u) << "the kept cursor";
            EXPECT_EQ(DiffRows(after, rows, Compare::kOrdered), "") << "the kept cursor";
        }
        auto checkTable = [&](char const* when) {
            EXPECT_EQ(DiffRows(RunOursText("SELECT * FROM e ORDER BY id"), gone ? tableWithout : table,
                               Compare::kOrdered),
                      "")
                << when;
            if (!gone) {
                EXPECT_EQ(State(), before) << when;
            }
        };
        checkTable("the table");
        kept = nullptr;
        cursor = nullptr;
        Reopen();
        checkTable("after a reopen");
        if (!gone) {
            EXPECT_EQ(ExecOurs("ALTER TABLE e DROP COLUMN " + column), 0u) << "once the cursor went";
        }
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }
}

// A kept cursor whose WHERE or ORDER BY names a column that is dropped
// while it lives, though none of its rows' columns is that column: its rows
// were made before the drop, so the drop goes, and it answers them
// whichever way the drop ends, also when executed again (a cursor's
// Execute goes back to its first row; it runs no query anew). Its
// prepared statement run again with a new parameter reads the table as it
// is then: the column gone, the run is refused with the code the text run
// anew gets and answers no row; the column back after a ROLLBACK, it
// answers what its text answers. Never an empty cell, never a crash.
TEST_F(TransactionRollback, AKeptCursorRunAgainAfterItsFilterOrOrdersColumnWentAnswersWhy) {
    enum Ending { kOutside, kCommitted, kRolledBack };
    struct FilterCase {
        char const* query;  // its parameter, when it has one, is bound to 15, then to 25
        char const* column;
        Ending ending;
    };
    std::vector<FilterCase> const cases = {
        {"SELECT id, n FROM e WHERE t IS NOT NULL", "t", kOutside},
        {"SELECT id, n FROM e WHERE t IS NOT NULL", "t", kRolledBack},
        {"SELECT id, t FROM e WHERE n > 15 ORDER BY n DESC", "n", kCommitted},
        {"SELECT id FROM e ORDER BY t", "t", kOutside},
        {"SELECT e.id, x.s FROM e JOIN x ON x.id = e.id WHERE e.n < 35", "n", kCommitted},
        {"SELECT id, t FROM e WHERE n > ?", "n", kOutside},
        {"SELECT id, t FROM e WHERE n > ?", "n", kCommitted},
        {"SELECT id, t FROM e WHERE n > ?", "n", kRolledBack},
        {"SELECT id FROM e WHERE n > ? ORDER BY t", "t", kOutside},
        {"SELECT id FROM e WHERE n > ? ORDER BY t DESC", "t", kRolledBack},
        {"SELECT e.id, x.s FROM e JOIN x ON x.id = e.id WHERE e.t IS NULL OR e.n > ?", "t", kCommitted},
        {"SELECT id, LENGTH(b) FROM e WHERE n > ? ORDER BY n", "n", kOutside},
    };
    for (FilterCase const& c : cases) {
        SCOPED_TRACE(std::string(c.query) + ", " + c.column +
                     (c.ending == kOutside     ? ", outside a transaction"
                      : c.ending == kCommitted ? ", committed"
                                               : ", rolled back"));
        for (std::string const& text : OldTextTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const query = c.query;
        bool const bound = query.find('?') != std::string::npos;
        auto withParameter = [&](int n) {
            std::string text = query;
            if (std::size_t const at = text.find('?'); at != std::string::npos) text.replace(at, 1, std::to_string(n));
            return text;
        };
        smart_ptr<I_SqlStatement> statement = bound ? db->CreateStatement(String(c.query)) : nullptr;
        if (statement) statement->Bind_int64(0, 15);
        smart_ptr<I_Cursor> cursor = statement ? statement->SqlSelect() : db->SqlSelect(String(c.query));
        ASSERT_TRUE(cursor);
        Rows const rows = ReadCursor(*cursor);
        ASSERT_EQ(DiffRows(rows, RunOursText(withParameter(15)), Compare::kOrdered), "");
        ASSERT_FALSE(rows.empty());
        if (c.ending != kOutside) {
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        }
        ASSERT_EQ(ExecOurs(std::string("ALTER TABLE e DROP COLUMN ") + c.column), 0u) << "the cursor reads no such cell";
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), rows, Compare::kOrdered), "") << "its rows, made before the drop";
        if (c.ending != kOutside) {
            ASSERT_EQ(ExecOurs(c.ending == kCommitted ? "COMMIT" : "ROLLBACK"), 0u);
        }
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), rows, Compare::kOrdered), "") << "its rows, once the drop ended";
        EXPECT_EQ(cursor->Execute(), 0u) << "executed again";
        EXPECT_EQ(DiffRows(ReadCursor(*cursor), rows, Compare::kOrdered), "") << "executed again";
        bool const back = c.ending == kRolledBack;
        if (bound) {
            statement->Bind_int64(0, 25);
            Rows again;
            std::uint32_t const code = orx::test::ErrorOf([&] {
                smart_ptr<I_Cursor> next = statement->SqlSelect();
                if (next) again = ReadCursor(*next);
            });
            // As the text run anew is: a column the WHERE names, gone,
            // is a name not found; one the ORDER BY names, a field.
            std::uint32_t const anew = orx::test::ErrorOf([&] { db->SqlSelect(String::fromUtf8(withParameter(25))); });
            EXPECT_EQ(anew, back ? 0u : query.find("ORDER BY t") != std::string::npos ? 0x8050Bu : 0x51500u);
            EXPECT_EQ(code, anew) << "run with a new parameter";
            if (back) {
                EXPECT_EQ(DiffRows(again, RunOursText(withParameter(25)), Compare::kOrdered), "") << "run anew";
            } else {
                EXPECT_TRUE(again.empty()) << "run with a new parameter";
            }
            EXPECT_EQ(DiffRows(ReadCursor(*cursor), rows, Compare::kOrdered), "") << "the first run's cursor";
        }
        cursor = nullptr;
        statement = nullptr;
        Reopen();
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }
}

// A column added inside a transaction, read by a cursor opened inside it:
// the ROLLBACK takes the column back, and the cursor over it lets go with
// a coded answer rather than answer cells of a column no longer there;
// the table answers as at BEGIN. One case an old table or one the
// transaction made, the column added by SQL or the host, a selection, a
// join or an order; each kept as the cursor, and as its result table alone.
TEST_F(TransactionRollback, ACursorOverAColumnTheRollbackTakesBackAnswersWhy) {
    struct AddedCase {
        char const* table;  // made inside the transaction unless "e"
        char const* query;
        bool byHost;
    };
    std::vector<AddedCase> const cases = {
        {"e", "SELECT id, a FROM e WHERE n > 10", false},
        {"e", "SELECT e.id, e.a FROM e JOIN x ON x.id = e.id", true},
        {"e", "SELECT id, a, t FROM e ORDER BY a DESC, id", false},
        {"f", "SELECT id, a FROM f WHERE n > 10", false},
        {"f", "SELECT f.id, f.a FROM x JOIN f ON x.id = f.id", true},
        {"f", "SELECT id, a + n FROM f ORDER BY a DESC, id", true},
    };
    // Each case twice: the cursor kept, then its result table alone.
    for (std::size_t round = 0; round < 2 * cases.size(); ++round) {
        AddedCase const& c = cases[round / 2];
        bool const tableAlone = round % 2 == 1;
        SCOPED_TRACE(std::string(c.query) + (c.byHost ? ", added by the host" : ", added by SQL") +
                     (tableAlone ? ", its result table kept alone" : ""));
        for (std::string const& text : OldTextTable()) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("DROP TABLE IF EXISTS f"), 0u);
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::string const before = State();
        Rows const table = RunOursText("SELECT * FROM e ORDER BY id");
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        std::string const name = c.table;
        if (name == "f") {
            ASSERT_EQ(ExecOurs("CREATE TABLE f (id INTEGER, n INTEGER)"), 0u);
            ASSERT_EQ(ExecOurs("INSERT INTO f VALUES (1, 10), (2, 20), (3, 30)"), 0u);
        }
        if (c.byHost) {
            smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String(c.table));
            ASSERT_TRUE(t);
            ASSERT_TRUE(t->CreateField(String("a"), kTypeLong, kFieldNullable, nullptr));
        } else {
            ASSERT_EQ(ExecOurs("ALTER TABLE " + name + " ADD a INTEGER"), 0u);
        }
        ASSERT_EQ(ExecOurs("UPDATE " + name + " SET a = id * 7"), 0u);
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.query));
        ASSERT_TRUE(cursor);
        Rows const rows = ReadCursor(*cursor);
        ASSERT_EQ(DiffRows(rows, RunOursText(c.query), Compare::kOrdered), "");
        ASSERT_FALSE(rows.empty());
        smart_ptr<I_TableEx> kept(cursor.get());
        if (tableAlone) {
            kept = cursor->get_Table();
            ASSERT_TRUE(kept);
            cursor = nullptr;
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        Rows after;
        // Here a column the host added goes back by reading the database
        // anew, which refuses a result table kept across it as it refuses
        // every object so kept; a cursor answers that it was let go.
        std::uint32_t const why = tableAlone && c.byHost ? 0xA000u : 0x56504u;
        EXPECT_EQ(orx::test::ErrorOf([&] { after = ReadCursor(*kept); }), why) << "the kept cursor";
        EXPECT_TRUE(after.empty());
        EXPECT_EQ(DiffRows(RunOursText("SELECT * FROM e ORDER BY id"), table, Compare::kOrdered), "");
        EXPECT_EQ(State(), before);
        EXPECT_NE(TextFails(c.query), 0u) << "a fresh query";
        kept = nullptr;
        cursor = nullptr;
        Reopen();
        EXPECT_EQ(State(), before) << "after a reopen";
        EXPECT_NE(TextFails(c.query), 0u) << "a fresh query after a reopen";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    }
}

// A handle of a table the transaction made says, after the ROLLBACK, that
// the table is gone; one of a table that stays answers as before it.
TEST_F(TransactionRollback, AHandleOfATableTheTransactionMadeIsRefusedAfterTheRollback) {
    smart_ptr<I_TableEx> kept = db->get_BaseDatabase()->get_Table(String("c"));
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("CREATE TABLE made (x INTEGER)"), 0u);
    smart_ptr<I_TableEx> made = db->get_BaseDatabase()->get_Table(String("made"));
    ASSERT_TRUE(made);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(orx::test::ErrorOf([&] { made->get_RecordCount(); }), 0x70503u) << "table not found";
    EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String("made")));
    kept = db->get_BaseDatabase()->get_Table(String("c"));
    EXPECT_EQ(kept->get_RecordCount(), 24u);
}

// A transaction that changes more than its change log keeps room for
// rolls back through the journal: the state before BEGIN comes back all
// the same, and a statement inside it is still all or nothing.
TEST_F(TransactionRollback, ATransactionPastTheLogsRoomRollsBackThroughTheJournal) {
    ChangeLog* log = Base().get_ChangeLog();
    ASSERT_TRUE(log);
    log->put_TransactionRoom(200);
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO c SELECT id + 5000, p, v FROM c"), 0u);
    ASSERT_EQ(ExecOurs("UPDATE p SET note = 'all' WHERE id > 0"), 0u);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(ExecOurs("INSERT INTO c SELECT id + 1000000, p, v FROM c WHERE id < 1000000"), 0u);
    EXPECT_TRUE(log->get_TransactionOverflowed());
    // Refused half-way, the statement still leaves nothing.
    std::string const inside = State();
    EXPECT_EQ(ExecOurs("INSERT INTO p SELECT id, name, note, b FROM p"), 0x23508u);
    EXPECT_EQ(State(), inside);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads + 1) << "read anew";
    log = Base().get_ChangeLog();
    log->put_TransactionRoom(ChangeLog::kTransactionRoom);
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
}

// A column converted (CHANGE, MODIFY) has no undo in place: the ROLLBACK
// reads the database anew through the journal, and gives back the table
// as it was at BEGIN: the old column's type, name and values, its indexes
// (a read through each answers what a scan does), its keys and checks
// refusing again what they refused, also after a reopen. A handle of the
// table held across answers a coded error.
TEST_F(TransactionRollback, AConvertedColumnRolledBackReadsTheDatabaseAnewAsItWas) {
    struct ConvertCase {
        char const* what;
        std::vector<std::string> before;
        std::vector<std::string> statements;
        // Refused before BEGIN and after the ROLLBACK, with its code.
        std::string refused;
        std::uint32_t code;
    };
    std::vector<ConvertCase> const cases = {
        {"an indexed number a check reads converted to a wider one, rows changed around it",
         OldTable(),
         {"UPDATE d SET v = 150 WHERE id = 1", "ALTER TABLE d MODIFY v BIGINT", "UPDATE d SET v = 7 WHERE id = 2",
          "INSERT INTO d VALUES (4, 40, 400, 'four')"},
         "INSERT INTO d VALUES (8, 80, 5000, 'eight')",
         0x23504},
        {"a unique column converted and renamed, rows added and deleted after",
         OldTable(),
         {"ALTER TABLE d CHANGE u uu BIGINT UNIQUE", "INSERT INTO d VALUES (4, 40, 400, 'four')",
          "DELETE FROM d WHERE id = 1"},
         "INSERT INTO d VALUES (7, 10, 7, 'seven')",
         0x23503},
        {"a text converted to a longer one, written past its old length, then dropped",
         OldTable(),
         {"ALTER TABLE d MODIFY s VARCHAR(40)", "UPDATE d SET s = " + Repeat('w', 35) + " WHERE id = 3",
          "ALTER TABLE d DROP COLUMN s"},
         "INSERT INTO d VALUES (9, 90, 90, " + Repeat('w', 35) + ")",
         0x22001},
        {"an indexed number converted to a text, written as a text",
         IndexedTextTable(),
         {"ALTER TABLE e MODIFY n VARCHAR(9)", "UPDATE e SET n = 'nine' WHERE id = 1"},
         "INSERT INTO e VALUES (9, 'nine', NULL, 'nine')",
         0x22018},
        {"a conversion and a drop by one statement",
         IndexedTextTable(),
         {"UPDATE e SET t = 'before' WHERE id = 4", "ALTER TABLE e MODIFY n BIGINT, DROP COLUMN b",
          "UPDATE e SET t = 'after' WHERE id = 2"},
         "",
         0},
        {"a column an index and unique index over two columns need converted, one of them dropped",
         OldKeys(),
         {"ALTER TABLE k MODIFY v BIGINT", "DROP INDEX k_vw ON k", "INSERT INTO k VALUES (4, 40, 100, 4000)"},
         "INSERT INTO k VALUES (5, 10, 5, 5000)",
         0x23503},
    };
    for (ConvertCase const& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::string const& text : c.before) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        if (!c.refused.empty()) {
            EXPECT_EQ(ExecOurs(c.refused), c.code) << "before";
        }
        std::string const before = State();
        std::uint32_t const reloads = Base().get_ReloadCount();
        smart_ptr<I_TableEx> held = Base().get_Table(String("x"));
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        for (std::string const& text : c.statements) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads + 1) << "read anew";
        EXPECT_NE(orx::test::ErrorOf([&] { held->get_RecordCount(); }), 0u) << "a handle held across";
        held = nullptr;
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "after a reopen" : "after the rollback");
            EXPECT_EQ(State(), before);
            if (!c.refused.empty()) {
                EXPECT_EQ(ExecOurs(c.refused), c.code);
            }
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
            if (!reopened) Reopen();
        }
    }
}

// A check dropped inside comes back at the ROLLBACK and refuses again
// what it refused before, after a reopen too; one dropped, made again
// under its name over another condition and dropped again comes back as
// the first.
TEST_F(TransactionRollback, ADroppedCheckComesBackAndRefusesAgain) {
    for (std::string const& text : OldKeys()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::uint32_t const refused = ExecOurs("UPDATE k SET u = 700 WHERE id = 1");
    ASSERT_NE(refused, 0u);
    for (bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "made again and dropped" : "dropped");
        std::uint32_t const reloads = Base().get_ReloadCount();
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("ALTER TABLE k DROP CONSTRAINT k_chk"), 0u);
        if (twice) {
            ASSERT_EQ(ExecOurs("ALTER TABLE k ADD CONSTRAINT k_chk CHECK (u > 0)"), 0u);
            ASSERT_EQ(ExecOurs("ALTER TABLE k DROP CONSTRAINT k_chk"), 0u);
        }
        ASSERT_EQ(ExecOurs("UPDATE k SET u = 700 WHERE id = 2"), 0u);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        for (bool reopened : {false, true}) {
            SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
            EXPECT_EQ(ExecOurs("UPDATE k SET u = 700 WHERE id = 1"), refused);
            EXPECT_EQ(ExecOurs("UPDATE k SET u = 0 WHERE id = 1"), 0u) << "the first condition only";
            ASSERT_EQ(ExecOurs("UPDATE k SET u = 10 WHERE id = 1"), 0u);
            EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
            if (!reopened) Reopen();
        }
    }
}

// Custom properties put back by a ROLLBACK keep their items: set again
// and committed after it, each is one property, with the last value,
// after a reopen too.
TEST_F(TransactionRollback, CustomPropertiesPutBackKeepTheirItems) {
    for (std::string const& text : OldProperties()) ASSERT_EQ(ExecOurs(text), 0u) << text;
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::uint32_t const reloads = Base().get_ReloadCount();
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY note, author OF TABLE x TO NULL, 'you'"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY note, added OF TABLE x TO 'inside', 'new'"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY tag OF FIELD x.id TO NULL"), 0u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(DiffRows(RunOursText("GET PROPERTY note, author, added, PropertyCount OF TABLE x"),
                       RunOursText("SELECT 'kept', 'me', '', 2"), Compare::kOrdered),
              "");
    ASSERT_EQ(ExecOurs("SET PROPERTY note, added OF TABLE x TO 'later', 'one'"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY tag OF FIELD x.id TO 'later'"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::string const committed = State();
    for (bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
        EXPECT_EQ(DiffRows(RunOursText("GET PROPERTY note, author, added, PropertyCount OF TABLE x"),
                           RunOursText("SELECT 'later', 'me', 'one', 3"), Compare::kOrdered),
                  "");
        EXPECT_EQ(DiffRows(RunOursText("GET PROPERTY tag, PropertyCount OF FIELD x.id"),
                           RunOursText("SELECT 'later', 1"), Compare::kOrdered),
                  "");
        EXPECT_EQ(State(), committed);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        if (!reopened) Reopen();
    }
}

// A foreign key dropped inside comes back at the ROLLBACK: it refuses
// again a pointer to no key and acts by its rule when a key goes, after a
// reopen too; one dropped, made again under another rule and dropped
// again comes back with the first rule. Over one column it is dropped as
// a constraint, over two as its link; a handle of the link taken before
// BEGIN answers as the dropped one's (0x81502).
TEST_F(TransactionRollback, ADroppedForeignKeyComesBackAndRefusesAgain) {
    struct Key {
        char const* what;
        std::vector<std::string> made;
        char const* link;
        char const* drop;
        char const* makeAgain;  // under the other rule
        char const* orphan;
        char const* written;
        char const* keyGone;
        // The referring rows after it, by the rule; a row it changed, as
        // the rollback puts it back.
        char const* rows;
        char const* ruled;
        char const* rolledBack;
        long long rolledBackValue;
    } const keys[] = {
        {"over one column", OldForeignKey(), "f_p", "ALTER TABLE f DROP CONSTRAINT f_p",
         "ALTER TABLE f ADD CONSTRAINT f_p FOREIGN KEY (p) REFERENCES p (id) ON DELETE CASCADE",
         "INSERT INTO f VALUES (9, 999)", "INSERT INTO f VALUES (8, 888)", "DELETE FROM p WHERE id = 62",
         "SELECT id, p FROM f ORDER BY id", "SELECT 1, 61 UNION ALL SELECT 2, NULL UNION ALL SELECT 3, NULL",
         "SELECT p FROM f WHERE id = 2", 62},
        {"over two columns", KeysWithAKeyOverColumns(), "g_k", "DROP LINK g_k",
         "ALTER TABLE g ADD CONSTRAINT g_k FOREIGN KEY (gv, gw) REFERENCES k (v, w) ON DELETE SET NULL",
         "INSERT INTO g VALUES (9, 999, 999)", "INSERT INTO g VALUES (8, 888, 888)", "DELETE FROM k WHERE id = 2",
         "SELECT id FROM g ORDER BY id", "SELECT 1 UNION ALL SELECT 3 UNION ALL SELECT 4",
         "SELECT gw FROM g WHERE id = 2", 2000},
    };
    for (Key const& key : keys) {
        SCOPED_TRACE(key.what);
        for (std::string const& text : key.made) ASSERT_EQ(ExecOurs(text), 0u) << text;
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        std::uint32_t const refused = ExecOurs(key.orphan);
        ASSERT_NE(refused, 0u);
        for (bool twice : {false, true}) {
            SCOPED_TRACE(twice ? "made again and dropped" : "dropped");
            std::uint32_t const reloads = Base().get_ReloadCount();
            smart_ptr<I_Link> heldLink = Base().get_Link(String(key.link));
            ASSERT_TRUE(heldLink);
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            ASSERT_EQ(ExecOurs(key.drop), 0u);
            if (twice) {
                ASSERT_EQ(ExecOurs(key.makeAgain), 0u);
                ASSERT_EQ(ExecOurs(key.drop), 0u);
            }
            ASSERT_EQ(ExecOurs(key.written), 0u);
            ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
            EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
            // Made again: the link held is the dropped one and says so.
            EXPECT_NE(Base().get_Link(String(key.link)), heldLink);
            EXPECT_EQ(orx::test::ErrorOf([&] { heldLink->CheckUsable(); }), 0x81502u);
            heldLink = nullptr;
            for (bool reopened : {false, true}) {
                SCOPED_TRACE(reopened ? "after a reopen" : "before a reopen");
                EXPECT_EQ(ExecOurs(key.orphan), refused);
                ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
                ASSERT_EQ(ExecOurs(key.keyGone), 0u);
                EXPECT_EQ(DiffRows(RunOursText(key.rows), RunOursText(key.ruled), Compare::kOrdered), "")
                    << "the first rule";
                ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
                EXPECT_EQ(RunOursText(key.rolledBack)[0][0].i, key.rolledBackValue);
                EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
                if (!reopened) Reopen();
            }
        }
    }
}

// A primary key made over a column that took NULLs makes it NOT NULL:
// the ROLLBACK takes the key away and lets the column take NULLs before
// it puts the records back, in place, so the NULLs the transaction
// changed or deleted come back, after a reopen too, and a handle of the
// column taken before BEGIN reads them.
TEST_F(TransactionRollback, APrimaryKeyMadeOverAColumnOfNullsRollsBackWithItsNulls) {
    ASSERT_EQ(ExecOurs("CREATE TABLE n (a INTEGER, b INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO n VALUES (1, NULL), (2, 20), (NULL, 30), (4, NULL)"), 0u);
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    Rows const before = RunOursText("SELECT a, b FROM n ORDER BY b, a");
    for (char const* key : {"ALTER TABLE n ADD PRIMARY KEY (b)", "ALTER TABLE n ADD CONSTRAINT n_k PRIMARY KEY (a)"}) {
        SCOPED_TRACE(key);
        std::uint32_t const reloads = Base().get_ReloadCount();
        smart_ptr<I_TableEx> held = Base().get_Table(String("n"));
        ASSERT_TRUE(held);
        smart_ptr<I_FieldEx> heldB(held->get_Field(String("b")));
        ASSERT_TRUE(heldB);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE n SET a = 3 WHERE a IS NULL"), 0u);
        ASSERT_EQ(ExecOurs("UPDATE n SET b = 10 WHERE a = 1"), 0u);
        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE a = 4"), 0u);
        ASSERT_EQ(ExecOurs(key), 0u);
        ASSERT_EQ(ExecOurs("INSERT INTO n VALUES (5, 50)"), 0u);
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
        EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
        EXPECT_EQ(DiffRows(RunOursText("SELECT a, b FROM n ORDER BY b, a"), before, Compare::kOrdered), "");
        EXPECT_TRUE(heldB->get_Nullable()) << "the column held takes NULLs again";
        EXPECT_EQ(orx::test::ErrorOf([&] { heldB->FindNulls(nullptr); }), 0u);
        EXPECT_EQ(heldB->FindNulls(nullptr)->get_Count(), 2u) << "the column held reads its NULLs";
        EXPECT_FALSE(held->get_PrimaryKey());
        heldB = nullptr;
        held = nullptr;
        EXPECT_EQ(ExecOurs("INSERT INTO n VALUES (NULL, NULL)"), 0u) << "both take NULLs again";
        ASSERT_EQ(ExecOurs("DELETE FROM n WHERE a IS NULL AND b IS NULL"), 0u);
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
        Reopen();
        EXPECT_EQ(DiffRows(RunOursText("SELECT a, b FROM n ORDER BY b"), before, Compare::kOrdered), "")
            << "after a reopen";
    }
}

// The OS seam with every write to a transaction's undo file failing (EIO),
// also one opened before; the other files are written as ever.
class FailingUndoWrites {
public:
    FailingUndoWrites() : mSaved(gpFileSystemOps) {
        sPlain = mSaved;
        mOps = *mSaved;
        mOps.pwrite = [](int fd, void const* buffer, std::size_t n, std::uint64_t pos) -> long long {
            // Its name is gone once it is open: the descriptor tells it.
            char link[512] = {};
            std::string const self = "/proc/self/fd/" + std::to_string(fd);
            ssize_t const length = ::readlink(self.c_str(), link, sizeof link - 1);
            if (length > 0 && std::string(link, static_cast<std::size_t>(length)).find(".undo") != std::string::npos) {
                errno = EIO;
                return -1;
            }
            return sPlain->pwrite(fd, buffer, n, pos);
        };
        gpFileSystemOps = &mOps;
    }
    ~FailingUndoWrites() { gpFileSystemOps = mSaved; }
    FailingUndoWrites(FailingUndoWrites const&) = delete;
    FailingUndoWrites& operator=(FailingUndoWrites const&) = delete;

private:
    static inline FileSystemOps const* sPlain = nullptr;
    FileSystemOps const* mSaved;
    FileSystemOps mOps;
};

// The log's file cannot be written: the statement whose end would write it
// is refused with 0x59506 and leaves nothing, and so is a host's change
// between statements; the transaction goes on with what it had, and its
// ROLLBACK, in place, leaves the state before BEGIN.
TEST_F(TransactionRollback, AFailedWriteOfTheLogsFileRefusesTheStatementAndTheRollbackStillPutsBack) {
    std::string const before = State();
    std::uint32_t const reloads = Base().get_ReloadCount();
    ChangeLog* log = Base().get_ChangeLog();
    ASSERT_TRUE(log);
    log->put_SpillRoom(2);
    ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    ASSERT_EQ(ExecOurs("UPDATE c SET v = 5 WHERE id < 50"), 0u);
    ASSERT_EQ(ExecOurs("DELETE FROM x WHERE id > 20"), 0u);
    std::string const inside = State();
    smart_ptr<I_TableEx> x = db->get_BaseDatabase()->get_Table(String("x"));
    ASSERT_TRUE(x);
    {
        FailingUndoWrites failing;
        EXPECT_EQ(ExecOurs("UPDATE p SET note = 'gone' WHERE id < 5"), 0x59506u);
        EXPECT_EQ(State(), inside) << "the refused statement left nothing";
        EXPECT_EQ(orx::test::ErrorOf([&] { x->DeleteRecord(1); }), 0x59506u) << "a host's change";
        EXPECT_EQ(State(), inside);
        EXPECT_TRUE(Base().get_InTransaction());
    }
    // Written once the disk takes it.
    EXPECT_EQ(ExecOurs("UPDATE p SET note = 'gone' WHERE id < 5"), 0u);
    EXPECT_GT(log->get_SpilledBytes(), 0u);
    ASSERT_EQ(ExecOurs("ROLLBACK"), 0u);
    log->put_SpillRoom(ChangeLog::kSpillRoom);
    EXPECT_EQ(State(), before);
    EXPECT_EQ(Base().get_ReloadCount(), reloads) << "undone in place";
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
    x = nullptr;
    Reopen();
    EXPECT_EQ(State(), before) << "after a reopen";
}

// A ROLLBACK's statement warnings list nothing of the rollback's own work
// (the indexes a rollback read anew builds again), whether it undid in
// place or read the database anew.
TEST_F(TransactionRollback, ARollbackWarnsOfNothingItDidItself) {
    for (char const* change : {"UPDATE c SET v = 3 WHERE id < 50", "CREATE TABLE made (x INTEGER)"}) {
        SCOPED_TRACE(change);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        ASSERT_EQ(ExecOurs(change), 0u);
        smart_ptr<QueryResult> result = db->SqlQueryEx(String("ROLLBACK"), 7);
        ASSERT_TRUE(result);
        std::string warnings;
        if (LogArrayPtr const& w = result->get_Warnings())
            for (std::uint32_t i = 1; i <= w->get_Count(); ++i) warnings += w->get_ItemAt(i).toUtf8() + "\n";
        EXPECT_EQ(warnings, "");
    }
}

}  // namespace

}  // namespace orx::zsql::test
