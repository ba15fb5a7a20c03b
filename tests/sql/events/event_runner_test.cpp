// The event runner of an open database: a due event's action runs as a
// statement of its database (the same change as the statement run on
// SQLite), a one-time event goes after its run unless it is preserved, a
// repeating one runs each time it is due, nothing runs while the database
// is closed, and a failing action is logged and ends nothing else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "database/i_database.h"
#include "functions/service/sleep.h"
#include "zshared/system/database_manager.h"
#include "kernel/process/startup.h"
#include "sql/create_sql_database.h"
#include "sql/sql_database.h"
#include "zshared/streams/disk_location.h"
#include "sql/sql_differential.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

class EventRunnerTest : public SqlDifferential {
protected:
    EventRunner& Runner() { return dynamic_cast<SqlDatabase&>(*db).get_EventRunner(); }

    // Waits until the condition holds, at most `seconds`.
    static bool WaitFor(std::function<bool()> const& condition, int seconds = 15) {
        auto const end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return condition();
    }
    long long Count(std::string const& table) {
        Rows const rows = RunOursListing("SELECT COUNT(*) FROM " + table);
        return rows.empty() ? -1 : rows[0][0].i;
    }
    std::size_t EventCount() { return RunOursListing("SHOW EVENTS").size(); }
    // Returns once the runner has looked at the events at least once after
    // the call (two passes: one may have begun before it), waking it so it
    // does not sleep until the next due moment.
    bool LookedAgain() {
        std::uint32_t const passes = Runner().get_PassCount();
        return WaitFor([&] {
            Runner().Wake();
            return Runner().get_PassCount() >= passes + 2;
        });
    }
    void OpenAgainAt(String const& location) {
        db = CreateSqlDatabase(kStorage_Disk, false);
        db->get_BaseDatabase()->put_Location(smart_ptr<I_Location>(CreateDiskLocation(location).get()));
        db->get_BaseDatabase()->Open();
    }
    std::string EventField(std::size_t column) {
        Rows const rows = RunOursListing("SHOW EVENTS");
        return rows.empty() ? "<none>" : Show(rows[0][column]);
    }

    void LoadCounter() {
        TableSpec spec;
        spec.name = "t";
        spec.columns = {{"id", kTypeLong, 0, false, "INTEGER"}, {"v", kTypeLong, 0, false, "INTEGER"}};
        Load(spec);
    }
};

TEST_F(EventRunnerTest, AOneTimeEventRunsOnceAndGoes) {
    LoadCounter();
    std::uint32_t const before = Runner().get_RunCount();
    ASSERT_EQ(ExecOurs("CREATE EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP DO INSERT INTO t VALUES (1, 10)"), 0u);
    ASSERT_TRUE(WaitFor([&] { return EventCount() == 0; }));
    EXPECT_EQ(Runner().get_RunCount(), before + 1);
    EXPECT_EQ(Count("t"), 1);
    // Preserved: it stays, with its run, due no more.
    ASSERT_EQ(ExecOurs("CREATE EVENT p ON SCHEDULE AT CURRENT_TIMESTAMP ON COMPLETION PRESERVE "
                       "DO INSERT INTO t VALUES (2, 20)"),
              0u);
    ASSERT_TRUE(WaitFor([&] { return EventField(8) != "NULL"; }));  // fld_last_executed
    EXPECT_EQ(EventField(14), "NULL");                                // fld_next_execution
    EXPECT_EQ(Count("t"), 2);
    Reopen();
    ASSERT_TRUE(LookedAgain());
    EXPECT_EQ(Count("t"), 2);
    EXPECT_EQ(EventCount(), 1u);
    // A one-time event in the past when it is made is due no more.
    ASSERT_EQ(ExecOurs("CREATE EVENT past ON SCHEDULE AT TIMESTAMP '2001-01-01 00:00:00' DO INSERT INTO t VALUES (3, 30)"),
              0u);
    ASSERT_TRUE(LookedAgain());
    EXPECT_EQ(Count("t"), 2);
}

