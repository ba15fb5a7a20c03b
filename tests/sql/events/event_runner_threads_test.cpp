// The event runner beside host threads that make events and change data
// at the same time: every action runs exactly once, and closing the
// database while an event is due stops and joins the runner.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "database/i_database.h"
#include "sql/create_sql_database.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/database_manager.h"
#include "sql/sql_database.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class EventRunnerThreads : public SqlDifferential {};

TEST_F(EventRunnerThreads, EveryActionRunsOnceBesideTheHostsThreads) {
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, cores + 3}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(ExecOurs("DROP TABLE IF EXISTS t; CREATE TABLE t (who INTEGER, n INTEGER)"), 0u);
        ASSERT_EQ(ExecOurs("CREATE OR REPLACE EVENT tick ON SCHEDULE EVERY 1 SECOND DO INSERT INTO t VALUES (-1, 0)"),
                  0u);
        constexpr int each = 2;
        std::vector<std::thread> hosts;
        std::vector<std::uint32_t> failures(threads, 0);
        for (unsigned w = 0; w < threads; ++w)
            hosts.emplace_back([this, w, &failures] {
                for (int i = 0; i < each; ++i) {
                    std::string const name = "e" + std::to_string(w) + "_" + std::to_string(i);
                    failures[w] += ExecOurs("CREATE EVENT " + name + " ON SCHEDULE AT CURRENT_TIMESTAMP DO INSERT INTO t "
                                            "VALUES (" + std::to_string(w) + ", " + std::to_string(i) + ")") != 0;
                    failures[w] += ExecOurs("UPDATE t SET n = n WHERE who = " + std::to_string(w)) != 0;
                }
            });
        for (std::thread& h : hosts) h.join();
        for (unsigned w = 0; w < threads; ++w) EXPECT_EQ(failures[w], 0u) << w;
        long long const wanted = static_cast<long long>(threads) * each;
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        long long done = 0;
        while (std::chrono::steady_clock::now() < end) {
            Rows const rows = RunOursListing("SELECT COUNT(*) FROM t WHERE who >= 0");
            done = rows.empty() ? 0 : rows[0][0].i;
            if (done >= wanted) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(done, wanted);
        Rows const distinct = RunOursText("SELECT COUNT(*) FROM (SELECT DISTINCT who, n FROM t WHERE who >= 0) AS d");
        ASSERT_FALSE(distinct.empty());
        EXPECT_EQ(distinct[0][0].i, wanted) << "an action ran twice";
        // Closed while the tick is due: the runner is joined, nothing hangs.
        db->get_BaseDatabase()->Close();
        db->get_BaseDatabase()->Open();
        ASSERT_EQ(ExecOurs("DROP EVENT tick"), 0u);
    }
}

// A host lets go of its last reference to a database right after opening
// it, while the runner the open woke may be taking its first pass: the
// database goes once, on whichever thread, and its runner with it.
TEST_F(EventRunnerThreads, ALastReferenceDroppedAsThePassBeginsDeletesOnce) {
    ASSERT_EQ(ExecOurs("CREATE TABLE t (n INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT tick ON SCHEDULE EVERY 1 SECOND DO INSERT INTO t VALUES (1)"), 0u);
    String const location = String::fromUtf8(folder->str() + "/ours.zdb");
    db->get_BaseDatabase()->Close();
    db = nullptr;
    std::uint32_t const live = EventRunner::get_LiveCount();
    for (int round = 0; round < 150; ++round) {
        smart_ptr<I_SqlDatabase> opened = CreateSqlDatabase(kStorage_Disk, false);
        opened->get_BaseDatabase()->put_Location(smart_ptr<I_Location>(CreateDiskLocation(location).get()));
        opened->get_BaseDatabase()->Open();
        DatabaseManager::get_DatabaseManager().Unregister(opened->get_BaseDatabase().get());
        // Spread the drop over the runner's start.
        if (round % 3) std::this_thread::sleep_for(std::chrono::microseconds(round * 7 % 400));
        opened = nullptr;
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (EventRunner::get_LiveCount() != live && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(EventRunner::get_LiveCount(), live) << "round " << round << ": the database did not go";
    }
    db = CreateSqlDatabase(kStorage_Disk, false);
    db->get_BaseDatabase()->put_Location(smart_ptr<I_Location>(CreateDiskLocation(location).get()));
    db->get_BaseDatabase()->Open();
    EXPECT_EQ(ExecOurs("DROP EVENT tick"), 0u);
}

}  // namespace
}  // namespace orx::zsql::test
