// What a statement's text costs in memory, measured by running it under a
// cap on the process's address space in a child process: wide texts run in
// a few megabytes more than the text itself (their memory once grew with
// the square of their length), and a host's SQL call that runs out of
// memory answers the coded error 0x53200 and leaves the data as it was.
// The sanitizer trees reserve address space of their own, so the cap is
// left to the release tree there.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

#include "kernel/errors/error_codes.h"
#include "sql/i_cursor.h"
#include "sql/i_sql_statement.h"
#include "sql/query_result.h"
#include "sql/sql_differential.h"
#include "support/child_process.h"
#include "support/failing_allocations.h"
#include "support/text_chain.h"
#include "zshared/errors/exception.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// Exit codes of the child.
constexpr int kAsExpected = 10, kWrongCode = 11, kNoError = 12, kDataChanged = 13, kOtherFailure = 14,
              kTerminated = 15, kNotReached = 16;

// The bytes the allocator has handed out and not taken back.
std::size_t HeapInUse() {
    struct mallinfo2 const m = ::mallinfo2();
    return m.uordblks + m.hblkhd;
}

std::size_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The private writable memory mapped: the heap counts here when it grows
// into room the address space counted already.
std::size_t DataInUse() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    for (int field = 0; field < 6; ++field) statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// The soft limit only, so that the child can lift it again to check.
// RLIMIT_AS caps the address space, RLIMIT_DATA the data.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(std::size_t extra, int resource = RLIMIT_AS) : mResource(resource) {
        ::getrlimit(mResource, &mOld);
        rlimit capped = mOld;
        capped.rlim_cur = (mResource == RLIMIT_DATA ? DataInUse() : AddressSpaceInUse()) + extra;
        ::setrlimit(mResource, &capped);
    }
    ~AddressSpaceCap() { ::setrlimit(mResource, &mOld); }

private:
    int mResource;
    rlimit mOld{};
};

using orx::test::Chain;

class StatementMemory : public SqlDifferential {
protected:
    void SetUp() override {
#ifdef ZK_SANITIZED
        GTEST_SKIP() << "the sanitizers reserve address space of their own";
#endif
        SqlDifferential::SetUp();
        TableSpec t;
        t.name = "t";
        t.columns = {{"id", kTypeLong, 0, false, "INTEGER"}};
        t.rows = {{Cell::Int(1)}};
        Load(t);
    }

    // The rows of the query's cursor, every one read.
    std::uint32_t RowsOf(String const& text) {
        smart_ptr<I_Cursor> cursor = db->SqlSelect(text);
        std::uint32_t rows = 0;
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) ++rows;
        return rows;
    }

    // The call, under a cap of `extra` bytes more than the child has in
    // use, in a child: the exit code tells how it ended (the code of its
    // error is `expected`, 0 for none), and the table must hold what it
    // held.
    int UnderACap(std::size_t extra, std::uint32_t expected, std::function<void()> const& call,
                  int resource = RLIMIT_AS) {
        return orx::test::RunInChild([&] {
            std::uint32_t code = 0;
            bool other = false;
            {
                AddressSpaceCap cap(extra, resource);
                try {
                    call();
                } catch (xException const& e) {
                    code = e.get_ErrorCode();
                } catch (...) {
                    other = true;
                }
            }
            if (other) ::_exit(kOtherFailure);
            if (!TablesDiffer().empty()) ::_exit(kDataChanged);
            if (code != expected) ::_exit(code ? kWrongCode : kNoError);
            ::_exit(kAsExpected);
        });
    }
};