// A run whose record cannot be written (here a CHECK the host put on the
// events' table refuses the run's time) is logged; the event is not run
// again at once on that account, and the other due events still run.
TEST_F(EventRunnerTest, ARunThatCannotBeRecordedIsNotRunAgain) {
    LoadCounter();
    ASSERT_EQ(ExecOurs("CREATE EVENT kept ON SCHEDULE AT TIMESTAMP '2999-01-01 00:00:00' DO SELECT 1"), 0u);
    ASSERT_EQ(ExecOurs("ALTER TABLE sysevent ADD CONSTRAINT unrun CHECK (fld_last_executed IS NULL)"), 0u);
    std::uint32_t const before = Runner().get_RunCount();
    ASSERT_EQ(ExecOurs("CREATE EVENT a ON SCHEDULE AT CURRENT_TIMESTAMP ON COMPLETION PRESERVE DO INSERT INTO t VALUES (1, 10)"),
              0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT b ON SCHEDULE AT CURRENT_TIMESTAMP ON COMPLETION PRESERVE DO INSERT INTO t VALUES (2, 20)"),
              0u);
    ASSERT_TRUE(WaitFor([&] { return Runner().get_RunCount() >= before + 2; }));
    // Several passes of the runner after it.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(LookedAgain());
    EXPECT_EQ(Count("t"), 2);
    EXPECT_EQ(Runner().get_RunCount(), before + 2);
}

