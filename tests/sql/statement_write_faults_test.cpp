// A statement whose n-th write, length change or sync fails (the disk
// answers EIO once; later calls reach it): the statement is refused with a
// coded error and the database is left as its last commit made it, in the
// session and in the files; Diagnose passes, there and after a reopen.
// With a small cache the statement's pages go to the files before it ends,
// so the failing call falls inside it. The loop fails the statement's
// changing calls in turn (all of them with ZK_EVERY_FAILING_CALL set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_database.h"
#include "sql/sql_statement.h"
#include "tables/i_table_ex.h"
#include "support/cursor_text.h"
#include "support/file_system_faults.h"
#include "support/line_diff.h"
#include "support/sql_on_disk.h"
#include "support/temp_folder.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"
#include "zshared/streams/string_stream.h"

namespace orx::zsql::test {
namespace {

// Each statement changes more pages than the cache holds, then the flush
// commits it.
struct StatementCase {
    char const* name;
    char const* statement;
};

StatementCase const kCases[] = {
    {"KeyValueDeleteByMask", "KEYVALUE kv DELETE RLIKE ('^k1')"},
    {"DeleteOfIndexedRows", "DELETE FROM t WHERE id % 3 = 0"},
    {"UpdateOfLongTexts", "UPDATE t SET txt = txt || txt WHERE id % 2 = 0"},
    {"InsertOfManyRows", "INSERT INTO t (id, n, txt) SELECT id + 100000, n, txt FROM t"},
    {"UpdateOfAnIndexedColumn", "UPDATE t SET n = n + 1"},
};

// The changing calls to fail, from 1 to `calls`: each of them with
// ZK_EVERY_FAILING_CALL set; by default the first 10, the last 4 and an
// even spread of about 12 between.
std::vector<std::uint64_t> CallsToFail(std::uint64_t calls) {
    std::vector<std::uint64_t> chosen;
    bool const every = std::getenv("ZK_EVERY_FAILING_CALL") != nullptr;
    std::uint64_t const step = every || calls <= 26 ? 1 : (calls - 14) / 12 + 1;
    for (std::uint64_t n = 1; n <= calls; ++n)
        if (n <= 10 || n + 4 > calls || (n - 10) % step == 0) chosen.push_back(n);
    return chosen;
}

constexpr int kRows = 1500;
constexpr int kPairs = 1500;

class StatementWriteFaults : public ::testing::TestWithParam<StatementCase> {
protected:
    // A cache of 1 MiB: the statements change more pages than it holds.
    void SetUp() override { ZephrineInit(1u << 20); }
    void TearDown() override {
        RemoveFaultInjection();
        db = nullptr;
        ZephrineShutDown();
    }

    std::string Path() const { return (folder.path() / "db.zdb").string(); }

    void Open(bool create) { db = orx::test::SqlDatabaseOnDisk(Path(), create); }
    void Close() {
        db->get_BaseDatabase()->Close();
        db = nullptr;
    }

    void Make() {
        Open(true);
        db->SqlExecute(String("CREATE TABLE t (id INTEGER UNIQUE, n INTEGER INDEXED, txt VARCHAR(600) INDEXED)"));
        db->SqlExecute(String("CREATE KEYVALUE kv"));
        std::string script;
        for (int i = 1; i <= kRows; ++i) {
            script += "INSERT INTO t VALUES (" + std::to_string(i) + ", " + std::to_string(i * 7 % 101) + ", '" +
                      std::string(40 + i % 200, static_cast<char>('a' + i % 26)) + std::to_string(i) + "');";
        }
        db->SqlExecute(String::fromUtf8(script));
        std::string pairs;
        for (int i = 1; i <= kPairs; ++i)
            pairs += "KEYVALUE kv INSERT ('k" + std::to_string(i) + "' : '" + std::string(i % 300, 'v') + "');";
        db->SqlExecute(String::fromUtf8(pairs));
        Close();
    }

    std::string Rows(char const* query) {
        smart_ptr<I_Cursor> c = db->SqlSelect(String(query));
        return orx::test::CursorText(c.get());
    }

    // Everything the statements may change, read through SQL (the indexes
    // answer the searches, so a lost index entry shows too).
    std::string State() {
        std::string out = Rows("SELECT id, n, txt FROM t ORDER BY id");
        out += Rows("SELECT COUNT(*) FROM t WHERE n = 3");
        out += Rows("SELECT id FROM t WHERE id = 1200");
        out += Rows("KEYVALUE kv GET ('k150')");
        out += Rows("KEYVALUE kv GET ('k77')");
        out += Rows("KEYVALUE kv GET ('k1499')");
        return out;
    }

    std::string Diagnosis(bool& sound) {
        smart_ptr<String_Stream> report(new String_Stream());
        sound = db->get_BaseDatabase()->Diagnose(report, kVerbose_Low);
        return report->get_String().toUtf8();
    }

    // The error code of the statement; 0 when it ran.
    std::uint32_t Run() {
        try {
            db->SqlExecute(String(GetParam().statement));
            db->get_BaseDatabase()->Flush();
        } catch (xException const& e) {
            return e.get_ErrorCode();
        }
        return 0;
    }