TEST_F(StatementMemory, AHostCallOutOfMemoryAnswersTheCodedErrorAndChangesNothing) {
    // Two million items: far more than the cap, in any reading of the text.
    String const wide = String::fromUtf8("SELECT " + Chain(2000000, ",", [](int) { return std::string("1"); }));
    String const script = String::fromUtf8("INSERT INTO t VALUES (2); " + wide.toUtf8());
    std::size_t const cap = std::size_t{64} << 20;
    struct Case {
        char const* call;
        std::function<void()> run;
    } const cases[] = {
        {"SqlExecute", [&] { db->SqlExecute(script); }},
        {"SqlSelect", [&] { db->SqlSelect(wide); }},
        {"SqlQuery", [&] { db->SqlQuery(wide); }},
        {"SqlQueryEx", [&] { db->SqlQueryEx(wide, 0); }},
        {"CreateStatement", [&] { db->CreateStatement(script)->SqlExecute(); }},
    };
    for (Case const& c : cases) EXPECT_EQ(UnderACap(cap, kErrOutOfMemory, c.run), kAsExpected) << c.call;
}

TEST_F(StatementMemory, NoFailedAllocationOfAHostCallEndsTheProcess) {
    // Each allocation of each call fails once in a child of its own: one
    // that failed inside a destructor or a noexcept function as the call's
    // error unwound (the grammar keeping a parse's statement bounds, a
    // syntax node queueing its links, a parser going back to its pool)
    // ended the process through std::terminate. The call then answers the
    // out-of-memory error or, where the failure was absorbed, succeeds: a
    // failure to keep the bounds of a parse that succeeded answered "Parser
    // error" (0x71000). A query leaves the tables as they were.
    String const select = String::fromUtf8("SELECT 1, 2 AS b, 'c'");
    String const script = String::fromUtf8("INSERT INTO t VALUES (2); SELECT 1, 2 AS b, 'c'");
    struct Case {
        char const* call;
        bool writes;
        std::function<void()> run;
    } const cases[] = {
        {"SqlExecute", true, [&] { db->SqlExecute(script); }},
        {"SqlSelect", false, [&] { db->SqlSelect(select); }},
        {"SqlQuery", false, [&] { db->SqlQuery(select); }},
        {"SqlQueryEx", false, [&] { db->SqlQueryEx(select, 0); }},
        {"CreateStatement", true, [&] { db->CreateStatement(script)->SqlExecute(); }},
    };
    for (Case const& c : cases) {
        long n = 0;
        for (; n < 100000; ++n) {
            int const ended = orx::test::RunInChild([&] {
                std::set_terminate([] { ::_exit(kTerminated); });
                std::uint32_t code = 0;
                bool other = false;
                orx::test::FailAllocationAfter(n);
                try {
                    c.run();
                } catch (xException const& e) {
                    code = e.get_ErrorCode();
                } catch (...) {
                    other = true;
                }
                if (!orx::test::StopFailingAllocations()) ::_exit(kNotReached);
                if (other) ::_exit(kOtherFailure);
                if (code != 0 && code != kErrOutOfMemory) ::_exit(kWrongCode);
                if (!c.writes && !TablesDiffer().empty()) ::_exit(kDataChanged);
                ::_exit(kAsExpected);
            });
            if (ended == kNotReached) break;
            EXPECT_EQ(ended, kAsExpected) << c.call << ", allocation " << n;
        }
        EXPECT_GT(n, 0) << c.call;
    }
}

TEST_F(StatementMemory, WideTextsRunInMemoryThatFollowsTheirLength) {
    // Each ran in hundreds of megabytes while each statement of a block and
    // each set operand kept its own copy of the whole text.
    std::size_t const cap = std::size_t{48} << 20;
    String const block = String::fromUtf8(
        "BEGIN " + Chain(4000, " ", [](int) { return std::string("SET @x = 1;"); }) + " END");
    String const unionAll =
        String::fromUtf8(Chain(4000, " UNION ALL ", [](int i) { return "SELECT " + std::to_string(i); }));
    struct Case {
        char const* shape;
        std::function<void()> run;
    } const cases[] = {
        {"a block of 4,000 SETs", [&] { db->SqlExecute(block); }},
        {"a UNION ALL of 4,000 branches",
         [&] {
             smart_ptr<I_Cursor> cursor = db->SqlSelect(unionAll);
             std::uint32_t rows = 0;
             for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) ++rows;
             if (rows != 4000) ::_exit(kOtherFailure);
         }},
    };
    for (Case const& c : cases) EXPECT_EQ(UnderACap(cap, 0, c.run), kAsExpected) << c.shape;
}