// A kernel shut down while a database with a running event is still open:
// the event's thread is stopped before what its actions use goes, and the
// database, closed by the shut-down, opens again with the action's rows.
TEST_F(EventRunnerTest, AShutDownWithAnOpenDatabaseStopsItsEventsFirst) {
    LoadCounter();
    ASSERT_EQ(ExecOurs("CREATE EVENT tick ON SCHEDULE EVERY 1 SECOND DO INSERT INTO t SELECT id + 1, v FROM t"), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO t VALUES (1, 1)"), 0u);
    ASSERT_TRUE(WaitFor([&] { return Runner().get_RunCount() >= 2; }));
    String const location = String::fromUtf8(folder->str() + "/ours.zdb");
    // The kernel's own registry holds the database now, and the runner may
    // be inside its action.
    db = nullptr;
    ZephrineShutDown();
    ZephrineInit(32u << 20);
    OpenAgainAt(location);
    EXPECT_GE(Count("t"), 2);
}

// The host lets go of a database while one of its events' actions runs,
// the kernel's registry not holding it either: the runner's reference is
// the last, and the database goes on the runner's own thread once the
// action has ended, its row written; its files open again.
TEST_F(EventRunnerTest, ADatabaseLeftToItsRunnerGoesWhenTheActionEnds) {
    LoadCounter();
    static std::atomic<int> state{0};  // 1: the action sleeps, 2: it may go on
    state = 0;
    ENode_Func_Sleep::Sleeper const previous = ENode_Func_Sleep::put_Sleeper([](std::int64_t) {
        state = 1;
        while (state.load() != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::uint32_t const live = EventRunner::get_LiveCount();
    ASSERT_EQ(ExecOurs("CREATE EVENT e ON SCHEDULE AT CURRENT_TIMESTAMP DO INSERT INTO t VALUES (1, sleep(1))"), 0u);
    ASSERT_TRUE(WaitFor([&] { return state.load() == 1; }));
    String const location = String::fromUtf8(folder->str() + "/ours.zdb");
    DatabaseManager::get_DatabaseManager().Unregister(db->get_BaseDatabase().get());
    db = nullptr;
    EXPECT_EQ(EventRunner::get_LiveCount(), live) << "the database went before its action ended";
    state = 2;
    EXPECT_TRUE(WaitFor([&] { return EventRunner::get_LiveCount() == live - 1; })) << "the database did not go";
    ENode_Func_Sleep::put_Sleeper(previous);
    OpenAgainAt(location);
    EXPECT_EQ(Count("t"), 1);
    EXPECT_EQ(EventCount(), 0u);
}

TEST_F(EventRunnerTest, ARepeatingEventRunsUntilItsDatabaseCloses) {
    LoadCounter();
    ASSERT_EQ(ExecOurs("CREATE EVENT tick ON SCHEDULE EVERY 1 SECOND DO INSERT INTO t VALUES (1, 1)"), 0u);
    ASSERT_TRUE(WaitFor([&] { return Count("t") >= 2; }));
    smart_ptr<I_Database> base = db->get_BaseDatabase();
    base->Close();
    // Closed, the runner's thread is joined: nothing can run.
    EXPECT_FALSE(Runner().get_IsRunning()) << "the runner runs while its database is closed";
    base->Open();
    long long const reopened = Count("t");
    ASSERT_TRUE(WaitFor([&] { return Count("t") >= reopened + 2; })) << "the runner did not come back";
    // Disabled, it stops; dropped, it is gone.
    ASSERT_EQ(ExecOurs("ALTER EVENT tick DISABLED"), 0u);
    long long const stopped = Count("t");
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(LookedAgain());
    EXPECT_EQ(Count("t"), stopped);
    ASSERT_EQ(ExecOurs("DROP EVENT tick"), 0u);
    EXPECT_EQ(EventCount(), 0u);
}

TEST_F(EventRunnerTest, AFailingActionIsLoggedAndNothingElseEnds) {
    LoadCounter();
    std::uint32_t const failures = Runner().get_FailureCount();
    ASSERT_EQ(ExecOurs("CREATE EVENT bad ON SCHEDULE AT CURRENT_TIMESTAMP DO INSERT INTO nosuch VALUES (1)"), 0u);
    ASSERT_EQ(ExecOurs("CREATE EVENT good ON SCHEDULE AT CURRENT_TIMESTAMP DO INSERT INTO t VALUES (1, 1)"), 0u);
    ASSERT_TRUE(WaitFor([&] { return EventCount() == 0; }));
    EXPECT_EQ(Runner().get_FailureCount(), failures + 1);
    EXPECT_EQ(Count("t"), 1);
    // An action that fails each time it runs is not run again at once.
    ASSERT_EQ(ExecOurs("CREATE EVENT worse ON SCHEDULE EVERY 1 HOUR DO SELECT * FROM nosuch"), 0u);
    ASSERT_TRUE(WaitFor([&] { return Runner().get_FailureCount() == failures + 2; }));
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(LookedAgain());
    EXPECT_EQ(Runner().get_FailureCount(), failures + 2);
    EXPECT_EQ(EventCount(), 1u);
}

// Random data changes, each the action of a one-time event of ours and
// run as a statement on SQLite: every table the same, with a reopen
// between rounds.
TEST_F(EventRunnerTest, ActionsChangeDataAsTheirStatementsDo) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        DropLoaded();
        loaded.clear();
        LoadCounter();
        std::mt19937 rng(seed);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 4; ++i) {
                int const k = static_cast<int>(rng() % 20), v = static_cast<int>(rng() % 100);
                std::string change;
                switch (rng() % 4) {
                    case 0:
                    case 1: change = "INSERT INTO t VALUES (" + std::to_string(k) + ", " + std::to_string(v) + ")"; break;
                    case 2: change = "UPDATE t SET v = v + " + std::to_string(v) + " WHERE id < " + std::to_string(k); break;
                    default: change = "DELETE FROM t WHERE id = " + std::to_string(k); break;
                }
                std::string const name = "e" + std::to_string(round) + "_" + std::to_string(i);
                std::uint32_t const runs = Runner().get_RunCount();
                ASSERT_EQ(ExecOurs("CREATE EVENT " + name + " ON SCHEDULE AT CURRENT_TIMESTAMP DO " + change), 0u);
                ASSERT_EQ(ExecSqlite(change), 0) << change;
                // One at a time: the order of the changes is the order of the statements.
                ASSERT_TRUE(WaitFor([&] { return Runner().get_RunCount() == runs + 1; })) << change;
            }
            Reopen();
            EXPECT_EQ(EventCount(), 0u);
            EXPECT_EQ(TablesDiffer(), "");
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
