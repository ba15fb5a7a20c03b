// A database object closed, pointed at a path that fails to open or at
// another path, then at another database's files: its open reads those
// files, not what it kept of the first database's.
#include <gtest/gtest.h>

#include <exception>
#include <string>

#include "sql/sql_on_disk.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"

namespace orx::test {
namespace {

// Tables a and b, with `more` tables made before them: the description
// volume's map differs from one database to the other, its length not.
void Fill(zsql::I_SqlDatabase& sql, int more) {
    for (int i = 0; i < more; ++i)
        sql.SqlExecute(String::fromUtf8("CREATE TABLE z" + std::to_string(i) + " (x INTEGER, s TEXT, u TEXT, w INTEGER)"));
    sql.SqlExecute(String("CREATE TABLE a (x INTEGER)"));
    sql.SqlExecute(String("CREATE TABLE b (x INTEGER)"));
    sql.SqlExecute(String::fromUtf8("INSERT INTO a VALUES (" + std::to_string(1000 + more) + ")"));
    sql.SqlExecute(String::fromUtf8("INSERT INTO b VALUES (" + std::to_string(2000 + more) + ")"));
}

long long SumOf(zsql::I_SqlDatabase& sql, char const* table) {
    smart_ptr<zsql::I_SqlStatement> st =
        sql.CreateStatement(String::fromUtf8(std::string("SELECT SUM(x) FROM ") + table));
    smart_ptr<zsql::I_Cursor> rows = st->SqlSelect();
    long long const v = rows->FirstRecord() ? rows->get_FieldEx(1)->get_Value()->get_String().parseLLong() : -1;
    rows = nullptr;
    sql.RemoveStatement(*st);
    return v;
}

TEST(OpenElsewhere, AClosedObjectMovedToOtherFilesReadsThem) {
    // How the object comes to the other files after its close: through a
    // path whose open fails, or through another path never opened.
    for (bool const failedOpen : {true, false}) {
        SCOPED_TRACE(failedOpen ? "past a failed open" : "past a second path");
        TempFolder folder;
        std::string const first = folder.str() + "/first.db", other = folder.str() + "/other.db";
        for (auto [path, more] : {std::pair{first, 0}, std::pair{other, 150}}) {
            smart_ptr<zsql::I_SqlDatabase> made = OpenSqlOnDisk(path, true);
            Fill(*made, more);
            made->get_BaseDatabase()->Close();
        }
        smart_ptr<zsql::I_SqlDatabase> sql = OpenSqlOnDisk(first, false);
        smart_ptr<I_Database> db = sql->get_BaseDatabase();
        EXPECT_EQ(SumOf(*sql, "a"), 1000);
        db->Close();
        db->put_Location(CreateDiskLocation(String::fromUtf8(folder.str() + "/missing.db")));
        if (failedOpen) {
            EXPECT_ANY_THROW(db->Open());
        }
        db->put_Location(CreateDiskLocation(String::fromUtf8(other)));
        std::string failure;
        try {
            db->Open();
        } catch (std::exception const& e) {
            failure = e.what();
        }
        EXPECT_EQ(failure, "");
        if (!failure.empty()) continue;
        EXPECT_EQ(SumOf(*sql, "a"), 1150);
        EXPECT_EQ(SumOf(*sql, "b"), 2150);
        db->Close();
    }
}

}  // namespace
}  // namespace orx::test
