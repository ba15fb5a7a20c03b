// Seeded random scripts that mix BEGIN, COMMIT and ROLLBACK with data
// changes (records added, changed and deleted, texts around the lengths
// where a text's storage form changes) and schema changes (tables made and
// dropped), against SQLite: after every statement every table of both
// engines holds the same rows. Closing and opening both databases is one
// of the steps: inside a transaction both roll back.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "database/database_imp.h"
#include "sql/definition/node_tbl_constraint.h"
#include "sql/i_sql_statement.h"
#include "sql/sql_environment.h"
#include "sql/transactions/node_transactions.h"
#include "support/diagnose_report.h"
#include "support/error_of.h"
#include "tables/changes/change_log.h"
#include "tables/constraints/i_constrainable.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

using orx::test::ErrorOf;
using SqlNodeRef = smart_ptr<SqlNode>;

TableSpec Small(std::string name) {
    TableSpec spec;
    spec.name = std::move(name);
    spec.columns = {{"id", kTypeLong, 0, false, "INTEGER"},
                    {"a", kTypeLong, 0, true, "INTEGER"},
                    {"s", kTypeVarChar, 600, false, "TEXT"}};
    return spec;
}

class TransactionDifferential : public SqlDifferential {
protected:
    std::mt19937 rng;
    std::map<std::string, TableSpec> tables;
    long long nextId = 1;
    int nextTable = 1;
    bool inTransaction = false;
    std::ostringstream script;

    int Pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    bool Chance(int percent) { return Pick(100) < percent; }

    Cell Text() {
        static int const lengths[] = {0, 1, 7, 300, 511, 512, 513, 600};
        int n = lengths[Pick(8)];
        if (Chance(10)) return Cell::Null();
        return Cell::Text(std::string(static_cast<std::size_t>(n), static_cast<char>('a' + Pick(26))));
    }
    Cell Number() { return Chance(10) ? Cell::Null() : Cell::Int(Pick(201) - 100); }
    Row NewRow() { return {Cell::Int(nextId++), Number(), Text()}; }

    TableSpec& SomeTable() {
        auto it = tables.begin();
        std::advance(it, Pick(static_cast<int>(tables.size())));
        return it->second;
    }

    void Both(std::string const& ours, std::string const& theirs) {
        script << ours << ";\n";
        ASSERT_EQ(ExecOurs(ours), 0u) << ours;
        ASSERT_EQ(ExecSqlite(theirs), SQLITE_OK) << theirs;
    }

    void MakeTable() {
        TableSpec spec = Small("t" + std::to_string(nextTable++));
        for (int i = Pick(4); i-- > 0;) spec.rows.push_back(NewRow());
        script << "-- table " << spec.name << " with " << spec.rows.size() << " rows\n";
        Load(spec);
        spec.rows.clear();
        tables[spec.name] = spec;
    }

    // The schema changes a ROLLBACK undoes in place, by SQL: a table made
    // (with an index now and then) and one dropped.
    void MakeTableBySql() {
        TableSpec spec = Small("t" + std::to_string(nextTable++));
        std::string const columns = "(id INTEGER PRIMARY KEY, a INTEGER, s ";
        Both("CREATE TABLE " + spec.name + " " + columns + "VARCHAR(600))", "CREATE TABLE " + spec.name + columns + "TEXT)");
        if (Chance(50)) Both("CREATE INDEX " + spec.name + "_a ON " + spec.name + " (a)",
                             "CREATE INDEX " + spec.name + "_a ON " + spec.name + " (a)");
        tables[spec.name] = spec;
    }

    void Step() {
        int const what = Pick(100);
        if (what < 10 && !inTransaction) {
            Both("BEGIN TRANSACTION", "BEGIN");
            inTransaction = true;
        } else if (what < 16 && inTransaction) {
            Both("COMMIT", "COMMIT");
            inTransaction = false;
        } else if (what < 22 && inTransaction) {
            Both("ROLLBACK", "ROLLBACK");
            inTransaction = false;
            // What the rollback took away is not known to the generator:
            // the names come from SQLite's schema again.
            ReadTableNames();
        } else if (what < 25) {
            script << "-- reopen\n";
            Reopen();
            inTransaction = false;
            ReadTableNames();
        } else if (what < 30 || tables.empty()) {
            if (Chance(50))
                MakeTable();
            else
                MakeTableBySql();
        } else if (what < 33) {
            std::string name = SomeTable().name;
            if (Chance(50)) {
                script << "-- drop " << name << "\n";
                DropBoth(name);
            } else {
                Both("DROP TABLE " + name, "DROP TABLE " + name);
            }
            tables.erase(name);
        } else {
            DataStep(what);
        }
    }

    // A change of one record (`what` in [33, 100): an add below 65, a
    // change by key below 85, else a delete by key), through the tables in
    // both engines.
    void DataStep(int what) {
        if (what < 65) {
            TableSpec& spec = SomeTable();
            Row row = NewRow();
            script << "-- insert into " << spec.name << " id " << row[0].i << "\n";
            InsertBoth(spec, row);
        } else if (what < 85) {
            TableSpec& spec = SomeTable();
            long long key = 1 + Pick(static_cast<int>(nextId));
            bool number = Chance(50);
            script << "-- update " << spec.name << " id " << key << (number ? " a" : " s") << "\n";
            UpdateBoth(spec, "id", key, number ? "a" : "s", number ? Number() : Text());
        } else {
            TableSpec& spec = SomeTable();
            long long key = 1 + Pick(static_cast<int>(nextId));
            script << "-- delete from " << spec.name << " id " << key << "\n";
            DeleteBoth(spec.name, "id", key);
        }
    }

    // A view or trigger made when it is not there, else dropped, or
    // replaced: OR REPLACE on our side, a drop and a make on SQLite's.
    void MakeDropOrReplace(std::string const& kind, std::string const& name, std::string const& rest, bool exists,
                           bool replace) {
        std::string const make = "CREATE " + kind + " " + name + rest;
        if (replace) {
            Both("CREATE OR REPLACE " + kind + " " + name + rest, "DROP " + kind + " " + name);
            ASSERT_EQ(ExecSqlite(make), SQLITE_OK) << make;
        } else if (exists) {
            Both("DROP " + kind + " " + name, "DROP " + kind + " " + name);
        } else {
            Both(make, make);
        }
    }