TEST_F(StatementMemory, AJoinOfManyTablesRunsInMemoryThatFollowsItsTables) {
    // Each step of the join wrote its rows with every earlier table's record
    // id again and kept them to the end: n * n / 2 ids, 70 MB more data for
    // 4,000 tables where they now take 40. The heap grows here into room
    // the address space counted before the cap: the data is capped.
    std::size_t const cap = std::size_t{52} << 20;
    int const n = 4000;
    String const join = String::fromUtf8("SELECT t0.id FROM t t0" + Chain(n - 1, "", [](int i) {
                                             std::string const name = "t" + std::to_string(i + 1);
                                             return " JOIN t " + name + " ON t0.id = " + name + ".id";
                                         }));
    EXPECT_EQ(UnderACap(cap, 0,
                        [&] {
                            smart_ptr<I_Cursor> cursor = db->SqlSelect(join);
                            if (!cursor->FirstRecord() || cursor->NextRecord()) ::_exit(kOtherFailure);
                        },
                        RLIMIT_DATA),
              kAsExpected);
}

TEST_F(StatementMemory, AUnionOfManyBranchesRunsInTheRoomOfItsStatement) {
    // A branch's tokens and its syntax tree were held while the whole
    // statement was built, beside every branch's nodes, and each branch's
    // environment kept lists of room for ten tables: 20,000 branches took
    // 45 to 50 MB more data, where they now take less than 40.
    std::uint32_t const n = 20000;
    String const unionAll =
        String::fromUtf8(Chain(n, " UNION ALL ", [](int i) { return "SELECT " + std::to_string(i); }));
    std::size_t const cap = std::size_t{40} << 20;
    EXPECT_EQ(UnderACap(cap, 0,
                        [&] {
                            if (RowsOf(unionAll) != n) ::_exit(kOtherFailure);
                        },
                        RLIMIT_DATA),
              kAsExpected);
}

TEST_F(StatementMemory, APreparedUnionKeepsLittleRoomABranch) {
    // What a prepared UNION ALL keeps for its next run, counted by the
    // allocator: each branch of values alone had an environment of its own
    // (about 300 bytes) and its select lists room for ten elements, a
    // branch 1.8 KB of one number, 3.1 KB of two columns, where they keep
    // 1.4 and 2.7. Counted at two sizes ten times apart, a branch must take
    // no more at the larger.
    struct Case {
        char const* shape;
        std::function<std::string(int)> branch;
        std::size_t bytes;  // the most a branch may keep
    } const cases[] = {
        {"one number", [](int i) { return "SELECT " + std::to_string(i); }, 1550},
        {"a number and a text", [](int i) { return "SELECT " + std::to_string(i) + " AS n, 'b' AS s"; }, 2900},
    };
    String const brief = String::fromUtf8("SELECT 1 UNION ALL SELECT 2");
    for (Case const& c : cases) {
        double perBranch[2] = {};
        int const sizes[2] = {2000, 20000};
        for (int k = 0; k < 2; ++k) {
            int const n = sizes[k];
            String const text = String::fromUtf8(Chain(n, " UNION ALL ", c.branch));
            EXPECT_EQ(RowsOf(brief), 2u);
            std::size_t const before = HeapInUse();
            smart_ptr<I_SqlStatement> statement = db->CreateStatement(text);
            {
                smart_ptr<I_Cursor> cursor = statement->SqlSelect();
                std::uint32_t rows = 0;
                for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) ++rows;
                EXPECT_EQ(rows, static_cast<std::uint32_t>(n)) << c.shape;
            }
            std::size_t const kept = HeapInUse() - before;
            statement = nullptr;
            perBranch[k] = static_cast<double>(kept) / n;
            EXPECT_LE(perBranch[k], static_cast<double>(c.bytes)) << c.shape << ", " << n << " branches";
        }
        EXPECT_LE(perBranch[1], perBranch[0] * 1.1) << c.shape;
    }
}

