// Threads that walk cursors while another thread commits and rolls back
// transactions, or closes the database: every call on a cursor takes its
// turn, so a walk reads whole records or is told, by a coded error, that
// what it walked went; nothing reads freed memory (run under ThreadSanitizer
// and AddressSanitizer). A rollback undoes in place and keeps the cursors.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/objects/database_serial.h"
#include "kernel/process/client_context.h"
#include "sql/i_cursor.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class TransactionThreads : public SqlDifferential {
protected:
    void SetUp() override {
        SqlDifferential::SetUp();
        ASSERT_EQ(ExecOurs("CREATE TABLE t (id INTEGER, s VARCHAR(20))"), 0u);
        for (int i = 1; i <= kRows; ++i)
            ASSERT_EQ(ExecOurs("INSERT INTO t VALUES (" + std::to_string(i) + ", 'row" + std::to_string(i) + "')"), 0u);
        ASSERT_EQ(ExecOurs("COMMIT"), 0u);
    }

    // Walks the cursor from its first record to its last, reading every
    // field of every record; answers the records seen. The field is taken
    // under a hold: between two calls another thread may let it go.
    static int Walk(I_Cursor& cursor) {
        int seen = 0;
        for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) {
            std::uint16_t const fields = cursor.get_FieldCount();
            for (std::uint16_t f = 1; f <= fields; ++f) {
                smart_ptr<I_FieldEx> field;
                {
                    StDatabaseSerial hold;
                    field = smart_ptr<I_FieldEx>(cursor.get_FieldEx(f));
                }
                if (field && !field->get_IsNull()) field->get_Value()->get_String();
            }
            ++seen;
        }
        return seen;
    }

    // Walkers that each make cursors and walk them (also one kept from
    // round to round) until `stop`; the codes of what they were refused.
    void StartWalkers(int count, std::atomic<bool>& stop, std::vector<std::thread>& threads,
                      std::vector<std::uint32_t>& refusals, std::mutex& guard) {
        for (int w = 0; w < count; ++w)
            threads.emplace_back([&, w] {
                smart_ptr<I_Cursor> kept;
                while (!stop) {
                    try {
                        smart_ptr<I_Cursor> c =
                            db->SqlSelect(String::fromUtf8("SELECT * FROM t WHERE id > " + std::to_string(w)));
                        Walk(*c);
                        if (!kept) kept = c;
                        Walk(*kept);
                        kept->get_RecordCount();
                    } catch (xException const& e) {
                        std::lock_guard lock(guard);
                        refusals.push_back(e.get_ErrorCode());
                        kept = nullptr;
                    }
                }
                kept = nullptr;
                FreeCurrentClientContext();
            });
    }

    static constexpr int kRows = 40;
};

TEST_F(TransactionThreads, CursorsWalkedWhileAnotherThreadCommitsAndRollsBack) {
#ifdef ZK_SANITIZED
    int const kRounds = 30;
#else
    int const kRounds = 120;
#endif
    std::atomic<bool> stop{false};
    std::vector<std::thread> walkers;
    std::vector<std::uint32_t> refusals;
    std::mutex guard;
    StartWalkers(3, stop, walkers, refusals, guard);
    std::thread writer([&] {
        for (int round = 0; round < kRounds; ++round) {
            EXPECT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u);
            EXPECT_EQ(ExecOurs("INSERT INTO t VALUES (" + std::to_string(1000 + round) + ", 'new')"), 0u);
            EXPECT_EQ(ExecOurs("UPDATE t SET s = 'changed' WHERE id = " + std::to_string(1 + round % kRows)), 0u);
            EXPECT_EQ(ExecOurs("DELETE FROM t WHERE id = " + std::to_string(1 + (round * 7) % kRows)), 0u);
            EXPECT_EQ(ExecOurs(round % 2 ? "COMMIT" : "ROLLBACK"), 0u);
        }
        stop = true;
        FreeCurrentClientContext();
    });
    writer.join();
    for (auto& w : walkers) w.join();
    // The rollbacks undo in place: the cursors live through them, and only a
    // record a rollback or a later change took away from a kept cursor
    // says it is gone.
    for (std::uint32_t code : refusals) EXPECT_EQ(code, 0x70504u) << std::hex << code;
    EXPECT_TRUE(db->get_BaseDatabase()->Diagnose(nullptr, kVerbose_Low));
}

TEST_F(TransactionThreads, CursorsWalkedWhileAnotherThreadClosesTheDatabase) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> walkers;
    std::vector<std::uint32_t> refusals;
    std::mutex guard;
    StartWalkers(3, stop, walkers, refusals, guard);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    db->get_BaseDatabase()->Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop = true;
    for (auto& w : walkers) w.join();
    EXPECT_FALSE(refusals.empty()) << "a walk after the close is refused";
    // The walks after the close are told the database is closed; a query
    // made after it finds no table.
    for (std::uint32_t code : refusals) EXPECT_TRUE(code == 0x59505u || code == 0x70503u) << std::hex << code;
    db->get_BaseDatabase()->Open();
}

}  // namespace
}  // namespace orx::zsql::test