    // SQLite's indexes by name, those of its keys aside.
    std::set<std::string> SqliteIndexes() {
        std::set<std::string> out;
        for (Row const& r : RunSqlite("SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
            out.insert(r[0].text);
        return out;
    }

    void ReadTableNames() {
        tables.clear();
        for (Row const& r : RunSqlite("SELECT name FROM sqlite_master WHERE type = 'table'"))
            tables[r[0].text] = Small(r[0].text);
    }
};

TEST_F(TransactionDifferential, RandomScriptsOfTransactionsAnswerAsSqlite) {
#ifdef ZK_SANITIZED
    int const kSeeds = DifferentialSeeds(6);
#else
    int const kSeeds = DifferentialSeeds(24);
#endif
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + kSeeds; ++seed) {
        rng.seed(static_cast<unsigned>(seed));
        script.str("");
        for (int step = 0; step < 50; ++step) {
            Step();
            if (HasFatalFailure()) return;
            std::string diff = DiffEveryTable();
            ASSERT_EQ(diff, "") << "seed " << seed << ", step " << step << ", after\n" << script.str();
        }
        if (inTransaction) {
            Both(seed % 2 ? "COMMIT" : "ROLLBACK", seed % 2 ? "COMMIT" : "ROLLBACK");
            inTransaction = false;
            ReadTableNames();
        }
        ASSERT_EQ(DiffEveryTable(), "") << "seed " << seed << " at its end";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "seed " << seed << "\n" << script.str();
    }
}

// Seeded random scripts of views and triggers made, dropped and replaced
// over tables that stay, with data changes, inside transactions that
// commit or roll back, and reopens: after every step both engines hold the
// same rows in every table (a trigger's count of rows added included) and
// the same views with the same rows. A ROLLBACK is in place, as each of
// these schema changes has its undo. SQLite has no OR REPLACE for views
// and triggers: its side drops and makes the object.
TEST_F(TransactionDifferential, RandomViewsAndTriggersDroppedInsideTransactionsAnswerAsSqlite) {
#ifdef ZK_SANITIZED
    int const kSeeds = DifferentialSeeds(4);
#else
    int const kSeeds = DifferentialSeeds(16);
#endif
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int k = 0; k < 2; ++k) {
        MakeTable();
        std::string const name = "t" + std::to_string(nextTable - 1);
        for (int i = 0; i < 12; ++i) InsertBoth(tables[name], NewRow());
    }
    Both("CREATE TABLE hits (id INTEGER, n INTEGER)", "CREATE TABLE hits (id INTEGER, n INTEGER)");
    Both("INSERT INTO hits VALUES (1, 0)", "INSERT INTO hits VALUES (1, 0)");
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    std::vector<std::string> const tableNames = {"t1", "t2"};
    auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(base);
    auto names = [&](char const* type) {
        std::set<std::string> out;
        for (Row const& r : RunSqlite(std::string("SELECT name FROM sqlite_master WHERE type = '") + type + "'"))
            out.insert(r[0].text);
        return out;
    };
    auto ourNames = [&](bool views) {
        std::set<std::string> out;
        std::uint32_t const n = views ? base->get_ViewCount() : base->get_TriggerCount();
        for (std::uint32_t i = 1; i <= n; ++i)
            out.insert((views ? base->get_View(i)->get_Name() : base->get_Trigger(i)->get_Name()).toUtf8());
        return out;
    };
    for (int seed = first; seed < first + kSeeds; ++seed) {
        rng.seed(static_cast<unsigned>(seed) + 9100u);
        script.str("");
        for (int step = 0; step < 40; ++step) {
            std::set<std::string> const views = names("view"), triggers = names("trigger");
            std::size_t const which = static_cast<std::size_t>(Pick(2));
            std::string const table = tableNames[which];
            // One trigger of a time and event a table (our rule; SQLite
            // takes several): each trigger has its own table.
            std::string const view = "v" + std::to_string(Pick(3)), trigger = "g" + std::to_string(which);
            std::string const bound = std::to_string(Pick(201) - 100);
            std::string const viewQuery = " AS SELECT id, a FROM " + table + " WHERE a > " + bound;
            std::string const triggerBody = " AFTER INSERT ON " + table +
                                            " FOR EACH ROW BEGIN UPDATE hits SET n = n + " +
                                            std::to_string(1 + Pick(5)) + " WHERE id = 1; END";
            int const what = Pick(100);
            if (what < 12 && !inTransaction) {
                Both("BEGIN TRANSACTION", "BEGIN");
                inTransaction = true;
            } else if (what < 17 && inTransaction) {
                Both("COMMIT", "COMMIT");
                inTransaction = false;
            } else if (what < 24 && inTransaction) {
                std::uint32_t const reloads = base->get_ReloadCount();
                Both("ROLLBACK", "ROLLBACK");
                inTransaction = false;
                EXPECT_EQ(base->get_ReloadCount(), reloads) << "seed " << seed << ", step " << step << ": in place";
            } else if (what < 27) {
                script << "-- reopen\n";
                Reopen();
                inTransaction = false;
            } else if (what < 42) {
                bool const exists = views.count(view) > 0;
                MakeDropOrReplace("VIEW", view, viewQuery, exists, exists && what >= 37);
            } else if (what < 57) {
                bool const exists = triggers.count(trigger) > 0;
                MakeDropOrReplace("TRIGGER", trigger, triggerBody, exists, exists && what >= 52);
            } else if (what < 80) {
                // By SQL, so that the triggers fire on both sides.
                std::string const row = "INSERT INTO " + table + " VALUES (" + std::to_string(nextId++) + ", " +
                                        std::to_string(Pick(201) - 100) + ", 'r')";
                Both(row, row);
            } else {
                DataStep(65 + Pick(35));
            }
            if (HasFatalFailure()) return;
            ASSERT_EQ(DiffEveryTable(), "") << "seed " << seed << ", step " << step << ", after\n" << script.str();
            ASSERT_EQ(ourNames(true), names("view")) << "seed " << seed << ", step " << step << "\n" << script.str();
            ASSERT_EQ(ourNames(false), names("trigger")) << "seed " << seed << ", step " << step << "\n" << script.str();
            for (std::string const& v : names("view"))
                ASSERT_EQ(DiffersAsText("SELECT id, a FROM " + v, nullptr, Compare::kMultiset), "")
                    << "seed " << seed << ", step " << step << ": " << v << "\n" << script.str();
        }
        if (inTransaction) {
            Both("ROLLBACK", "ROLLBACK");
            inTransaction = false;
        }
        ASSERT_EQ(DiffEveryTable(), "") << "seed " << seed << " at its end";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "seed " << seed << "\n" << script.str();
    }
}

// Seeded random scripts of indexes made and dropped (over a column that
// takes NULLs and repeats, over texts around their storage forms, over the
// two together), of
// primary keys dropped and of the text column dropped with its index and
// made again, with data changes, inside transactions that commit
// or roll back, and reopens: after every step both engines hold the same
// rows, a search through each index answers as SQLite's, and the indexes
// are the same by name. Every ROLLBACK is in place, as each of these
// schema changes has its undo. SQLite's DROP INDEX names no table; it
// cannot drop a primary key, so its side keeps it and the test checks no
// row its key would refuse.
TEST_F(TransactionDifferential, RandomIndexesDroppedInsideTransactionsAnswerAsSqlite) {
#ifdef ZK_SANITIZED
    int const kSeeds = DifferentialSeeds(4);
#else
    int const kSeeds = DifferentialSeeds(16);
#endif
    int const first = static_cast<int>(DifferentialFirstSeed());
    std::vector<std::string> const tableNames = {"t1", "t2"};
    for (std::string const& name : tableNames) {
        Both("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, a INTEGER, s VARCHAR(600))",
             "CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, a INTEGER, s TEXT)");
        tables[name] = Small(name);
        for (int i = 0; i < 12; ++i) InsertBoth(tables[name], NewRow());
    }
    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(base);
    // Ours by name, the primary keys apart.
    auto ourIndexes = [&] {
        std::set<std::string> out;
        for (std::string const& name : tableNames) {
            smart_ptr<I_TableEx> t = base->get_Table(String::fromUtf8(name));
            auto* list = t ? static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID)) : nullptr;
            for (std::uint16_t k = 1; list && k <= list->get_ConstraintCount(); ++k)
                if (list->get_Constraint(k)->get_Kind() != kConstraint_PrimaryKey)
                    out.insert(list->get_Constraint(k)->get_Name().toUtf8());
        }
        return out;
    };
    auto hasPrimaryKey = [&](std::string const& name) {
        smart_ptr<I_TableEx> t = base->get_Table(String::fromUtf8(name));
        return t && t->get_PrimaryKey();
    };
    for (int seed = first; seed < first + kSeeds; ++seed) {
        rng.seed(static_cast<unsigned>(seed) + 9400u);
        script.str("");
        for (int step = 0; step < 40; ++step) {
            std::set<std::string> const indexes = SqliteIndexes();
            std::string const table = tableNames[static_cast<std::size_t>(Pick(2))];
            int const what = Pick(100);
            if (what < 12 && !inTransaction) {
                Both("BEGIN TRANSACTION", "BEGIN");
                inTransaction = true;
            } else if (what < 17 && inTransaction) {
                Both("COMMIT", "COMMIT");
                inTransaction = false;
            } else if (what < 24 && inTransaction) {
                std::uint32_t const reloads = base->get_ReloadCount();
                Both("ROLLBACK", "ROLLBACK");
                inTransaction = false;
                EXPECT_EQ(base->get_ReloadCount(), reloads) << "seed " << seed << ", step " << step << ": in place";
            } else if (what < 27) {
                script << "-- reopen\n";
                Reopen();
                inTransaction = false;
            } else if (what < 50) {
                // One index a column: over a (NULLs and repeats), over s
                // (texts around their storage forms), or over both.
                std::string const column = Chance(40) ? "a" : (Chance(60) ? "s" : "a, s");
                std::string const index = table + "_" + (column == "a, s" ? "as" : column) + "x";
                if (indexes.count(index))
                    Both("DROP INDEX " + index + " ON " + table, "DROP INDEX " + index);
                else
                    Both("CREATE INDEX " + index + " ON " + table + " (" + column + ")",
                         "CREATE INDEX " + index + " ON " + table + " (" + column + ")");
            } else if (what < 55) {
                if (hasPrimaryKey(table)) {
                    script << "ALTER TABLE " << table << " DROP PRIMARY KEY; -- ours\n";
                    ASSERT_EQ(ExecOurs("ALTER TABLE " + table + " DROP PRIMARY KEY"), 0u);
                }
            } else if (what < 65 && !indexes.count(table + "_asx")) {
                // s dropped with its index and made again empty, at its
                // place (the last), by two statements or by one (SQLite has
                // one action a statement: its side runs two). SQLite
                // refuses to drop an indexed column: its side drops the
                // index first. Mostly indexed.
                std::string const index = table + "_sx";
                if (!indexes.count(index) && Chance(70)) {
                    Both("CREATE INDEX " + index + " ON " + table + " (s)", "CREATE INDEX " + index + " ON " + table + " (s)");
                }
                if (SqliteIndexes().count(index)) {
                    ASSERT_EQ(ExecSqlite("DROP INDEX " + index), SQLITE_OK);
                }
                std::string const drop = "ALTER TABLE " + table + " DROP COLUMN s";
                if (Chance(50)) {
                    Both(drop, drop);
                    Both("ALTER TABLE " + table + " ADD COLUMN s VARCHAR(600)", "ALTER TABLE " + table + " ADD COLUMN s TEXT");
                } else {
                    Both(drop + ", ADD COLUMN s VARCHAR(600)", drop + "; ALTER TABLE " + table + " ADD COLUMN s TEXT");
                }
            } else {
                DataStep(33 + Pick(67));
            }
            if (HasFatalFailure()) return;
            std::string const where = "seed " + std::to_string(seed) + ", step " + std::to_string(step);
            ASSERT_EQ(DiffEveryTable(), "") << where << ", after\n" << script.str();
            ASSERT_EQ(ourIndexes(), SqliteIndexes()) << where << "\n" << script.str();
            for (std::string const& name : tableNames)
                for (char const* search : {" WHERE a = 7", " WHERE a IS NULL", " WHERE a BETWEEN -20 AND 20",
                                           " WHERE id = 5", " WHERE s = ''", " WHERE s > 'm'",
                                           " WHERE a = 7 AND s > 'm'", " WHERE a IS NULL AND s = ''"})
                    ASSERT_EQ(DiffersAsText("SELECT id, a FROM " + name + search, nullptr, Compare::kMultiset), "")
                        << where << ": " << name << search << "\n" << script.str();
        }
        if (inTransaction) {
            Both(seed % 2 ? "COMMIT" : "ROLLBACK", seed % 2 ? "COMMIT" : "ROLLBACK");
            inTransaction = false;
        }
        ASSERT_EQ(DiffEveryTable(), "") << "seed " << seed << " at its end";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "")
            << "seed " << seed << "\n" << script.str();
    }
}