TEST_F(StatementMemory, WhiteSpaceAndCommentsTakeNoRoomWhileTheTextIsParsed) {
    // Each blank and each comment was kept as a token while the text was
    // parsed, about 90 bytes for as little as one byte of text: a query
    // after 400,000 short comments took some 75 MB more data.
    struct Case {
        char const* shape;
        char const* gap;
    } const cases[] = {
        {"block comments", " /**/"},
        {"line comments", "--\n"},
        {"blanks and line breaks between comments", "\r\n/* */\t"},
    };
    std::size_t const cap = std::size_t{32} << 20;
    for (Case const& c : cases) {
        String const text =
            String::fromUtf8("SELECT 1" + Chain(400000, "", [&](int) { return std::string(c.gap); }) + " AS n");
        EXPECT_EQ(UnderACap(cap, 0,
                            [&] {
                                if (RowsOf(text) != 1) ::_exit(kOtherFailure);
                            },
                            RLIMIT_DATA),
                  kAsExpected)
            << c.shape;
    }
}

TEST_F(StatementMemory, AWideTextLeavesNoMemoryBehindOnceItHasRun) {
    // The lexer held a text's tokens, tens of times its bytes, until the
    // next text was parsed, and their lists' room for good: 19 MB after a
    // UNION ALL of 20,000 branches, 4.6 MB still after a short query.
    String const brief = String::fromUtf8("SELECT 1 UNION ALL SELECT 2");
    String const wide =
        String::fromUtf8(Chain(20000, " UNION ALL ", [](int i) { return "SELECT " + std::to_string(i); }));
    EXPECT_EQ(RowsOf(brief), 2u);
    std::size_t const before = HeapInUse();
    EXPECT_EQ(RowsOf(wide), 20000u);
    std::size_t const afterWide = HeapInUse();
    EXPECT_EQ(RowsOf(brief), 2u);
    std::size_t const afterBrief = HeapInUse();
    // What a run leaves besides, in the database's own lists: about a
    // megabyte here.
    std::size_t const kept = std::size_t{2} << 20;
    EXPECT_LE(afterWide, before + kept);
    EXPECT_LE(afterBrief, before + kept);
}

TEST_F(StatementMemory, TheTokensOfAWideTextGoWhenItsParseEnds) {
    // The parser's lookahead held the last thousands of a text's tokens,
    // and the room a long text grew for them, until the next text was
    // parsed: 0.8 MB after a UNION ALL of 20,000 branches.
    struct Case {
        char const* shape;
        String text;
    } const cases[] = {
        {"a UNION ALL of 20,000 branches",
         String::fromUtf8(Chain(20000, " UNION ALL ", [](int i) { return "SELECT " + std::to_string(i); }))},
        {"a select list of 20,000 items", String::fromUtf8("SELECT " + Chain(20000, ", ", [](int i) {
                                              return std::to_string(i) + " AS c" + std::to_string(i);
                                          }))},
    };
    String const brief = String::fromUtf8("SELECT 1 UNION ALL SELECT 2");
    for (Case const& c : cases) {
        EXPECT_EQ(RowsOf(brief), 2u);
        std::size_t const before = HeapInUse();
        RowsOf(c.text);
        EXPECT_LE(HeapInUse(), before + (std::size_t{256} << 10)) << c.shape;
    }
}

