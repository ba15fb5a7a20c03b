// A database's events in its dumps: an SQL dump and an XML dump of the
// reopened database each load back into a new database that lists the same
// events (SHOW EVENTS, every column) after its own reopen, and that
// database runs them.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "database/dump_kinds.h"
#include "database/dump_result.h"
#include "database/i_database.h"
#include "sql/create_sql_database.h"
#include "sql/sql_database.h"
#include "sql/sql_differential.h"
#include "support/file_bytes.h"

namespace orx::zsql::test {
namespace {

class EventDumps : public SqlDifferential {
protected:
    // The database loaded from a dump of ours of the kind, opened.
    smart_ptr<I_SqlDatabase> DumpAndLoad(std::uint8_t kind, char const* name) {
        std::filesystem::path const file = folder->path() / (std::string(name) + ".dump");
        db->get_BaseDatabase()->Dump(orx::test::At(file), kind, kDumpStructureAndRecords, false, kOsDefault, "UTF-8");
        if (kind == kDumpKindSql) {
            // As in the other SQL dump round trips: the database's own
            // statements (CREATE DATABASE ... WITH SET PROPERTY, USE) are
            // left out, the dump loads into the target from its stores on,
            // with the date form those statements would set.
            std::ifstream in(file, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::size_t const from = text.find("CREATE DATABASE");
            std::size_t const to = text.find("-- Create KeyValues");
            EXPECT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
            if (from != std::string::npos && to != std::string::npos && from < to)
                text.replace(from, to - from,
                             "SET PROPERTY DateTimeFormat OF DATABASE TO 'YMD';\n"
                             "SET PROPERTY DateSeparator OF DATABASE TO '-';\n");
            in.close();
            std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
        }
        std::filesystem::path const target = folder->path() / (std::string(name) + ".zdb");
        smart_ptr<I_SqlDatabase> loaded = CreateSqlDatabase(kStorage_Default, false);
        if (kind == kDumpKindSql) {
            smart_ptr<DumpResult> r = loaded->LoadDump(1, orx::test::At(file), orx::test::At(target), kind, "");
            EXPECT_EQ(r->get_FailedCount(), 0u);
            for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i)
                EXPECT_EQ(r->get_Warnings()->get_ItemAt(i).toUtf8().find("exception"), std::string::npos)
                    << r->get_Warnings()->get_ItemAt(i).toUtf8();
        } else {
            loaded->get_BaseDatabase()->LoadDump(orx::test::At(file), orx::test::At(target), kind, "");
        }
        loaded->get_BaseDatabase()->Close();
        loaded->get_BaseDatabase()->Open();
        return loaded;
    }

    std::string Listing() {
        std::string out;
        for (Row const& row : RunOursListing("SHOW EVENTS")) out += Show(row) + "\n";
        return out;
    }
};

TEST_F(EventDumps, SqlAndXmlDumpsLoadTheEventsBack) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    for (char const* text :
         {"CREATE EVENT hourly ON SCHEDULE EVERY 1 HOUR STARTS TIMESTAMP '2999-01-01 10:00:00' DISABLED "
          "COMMENT 'it''s \"hourly\"' DO INSERT INTO t VALUES (1)",
          "CREATE EVENT once ON SCHEDULE AT TIMESTAMP '2999-06-01 00:00:00' ON COMPLETION PRESERVE "
          "DO UPDATE t SET a = a + 1",
          "CREATE EVENT monthly ON SCHEDULE EVERY 1 MONTH STARTS TIMESTAMP '2999-01-31 00:00:00' "
          "ENDS TIMESTAMP '2999-12-31 00:00:00' DO DELETE FROM t WHERE a > 1"})
        ASSERT_EQ(ExecOurs(text), 0u) << text;
    std::string const before = Listing();
    ASSERT_NE(before.find("hourly"), std::string::npos);
    // What the dumps carry is what the database keeps across a reopen; the
    // dump of the reopened database loads without a failing statement.
    Reopen();
    ASSERT_EQ(Listing(), before);
    smart_ptr<I_SqlDatabase> const source = db;
    for (std::uint8_t kind : {kDumpKindSql, kDumpKindXml}) {
        SCOPED_TRACE(kind == kDumpKindSql ? "SQL" : "XML");
        db = source;
        smart_ptr<I_SqlDatabase> loaded = DumpAndLoad(kind, kind == kDumpKindSql ? "events-sql" : "events-xml");
        db = loaded;
        EXPECT_EQ(Listing(), before);
        // The loaded database runs them: one made due now writes its row.
        ASSERT_EQ(ExecOurs("ALTER EVENT hourly ON SCHEDULE AT CURRENT_TIMESTAMP ENABLED"), 0u);
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        long long ones = 0;
        while (std::chrono::steady_clock::now() < end) {
            Rows const rows = RunOursListing("SELECT COUNT(*) FROM t WHERE a = 1");
            ones = rows.empty() ? 0 : rows[0][0].i;
            if (ones > 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(ones, 1);
        loaded->get_BaseDatabase()->Close();
    }
    db = source;
}

}  // namespace
}  // namespace orx::zsql::test