// Transactions bigger than the change log's memory room (a few values up
// to a few hundred, at and past where the log starts writing its file):
// seeded changes of records one by one (the host's) and by statements
// over many (keys swapped in a unique index, texts across their storage
// forms), then ROLLBACK. The rollback is in place, every table and its
// indexes hold what they held at BEGIN, also after a reopen, and the
// diagnose passes; a COMMIT instead keeps what SQLite keeps.
TEST_F(TransactionDifferential, TransactionsPastTheLogsMemoryRollBackInPlaceFromItsFile) {
#ifdef ZK_SANITIZED
    int const kSeeds = DifferentialSeeds(6);
#else
    int const kSeeds = DifferentialSeeds(24);
#endif
    int const first = static_cast<int>(DifferentialFirstSeed());
    std::size_t const rooms[] = {1, 6, 7, 40, 300};
    for (int seed = first; seed < first + kSeeds; ++seed) {
        rng.seed(static_cast<unsigned>(seed) + 7000u);
        script.str("");
        if (tables.empty())
            for (int k = 0; k < 2; ++k) {
                MakeTable();
                std::string const name = "t" + std::to_string(nextTable - 1);
                for (int i = 0; i < 30; ++i) InsertBoth(tables[name], NewRow());
                // Its a is indexed already.
                std::string const index = "CREATE UNIQUE INDEX " + name + "_id ON " + name + " (id)";
                Both(index, index);
            }
        // The seeds keep what the committed ones before them left: rows whose
        // a is NULL or whose id went below 0 gather, which no change of a
        // later seed reaches, so that its changes might meet only records it
        // added and leave no image to spill. Each table gets records they
        // reach, up to 30, before the transaction.
        for (auto& [name, spec] : tables) {
            long long const reached =
                RunSqlite("SELECT COUNT(*) FROM " + name + " WHERE a IS NOT NULL AND id > 0").at(0).at(0).i;
            for (long long i = reached; i < 30; ++i) InsertBoth(spec, NewRow());
        }
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
        auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
        ASSERT_TRUE(base);
        ChangeLog* log = base->get_ChangeLog();
        ASSERT_TRUE(log);
        std::size_t const room = rooms[seed % 5];
        log->put_SpillRoom(room);
        std::uint32_t const reloads = base->get_ReloadCount();
        bool const commit = seed % 4 == 0;
        Both("BEGIN TRANSACTION", "BEGIN");
        for (int step = 0; step < 40; ++step) {
            std::string const name = SomeTable().name;
            int const k = Pick(201) - 100;
            switch (Pick(6)) {
                case 0: {
                    std::string const text = "UPDATE " + name + " SET id = -id WHERE a > " + std::to_string(k);
                    Both(text, text);
                    break;
                }
                case 1: {
                    std::string const text = "UPDATE " + name + " SET s = '" + std::string(static_cast<std::size_t>(505 + Pick(10)), 'w') +
                                             "', a = a + 1 WHERE a < " + std::to_string(k);
                    Both(text, text);
                    break;
                }
                case 2: {
                    std::string const text = "DELETE FROM " + name + " WHERE a BETWEEN " + std::to_string(k) + " AND " + std::to_string(k + 15);
                    Both(text, text);
                    break;
                }
                default: DataStep(33 + Pick(67));
            }
            if (HasFatalFailure()) return;
        }
        if (room <= 40) {
            EXPECT_GT(log->get_SpilledBytes(), 0u) << "seed " << seed;
        }
        std::string const end = commit ? "COMMIT" : "ROLLBACK";
        Both(end, end);
        EXPECT_EQ(log->get_SpilledBytes(), 0u) << "the file goes with the transaction";
        EXPECT_EQ(base->get_ReloadCount(), reloads) << "seed " << seed << ": in place";
        log->put_SpillRoom(ChangeLog::kSpillRoom);
        ASSERT_EQ(DiffEveryTable(), "") << "seed " << seed << "\n" << script.str();
        for (auto const& [name, spec] : tables)
            for (std::string const& query : {"SELECT id FROM " + name + " WHERE a BETWEEN -30 AND 30",
                                             "SELECT a FROM " + name + " WHERE id > 10"})
                EXPECT_EQ(DiffersAsText(query, nullptr, Compare::kMultiset), "") << "seed " << seed << ": " << query;
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "seed " << seed;
        Reopen();
        ASSERT_EQ(DiffEveryTable(), "") << "seed " << seed << " after a reopen";
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "seed " << seed;
    }
}

// A changed rollback on one side is caught: the comparison sees it.
TEST_F(TransactionDifferential, ARollbackThatKeptItsChangesWouldBeCaught) {
    MakeTable();
    TableSpec spec = tables.begin()->second;
    Both("BEGIN TRANSACTION", "BEGIN");
    InsertBoth(spec, NewRow());
    Both("COMMIT", "ROLLBACK");
    EXPECT_NE(DiffEveryTable(), "");
}

// The statements out of turn: each refusal is coded and changes nothing.
TEST_F(TransactionDifferential, StatementsOutOfTurnAreRefusedAsSqliteRefusesThem) {
    MakeTable();
    TableSpec spec = tables.begin()->second;
    struct Case {
        char const* ours;
        char const* sqlite;
        std::uint32_t code;
    };
    Both("BEGIN TRANSACTION", "BEGIN");
    InsertBoth(spec, NewRow());
    for (Case c : {Case{"BEGIN TRANSACTION", "BEGIN", 0xA000u}, Case{"BEGIN TRAN t1", "BEGIN", 0xA000u}}) {
        EXPECT_EQ(ExecOurs(c.ours), c.code) << c.ours;
        EXPECT_NE(ExecSqlite(c.sqlite), SQLITE_OK) << c.sqlite;
        EXPECT_EQ(DiffEveryTable(), "") << c.ours;
    }
    Both("ROLLBACK", "ROLLBACK");
    EXPECT_EQ(ExecOurs("ROLLBACK"), 0xA000u);
    EXPECT_NE(ExecSqlite("ROLLBACK"), SQLITE_OK);
    // COMMIT outside a transaction commits what is there (SQLite refuses it).
    EXPECT_EQ(ExecOurs("COMMIT WORK"), 0u);
    EXPECT_EQ(DiffEveryTable(), "");
}