TEST_F(StatementMemory, AChangeByKeyTakesNoRoomOfTheTablesSize) {
    // A change of one row by its key costs that row, not the table: a
    // DELETE by key read its index key through a set of the table's size
    // and counted it whole, and kept its undo image of a text through the
    // column's whole set of NULLs and a set the size of the table. Each
    // statement below, prepared and run for a few keys, may ask the
    // allocator for no block near the size of a set of the table's records
    // (25,000 bytes at 200,000 rows); the tables agree with SQLite's after
    // every case and again after a reopen.
    constexpr int kRows = 200000;
    TableSpec k;
    k.name = "k";
    k.columns = {{"id", kTypeLong, 0, false, "INTEGER", true, true, true},
                 {"a", kTypeLong, 0, true, "INTEGER"},
                 {"b", kTypeDouble, 0, false, "REAL"},
                 {"s", kTypeString, 20, false, "TEXT"},
                 {"v", kTypeVarChar, 20, false, "TEXT"}};
    k.rows.reserve(kRows);
    for (int i = 1; i <= kRows; ++i)
        k.rows.push_back({Cell::Int(i), i % 7 == 0 ? Cell::Null() : Cell::Int(i % 1000), Cell::Real(i / 4.0),
                          Cell::Text("s" + std::to_string(i)),
                          i % 5 == 0 ? Cell::Null() : Cell::Text("v" + std::to_string(i))});
    Load(k);
    Load(TableSpec{"lg", {{"x", kTypeLong, 0, false, "INTEGER"}, {"y", kTypeDouble, 0, false, "REAL"}}, {}});
    struct Case {
        char const* what;
        std::string setup;   // into both, before the runs
        std::string ours;    // prepared: ?1 the value, ?2 the key
        std::string sqlite;  // the same with %v and %k put in
    } const cases[] = {
        {"UPDATE of a column by key", "", "UPDATE k SET b = ? WHERE id = ?", "UPDATE k SET b = %v WHERE id = %k"},
        {"UPDATE of the texts and an indexed column by key", "",
         "UPDATE k SET a = ?, s = 'x', v = NULL WHERE id = ?", "UPDATE k SET a = %v, s = 'x', v = NULL WHERE id = %k"},
        {"UPDATE by key with a row trigger",
         "CREATE TRIGGER ku AFTER UPDATE ON k FOR EACH ROW BEGIN INSERT INTO lg VALUES (OLD.id, NEW.b); END",
         "UPDATE k SET b = ? WHERE id = ?", "UPDATE k SET b = %v WHERE id = %k"},
        {"DELETE by key", "", "DELETE FROM k WHERE id = ? OR id = ?", "DELETE FROM k WHERE id = %v OR id = %k"},
        {"DELETE by key with a row trigger",
         "CREATE TRIGGER kd AFTER DELETE ON k FOR EACH ROW BEGIN INSERT INTO lg VALUES (OLD.id, OLD.b); END",
         "DELETE FROM k WHERE id = ? OR id = ?", "DELETE FROM k WHERE id = %v OR id = %k"},
    };
    auto put = [](std::string text, int v, int key) {
        text.replace(text.find("%v"), 2, std::to_string(v));
        text.replace(text.find("%k"), 2, std::to_string(key));
        return text;
    };
    std::size_t const tableSet = kRows / 8;
    int key = kRows / 2;
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.setup.empty()) {
            ExecOurs(c.setup);
            ASSERT_EQ(ExecSqlite(c.setup), SQLITE_OK);
        }
        smart_ptr<I_SqlStatement> statement = db->CreateStatement(String::fromUtf8(c.ours));
        bool const deletes = c.ours.rfind("DELETE", 0) == 0;
        std::size_t largest = 0;
        for (int run = 0; run < 6; ++run) {
            // A delete names two keys, an update a value and a key.
            int const v = deletes ? key + 1 : run * 3 + 1;
            statement->Bind_int32(0, v);
            statement->Bind_int32(1, key);
            // The first run may set up what the statement keeps.
            if (run > 0) orx::test::WatchLargestAllocation();
            std::uint32_t const changed = statement->SqlExecute();
            std::size_t const asked = orx::test::StopWatchingLargestAllocation();
            largest = std::max(largest, asked);
            EXPECT_EQ(changed, deletes ? 2u : 1u) << "key " << key;
            ASSERT_EQ(ExecSqlite(put(c.sqlite, v, key)), SQLITE_OK);
            key += deletes ? 2 : 7;
        }
        statement = nullptr;
        EXPECT_LT(largest, tableSet / 2) << "the largest block asked, against " << tableSet << " bytes of a set";
        EXPECT_EQ(DiffEveryTable(), "");
    }
    Reopen();
    EXPECT_EQ(DiffEveryTable(), "") << "after reopening";
}

}  // namespace
}  // namespace orx::zsql::test