    orx::test::TempFolder folder;
    smart_ptr<I_SqlDatabase> db;
};

TEST_P(StatementWriteFaults, AFailedWriteOrSyncLeavesTheLastCommit) {
    Make();
    std::filesystem::path const clean = folder.path().parent_path() / (folder.path().filename().string() + ".clean");
    std::filesystem::remove_all(clean);
    std::filesystem::copy(folder.path(), clean);
    // Each run starts from the same files and a fresh kernel: the calls a
    // statement makes depend on what the cache held before.
    auto restore = [&] {
        std::filesystem::remove_all(folder.path());
        std::filesystem::copy(clean, folder.path());
        ZephrineShutDown();
        ZephrineInit(1u << 20);
    };
    restore();
    Open(false);
    std::string const before = State();
    Close();
    // The statement without a fault, as every run below (from a copy, first
    // thing after the open: reads before it would open fields and make
    // files it then finds made): what it leaves and how many changing
    // calls it makes.
    restore();
    Open(false);
    InstallFaultInjection(FaultPlan{});
    ASSERT_EQ(Run(), 0u);
    std::uint64_t const calls = GetFaultCallCount();
    RemoveFaultInjection();
    std::string const after = State();
    Close();
    ASSERT_NE(after, before);
    for (std::uint64_t n : CallsToFail(calls)) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
        restore();
        Open(false);
        FaultPlan plan;
        plan.failAt = n;
        plan.action = EFaultAction::kFailOnce;
        InstallFaultInjection(plan);
        std::uint32_t const code = Run();
        RemoveFaultInjection();
        // Every failure fails the statement. Only the last call comes after
        // the commit point: the sync of the journal's empty header, which
        // the failing sync did not take back, so the session reads back
        // the commit.
        EXPECT_EQ(code, 0x59506u);
        std::string const& expected = n == calls ? after : before;
        EXPECT_EQ(orx::test::FirstDifferentLines(expected, State()), "") << "in the session, code " << std::hex << code;
        bool sound = false;
        std::string report = Diagnosis(sound);
        EXPECT_TRUE(sound) << report;
        Close();
        Open(false);
        EXPECT_EQ(orx::test::FirstDifferentLines(expected, State()), "") << "after reopening, code " << std::hex << code;
        report = Diagnosis(sound);
        EXPECT_TRUE(sound) << report;
        Close();
        if (HasFailure()) break;
    }
    std::filesystem::remove_all(clean);
}

// A prepared point query, kept from its earlier runs, meets the mark that a
// write failed under a host call outside SQL leaves (records added through
// a table object): its next run restores the last commit and is refused, as
// every statement is, and the runs after it answer the committed rows. The
// restore reloads the database, which makes the statement forget its plan
// while the refused run still reports through it.
class PointRunAfterAFailedWrite : public StatementWriteFaults {
protected:
    // The rows of the point query for the key, read to their end.
    std::string Point(I_SqlStatement& st, int id) {
        st.Bind_int32(0, id);
        smart_ptr<I_Cursor> c = st.SqlSelect();
        std::string out;
        for (bool more = c && c->FirstRecord(); more; more = c->NextRecord()) {
            for (std::uint16_t f = 1; f <= c->get_FieldCount(); ++f)
                out += c->get_FieldEx(f)->get_Value()->get_String().toUtf8() + '|';
            out += '\n';
        }
        return out;
    }
};

TEST_F(PointRunAfterAFailedWrite, IsRefusedOnceAndThenAnswersTheLastCommit) {
    Make();
    // The failing writes go to another table: the point query's table and
    // its kept result are as the last run left them.
    Open(false);
    db->SqlExecute(String("CREATE TABLE u (v VARCHAR(600))"));
    db->get_BaseDatabase()->Flush();
    Close();
    for (std::uint64_t n : {1u, 3u, 40u}) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        Open(false);
        smart_ptr<I_SqlStatement> st = db->CreateStatement(String("SELECT n FROM t WHERE id = ?"));
        auto& statement = dynamic_cast<SqlStatement&>(*st);
        std::string const committed = Point(*st, 1200);
        ASSERT_EQ(committed, Rows("SELECT n FROM t WHERE id = 1200"));
        for (int id : {7, 1200}) {
            std::uint32_t const points = statement.get_PointRuns();
            EXPECT_EQ(Point(*st, id), Rows(("SELECT n FROM t WHERE id = " + std::to_string(id)).c_str()));
            EXPECT_EQ(statement.get_PointRuns(), points + 1) << "a kept run takes the point run";
        }
        smart_ptr<I_TableEx> u = db->get_BaseDatabase()->get_Table(String("u"));
        FaultPlan plan;
        plan.failAt = n;
        plan.action = EFaultAction::kFailOnce;
        InstallFaultInjection(plan);
        std::uint32_t added = 0;
        try {
            for (; added < 3000; ++added) {
                u->SetBlank(kValueAccessNew);
                u->get_Field(String("v"))->get_Value(kValueAccessUpdate)->put_String(String::fromUtf8(std::string(500, 'z')));
                u->AddRecord();
            }
        } catch (xException const&) {
        }
        RemoveFaultInjection();
        u = nullptr;
        ASSERT_LT(added, 3000u) << "no write failed";
        std::uint32_t code = 0;
        try {
            Point(*st, 1200);
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        EXPECT_EQ(code, 0x59506u) << "the point run after the failure";
        EXPECT_EQ(Point(*st, 1200), committed);
        EXPECT_EQ(Point(*st, 7), Rows("SELECT n FROM t WHERE id = 7"));
        EXPECT_EQ(Point(*st, kRows + 1), "");
        EXPECT_EQ(Rows("SELECT COUNT(*) FROM u"), "0|\n") << "the records added after the commit";
        // Let go before the database: a statement taken out of the list is
        // no longer let go by the database's close.
        st = nullptr;
        Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Statements, StatementWriteFaults, ::testing::ValuesIn(kCases),
                         [](::testing::TestParamInfo<StatementCase> const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::zsql::test