// What saw the rolled-back changes keeps working and reads the database as
// the rollback left it: a cursor made before the transaction, one made
// inside it (a record the rollback took away says so when the walk reaches
// it, as one another statement deleted would), a prepared statement, a
// plan of the pool, and the statements after a ROLLBACK in one prepared
// text.
TEST_F(TransactionDifferential, CursorsAndStatementsHeldAcrossARollbackReadWhatItLeft) {
    MakeTable();
    TableSpec spec = tables.begin()->second;
    for (int i = 0; i < 3; ++i) InsertBoth(spec, NewRow());
    std::string const all = "SELECT * FROM " + spec.name;
    smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(all));
    EXPECT_EQ(statement->SqlSelect()->get_RecordCount(), 3u);
    smart_ptr<I_Cursor> before = db->SqlSelect(String::fromUtf8(all));
    Both("BEGIN TRANSACTION", "BEGIN");
    UpdateBoth(spec, "id", nextId - 2, "s", Cell::Text("changed inside"));
    InsertBoth(spec, NewRow());
    smart_ptr<I_Cursor> held = db->SqlSelect(String::fromUtf8(all));
    EXPECT_EQ(held->get_RecordCount(), 4u);
    EXPECT_EQ(statement->SqlSelect()->get_RecordCount(), 4u);
    Both("ROLLBACK", "ROLLBACK");
    Rows const now = RunSqlite(all);
    EXPECT_EQ(DiffRows(ReadCursor(*before), now, Compare::kMultiset), "");
    Rows heldRows;
    ASSERT_TRUE(held->FirstRecord());
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            ASSERT_TRUE(held->NextRecord());
        }
        heldRows.push_back(CursorRow(*held));
    }
    EXPECT_EQ(DiffRows(heldRows, now, Compare::kMultiset), "");
    EXPECT_EQ(ErrorOf([&] { held->put_Position(4); }), 0x70504u) << "the record the rollback took away";
    held = nullptr;
    before = nullptr;
    EXPECT_EQ(statement->SqlSelect()->get_RecordCount(), 3u);
    db->RemoveStatement(*statement);
    EXPECT_EQ(DiffEveryTable(), "");

    // A prepared ROLLBACK runs, and so do the statements after one.
    smart_ptr<I_SqlStatement> rollback = db->CreateStatement(String("ROLLBACK"));
    Both("BEGIN TRANSACTION", "BEGIN");
    InsertBoth(spec, NewRow());
    rollback->SqlExecute();
    ASSERT_EQ(ExecSqlite("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(DiffEveryTable(), "");
    smart_ptr<I_SqlStatement> script = db->CreateStatement(String::fromUtf8("ROLLBACK; " + all));
    Both("BEGIN TRANSACTION", "BEGIN");
    InsertBoth(spec, NewRow());
    EXPECT_EQ(ErrorOf([&] { script->SqlSelect(); }), 0u);
    ASSERT_EQ(ExecSqlite("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(DiffEveryTable(), "");
    db->RemoveStatement(*rollback);
    db->RemoveStatement(*script);
}

// A transaction that dropped a table it did not make, which a link made
// inside joins, reads the database anew at its ROLLBACK (a link made has
// no undo in place): what a host held of it says so with a coded error,
// a table the transaction made is not found, and statements prepared
// against what went are refused.
TEST_F(TransactionDifferential, ARollbackOfASchemaChangeLetsGoWhatWasHeld) {
    MakeTable();
    TableSpec spec = tables.begin()->second;
    for (int i = 0; i < 3; ++i) InsertBoth(spec, NewRow());
    MakeTable();
    MakeTable();
    std::string const dropped = "t2", droppedLater = "t3";
    std::string const all = "SELECT * FROM " + spec.name;
    Both("BEGIN TRANSACTION", "BEGIN");
    Both("CREATE TABLE made_inside (x INTEGER)", "CREATE TABLE made_inside (x INTEGER)");
    Both("CREATE BINARY LINK lk ON TABLES (" + droppedLater + ", " + dropped + ") AS MANY TO MANY", "SELECT 1");
    Both("DROP TABLE " + dropped, "DROP TABLE " + dropped);
    smart_ptr<I_TableEx> made = db->get_BaseDatabase()->get_Table(String("made_inside"));
    ASSERT_TRUE(made);
    smart_ptr<I_Cursor> held = db->SqlSelect(String::fromUtf8(all));
    smart_ptr<I_TableEx> kept = db->get_BaseDatabase()->get_Table(String::fromUtf8(spec.name));
    Both("ROLLBACK", "ROLLBACK");
    // Every call of the held cursor that would answer rows or columns says
    // its rows went; none answers an empty result.
    std::vector<std::pair<char const*, std::function<void()>>> const cursorCalls = {
        {"FirstRecord", [&] { held->FirstRecord(); }},
        {"NextRecord", [&] { held->NextRecord(); }},
        {"get_RecordCount", [&] { held->get_RecordCount(); }},
        {"get_FieldCount", [&] { held->get_FieldCount(); }},
        {"get_Field", [&] { held->get_Field(String("id")); }},
        {"get_FieldEx", [&] { held->get_FieldEx(1); }},
        {"put_Position", [&] { held->put_Position(1); }},
        {"get_EOF", [&] { held->get_EOF(); }},
    };
    for (auto const& [what, call] : cursorCalls) EXPECT_EQ(ErrorOf(call), 0x56504u) << what;
    // So does every call of the kept table that reaches its rows or its
    // definition: the database is open, the object was read anew.
    std::vector<std::pair<char const*, std::function<void()>>> const tableCalls = {
        {"get_RecordCount", [&] { kept->get_RecordCount(); }},
        {"FirstRecord", [&] { kept->FirstRecord(); }},
        {"get_Field", [&] { kept->get_Field(String("id")); }},
        {"get_FieldEx", [&] { kept->get_FieldEx(1); }},
        {"get_FieldCount", [&] { kept->get_FieldCount(); }},
    };
    for (auto const& [what, call] : tableCalls) EXPECT_EQ(ErrorOf(call), 0xA000u) << what << ": read anew, not closed";
    EXPECT_EQ(db->get_BaseDatabase()->get_Table(String::fromUtf8(spec.name))->get_RecordCount(), 3u);
    EXPECT_EQ(ErrorOf([&] { made->get_RecordCount(); }), 0x70503u) << "the table the transaction made is gone";
    EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String("made_inside")));
    EXPECT_TRUE(db->get_BaseDatabase()->get_Table(String::fromUtf8(dropped))) << "the dropped table is back";
    EXPECT_EQ(DiffEveryTable(), "");
    smart_ptr<I_SqlStatement> script =
        db->CreateStatement(String::fromUtf8("CREATE BINARY LINK lk ON TABLES (" + spec.name + ", " + droppedLater +
                                             ") AS MANY TO MANY; DROP TABLE " + droppedLater + "; ROLLBACK; " + all));
    Both("BEGIN TRANSACTION", "BEGIN");
    EXPECT_EQ(ErrorOf([&] { script->SqlExecute(); }), 0xA000u);
    ASSERT_EQ(ExecSqlite("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(DiffEveryTable(), "");
    db->RemoveStatement(*script);
}

// A transaction whose schema changes all have their undo rolls back in
// place: a cursor and a table handle of a table it did not make keep
// working and read the state before BEGIN, one of a table it made says the
// table went, and the statements after the ROLLBACK in one prepared text
// run.
TEST_F(TransactionDifferential, ARollbackOfTablesMadeInsideKeepsWhatWasHeld) {
    MakeTable();
    TableSpec spec = tables.begin()->second;
    for (int i = 0; i < 3; ++i) InsertBoth(spec, NewRow());
    std::string const all = "SELECT * FROM " + spec.name;
    Database_imp& base = *dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    std::uint32_t const reloads = base.get_ReloadCount();
    smart_ptr<I_Cursor> before = db->SqlSelect(String::fromUtf8(all));
    Both("BEGIN TRANSACTION", "BEGIN");
    Both("CREATE TABLE made_inside (x INTEGER PRIMARY KEY, y VARCHAR(10))",
         "CREATE TABLE made_inside (x INTEGER PRIMARY KEY, y TEXT)");
    Both("CREATE INDEX made_y ON made_inside (y)", "CREATE INDEX made_y ON made_inside (y)");
    Both("INSERT INTO made_inside VALUES (1, 'a'), (2, NULL)", "INSERT INTO made_inside VALUES (1, 'a'), (2, NULL)");
    InsertBoth(spec, NewRow());
    smart_ptr<I_TableEx> made = db->get_BaseDatabase()->get_Table(String("made_inside"));
    ASSERT_TRUE(made);
    smart_ptr<I_Cursor> overMade = db->SqlSelect(String("SELECT * FROM made_inside"));
    smart_ptr<I_Cursor> held = db->SqlSelect(String::fromUtf8(all));
    smart_ptr<I_TableEx> kept = db->get_BaseDatabase()->get_Table(String::fromUtf8(spec.name));
    Both("ROLLBACK", "ROLLBACK");
    EXPECT_EQ(base.get_ReloadCount(), reloads) << "undone in place";
    Rows const now = RunSqlite(all);
    EXPECT_EQ(DiffRows(ReadCursor(*before), now, Compare::kMultiset), "");
    EXPECT_EQ(kept->get_RecordCount(), 3u);
    ASSERT_TRUE(held->FirstRecord());
    EXPECT_EQ(ErrorOf([&] { made->get_RecordCount(); }), 0x70503u) << "the table the transaction made is gone";
    EXPECT_EQ(ErrorOf([&] { made->get_Field(String("x")); }), 0x70503u);
    EXPECT_EQ(ErrorOf([&] { overMade->FirstRecord(); }), 0x56504u) << "a cursor over it went with it";
    EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String("made_inside")));
    EXPECT_EQ(DiffEveryTable(), "");
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
    // The names are free again, and the statements after a ROLLBACK run.
    smart_ptr<I_SqlStatement> script = db->CreateStatement(
        String::fromUtf8("CREATE TABLE made_inside (x INTEGER); ROLLBACK; " + all));
    Both("BEGIN TRANSACTION", "BEGIN");
    EXPECT_EQ(ErrorOf([&] { script->SqlSelect(); }), 0u);
    ASSERT_EQ(ExecSqlite("ROLLBACK"), SQLITE_OK);
    EXPECT_EQ(base.get_ReloadCount(), reloads) << "undone in place";
    EXPECT_EQ(DiffEveryTable(), "");
    db->RemoveStatement(*script);
    held = nullptr;
    overMade = nullptr;
    before = nullptr;
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "");
    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << "after a reopen";
}

