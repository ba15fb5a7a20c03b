// One database object closed and opened again over its files after each
// kind of change (made through it or through another object between its
// opens): writes, a transaction rolled back, many tables made or dropped,
// a table grown, and another object's changes between its close and open.
// Every table answers what a model of them holds, as it does through a
// fresh object over the same files, which also diagnoses sound: what an
// open keeps of a volume's structure follows each change.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "sql/sql_on_disk.h"
#include "support/diagnose_report.h"
#include "support/temp_folder.h"

namespace orx::test {
namespace {

using Model = std::map<std::string, long long>;  // table -> SUM(x), -1 for no rows

void Exec(zsql::I_SqlDatabase& sql, std::string const& text) { sql.SqlExecute(String::fromUtf8(text)); }

long long SumOf(zsql::I_SqlDatabase& sql, std::string const& table) {
    smart_ptr<zsql::I_SqlStatement> st = sql.CreateStatement(String::fromUtf8("SELECT SUM(x) FROM " + table));
    smart_ptr<zsql::I_Cursor> rows = st->SqlSelect();
    long long v = -2;
    if (rows && rows->FirstRecord()) {
        I_FieldEx* f = rows->get_FieldEx(1);
        v = f->get_IsNull() ? -1 : f->get_Value()->get_String().parseLLong();
    }
    rows = nullptr;
    sql.RemoveStatement(*st);
    return v;
}

std::string Differs(zsql::I_SqlDatabase& sql, Model const& model) {
    std::string out;
    for (auto const& [table, sum] : model)
        if (long long const got = SumOf(sql, table); got != sum)
            out += table + ": " + std::to_string(got) + " where " + std::to_string(sum) + " is held; ";
    if (sql.get_BaseDatabase()->get_TableCount() < model.size()) out += "tables missing; ";
    return out;
}

void MakeTables(zsql::I_SqlDatabase& sql, Model& model, int from, int to) {
    for (int i = from; i < to; ++i) {
        std::string const name = "t" + std::to_string(i);
        Exec(sql, "CREATE TABLE " + name + " (x INTEGER, s TEXT)");
        Exec(sql, "INSERT INTO " + name + " VALUES (" + std::to_string(i) + ", 'v')");
        model[name] = i;
    }
}

TEST(ReopenAfterChanges, EveryTableAnswersAsAFreshOpenAfterEachKindOfChange) {
    TempFolder folder;
    std::string const path = folder.str() + "/kept.db";
    Model model;
    smart_ptr<zsql::I_SqlDatabase> kept = OpenSqlOnDisk(path, true);
    MakeTables(*kept, model, 0, 40);
    smart_ptr<I_Database> db = kept->get_BaseDatabase();
    db->Close();
    struct Change {
        char const* name;
        bool byAnother;  // made through a second object while the kept one is closed
        std::function<void(zsql::I_SqlDatabase&)> make;
    };
    std::vector<Change> const changes = {
        {"rows added and deleted", false,
         [&](zsql::I_SqlDatabase& s) {
             Exec(s, "INSERT INTO t3 VALUES (1000, 'w')");
             Exec(s, "DELETE FROM t4");
             model["t3"] += 1000;
             model["t4"] = -1;
         }},
        {"tables made then rolled back", false,
         [&](zsql::I_SqlDatabase& s) {
             Exec(s, "BEGIN TRANSACTION");
             Exec(s, "INSERT INTO t5 VALUES (7, 'w')");
             for (int i = 0; i < 30; ++i) Exec(s, "CREATE TABLE r" + std::to_string(i) + " (x INTEGER)");
             Exec(s, "ROLLBACK");
         }},
        {"many tables made", false, [&](zsql::I_SqlDatabase& s) { MakeTables(s, model, 40, 160); }},
        {"a table grown past many segments", false,
         [&](zsql::I_SqlDatabase& s) {
             std::string values;
             for (int i = 0; i < 400; ++i) values += std::string(i ? ", " : "") + "(1, '" + std::string(300, 'g') + "')";
             for (int round = 0; round < 10; ++round) Exec(s, "INSERT INTO t7 VALUES " + values);
             model["t7"] += 4000;
         }},
        {"many tables dropped", false,
         [&](zsql::I_SqlDatabase& s) {
             for (int i = 20; i < 150; ++i) {
                 Exec(s, "DROP TABLE t" + std::to_string(i));
                 model.erase("t" + std::to_string(i));
             }
         }},
        {"tables made by another object", true, [&](zsql::I_SqlDatabase& s) { MakeTables(s, model, 200, 320); }},
        {"tables dropped and a table grown by another object", true,
         [&](zsql::I_SqlDatabase& s) {
             for (int i = 200; i < 300; ++i) {
                 Exec(s, "DROP TABLE t" + std::to_string(i));
                 model.erase("t" + std::to_string(i));
             }
             for (int round = 0; round < 200; ++round) Exec(s, "INSERT INTO t2 VALUES (3, 'x')");
             model["t2"] += 600;
         }},
    };
    for (Change const& c : changes) {
        SCOPED_TRACE(c.name);
        if (c.byAnother) {
            smart_ptr<zsql::I_SqlDatabase> other = OpenSqlOnDisk(path, false);
            c.make(*other);
            other->get_BaseDatabase()->Close();
            db->Open();
        } else {
            db->Open();
            c.make(*kept);
            EXPECT_EQ(Differs(*kept, model), "") << "before the reopen";
            db->Close();
            db->Open();
        }
        EXPECT_EQ(Differs(*kept, model), "") << "reopened";
        db->Close();
        smart_ptr<zsql::I_SqlDatabase> fresh = OpenSqlOnDisk(path, false);
        EXPECT_EQ(Differs(*fresh, model), "") << "a fresh open";
        EXPECT_EQ(DiagnoseReport(*fresh->get_BaseDatabase()), "");
        fresh->get_BaseDatabase()->Close();
    }
}

}  // namespace
}  // namespace orx::test