// READ ONLY by SQL: the changes inside are refused with the read-only
// code and leave nothing; the mode ends with the transaction.
TEST_F(TransactionDifferential, SetTransactionReadOnlyRefusesTheChangesInside) {
    MakeTable();
    TableSpec spec = tables.begin()->second;
    InsertBoth(spec, NewRow());
    EXPECT_EQ(ExecOurs("SET TRANSACTION READ ONLY, ISOLATION LEVEL SERIALIZABLE"), 0u);
    EXPECT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
    smart_ptr<I_TableEx> t = db->get_BaseDatabase()->get_Table(String::fromUtf8(spec.name));
    t->SetBlank(kValueAccessNew);
    EXPECT_EQ(ErrorOf([&] { t->AddRecord(); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { db->get_BaseDatabase()->CreateTable(String("w")); }), 0x51503u);
    EXPECT_EQ(ExecOurs("SET TRANSACTION READ WRITE"), 0xA000u) << "the mode stays once a change was refused";
    EXPECT_EQ(ExecOurs("COMMIT"), 0u);
    EXPECT_EQ(DiffEveryTable(), "");
    // The next transaction writes again.
    Both("BEGIN TRANSACTION", "BEGIN");
    InsertBoth(spec, NewRow());
    Both("COMMIT", "COMMIT");
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "");
}

// A change refused inside a read-only transaction leaves nothing behind,
// the pairs of a foreign key's link included: the join over the key and
// the diagnose answer as before it, inside the transaction and after.
TEST_F(TransactionDifferential, ARefusedChangeOfAReadOnlyTransactionLeavesTheLinksAsTheyWere) {
    for (char const* text : {"CREATE TABLE P (id INTEGER PRIMARY KEY)", "CREATE TABLE C (p INTEGER REFERENCES P (id))",
                             "INSERT INTO P VALUES (1)", "INSERT INTO C VALUES (1)"})
        Both(text, text);
    std::string const join = "SELECT COUNT(*) FROM P JOIN C ON C.p = P.id";
    for (char const* refused : {"DELETE FROM C", "DELETE FROM P", "UPDATE C SET p = NULL", "INSERT INTO C VALUES (1)"}) {
        ASSERT_EQ(ExecOurs("SET TRANSACTION READ ONLY"), 0u);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        EXPECT_EQ(ExecOurs(refused), 0x51503u) << refused;
        EXPECT_EQ(DiffersAsText(join, nullptr, Compare::kOrdered), "") << refused;
        EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low)) << refused;
        EXPECT_EQ(ExecOurs("COMMIT"), 0u);
        EXPECT_EQ(DiffersAsText(join, nullptr, Compare::kOrdered), "") << refused;
        EXPECT_EQ(DiffEveryTable(), "") << refused;
    }
}

// An UPDATE that matches no row answers the same inside a read-only
// transaction whichever way it takes: one column computed from the row (a
// column at a time over the set), two columns (row by row).
TEST_F(TransactionDifferential, AnUpdateOfNoRowInAReadOnlyTransactionAnswersAsRowByRow) {
    for (char const* text : {"CREATE TABLE P (id INTEGER PRIMARY KEY, v INTEGER, w INTEGER)", "INSERT INTO P VALUES (1, 2, 3)"})
        Both(text, text);
    for (char const* update : {"UPDATE P SET v = v + 1 WHERE id > 5", "UPDATE P SET v = v + 1, w = w WHERE id > 5"}) {
        ASSERT_EQ(ExecOurs("SET TRANSACTION READ ONLY"), 0u);
        ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
        EXPECT_EQ(ExecOurs(update), 0u) << update;
        EXPECT_EQ(ExecOurs("COMMIT"), 0u);
        EXPECT_EQ(DiffEveryTable(), "") << update;
    }
}

// Without a database the statements that act on one refuse; SET
// TRANSACTION has nothing to set.
TEST_F(TransactionDifferential, WithoutADatabaseTheStatementsRefuse) {
    SqlEnvironment env(nullptr, String(), smart_ptr<BindValues>());
    smart_ptr<SqlNode> nodes[] = {SqlNodeRef(make_transaction_start(String("t1")).get()),
                                  SqlNodeRef(make_node_commit().get()), SqlNodeRef(make_node_rollback().get())};
    for (auto const& node : nodes) EXPECT_EQ(ErrorOf([&] { node->ExecuteSql(env, nullptr); }), 0x51505u);
    smart_ptr<Node_Transaction> set = make_node_transaction();
    EXPECT_EQ(ErrorOf([&] { set->ExecuteSql(env, nullptr); }), 0u);
}

// CREATE [UNIQUE] INDEX over a text column that a sort indexed for itself
// (an ORDER BY on it, before BEGIN or inside the transaction), with
// changes around it, outside a transaction, committed or rolled back:
// both engines then hold the same rows and answer each query alike, by
// the index and by the order, have the same indexes by name (the sort's
// own aside), take or refuse the statement again alike, also after a
// reopen, and the diagnose passes. A statement refused over repeats
// leaves the sort its index.
TEST_F(TransactionDifferential, AnIndexOverAColumnASortIndexedForItselfAnswersAsSqlite) {
    enum class Around { kOutside, kCommit, kRollback };
    auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
    ASSERT_TRUE(base);
    auto field = [&](char const* name) { return base->get_Table(String("s"))->get_Field(String(name)); };
    // Ours by name, the primary key and the sort's own indexes aside.
    auto ourIndexes = [&] {
        std::set<std::string> out;
        smart_ptr<I_TableEx> t = base->get_Table(String("s"));
        auto* list = t ? static_cast<I_Constrainable*>(t->QueryInterface(I_Constrainable::kIID)) : nullptr;
        for (std::uint16_t k = 1; list && k <= list->get_ConstraintCount(); ++k) {
            smart_ptr<I_Constraint> c = list->get_Constraint(k);
            if (c->get_Kind() == kConstraint_PrimaryKey || IndexedBySortOnly(*c->get_FieldEx(1))) continue;
            out.insert(c->get_Name().toUtf8());
        }
        return out;
    };
    std::vector<std::string> const queries = {
        "SELECT id, v FROM s ORDER BY v, id", "SELECT id, w FROM s ORDER BY w", "SELECT id FROM s WHERE v = 'a'",
        "SELECT id FROM s WHERE v > 'b' ORDER BY id", "SELECT id FROM s WHERE w = 'q'", "SELECT id FROM s WHERE v IS NULL",
        "SELECT id FROM s WHERE w BETWEEN 'p' AND 'r' ORDER BY id"};
    for (bool sortInside : {false, true}) {
        for (char const* index : {"CREATE INDEX sx ON s (v)", "CREATE UNIQUE INDEX sx ON s (v)",
                                  "CREATE UNIQUE INDEX sx ON s (w)", "CREATE INDEX sx ON s (w)"}) {
            for (Around around : {Around::kOutside, Around::kCommit, Around::kRollback}) {
                if (sortInside && around == Around::kOutside) continue;
                std::string const where = std::string(sortInside ? "sorted inside; " : "sorted before; ") + index +
                                          "; " + std::to_string(static_cast<int>(around));
                SCOPED_TRACE(where);
                ExecOurs("DROP TABLE IF EXISTS s");
                ExecSqlite("DROP TABLE IF EXISTS s");
                Both("CREATE TABLE s (id INTEGER PRIMARY KEY, a INTEGER, v VARCHAR(20), w VARCHAR(20))",
                     "CREATE TABLE s (id INTEGER PRIMARY KEY, a INTEGER, v TEXT, w TEXT)");
                Both("INSERT INTO s VALUES (1, 5, 'e', 'q'), (2, NULL, 'a', 'r'), (3, 5, 'c', NULL), (4, -1, 'a', 'p'), "
                     "(5, 9, NULL, 's')",
                     "INSERT INTO s VALUES (1, 5, 'e', 'q'), (2, NULL, 'a', 'r'), (3, 5, 'c', NULL), (4, -1, 'a', 'p'), "
                     "(5, 9, NULL, 's')");
                ASSERT_EQ(ExecOurs("COMMIT"), 0u);
                auto sort = [&] {
                    for (char const* q : {"SELECT id, v, w FROM s ORDER BY v, id", "SELECT id, w FROM s ORDER BY w"})
                        EXPECT_EQ(DiffersAsText(q, nullptr, Compare::kOrdered), "") << q;
                    EXPECT_TRUE(IndexedBySortOnly(*field("v")) && IndexedBySortOnly(*field("w")));
                };
                if (!sortInside) {
                    sort();
                    ASSERT_EQ(ExecOurs("COMMIT"), 0u);
                }
                if (around != Around::kOutside) Both("BEGIN TRANSACTION", "BEGIN");
                if (sortInside) sort();
                Both("UPDATE s SET a = 7 WHERE id = 4", "UPDATE s SET a = 7 WHERE id = 4");
                std::uint32_t const ours = ExecOurs(index);
                int const theirs = ExecSqlite(index);
                ASSERT_EQ(ours == 0, theirs == SQLITE_OK) << std::hex << ours;
                if (ours != 0) {
                    EXPECT_TRUE(IndexedBySortOnly(*field("v"))) << "the refused statement left the sort its index";
                }
                Both("INSERT INTO s VALUES (6, 5, 'c', 't')", "INSERT INTO s VALUES (6, 5, 'c', 't')");
                if (around != Around::kOutside) {
                    char const* const end = around == Around::kCommit ? "COMMIT" : "ROLLBACK";
                    Both(end, end);
                }
                for (int round = 0; round < 2; ++round) {
                    SCOPED_TRACE(round);
                    EXPECT_EQ(DiffEveryTable(), "");
                    for (std::string const& q : queries)
                        EXPECT_EQ(DiffersAsText(q, nullptr, Compare::kOrdered), "") << q;
                    EXPECT_EQ(ourIndexes(), SqliteIndexes());
                    EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "");
                    Reopen();
                    base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
                    ASSERT_TRUE(base);
                }
                std::uint32_t const again = ExecOurs(index);
                EXPECT_EQ(again == 0, ExecSqlite(index) == SQLITE_OK) << std::hex << again;
                EXPECT_EQ(ourIndexes(), SqliteIndexes());
                EXPECT_EQ(DiffersAsText("SELECT id FROM s WHERE v = 'c' ORDER BY id", nullptr, Compare::kOrdered), "");
            }
        }
    }
}

// A column dropped inside BEGIN ... COMMIT from a table no statement read
// since the database opened (its files still put off until their first
// use): the COMMIT takes it and leaves no file behind, and a ROLLBACK
// keeps it, for each kind of column, empty tables and tables with rows.
TEST_F(TransactionDifferential, AColumnDroppedInsideATransactionAfterAReopenLeavesNoFile) {
    struct Case {
        char const* column;  // ours; SQLite's is the same but for VARCHAR
        char const* sqlite;
        char const* index;   // made over the column before the reopen, dropped before it
        bool rows;
        char const* end;
    };
    std::vector<Case> const cases = {
        {"w INTEGER", "w INTEGER", nullptr, false, "COMMIT"},
        {"w INTEGER", "w INTEGER", nullptr, true, "COMMIT"},
        {"w VARCHAR(20)", "w TEXT", nullptr, false, "COMMIT"},
        {"w VARCHAR(20)", "w TEXT", "CREATE INDEX t_w ON t (w)", false, "COMMIT"},
        {"w TEXT", "w TEXT", nullptr, false, "COMMIT"},
        {"w BLOB", "w BLOB", nullptr, false, "COMMIT"},
        {"w INTEGER", "w INTEGER", nullptr, false, "ROLLBACK"},
        {"w BLOB", "w BLOB", nullptr, false, "ROLLBACK"},
    };
    for (Case const& c : cases) {
        std::string const what = std::string(c.column) + (c.index ? " indexed" : "") + (c.rows ? " with rows" : "") + ", " + c.end;
        Both(std::string("CREATE TABLE t (id INTEGER, v INTEGER, ") + c.column + ")",
             std::string("CREATE TABLE t (id INTEGER, v INTEGER, ") + c.sqlite + ")");
        if (c.index) Both(c.index, c.index);
        if (c.rows) Both("INSERT INTO t VALUES (1, 2, NULL)", "INSERT INTO t VALUES (1, 2, NULL)");
        ASSERT_EQ(ExecOurs("COMMIT"), 0u) << what;
        Reopen();
        Both("BEGIN TRANSACTION", "BEGIN");
        if (c.index) Both("DROP INDEX t_w ON t", "DROP INDEX t_w");
        Both("ALTER TABLE t DROP COLUMN w", "ALTER TABLE t DROP COLUMN w");
        EXPECT_EQ(ExecOurs(c.end), 0u) << what;
        ASSERT_EQ(ExecSqlite(c.end), SQLITE_OK) << what;
        Reopen();
        EXPECT_EQ(DiffEveryTableColumns(), "") << what;
        EXPECT_EQ(DiffEveryTable(), "") << what;
        EXPECT_EQ(orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low), "") << what;
        Both("DROP TABLE t", "DROP TABLE t");
        ASSERT_EQ(ExecOurs("COMMIT"), 0u) << what;
    }
}

// Seeded random scripts of what users write inside BEGIN ... COMMIT and
// BEGIN ... ROLLBACK, into both engines as SQL text: adds, changes and
// deletes by key and by range, and MERGE of one source row and of several,
// over a table with a UNIQUE key,
// a NOT NULL, a CHECK, a SMALLINT, texts past a page and BLOBs, a row
// trigger whose body may refuse the row, and four tables referring to its
// key (CASCADE, SET NULL, RESTRICT, NO ACTION), the last with AFTER INSERT,
// UPDATE and DELETE statement triggers writing a log; statements refused in the
// middle (a key twice, a NULL, a CHECK, a value past its column's range or
// length, a missing or still referred key, the trigger's body) with the
// transaction going on; indexes made and
// dropped and columns added, dropped and renamed inside; a prepared SELECT
// and a prepared UPDATE by key made before the transaction, run inside and
// after it with other binds; a change log that spills to its file after a
// few records in some seeds; reopens. After every step every table holds
// SQLite's rows; after each COMMIT, ROLLBACK and reopen the reads through
// each index answer as SQLite's. Where the dialects differ: SQLite has no
// MERGE (its side runs the upsert INSERT ... ON CONFLICT DO UPDATE, the
// same change for one source row, INSERT ... SELECT ... ON CONFLICT for
// several with distinct ids), no statement triggers (its side writes the
// log row after each statement on c4 it took), no SMALLINT range and no VARCHAR
// length (its side has CHECKs that refuse what ours refuses), its DROP
// INDEX names no table, and a column is renamed by ALTER a RENAME b on
// ours, RENAME COLUMN a TO b on SQLite's.
class TransactionScripts : public TransactionDifferential {
protected:
    struct Parts {
        std::string ours, theirs;
    };
    SeededPicks* picks = nullptr;
    std::ostringstream log;
    bool indexS = false, columnW = false, renamedV = false, tableX = false, inside = false, reopened = false;

    int P(int n) { return picks->Pick(n); }
    bool C(int percent) { return picks->Chance(percent); }
    std::string Key() { return std::to_string(1 + P(12)); }
    std::string Int() {
        static char const* const values[] = {"0", "1", "-1", "7", "32767", "32768", "-5", "NULL", "40000", "3"};
        return values[P(10)];
    }
    std::string Chars(std::size_t n) { return "'" + std::string(n, static_cast<char>('a' + P(26))) + "'"; }
    std::string ShortText() {
        static std::size_t const lengths[] = {0, 1, 5, 39, 40, 41};
        return C(10) ? "NULL" : Chars(lengths[P(6)]);
    }
    std::string LongText() {
        static std::size_t const lengths[] = {0, 3, 4000, 9000};
        return C(10) ? "NULL" : Chars(lengths[P(4)]);
    }
    std::string Blob() {
        static std::size_t const lengths[] = {0, 2, 3000, 7000};
        if (C(10)) return "NULL";
        std::string const byte = std::string(1, "0123456789ABCDEF"[P(16)]) + "7";
        std::string hex;
        for (std::size_t i = lengths[P(4)]; i-- > 0;) hex += byte;
        return "x'" + hex + "'";
    }
    // The statement for the script: a run of one character or byte past
    // 50 shown as <count x what>.
    static std::string Compact(std::string const& text) {
        std::string out;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t step = text.compare(i, 2, "x'") == 0 ? 0 : 1;
            std::size_t j = i;
            if (step == 0 && i + 3 < text.size()) {
                out += "x'";
                i += 2;
                j = i;
                while (j + 1 < text.size() && text.compare(j, 2, text, i, 2) == 0) j += 2;
                if ((j - i) / 2 > 50) out += "<" + std::to_string((j - i) / 2) + " x " + text.substr(i, 2) + ">";
                else out += text.substr(i, j - i);
                i = j;
                continue;
            }
            while (j < text.size() && text[j] == text[i]) ++j;
            if (j - i > 50) out += "<" + std::to_string(j - i) + " x " + text[i] + ">";
            else out += text.substr(i, j - i);
            i = j;
        }
        return out;
    }
    std::string Child() { return "c" + std::to_string(1 + P(4)); }

    std::string Run(std::string const& ours, std::string const& theirs = {}) {
        log << Compact(ours) << ";\n";
        std::string const d = DiffersAsChange(ours, theirs.empty() ? nullptr : theirs.c_str());
        if (lastChangeRefused) log << "  -- refused by both: " << std::hex << lastChangeCode << std::dec << "\n";
        return d;
    }
    std::string Ddl(std::string const& ours, std::string const& theirs = {}) {
        log << ours << ";\n";
        if (std::uint32_t code = ExecOurs(ours)) return ours + ": ours refused " + std::to_string(code);
        if (ExecSqlite(theirs.empty() ? ours : theirs) != SQLITE_OK)
            return (theirs.empty() ? ours : theirs) + ": SQLite refused: " + sqlite3_errmsg(peer);
        return {};
    }

    void MakeSchema() {
        static char const* const rules[] = {"ON DELETE CASCADE ON UPDATE CASCADE", "ON DELETE SET NULL ON UPDATE SET NULL",
                                            "ON DELETE RESTRICT ON UPDATE RESTRICT", ""};
        std::string const p = "CREATE TABLE p (id INTEGER PRIMARY KEY, u INTEGER UNIQUE, n INTEGER NOT NULL, ";
        ASSERT_EQ(Ddl(p + "c SMALLINT CHECK (c >= 0), s VARCHAR(40), t TEXT, b BLOB)",
                      p + "c INTEGER CHECK (c >= 0 AND c <= 32767), s TEXT CHECK (length(s) <= 40), t TEXT, b BLOB)"),
                  "");
        ASSERT_EQ(Ddl("CREATE INDEX p_n ON p (n)"), "");
        ASSERT_EQ(Ddl("CREATE TABLE hits (id INTEGER, n INTEGER)"), "");
        ASSERT_EQ(Ddl("INSERT INTO hits VALUES (1, 0)"), "");
        ASSERT_EQ(Ddl("CREATE TABLE src (id INTEGER, n INTEGER, u INTEGER)"), "");
        ASSERT_EQ(Ddl("INSERT INTO src VALUES (1, 1, 1)"), "");
        ASSERT_EQ(Ddl("CREATE TABLE srcm (id INTEGER, n INTEGER, u INTEGER)"), "");
        ASSERT_EQ(Ddl("CREATE TABLE slog (k INTEGER)"), "");
        // The trigger's body refuses a row whose id and n a row added
        // before had: the whole statement is refused, the body's first
        // change too.
        ASSERT_EQ(Ddl("CREATE TABLE lg (k INTEGER UNIQUE)"), "");
        ASSERT_EQ(Ddl("CREATE TRIGGER p_added AFTER INSERT ON p FOR EACH ROW BEGIN UPDATE hits SET n = n + 1 WHERE id = 1; "
                      "INSERT INTO lg VALUES (NEW.id * 10 + NEW.n); END"),
                  "");
        for (int k = 0; k < 4; ++k) {
            std::string const name = "c" + std::to_string(k + 1);
            ASSERT_EQ(Ddl("CREATE TABLE " + name + " (id INTEGER PRIMARY KEY, pu INTEGER REFERENCES p (u) " + rules[k] +
                          ", v INTEGER)"),
                      "");
            ASSERT_EQ(Ddl("CREATE INDEX " + name + "_v ON " + name + " (v)"), "");
        }
        for (int i = 1; i <= 8; ++i)
            ASSERT_EQ(Run("INSERT INTO p VALUES (" + std::to_string(i) + ", " + std::to_string(i) + ", " + std::to_string(i % 3) +
                          ", " + std::to_string(i) + ", 'r', NULL, NULL)"),
                      "");
        for (int i = 1; i <= 8; ++i) ASSERT_EQ(Run("INSERT INTO " + Child() + " VALUES (" + std::to_string(i) + ", " + Key() + ", 1)"), "");
        // SQLite has no statement triggers: its side writes the log after
        // each statement on c4 that both took (StatementOnC4).
        for (auto const& [event, k] : kStatementEvents) {
            std::string const trigger = std::string("CREATE TRIGGER c4_") + event + " AFTER " + event +
                                        " ON c4 FOR EACH STATEMENT BEGIN INSERT INTO slog VALUES (" + k + "); END";
            log << trigger << ";\n";
            ASSERT_EQ(ExecOurs(trigger), 0u) << trigger;
        }
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    }

    std::string DropSchema() {
        if (inside) {
            ExecOurs("ROLLBACK");
            ExecSqlite("ROLLBACK");
            inside = false;
        }
        for (char const* t : {"c1", "c2", "c3", "c4", "x", "hits", "lg", "src", "srcm", "slog", "p"}) {
            ExecOurs(std::string("DROP TABLE IF EXISTS ") + t);
            ExecSqlite(std::string("DROP TABLE IF EXISTS ") + t);
        }
        ExecOurs("COMMIT");
        indexS = columnW = renamedV = tableX = false;
        return {};
    }

    // The reads through each index, and the table's rows in order.
    std::string Reads() {
        std::string const k = Key(), n = std::to_string(P(3));
        std::vector<std::string> texts = {
            "SELECT id, n FROM p WHERE n = " + n + " ORDER BY id", "SELECT n, id FROM p ORDER BY n, id",
            "SELECT id, u FROM p WHERE u = " + k, "SELECT u, id FROM p WHERE u > 4 ORDER BY u DESC",
            "SELECT id, length(t), length(b) FROM p ORDER BY id", "SELECT n FROM hits",
            "SELECT p.id, c1.id FROM p JOIN c1 ON c1.pu = p.u ORDER BY 1, 2",
            "SELECT c2.id, c2.pu FROM c2 LEFT JOIN p ON p.u = c2.pu WHERE p.id IS NULL ORDER BY 1"};
        for (int c = 1; c <= 4; ++c) {
            std::string const name = "c" + std::to_string(c);
            std::string const v = name == "c2" && renamedV ? "v2" : "v";
            texts.push_back("SELECT id, " + v + " FROM " + name + " WHERE " + v + " = 1 ORDER BY id");
            texts.push_back("SELECT " + v + ", id FROM " + name + " ORDER BY " + v + ", id");
        }
        if (indexS) {
            texts.push_back("SELECT id FROM p WHERE s = 'r' ORDER BY id");
            texts.push_back("SELECT s, id FROM p ORDER BY s, id");
        }
        for (std::string const& text : texts)
            if (std::string d = DiffersAsText(text, nullptr, Compare::kOrdered); !d.empty()) return text + ": " + d;
        return {};
    }

    // The AFTER ... FOR EACH STATEMENT triggers of c4 and the log value
    // each writes.
    static constexpr std::pair<char const*, char const*> kStatementEvents[] = {
        {"INSERT", "1"}, {"UPDATE", "2"}, {"DELETE", "3"}};

    // A statement on c4: ours fires c4's statement trigger of its event
    // (once, whatever rows it reached, none too); SQLite's side runs the
    // trigger's body after the statement, where it took it. A refused one
    // leaves no log row on either side.
    std::string StatementOnC4(std::string const& text, std::size_t event) {
        if (std::string d = Run(text); !d.empty()) return d;
        if (lastChangeRefused) return {};
        std::string const body = std::string("INSERT INTO slog VALUES (") + kStatementEvents[event].second + ")";
        if (ExecSqlite(body) != SQLITE_OK) return body + ": SQLite refused: " + sqlite3_errmsg(peer);
        return {};
    }

    // A change of a child table: c4's fires its statement trigger.
    std::string OnChild(std::string const& child, std::string const& text, std::size_t event) {
        return child == "c4" ? StatementOnC4(text, event) : Run(text);
    }

    // A MERGE of several source rows (distinct ids: two source rows that
    // match one target row are refused here, where SQLite's upsert would
    // change the row twice). SQLite's side is the upsert INSERT ... SELECT
    // ... ON CONFLICT (id) DO UPDATE of the same rows: the matched rows take
    // the source's n, the others are inserted; a NULL n, a clashing u or
    // the row trigger's refusal refuses the whole statement on both sides.
    std::string MultiRowMerge() {
        if (std::string d = Run("DELETE FROM srcm"); !d.empty()) return d;
        std::set<int> ids;
        for (int rows = 2 + P(3); rows-- > 0;) ids.insert(1 + P(24));
        for (int id : ids) {
            std::string const n = C(92) ? std::to_string(P(3)) : "NULL";
            std::string const u = C(80) ? std::to_string(9 + P(40)) : Key();
            if (std::string d = Run("INSERT INTO srcm VALUES (" + std::to_string(id) + ", " + n + ", " + u + ")"); !d.empty())
                return d;
        }
        return Run("MERGE INTO p USING srcm ON p.id = srcm.id WHEN MATCHED THEN UPDATE SET n = srcm.n "
                   "WHEN NOT MATCHED THEN INSERT (id, u, n, c) VALUES (srcm.id, srcm.u, srcm.n, 0)",
                   "INSERT INTO p (id, u, n, c) SELECT id, u, n, 0 FROM srcm WHERE true "
                   "ON CONFLICT (id) DO UPDATE SET n = excluded.n");
    }

    // A prepared UPDATE by key run with the binds: both take it with one
    // count, or both refuse it.
    std::string RunKept(I_SqlStatement& kept, long long n, long long id) {
        log << "-- kept UPDATE p SET n = " << n << " WHERE id = " << id << "\n";
        std::uint32_t ours = 0;
        std::uint32_t code = 0;
        kept.Bind_value(0, OurBinding(Cell::Int(n)));
        kept.Bind_value(1, OurBinding(Cell::Int(id)));
        try {
            ours = kept.SqlExecute();
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        std::string const text = "UPDATE p SET n = " + std::to_string(n) + " WHERE id = " + std::to_string(id);
        bool const taken = ExecSqlite(text) == SQLITE_OK;
        if (taken != (code == 0)) return text + " kept: ours " + std::to_string(code) + ", SQLite " + (taken ? "took it" : "refused");
        if (taken && ours != static_cast<std::uint32_t>(sqlite3_changes(peer)))
            return text + " kept: ours " + std::to_string(ours) + " rows, SQLite " + std::to_string(sqlite3_changes(peer));
        return {};
    }

    std::string Step(I_SqlStatement& select, I_SqlStatement& update) {
        int const what = P(100);
        std::string const k = Key();
        if (what < 8 && !inside) {
            inside = true;
            return Ddl("BEGIN TRANSACTION", "BEGIN");
        }
        if (what < 12 && inside) {
            inside = false;
            if (std::string d = Ddl("COMMIT"); !d.empty()) return d;
            ReadSchema();
            return Reads();
        }
        if (what < 18 && inside) {
            inside = false;
            if (std::string d = Ddl("ROLLBACK"); !d.empty()) return d;
            ReadSchema();
            return Reads();
        }
        if (what < 20) {
            log << "-- reopen\n";
            Reopen();
            inside = false;
            reopened = true;
            ReadSchema();
            return Reads();
        }
        if (what < 24) {
            log << "-- kept SELECT ... WHERE u = " << k << "\n";
            select.Bind_value(0, OurBinding(Cell::Int(std::stoll(k))));
            smart_ptr<I_Cursor> cursor = select.SqlSelect();
            if (!cursor) return "the kept SELECT gave no cursor";
            return DiffRows(ReadCursor(*cursor), RunSqlite(select.get_Query().toUtf8(), {Cell::Int(std::stoll(k))}),
                            Compare::kOrdered);
        }
        if (what < 28) return RunKept(update, P(5) == 0 ? -1 : P(4), std::stoll(k));
        if (what < 40)
            return Run("INSERT INTO p VALUES (" + std::to_string(9 + P(30)) + ", " + (C(70) ? std::to_string(9 + P(30)) : k) +
                       ", " + (C(90) ? std::to_string(P(3)) : "NULL") + ", " + Int() + ", " + ShortText() + ", " +
                       LongText() + ", " + Blob() + ")");
        if (what < 46) return Run("UPDATE p SET n = " + (C(90) ? std::to_string(P(3)) : "NULL") + ", c = " + Int() + " WHERE id = " + k);
        if (what < 50) return Run("UPDATE p SET u = " + std::to_string(P(40)) + " WHERE id = " + k);
        if (what < 54) return Run("UPDATE p SET s = " + ShortText() + ", t = " + LongText() + ", b = " + Blob() + " WHERE id = " + k);
        if (what < 57) return Run("DELETE FROM p WHERE id = " + k);
        if (what < 59) return Run("DELETE FROM p WHERE n = " + std::to_string(P(3)) + " AND id > " + std::to_string(P(20)));
        if (what < 61) return Run("UPDATE p SET t = " + LongText() + " WHERE n <> " + std::to_string(P(3)));
        if (what < 65) {
            // The source row goes into src first, by both.
            std::string const n = C(90) ? std::to_string(P(3)) : "NULL", u = C(70) ? std::to_string(9 + P(30)) : Key();
            if (std::string d = Run("UPDATE src SET id = " + k + ", n = " + n + ", u = " + u); !d.empty()) return d;
            return Run("MERGE INTO p USING src ON p.id = src.id WHEN MATCHED THEN UPDATE SET n = src.n "
                       "WHEN NOT MATCHED THEN INSERT (id, u, n, c) VALUES (src.id, src.u, src.n, 0)",
                       "INSERT INTO p (id, u, n, c) VALUES (" + k + ", " + u + ", " + n + ", 0) ON CONFLICT (id) DO UPDATE SET n = excluded.n");
        }
        if (what < 72) {
            std::string const c = Child();
            return OnChild(c, "INSERT INTO " + c + " (id, pu) VALUES (" + std::to_string(9 + P(30)) + ", " +
                                  (C(85) ? std::to_string(P(14)) : "NULL") + ")",
                           0);
        }
        if (what < 76) {
            std::string const c = Child();
            return OnChild(c, "UPDATE " + c + " SET pu = " + std::to_string(P(14)) + " WHERE id = " + std::to_string(P(30)), 1);
        }
        if (what < 79) {
            std::string const c = Child();
            return OnChild(c, "DELETE FROM " + c + " WHERE id = " + std::to_string(P(30)), 2);
        }
        if (what < 83) {
            indexS = !indexS;
            return indexS ? Ddl("CREATE INDEX p_s ON p (s)") : Ddl("DROP INDEX p_s ON p", "DROP INDEX p_s");
        }
        if (what < 87) {
            columnW = !columnW;
            if (!columnW) return Ddl("ALTER TABLE c1 DROP COLUMN w");
            if (std::string d = Ddl("ALTER TABLE c1 ADD COLUMN w INTEGER"); !d.empty()) return d;
            return Run("UPDATE c1 SET w = id * 2 WHERE id > " + std::to_string(P(10)));
        }
        if (what < 90) {
            renamedV = !renamedV;
            return renamedV ? Ddl("ALTER TABLE c2 ALTER v RENAME v2", "ALTER TABLE c2 RENAME COLUMN v TO v2")
                            : Ddl("ALTER TABLE c2 ALTER v2 RENAME v", "ALTER TABLE c2 RENAME COLUMN v2 TO v");
        }
        if (what < 94) {
            tableX = !tableX;
            if (!tableX) return Ddl("DROP TABLE x");
            if (std::string d = Ddl("CREATE TABLE x (id INTEGER PRIMARY KEY, q INTEGER NOT NULL)"); !d.empty()) return d;
            return Run("INSERT INTO x VALUES (1, " + std::string(C(20) ? "NULL" : "2") + ")");
        }
        if (what < 96 && tableX) return Run("INSERT INTO x VALUES (" + std::to_string(2 + P(5)) + ", " + Int() + ")");
        if (what < 97) return MultiRowMerge();
        int const onC4 = P(3);
        if (onC4 == 0)
            return StatementOnC4("INSERT INTO c4 (id, pu, v) VALUES (" + std::to_string(9 + P(30)) + ", " +
                                     (C(85) ? std::to_string(P(14)) : "NULL") + ", " + std::to_string(P(3)) + ")",
                                 0);
        if (onC4 == 1) return StatementOnC4("UPDATE c4 SET v = v + 1 WHERE pu < " + k, 1);
        return StatementOnC4("DELETE FROM c4 WHERE id = " + std::to_string(P(30)), 2);
    }

    // What the generator knows of the schema, from SQLite's after a
    // rollback or a reopen.
    void ReadSchema() {
        auto has = [&](std::string const& sql) { return RunSqlite(sql).at(0).at(0).i > 0; };
        indexS = has("SELECT COUNT(*) FROM sqlite_master WHERE name = 'p_s'");
        tableX = has("SELECT COUNT(*) FROM sqlite_master WHERE name = 'x'");
        columnW = has("SELECT COUNT(*) FROM pragma_table_info('c1') WHERE name = 'w'");
        renamedV = has("SELECT COUNT(*) FROM pragma_table_info('c2') WHERE name = 'v2'");
    }

    std::string RunSeed(unsigned seed) {
        SeededPicks seeded(seed);
        picks = &seeded;
        log.str("");
        MakeSchema();
        if (HasFatalFailure()) return "the schema";
        auto* base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
        std::size_t const rooms[] = {1, 5, ChangeLog::kSpillRoom};
        std::size_t const room = rooms[seed % 3];
        auto spill = [&] {
            base = dynamic_cast<Database_imp*>(db->get_BaseDatabase().get());
            if (base && base->get_ChangeLog()) base->get_ChangeLog()->put_SpillRoom(room);
        };
        spill();
        // Kept from before the first BEGIN; a reopen's new database
        // object gets its own.
        smart_ptr<I_SqlStatement> select, update;
        auto prepare = [&] {
            select = db->CreateStatement(String::fromUtf8("SELECT id, u, n, c, s FROM p WHERE u = ?"));
            update = db->CreateStatement(String::fromUtf8("UPDATE p SET n = ? WHERE id = ?"));
        };
        prepare();
        std::string d;
        for (int step = 0; step < 60 && d.empty(); ++step) {
            try {
                d = Step(*select, *update);
            } catch (xException const& e) {
                d = "thrown " + std::to_string(e.get_ErrorCode());
            }
            spill();
            if (reopened) prepare();
            reopened = false;
            if (d.empty()) d = DiffEveryTable();
            if (d.empty()) d = DiffEveryTableColumns();
            if (!d.empty()) d = "step " + std::to_string(step) + ": " + d;
        }
        if (d.empty() && inside) {
            std::string const end = seed % 2 ? "COMMIT" : "ROLLBACK";
            d = Ddl(end);
            inside = false;
            ReadSchema();
            if (d.empty()) d = Reads();
        }
        if (d.empty()) d = orx::test::DiagnoseReport(*db->get_BaseDatabase(), kVerbose_Low);
        db->RemoveStatement(*select);
        db->RemoveStatement(*update);
        return d;
    }
};

TEST_F(TransactionScripts, RandomChangesRefusedAndKeptStatementsInsideTransactionsAnswerAsSqlite) {
    RunSeededScripts(
#ifdef ZK_SANITIZED
        4,
#else
        16,
#endif
        [&](unsigned seed) { return RunSeed(seed); }, [&] { return "\n" + log.str(); }, [&] { DropSchema(); });
}

}  // namespace
}  // namespace orx::zsql::test
