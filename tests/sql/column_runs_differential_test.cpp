// Queries the executor answers over runs of column cells, against SQLite.
//
// GROUP BY of one integer key with COUNT, SUM, AVG, MIN and MAX over
// tables whose record counts fall at and around the 1,024 records of a run
// of cells, with NULL keys and values at the runs' edges and records
// deleted inside a run, against SQLite and against ourselves in every
// number of parts the grouping may split into (one, two, below and above
// the machine's cores): the rows, their order and the overflow of an
// integer SUM must not depend on the parts. Keys are narrow (a slot per
// key) or wide (a table of the keys met); the databases are closed and
// opened again between seeds, so the cells are read back from the files.
//
// GROUP BY keys of other types (unsigned 64-bit, real, date, date-time,
// text) and of several keys through the hash aggregate: the same rows in
// the same order as the sorting builder gives them (the hash aggregate
// switched off), texts grouped by their collation as the sort groups them
// (equal under it: one group, shown as the first record's text), and beside
// SQLite as a multiset where the keys hold no texts that this system's
// collation takes as equal and SQLite's binary one does not.
//
// Expressions of the select list computed a run of records at a time
// (arithmetic over integer and real columns, constants; UPPER, LOWER, ||
// and CONCAT over text columns and constants): the same rows as
// the row path computes record by record and as SQLite gives, with NULLs
// and zero divisors at the runs' edges, records deleted inside a run and a
// reopen between the writes and the reads. Where the dialects differ the
// row path decides: "/" gives a real here (SQLite divides integers as
// integers), and a 64-bit integer result past its range is refused
// (0x22003) at the record that makes it, after the same rows as the row
// path gave, where SQLite turns it into a real.
//
// ORDER BY one unindexed key LIMIT n far below the row count (the top rows
// kept in a heap as the cells go by): the rows a full sort puts first, ties
// in the records' order and NULLs where ORDER BY puts them. SQLite leaves
// the order of ties open, so its query names the id after the key; this
// system's sort takes equal keys in record order, which is the id's here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <thread>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/statistics.h"
#include "kernel/objects/database_serial.h"
#include "planner/predicates/value_set_test.h"
#include "sql/aggregates/hash_aggregate.h"
#include "sql/aggregates/one_pass_aggregate.h"
#include "sql/i_cursor.h"
#include "sql/sql_differential.h"
#include "indexes/building/map_set.h"
#include "tables/derived/copied_runs_ahead.h"
#include "tables/table_hooks.h"
#include "tasks/idle_cores_scope.h"
#include "tasks/task_manager.h"
#include "zshared/threads/thread_count.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// The parts the grouping runs in while it lives; back to the default after.
struct StParts {
    explicit StParts(std::size_t parts) { gHashAggregate_Parts = parts; }
    ~StParts() { gHashAggregate_Parts = 0; }
};

std::vector<std::size_t> PartCounts() {
    std::size_t const cores = std::max(1u, std::thread::hardware_concurrency());
    return {1, 2, std::max<std::size_t>(3, cores - 1), cores * 4 + 1, 0};
}

// Back to the hash aggregate when it ends.
struct StSorting {
    StSorting() { gHashAggregate_On = false; }
    ~StSorting() { gHashAggregate_On = true; }
};

// g(id, k, ks SHORT, v, r, ku ULONG, f FLOAT, kp, kb BYTE, vu USHORT): k,
// ks, ku, kp and kb the keys, v a LONG, r a DOUBLE, f a FLOAT and vu a
// USHORT to aggregate (results of each cell width, up to a BYTE's and a
// USHORT's top values); about one row in nine NULL in each column, and
// always at the records around each run's edge. kp holds few keys 41 apart: from a thousand records on, the slot
// per key of their range outnumbers the groups, whose key order is then
// sorted, not read off the slots.
TableSpec GroupTable(unsigned seed, int rows, bool wideKeys) {
    SeededPicks picks(seed);
    TableSpec t{"g",
                {{"id", kTypeLong, 0, true, "INTEGER", true},
                 {"k", kTypeLLong, 0, false, "INTEGER"},
                 {"ks", kTypeShort, 0, false, "INTEGER"},
                 {"v", kTypeLong, 0, false, "INTEGER"},
                 {"r", kTypeDouble, 0, false, "REAL"},
                 {"ku", kTypeULong, 0, false, "INTEGER"},
                 {"f", kTypeFloat, 0, false, "REAL"},
                 {"kp", kTypeLLong, 0, false, "INTEGER"},
                 {"kb", kTypeByte, 0, false, "INTEGER"},
                 {"vu", kTypeUShort, 0, false, "INTEGER"}},
                {}};
    int const groups = 1 + picks.Pick(rows / 3 + 1);
    for (int i = 1; i <= rows; ++i) {
        bool const edge = i % 1024 == 0 || i % 1024 == 1 || i % 1024 == 1023;
        auto nullHere = [&] { return edge ? picks.Chance(50) : picks.Chance(11); };
        long long key = picks.Pick(groups) - groups / 4;
        if (wideKeys) key = key * 1'000'000'007LL + (key % 3) * (1LL << 40);
        Row row{Cell::Int(i), nullHere() ? Cell::Null() : Cell::Int(key),
                nullHere() ? Cell::Null() : Cell::Int(picks.Pick(200) - 100),
                nullHere() ? Cell::Null() : Cell::Int(picks.Pick(2'000'001) - 1'000'000),
                nullHere() ? Cell::Null() : Cell::Real((picks.Pick(100'001) - 50'000) / 16.0),
                nullHere() ? Cell::Null() : Cell::Int(picks.Pick(groups)),
                nullHere() ? Cell::Null() : Cell::Real((picks.Pick(4'001) - 2'000) / 8.0)};
        row.push_back(nullHere() ? Cell::Null() : Cell::Int(picks.Pick(groups / 20 + 2) * 41 - 100));
        row.push_back(nullHere() ? Cell::Null() : Cell::Int(255 - picks.Pick(std::min(groups, 256))));
        row.push_back(nullHere() ? Cell::Null() : Cell::Int(65535 - picks.Pick(70'000) % 65536));
        t.rows.push_back(std::move(row));
    }
    return t;
}

class ColumnRunsDifferential : public SqlDifferential {
protected:
    void ExpectEveryNumericKindAtItsRangeEdgesAsTheRowPathAndSqlite();
    // The full sorts of every row and column of the sort tests: for the
    // seed, a g (GroupTable) and an h (KeyTypesTable) of `rows` rows,
    // records deleted inside a run and the database reopened at every
    // second seed; check(context, ours, sorted) for the first `keys` sort
    // keys of each, with the text of our query and SQLite's rows in its
    // order, ties by id.
    void ForEachFullSort(int seed, int rows, std::size_t keys,
                         std::function<void(std::string const&, std::string const&, Rows const&)> const& check);
    void ExpectGroupsInsideATransactionToReadItsChanges();
    // Groupings over a selection of p's records (ranges of ids, a search
    // through an index, every few ids) alike in every thread count, part
    // count and window, beside SQLite.
    void ExpectGroupsOfASelectionAlikeInEveryThreadCount();
    // The text's rows in one part beside SQLite's (as a multiset), then the
    // same rows (compared as `compare`) at every thread count, part count
    // and window size.
    void ExpectAlikeInEveryPartCount(char const* text, std::string const& context, Compare compare);

    // The rows our cursor gives for the text before it fails (all of them
    // when it does not) and the code of its failure, 0 for none.
    // With `most`, the rows are read in runs of at most that many
    // (ReadRun).
    std::pair<Rows, std::uint32_t> RowsUntilFailure(std::string const& text, std::uint32_t most = 0) {
        Rows rows;
        std::uint32_t code = 0;
        try {
            smart_ptr<BindValues> none(new BindValues(1, kOwnItems));
            smart_ptr<I_Cursor> cursor = db->SqlSelect(String::fromUtf8(text), kServerSide, kNoLocks, kForwardOnly, none);
            if (cursor && most != 0)
                ReadCursorInRuns(*cursor, most, rows);
            else if (cursor)
                for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) rows.push_back(CursorRow(*cursor));
        } catch (xException const& e) {
            code = e.get_ErrorCode();
        }
        return {rows, code};
    }
    // The same computed record by record.
    std::pair<Rows, std::uint32_t> RowPathRowsUntilFailure(std::string const& text) {
        StRowPath rowPath;
        return RowsUntilFailure(text);
    }
    // Every expression computed record by record while it lives.
    struct StRowPath {
        StRowPath() : saved(pMakeValueRun) { pMakeValueRun = nullptr; }
        ~StRowPath() { pMakeValueRun = saved; }
        MakeValueRunFn saved;
    };
    // Counts the runs made while it lives (the walks computed over runs)
    // and the values they gave (records not left to the row path).
    // With lookupsOnly, only the runs of trees that look a value up among
    // a subquery's values count (not the subquery's own walk).
    struct StCountRuns {
        explicit StCountRuns(bool lookupsOnly = false) : saved(pMakeValueRun) {
            gMake = saved;
            gMade = 0;
            gServed = 0;
            gLookupsOnly = lookupsOnly;
            pMakeValueRun = [](I_ENode* tree, I_Value const* target) -> std::unique_ptr<ValueRun> {
                std::unique_ptr<ValueRun> run = gMake(tree, target);
                if (!run) return nullptr;
                if (gLookupsOnly && !LooksUp(tree)) return run;
                ++gMade;
                return std::make_unique<Counted>(std::move(run));
            };
        }
        ~StCountRuns() { pMakeValueRun = saved; }
        struct Counted final : ValueRun {
            explicit Counted(std::unique_ptr<ValueRun> run) : inner(std::move(run)) {}
            bool Read(RecID id, I_Value& value) override {
                bool const served = inner->Read(id, value);
                gServed += served;
                return served;
            }
            int ReadBits(RecID id, std::uint64_t& bits) override {
                int const read = inner->ReadBits(id, bits);
                gServed += read >= 0;
                return read;
            }
            int Holds(RecID id) override {
                int const holds = inner->Holds(id);
                gServed += holds >= 0;
                return holds;
            }
            signed char const* ChunkHolds(RecID first) override { return inner->ChunkHolds(first); }
            RecID get_ChunkSize() const override { return inner->get_ChunkSize(); }
            void CountReads(std::uint64_t records) override {
                gServed += static_cast<long long>(records);
                inner->CountReads(records);
            }
            std::unique_ptr<ValueRun> inner;
        };
        static bool LooksUp(I_ENode* tree) {
            if (!tree) return false;
            if (auto* test = dynamic_cast<I_ValueSetTest*>(tree); test && test->get_LooksUpValues()) return true;
            for (std::uint32_t i = 1; i <= tree->get_ChildCount(); ++i)
                if (LooksUp(tree->get_Child(i).get())) return true;
            return false;
        }
        MakeValueRunFn saved;
        static inline bool gLookupsOnly = false;
        static inline MakeValueRunFn gMake = nullptr;
        static inline int gMade = 0;
        static inline long long gServed = 0;
    };

    // The same rows, in the same order, in every part count; beside SQLite
    // as a multiset (SQLite gives its groups in an order of its own).
    // Each part count also leaves as many pages locked in the caches as
    // one part does: the pages a grouping pins for its readers all go back.
    void ExpectAlikeInEveryPartCount(std::string const& text, std::string const& context) {
        Rows first;
        bool have = false;
        std::int64_t locked = 0;
        for (std::size_t parts : PartCounts()) {
            StParts set(parts);
            Rows rows;
            try {
                rows = RunOursText(text);
            } catch (xException const& e) {
                ADD_FAILURE() << context << " parts " << parts << ": " << text << " failed " << std::hex
                              << e.get_ErrorCode();
                return;
            }
            if (!have) {
                first = rows;
                have = true;
                locked = gKernelStatistics.Get(kKS_CacheLockedPages);
                EXPECT_EQ(DiffRows(rows, RunSqlite(text), Compare::kMultiset), "") << context << ": " << text;
            } else {
                EXPECT_EQ(DiffRows(rows, first, Compare::kExact), "") << context << " parts " << parts << ": " << text;
                EXPECT_EQ(gKernelStatistics.Get(kKS_CacheLockedPages), locked)
                    << context << " parts " << parts << ": " << text;
            }
        }
    }
};

char const* const kQueries[] = {
    "SELECT k, COUNT(*), COUNT(v), SUM(v), AVG(v), MIN(v), MAX(v), SUM(r), AVG(r), MIN(r), MAX(r) FROM g GROUP BY k",
    "SELECT ks, COUNT(*), SUM(v), AVG(r) FROM g GROUP BY ks",
    "SELECT COUNT(*), MAX(r), k FROM g WHERE v > 0 GROUP BY k",
    "SELECT k, SUM(v) FROM g GROUP BY k HAVING COUNT(*) > 2",
    "SELECT ks, MIN(r), MAX(v) FROM g WHERE r IS NOT NULL OR v < 0 GROUP BY ks",
    "SELECT ku, COUNT(f), SUM(f), AVG(f), MIN(f), MAX(f), COUNT(*), SUM(v) FROM g GROUP BY ku",
    "SELECT SUM(ks), MIN(ku), ks, AVG(ks) FROM g GROUP BY ks",
    "SELECT kp, COUNT(*), SUM(v), AVG(r), MIN(v) FROM g GROUP BY kp",
    "SELECT kb, COUNT(vu), MIN(vu), MAX(vu), SUM(vu), MIN(ks), MAX(f), MIN(kb) FROM g GROUP BY kb",
};

TEST_F(ColumnRunsDifferential, GroupsAnswerAsSqliteAndAlikeInEveryPartCount) {
    int const sizes[] = {1, 1023, 1024, 1025, 2047, 2049, 3073};
    int const seeds = DifferentialSeeds(14);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        bool const wide = seed % 2 == 0;
        Load(GroupTable(static_cast<unsigned>(seed), rows, wide));
        // Records deleted inside the first run and at the second's start.
        for (long long id : {7LL, 8LL, 500LL, 1025LL, 1026LL})
            if (id <= rows) DeleteBoth("g", "id", id);
        if (seed % 3 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows" +
                                    (wide ? ", wide keys" : "");
        for (char const* text : kQueries) ExpectAlikeInEveryPartCount(text, context);
        // Ordered over the groups, by the key and by an aggregate.
        std::string const ordered = "SELECT k, COUNT(*), SUM(v) FROM g GROUP BY k ORDER BY 3 DESC, 1 NULLS FIRST";
        EXPECT_EQ(DiffersAsText(ordered, "SELECT k, COUNT(*), SUM(v) FROM g GROUP BY k ORDER BY 3 DESC, 1 NULLS FIRST",
                                Compare::kOrdered),
                  "")
            << context;
        DropBoth("g");
    }
}

// Counts the calls made on column copies while it lives: the cells read
// one at a time into a value, and those handed out a run at a time.
struct StCountCopies {
    StCountCopies() : saved(pMakeColumnCopy) {
        gMake = saved;
        gReads = gAppends = 0;
        pMakeColumnCopy = [](I_FieldEx* field, bool inOrder) -> std::unique_ptr<ColumnCopy> {
            std::unique_ptr<ColumnCopy> copy = gMake(field, inOrder);
            return copy ? std::make_unique<Counted>(std::move(copy)) : nullptr;
        };
    }
    ~StCountCopies() { pMakeColumnCopy = saved; }
    struct Counted final : ColumnCopy {
        explicit Counted(std::unique_ptr<ColumnCopy> copy) : inner(std::move(copy)) {}
        bool Read(RecID id, I_Value& value) override {
            ++gReads;
            return inner->Read(id, value);
        }
        void Prefetch(RecID id) override { inner->Prefetch(id); }
        bool FillRun(RecID const* ids, std::size_t count) override { return inner->FillRun(ids, count); }
        bool ReadFromRun(std::size_t k, I_Value& value) override {
            ++gReads;
            return inner->ReadFromRun(k, value);
        }
        bool AppendCells(RecID const* ids, std::size_t count, ColumnRun& run) override {
            ++gAppends;
            return inner->AppendCells(ids, count, run);
        }
        std::unique_ptr<ColumnCopy> inner;
    };
    MakeColumnCopyFn saved;
    static inline MakeColumnCopyFn gMake = nullptr;
    static inline long long gReads = 0, gAppends = 0;
};

// A result handed out a run of rows at a time takes the serialisation once
// for each run (and once for the step to the next), where the walk row by
// row takes it for every step and every cell; the rows are the same. Over
// column copies a run takes its cells from them as they lie, a call a
// column, where the rows read each cell into its value.
TEST_F(ColumnRunsDifferential, AResultReadInRunsTakesTheSerialisationOnceARun) {
    Load(GroupTable(5, 3073, true));
    DeleteBoth("g", "id", 1025);
    struct Case {
        char const* text;
        bool copied;  // walked over column copies
    } const cases[] = {
        {"SELECT id, k, v, r, kb FROM g", true},
        {"SELECT id, COUNT(*), SUM(v), AVG(r), MIN(kb) FROM g GROUP BY id", true},
        {"SELECT k, COUNT(*), SUM(v), AVG(r) FROM g GROUP BY k", false},
        // A calculated column from its run of values beside the copies.
        {"SELECT id, v * 2 + r, k FROM g", true},
        {"SELECT v * 2 + r, ks - v FROM g", false},
    };
    smart_ptr<BindValues> none(new BindValues(1, kOwnItems));
    for (Case const& c : cases) {
        StCountCopies copies;
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.text), kServerSide, kNoLocks, kForwardOnly, none);
        ASSERT_TRUE(cursor) << c.text;
        std::uint16_t const columns = cursor->get_FieldCount();
        std::uint64_t const before = DatabaseSerial::Takings();
        Rows const byRow = ReadCursor(*cursor);
        std::uint64_t const rowTakings = DatabaseSerial::Takings() - before;
        EXPECT_GE(rowTakings, byRow.size() * columns) << c.text;
        constexpr std::uint32_t kMost = 1024;
        EXPECT_EQ(DiffRows(ReadCursorInRuns(*cursor, kMost), byRow, Compare::kOrdered), "") << c.text;
        std::vector<ColumnRun> runs;
        std::size_t read = 0, calls = 0;
        long long const reads = StCountCopies::gReads;
        std::uint64_t const start = DatabaseSerial::Takings();
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord(), ++calls) read += cursor->ReadRun(kMost, runs);
        std::uint64_t const runTakings = DatabaseSerial::Takings() - start;
        EXPECT_EQ(read, byRow.size()) << c.text;
        EXPECT_EQ(calls, (byRow.size() + kMost - 1) / kMost) << c.text;
        // Each run: its step and ReadRun.
        EXPECT_LE(runTakings, 2 * calls + 1) << c.text;
        if (!c.copied) continue;
        // Each run's first row read by its step, its last by standing on it.
        EXPECT_LE(StCountCopies::gReads - reads, static_cast<long long>(2 * calls * columns)) << c.text;
        EXPECT_GE(StCountCopies::gAppends, static_cast<long long>(calls * columns)) << c.text;
    }
    // A run asked for more rows than the result has takes room for its rows
    // alone, also a join's, read row by row.
    for (char const* text : {"SELECT id, k FROM g", "SELECT g.id, h.k FROM g JOIN g AS h ON g.id = h.id WHERE g.id < 5"}) {
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(text), kServerSide, kNoLocks, kForwardOnly, none);
        ASSERT_TRUE(cursor) << text;
        std::vector<ColumnRun> runs;
        ASSERT_TRUE(cursor->FirstRecord()) << text;
        std::uint32_t const rows = cursor->ReadRun(0xFFFFFFFFu, runs);
        EXPECT_GT(rows, 0u) << text;
        for (ColumnRun const& run : runs) EXPECT_LE(run.ends.capacity(), 2 * std::size_t{rows} + 64) << text;
    }
}

// An integer SUM that leaves the 64-bit range on the way is refused with
// 0x22003 in every part count, also where later values would bring the
// total back into range; a group that stays in range is unaffected.
TEST_F(ColumnRunsDifferential, AnIntegerSumPastTheRangeIsRefusedInEveryPartCount) {
    long long const big = 1LL << 62;
    TableSpec t{"g",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"k", kTypeLong, 0, false, "INTEGER"},
                 {"w", kTypeLLong, 0, false, "INTEGER"}},
                {}};
    for (int i = 1; i <= 3000; ++i) t.rows.push_back({Cell::Int(i), Cell::Int(i % 5), Cell::Int(i % 5 == 3 ? 1 : 0)});
    // Group 3 adds 2^62 twice (past the range), then takes it back.
    t.rows.push_back({Cell::Int(3001), Cell::Int(3), Cell::Int(big)});
    t.rows.push_back({Cell::Int(3002), Cell::Int(3), Cell::Int(big)});
    t.rows.push_back({Cell::Int(3003), Cell::Int(3), Cell::Int(-big)});
    Load(t);
    for (std::size_t parts : PartCounts()) {
        StParts set(parts);
        EXPECT_EQ(TextFails("SELECT k, SUM(w) FROM g GROUP BY k"), 0x22003u) << "parts " << parts;
        // The AVG of the same values adds past the range without a fault.
        EXPECT_EQ(TextFails("SELECT k, AVG(w) FROM g GROUP BY k"), 0u) << "parts " << parts;
        EXPECT_EQ(TextFails("SELECT k, SUM(w) FROM g WHERE id < 3002 GROUP BY k"), 0u) << "parts " << parts;
    }
}

// GROUP BY over runs of cells with no NULL (the second and the fourth run
// of 1,024 records hold none; the others about one in nine) and over
// selections whose records do not follow one another (a WHERE through an
// index of a column of its own, a WHERE keeping every third record): the
// rows SQLite gives, and the same as the sort gives. One group, a group a record, negative keys,
// values at the ends of SHORT, INT and BYTE, an empty table, a reopen
// between the writes and the reads.
TEST_F(ColumnRunsDifferential, GroupsOfRunsWithoutNullsAndOfRecordsInAnyOrderAnswerAsSqlite) {
    int const sizes[] = {0, 1, 2048, 4100};
    int const seeds = DifferentialSeeds(8);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        SeededPicks picks(static_cast<unsigned>(seed));
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        // How many groups k makes: one, a few, about a record each.
        int const groups[] = {1, 7, rows + 1};
        int const spread = groups[static_cast<std::size_t>(seed / 4) % std::size(groups)];
        TableSpec t{"q",
                    {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"k", kTypeLong, 0, false, "INTEGER"},
                     {"s", kTypeShort, 0, false, "INTEGER"},
                     {"v", kTypeLong, 0, false, "INTEGER"},
                     {"b", kTypeByte, 0, false, "INTEGER"},
                     {"r", kTypeDouble, 0, false, "REAL"},
                     {"x", kTypeLong, 0, true, "INTEGER"}},
                    {}};
        for (int i = 1; i <= rows; ++i) {
            bool const clean = (i - 1) / 1024 % 2 == 1;
            auto nullHere = [&] { return !clean && picks.Chance(11); };
            auto pickOf = [&](long long low, long long high) {
                // The ends of the range often, values between else.
                int const way = picks.Pick(4);
                return way == 0 ? low : way == 1 ? high : low + picks.Pick(static_cast<int>(std::min(high - low, 1'000'000LL)));
            };
            t.rows.push_back({Cell::Int(i), nullHere() ? Cell::Null() : Cell::Int(picks.Pick(spread) - spread / 2),
                              nullHere() ? Cell::Null() : Cell::Int(pickOf(-32768, 32767)),
                              nullHere() ? Cell::Null() : Cell::Int(pickOf(-2147483647LL - 1, 2147483647LL)),
                              nullHere() ? Cell::Null() : Cell::Int(pickOf(0, 255)),
                              nullHere() ? Cell::Null() : Cell::Real((picks.Pick(200'001) - 100'000) / 32.0),
                              Cell::Int(picks.Pick(1000))});
        }
        Load(t);
        if (seed % 2 == 1) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows, " +
                                    std::to_string(spread) + " keys";
        for (char const* where : {"", " WHERE x < 500", " WHERE x BETWEEN 100 AND 900", " WHERE id % 3 = 1"}) {
            std::string const w = where;
            for (std::string const& text :
                 {"SELECT k, COUNT(*), COUNT(v), SUM(v), AVG(v), MIN(v), MAX(v), SUM(r), AVG(r), MIN(r), MAX(r) FROM q" + w +
                      " GROUP BY k",
                  "SELECT s, COUNT(b), SUM(b), MIN(b), MAX(b), SUM(s), AVG(s) FROM q" + w + " GROUP BY s",
                  "SELECT b, COUNT(*), SUM(v), MIN(s), MAX(r) FROM q" + w + " GROUP BY b"}) {
                Rows sorted;
                {
                    StSorting sorting;
                    sorted = RunOursText(text);
                }
                EXPECT_EQ(DiffRows(RunOursText(text), sorted, Compare::kOrdered), "") << context << ": " << text;
                EXPECT_EQ(DiffRows(sorted, RunSqlite(text), Compare::kMultiset), "") << context << ": " << text;
                // Records in an index's order reach the parts in that order.
                ExpectAlikeInEveryPartCount(text, context);
            }
        }
        DropBoth("q");
    }
}

// Reals whose sum depends on the order they are added in, over more
// records than the parts' window of copied cells (2^16), so a group's
// values reach its part in several windows: in every part count the rows
// are the same to the bit as in one part, which adds in record order, and
// beside SQLite as a multiset. The cases: no record, one group (a NULL key
// beside it), every record a group of its own (keys in a range a slot per
// key covers, and keys spread too wide for it), few groups with NULL keys.
// The values are read back after a reopen.
TEST_F(ColumnRunsDifferential, GroupsAddTheirRealsInRecordOrderInEveryPartCount) {
    struct Case {
        char const* name;
        int rows;
        long long (*key)(int i, SeededPicks& picks);  // kNullKey for NULL
    };
    static constexpr long long kNullKey = std::numeric_limits<long long>::min();
    Case const cases[] = {
        {"no record", 0, [](int, SeededPicks&) { return 0LL; }},
        {"one group", 70'000, [](int i, SeededPicks&) { return i % 4099 == 0 ? kNullKey : 7LL; }},
        {"every record its own group, narrow keys", 70'000, [](int i, SeededPicks&) { return 100'000LL - i; }},
        {"every record its own group, wide keys", 70'000,
         [](int i, SeededPicks&) { return static_cast<long long>(i) * 1'000'000'007LL - (1LL << 45); }},
        {"few groups and NULL keys", 70'000,
         [](int, SeededPicks& picks) { return picks.Chance(11) ? kNullKey : picks.Pick(50) - 20LL; }},
    };
    char const* const queries[] = {
        "SELECT k, COUNT(*), SUM(r), AVG(r), MIN(r), MAX(r), SUM(v), COUNT(r) FROM t GROUP BY k",
        "SELECT AVG(r), k, SUM(r) FROM t WHERE v > -500 GROUP BY k",
    };
    for (Case const& c : cases) {
        SeededPicks picks(static_cast<unsigned>(DifferentialFirstSeed()) + static_cast<unsigned>(c.rows));
        TableSpec t{"t",
                    {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"k", kTypeLLong, 0, false, "INTEGER"},
                     {"r", kTypeDouble, 0, false, "REAL"},
                     {"v", kTypeLong, 0, false, "INTEGER"}},
                    {}};
        std::map<long long, std::vector<double>> byKey;  // each group's reals in record order
        for (int i = 1; i <= c.rows; ++i) {
            long long const key = c.key(i, picks);
            // Thirds scaled by powers of ten: each sum rounds on the way.
            double const r = (picks.Pick(1 << 21) - (1 << 20)) / 3.0 * std::pow(10.0, picks.Pick(7) - 3);
            bool const nullReal = picks.Chance(5);
            t.rows.push_back({Cell::Int(i), key == kNullKey ? Cell::Null() : Cell::Int(key),
                              nullReal ? Cell::Null() : Cell::Real(r), Cell::Int(picks.Pick(2'001) - 1'000)});
            if (!nullReal) byKey[key].push_back(r);
        }
        // The data shows an order of addition: some group's reals added
        // backwards give other bits than in record order.
        bool orderShows = false;
        for (auto const& [key, reals] : byKey) {
            double forward = 0, backward = 0;
            for (double r : reals) forward += r;
            for (auto r = reals.rbegin(); r != reals.rend(); ++r) backward += *r;
            orderShows = orderShows || forward != backward;
        }
        EXPECT_EQ(orderShows, c.rows > 0 && std::string(c.name).find("own group") == std::string::npos) << c.name;
        Load(t);
        Reopen();
        for (char const* text : queries) ExpectAlikeInEveryPartCount(text, c.name);
        DropBoth("t");
    }
}

// A grouping inside a transaction reads the changes not yet committed, on
// every thread that reads the records' cells: rows rewritten (keys moved
// to other groups, values changed), deleted and added since the last
// commit, the same in every part count and as SQLite; after the ROLLBACK
// the groups are those of before, also after a reopen. The records are
// more than one reader's stretch, so the changed pages reach several.
void ColumnRunsDifferential::ExpectGroupsInsideATransactionToReadItsChanges() {
    int const seeds = DifferentialSeeds(3);
    int const first = static_cast<int>(DifferentialFirstSeed());
    char const* const queries[] = {
        "SELECT k, COUNT(*), SUM(r), AVG(r), MIN(v), MAX(r), SUM(v), COUNT(r) FROM t GROUP BY k",
        "SELECT AVG(v), k, SUM(r) FROM t WHERE v > -500 GROUP BY k",
    };
    for (int seed = first; seed < first + seeds; ++seed) {
        SeededPicks picks(static_cast<unsigned>(seed) + 900);
        int const rows = 60'000 + picks.Pick(20'000);
        TableSpec t{"t",
                    {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"k", kTypeLLong, 0, false, "INTEGER"},
                     {"r", kTypeDouble, 0, false, "REAL"},
                     {"v", kTypeLong, 0, false, "INTEGER"}},
                    {}};
        for (int i = 1; i <= rows; ++i)
            t.rows.push_back({Cell::Int(i), picks.Chance(13) ? Cell::Null() : Cell::Int(picks.Pick(1'000)),
                              picks.Chance(7) ? Cell::Null() : Cell::Real((picks.Pick(1 << 20) - (1 << 19)) / 3.0),
                              Cell::Int(picks.Pick(2'001) - 1'000)});
        Load(t);
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        std::vector<Rows> before;
        {
            StParts one(1);
            for (char const* text : queries) before.push_back(RunOursText(text));
        }
        // A database in memory takes no transaction: its changes go in at once.
        bool const transaction = storage == kStorage_Disk;
        if (transaction) {
            ASSERT_EQ(ExecOurs("BEGIN TRANSACTION"), 0u) << context;
            ASSERT_EQ(ExecSqlite("BEGIN"), SQLITE_OK) << context;
        }
        std::string const changes[] = {
            "UPDATE t SET k = k + 1, r = r * 3 WHERE v > " + std::to_string(600 - picks.Pick(200)),
            "UPDATE t SET k = NULL WHERE v < -" + std::to_string(800 + picks.Pick(150)),
            "DELETE FROM t WHERE id % 7 = " + std::to_string(picks.Pick(7)),
            "INSERT INTO t (id, k, r, v) VALUES (" + std::to_string(rows + 1) + ", 5000, 0.1, 1), (" +
                std::to_string(rows + 2) + ", NULL, NULL, 2), (" + std::to_string(rows + 3) + ", 5, 1e300, 3)",
        };
        for (std::string const& change : changes) {
            ASSERT_EQ(ExecOurs(change), 0u) << context << ": " << change;
            ASSERT_EQ(ExecSqlite(change), SQLITE_OK) << context << ": " << change;
        }
        for (char const* text : queries) ExpectAlikeInEveryPartCount(text, context + ", changes not committed");
        if (!transaction) {
            DropBoth("t");
            continue;
        }
        ASSERT_EQ(ExecOurs("ROLLBACK"), 0u) << context;
        ASSERT_EQ(ExecSqlite("ROLLBACK"), SQLITE_OK) << context;
        for (std::size_t q = 0; q < std::size(queries); ++q) {
            ExpectAlikeInEveryPartCount(queries[q], context + ", rolled back");
            EXPECT_EQ(DiffRows(RunOursText(queries[q]), before[q], Compare::kExact), "") << context << ": " << queries[q];
        }
        Reopen();
        for (std::size_t q = 0; q < std::size(queries); ++q)
            EXPECT_EQ(DiffRows(RunOursText(queries[q]), before[q], Compare::kExact), "")
                << context << ", reopened: " << queries[q];
        DropBoth("t");
    }
}

TEST_F(ColumnRunsDifferential, GroupsInsideATransactionReadItsChangesInEveryPartCount) {
    ExpectGroupsInsideATransactionToReadItsChanges();
}

class ColumnRunsInMemory : public ColumnRunsDifferential {
protected:
    void SetUp() override {
        storage = kStorage_RAM;
        ColumnRunsDifferential::SetUp();
    }
};

// The same in memory (the changes made outside a transaction, which a
// database in memory does not take), where the readers take the cells
// from the files' bytes as they lie.
TEST_F(ColumnRunsInMemory, GroupsInsideATransactionReadItsChangesInEveryPartCount) {
    ExpectGroupsInsideATransactionToReadItsChanges();
}

// More groups than one part takes by default (2^17 and more): a grouping
// begun in one pass that finds too many groups is taken again by parts,
// with the rows the sort gives, in its order.
TEST_F(ColumnRunsDifferential, GroupsPastWhatOnePartTakesAnswerAsTheSortDoes) {
    TableSpec t{"g",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"k", kTypeLong, 0, false, "INTEGER"},
                 {"v", kTypeLong, 0, false, "INTEGER"}},
                {}};
    int const rows = (1 << 18) + 3'000;
    for (int i = 1; i <= rows; ++i) {
        // Distinct keys but for one in 64, which repeats its neighbour's; a NULL now and then.
        long long const key = static_cast<long long>(i - (i % 64 == 0 ? 1 : 0)) * 7'919 % 1'000'003;
        t.rows.push_back({Cell::Int(i), i % 997 == 0 ? Cell::Null() : Cell::Int(key), Cell::Int(i % 1'000 - 500)});
    }
    Load(t);
    std::string const text = "SELECT k, COUNT(*), SUM(v), AVG(v), MAX(v) FROM g GROUP BY k";
    Rows sorted;
    {
        StSorting sorting;
        sorted = RunOursText(text);
    }
    EXPECT_EQ(DiffRows(sorted, RunSqlite(text), Compare::kMultiset), "");
    // One part, two, and the default.
    for (std::size_t parts : {1, 2, 0}) {
        StParts set(parts);
        EXPECT_EQ(DiffRows(RunOursText(text), sorted, Compare::kOrdered), "") << "parts " << parts;
    }
}

// h(id, u ULLONG, x DOUBLE, d DATE, dt DATETIME, s VARCHAR(12), v, r): keys
// of few distinct values each (about one in nine NULL, always around a
// run's edge), unsigned ones past the signed range, -0.0 beside 0.0, texts
// empty and long; `caseVariants` adds texts that differ only in case.
TableSpec KeyTypesTable(unsigned seed, int rows, bool caseVariants) {
    SeededPicks picks(seed);
    TableSpec t{"h",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"u", kTypeULLong, 0, false, "INTEGER"},
                 {"x", kTypeDouble, 0, false, "REAL"},
                 {"d", kTypeDate, 0, false, "TEXT"},
                 {"dt", kTypeDateTime, 0, false, "TEXT"},
                 {"s", kTypeVarChar, 12, false, "TEXT"},
                 {"v", kTypeLong, 0, false, "INTEGER"},
                 {"r", kTypeDouble, 0, false, "REAL"}},
                {}};
    char const* const lower[] = {"", "a", "ab", "abc", "b", "zzzzzzzzzzzz", "m", "mike"};
    char const* const mixed[] = {"", "a", "A", "ab", "Ab", "aB", "b", "B", "zzzzzzzzzzzz", "ZZZZZZZZZZZZ"};
    int const spread = 1 + picks.Pick(40);
    for (int i = 1; i <= rows; ++i) {
        bool const edge = i % 1024 == 0 || i % 1024 == 1 || i % 1024 == 1023;
        auto nullHere = [&] { return edge ? picks.Chance(50) : picks.Chance(11); };
        Cell u = picks.Chance(30) ? Cell::Real(9223372036854775808.0 + 4096.0 * picks.Pick(spread))
                                  : Cell::Int(picks.Pick(spread) * 1'000'003LL);
        Cell x = Cell::Real(picks.Chance(5) ? -0.0 : (picks.Pick(spread) - spread / 2) / 4.0);
        char date[16], stamp[32];
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", 10 + picks.Pick(3), 1 + picks.Pick(12), 1 + picks.Pick(3));
        std::snprintf(stamp, sizeof stamp, "2024-01-%02d %02d:%02d:00.000", 1 + picks.Pick(2), picks.Pick(3),
                      picks.Pick(2) * 30);
        Cell text = Cell::Text(caseVariants ? mixed[picks.Pick(std::size(mixed))] : lower[picks.Pick(std::size(lower))]);
        Row row{Cell::Int(i),
                nullHere() ? Cell::Null() : u,
                nullHere() ? Cell::Null() : x,
                nullHere() ? Cell::Null() : Cell::Text(date),
                nullHere() ? Cell::Null() : Cell::Text(stamp),
                nullHere() ? Cell::Null() : text,
                nullHere() ? Cell::Null() : Cell::Int(picks.Pick(2'000'001) - 1'000'000),
                nullHere() ? Cell::Null() : Cell::Real((picks.Pick(100'001) - 50'000) / 16.0)};
        t.rows.push_back(std::move(row));
    }
    return t;
}

TEST_F(ColumnRunsDifferential, KeysOfEveryTypeAndSeveralKeysGroupAsTheSortDoes) {
    int const sizes[] = {1, 1023, 1025, 2049, 3073};
    char const* const keys[] = {"u", "x", "d", "dt", "s", "u, s", "s, x, d", "d, u", "x, dt, s, u"};
    int const seeds = DifferentialSeeds(6);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        bool const caseVariants = seed % 2 == 0;
        Load(KeyTypesTable(static_cast<unsigned>(seed), rows, caseVariants));
        for (long long id : {7LL, 1024LL, 1025LL})
            if (id <= rows) DeleteBoth("h", "id", id);
        if (seed % 3 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows" +
                                    (caseVariants ? ", texts in both cases" : "");
        for (char const* key : keys) {
            std::string const k = key;
            std::string const texts[] = {
                "SELECT " + k + ", COUNT(*), SUM(v), AVG(r), MIN(r), MAX(v) FROM h GROUP BY " + k,
                "SELECT COUNT(v), " + k + " FROM h WHERE v > 0 GROUP BY " + k, "SELECT MAX(r) FROM h GROUP BY " + k};
            for (std::string const& text : texts) {
                Rows sorted;
                {
                    StSorting sorting;
                    sorted = RunOursText(text);
                }
                // Every part count for the first query, the default for the others.
                std::vector<std::size_t> const partCounts = &text == &texts[0] ? PartCounts() : std::vector<std::size_t>{0};
                for (std::size_t parts : partCounts) {
                    StParts set(parts);
                    EXPECT_EQ(DiffRows(RunOursText(text), sorted, Compare::kOrdered), "")
                        << context << " parts " << parts << ": " << text;
                }
                bool const texts = k.find('s') != std::string::npos;
                if (!texts || !caseVariants) {
                    EXPECT_EQ(DiffRows(sorted, RunSqlite(text), Compare::kMultiset), "") << context << ": " << text;
                }
            }
        }
        DropBoth("h");
    }
}

TEST_F(ColumnRunsDifferential, ATopOfManyRowsIsWhatAFullSortPutsFirst) {
    int const sizes[] = {1025, 2049, 4000};
    int const seeds = DifferentialSeeds(6);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        TableSpec t = GroupTable(static_cast<unsigned>(seed), rows, seed % 2 == 0);
        Load(t);
        // Deleted records inside a run of cells and at the edge of a chunk
        // of ids the top reads (2,048).
        for (long long id : {3LL, 1024LL, 1025LL, 2048LL}) DeleteBoth("g", "id", id);
        if (seed % 2 == 1) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        struct Case {
            char const* key;  // as ours writes it
            char const* tie;  // what SQLite names after it
        };
        // One key of each cell width (k 64-bit, v 32-bit, ks 16-bit, r a
        // real) and several keys, each way and with NULLs at either end.
        Case const cases[] = {{"r", "id"},
                              {"r DESC", "id"},
                              {"k", "id"},
                              {"k DESC", "id"},
                              {"r NULLS LAST", "id"},
                              {"k DESC NULLS FIRST", "id"},
                              {"ks", "id"},
                              {"ks DESC NULLS FIRST", "id"},
                              {"v DESC", "id"},
                              {"ks, r DESC", "id"},
                              {"ks DESC NULLS LAST, k NULLS LAST", "id"},
                              {"ks NULLS FIRST, v DESC, r", "id"}};
        for (Case const& c : cases)
            for (int limit : {1, 10, 100}) {
                std::string const tail = " LIMIT " + std::to_string(limit);
                std::string const ours = std::string("SELECT id, k, ks, v, r FROM g ORDER BY ") + c.key + tail;
                std::string const theirs =
                    std::string("SELECT id, k, ks, v, r FROM g ORDER BY ") + c.key + ", " + c.tie + tail;
                EXPECT_EQ(DiffersAsText(ours, theirs.c_str(), Compare::kOrdered), "") << context << ": " << ours;
            }
        DropBoth("g");
    }
}

// A text key whose field compares case-insensitively (a collation of
// secondary strength): texts that differ only in case are one group, shown
// as the group's first record's text, in the sorting builder's order, in
// every part count and beside other keys.
TEST_F(ColumnRunsDifferential, TextsTheCollationTakesAsEqualAreOneGroupAsTheSortMakesThem) {
    Load(KeyTypesTable(5, 3000, true));
    ASSERT_EQ(ExecOurs("SET PROPERTY LocaleName, Strength OF FIELD h.s TO 'en_US', 'secondary'"), 0u);
    for (char const* text : {"SELECT s, COUNT(*), SUM(v), MAX(r) FROM h GROUP BY s",
                             "SELECT u, s, COUNT(*) FROM h GROUP BY u, s", "SELECT COUNT(*), s FROM h GROUP BY d, s"}) {
        Rows sorted;
        {
            StSorting sorting;
            sorted = RunOursText(text);
        }
        for (std::size_t parts : PartCounts()) {
            StParts set(parts);
            EXPECT_EQ(DiffRows(RunOursText(text), sorted, Compare::kOrdered), "") << "parts " << parts << ": " << text;
        }
    }
    // One group a text up to case, and the NULL group.
    Rows const groups = RunOursText("SELECT s, COUNT(*) FROM h GROUP BY s");
    Rows const folded = RunSqlite("SELECT COUNT(DISTINCT lower(s)) + (COUNT(*) > COUNT(s)) FROM h");
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(static_cast<long long>(groups.size()), folded[0][0].i);
    // DISTINCT in an aggregate takes them as one value; ORDER BY leaves them
    // tied for the next key.
    Rows const distinct = RunOursText("SELECT COUNT(DISTINCT s) FROM h");
    Rows const foldedTexts = RunSqlite("SELECT COUNT(DISTINCT lower(s)) FROM h");
    ASSERT_EQ(distinct.size(), 1u);
    EXPECT_EQ(distinct[0][0].i, foldedTexts[0][0].i);
    EXPECT_EQ(DiffersAsText("SELECT id FROM h ORDER BY s, id DESC",
                            "SELECT id FROM h ORDER BY lower(s), id DESC", Compare::kOrdered), "");
    DropBoth("h");
}

// The same for keys of dates, date-times, unsigned 64-bit and reals with
// -0.0 beside 0.0 (equal, so their ties go by record order).
TEST_F(ColumnRunsDifferential, ATopOfDatesUnsignedAndSeveralKeysIsWhatAFullSortPutsFirst) {
    int const seeds = DifferentialSeeds(4);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = seed % 2 ? 2049 : 3000;
        Load(KeyTypesTable(static_cast<unsigned>(seed), rows, false));
        for (long long id : {5LL, 1024LL}) DeleteBoth("h", "id", id);
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* key : {"d", "dt DESC", "u", "u DESC NULLS FIRST", "x", "x DESC, d", "d NULLS LAST, u DESC",
                                "dt, x NULLS FIRST, u"})
            for (int limit : {1, 10, 100}) {
                std::string const tail = " LIMIT " + std::to_string(limit);
                std::string const ours = std::string("SELECT id, u, x, d, dt FROM h ORDER BY ") + key + tail;
                std::string const theirs = std::string("SELECT id, u, x, d, dt FROM h ORDER BY ") + key + ", id" + tail;
                EXPECT_EQ(DiffersAsText(ours, theirs.c_str(), Compare::kOrdered), "") << context << ": " << ours;
            }
        DropBoth("h");
    }
}

// A full sort of every row and column (no LIMIT), read a run of rows at a
// time in runs of several lengths and row by row: the rows SQLite sorts,
// ties in the records' order (SQLite's query names the id after the keys),
// NULLs where each key puts them. Keys of each cell width and kind, one or
// several, each way; texts of every width from the empty one to the
// column's longest, values at the ends of BYTE and USHORT and past the
// signed 64-bit range, records deleted inside a run, an empty table, a
// reopen between the writes and the reads.
void ColumnRunsDifferential::ForEachFullSort(
    int seed, int rows, std::size_t keys,
    std::function<void(std::string const&, std::string const&, Rows const&)> const& check) {
    struct Table {
        TableSpec spec;
        char const* columns;
        std::vector<char const*> keys;
    } const tables[] = {
        {GroupTable(static_cast<unsigned>(seed), rows, seed % 2 == 0),
         "id, k, ks, v, r, ku, f, kp, kb, vu",
         {"r", "k DESC", "ks NULLS LAST", "kb DESC NULLS FIRST", "vu", "f DESC", "ku, r DESC",
          "kb, vu DESC, k NULLS FIRST"}},
        {KeyTypesTable(static_cast<unsigned>(seed), rows, false),
         "id, u, x, d, dt, s, v, r",
         {"s", "s DESC", "u", "x DESC", "d NULLS LAST", "dt DESC, s", "s, u DESC NULLS FIRST", "x, s DESC, v"}},
    };
    for (Table const& table : tables) {
        Load(table.spec);
        for (long long id : {2LL, 1024LL, 1025LL})
            if (id <= rows) DeleteBoth(table.spec.name, "id", id);
        if (seed % 2 == 1) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows of " +
                                    table.spec.name;
        for (std::size_t k = 0; k < keys && k < table.keys.size(); ++k) {
            std::string const select = std::string("SELECT ") + table.columns + " FROM " + table.spec.name;
            check(context, select + " ORDER BY " + table.keys[k],
                  RunSqlite(select + " ORDER BY " + table.keys[k] + ", id"));
        }
        DropBoth(table.spec.name);
    }
}

TEST_F(ColumnRunsDifferential, AFullSortReadInRunsIsWhatSqliteSorts) {
    // From 4,096 rows a sort of one key goes by radix.
    int const sizes[] = {0, 1, 1023, 1025, 3073, 4500};
    std::uint32_t const runLengths[] = {1, 7, 256, 1024, 5000};
    int const seeds = DifferentialSeeds(6);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        ForEachFullSort(seed, rows, ~std::size_t{0}, [&](std::string const& context, std::string const& ours, Rows const& sorted) {
            for (std::uint32_t most : runLengths) {
                auto const [got, code] = RowsUntilFailure(ours, most);
                EXPECT_EQ(code, 0u) << context << ", runs of " << most << ": " << ours;
                EXPECT_EQ(DiffRows(got, sorted, Compare::kOrdered), "") << context << ", runs of " << most << ": " << ours;
            }
            auto const [byRow, code] = RowsUntilFailure(ours);
            EXPECT_EQ(code, 0u) << context << ": " << ours;
            EXPECT_EQ(DiffRows(byRow, sorted, Compare::kOrdered), "") << context << ", row by row: " << ours;
        });
    }
}

// The kernel's workers while it lives: `threads` threads in all, the
// calling one and threads - 1 workers (none for 1), with the radix sort's
// and the sorted walk's parts made small so that these tables split, and
// every core taken as idle, so that they split on a busy machine too; all
// put back as they were after.
struct StThreads {
    explicit StThreads(unsigned threads)
        : saved(gTaskManager),
          rowsAPart(CopiedRunsAhead::sRowsAPart),
          rowsAtLeast(CopiedRunsAhead::sRowsAtLeast),
          radix(gRadixSort_ItemsPerTask.load()) {
        gTaskManager = nullptr;
        CopiedRunsAhead::sRowsAPart = 100;
        CopiedRunsAhead::sRowsAtLeast = 0;
        gRadixSort_ItemsPerTask = 500;
        if (threads <= 1) return;
        SetOptimalThreadCountOverride(threads - 1);
        gTaskManager = new Task_Manager;
    }
    ~StThreads() {
        gTaskManager = saved;
        SetOptimalThreadCountOverride(0);
        CopiedRunsAhead::sRowsAPart = rowsAPart;
        CopiedRunsAhead::sRowsAtLeast = rowsAtLeast;
        gRadixSort_ItemsPerTask = radix;
    }
    StThreads(StThreads const&) = delete;
    StThreads& operator=(StThreads const&) = delete;
    smart_ptr<I_TaskManager> saved;
    std::size_t rowsAPart;
    std::size_t rowsAtLeast;
    std::size_t radix;
    orx::test::IdleCoresScope idle;
};

// Thread counts below, at and above the machine's cores.
unsigned const kThreadCounts[] = {1, 2, 3, 8, 15, 32};

// A full sort read in runs has its runs gathered on the workers: the same
// rows in the same order at every thread count and beside SQLite, with ties
// in the keys (taken in record order), NULLs, texts of every width from the
// empty one, records deleted inside a run, runs of several lengths (each a
// round's parts gathering one or many of them) and a reopen between the
// writes and the reads.
TEST_F(ColumnRunsDifferential, AFullSortGatheredOnTheWorkersIsTheSameInEveryThreadCount) {
    int const sizes[] = {1025, 3073, 4500};
    std::uint32_t const runLengths[] = {7, 100, 1024};
    int const seeds = DifferentialSeeds(3);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        ForEachFullSort(seed, rows, 4, [&](std::string const& context, std::string const& ours, Rows const& sorted) {
            for (unsigned threads : kThreadCounts) {
                StThreads workers(threads);
                for (std::uint32_t most : runLengths) {
                    auto const [got, code] = RowsUntilFailure(ours, most);
                    EXPECT_EQ(code, 0u) << context << ", " << threads << " threads, runs of " << most << ": " << ours;
                    EXPECT_EQ(DiffRows(got, sorted, Compare::kOrdered), "")
                        << context << ", " << threads << " threads, runs of " << most << ": " << ours;
                }
            }
        });
    }
}

// The most records a window of a grouping in parts takes while it lives.
struct StWindow {
    explicit StWindow(std::size_t records) : saved(OnePassAggregate::sWindowMost) {
        OnePassAggregate::sWindowMost = records;
    }
    ~StWindow() { OnePassAggregate::sWindowMost = saved; }
    StWindow(StWindow const&) = delete;
    StWindow& operator=(StWindow const&) = delete;
    std::size_t saved;
};

// p(id NOT NULL, k LLONG, kb BYTE, v LONG, r DOUBLE, f FLOAT): keys of few
// values (ties) and wide ones, about one in nine NULL in each column but
// id, which has no NULL bits at all; reals that
// round as they are added (sevenths, a large and a small one beside), so
// that a sum taken in another order differs in its last bits; f quarters,
// which a FLOAT holds as they are.
TableSpec RoundingTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"p",
                {{"id", kTypeLong, 0, true, "INTEGER", true},
                 {"k", kTypeLLong, 0, false, "INTEGER"},
                 {"kb", kTypeByte, 0, false, "INTEGER"},
                 {"v", kTypeLong, 0, false, "INTEGER"},
                 {"r", kTypeDouble, 0, false, "REAL"},
                 {"f", kTypeFloat, 0, false, "REAL"}},
                {}};
    int const groups = 1 + picks.Pick(200);
    for (int i = 1; i <= rows; ++i) {
        auto nullHere = [&] { return picks.Chance(9); };
        long long const key = (picks.Pick(groups) - groups / 3) * (seed % 2 ? 1'000'000'007LL : 1LL);
        double const r = picks.Chance(50) ? 1e12 + picks.Pick(1000) / 7.0 : (picks.Pick(2'000'001) - 1'000'000) / 7.0;
        t.rows.push_back({Cell::Int(i), nullHere() ? Cell::Null() : Cell::Int(key),
                          nullHere() ? Cell::Null() : Cell::Int(picks.Pick(256)),
                          nullHere() ? Cell::Null() : Cell::Int(picks.Pick(2'000'001) - 1'000'000),
                          nullHere() ? Cell::Null() : Cell::Real(r),
                          nullHere() ? Cell::Null() : Cell::Real((picks.Pick(20'001) - 10'000) / 4.0)});
    }
    return t;
}

// A grouping in parts spreads its records over windows, over stretches a
// window and over threads: at every thread count, part count and window
// size the same rows to the bit as in one part (whose sums of reals take
// the values in record order), and those beside SQLite as a multiset, with
// ties of keys, NULL keys and values, records deleted inside a stretch, a
// reopen between the writes and the reads, and a change between two runs
// of the same text that the second run sees.
void ColumnRunsDifferential::ExpectAlikeInEveryPartCount(char const* text, std::string const& context, Compare compare) {
    std::size_t const windows[] = {1024, 5000, std::size_t(1) << 20};
    // One part too: its windows read in place, a chunk straddling two of them.
    std::size_t const partCounts[] = {1, 2, 7, 64};
    Rows one;
    {
        StParts set(1);
        one = RunOursText(text);
    }
    EXPECT_EQ(DiffRows(one, RunSqlite(text), Compare::kMultiset), "") << context << ": " << text;
    for (unsigned threads : kThreadCounts) {
        StThreads workers(threads);
        for (std::size_t parts : partCounts)
            for (std::size_t window : windows) {
                StParts set(parts);
                StWindow sized(window);
                EXPECT_EQ(DiffRows(RunOursText(text), one, compare), "")
                    << context << ", " << threads << " threads, " << parts << " parts, windows of " << window << ": "
                    << text;
            }
    }
}

TEST_F(ColumnRunsDifferential, GroupsInPartsAreAlikeInEveryThreadCountAndWindow) {
    int const sizes[] = {3073, 9000};
    char const* const texts[] = {
        "SELECT k, COUNT(*), COUNT(r), SUM(r), AVG(r), SUM(v), AVG(v), MIN(r), MAX(v), SUM(f) FROM p GROUP BY k",
        "SELECT kb, COUNT(*), SUM(r), AVG(f), MIN(f), MAX(r) FROM p GROUP BY kb",
        // A key and a value of a field with no NULL bits; a group a record.
        "SELECT id, COUNT(*), SUM(v), AVG(r), MAX(f) FROM p GROUP BY id",
        "SELECT kb, SUM(id), MIN(id), COUNT(v) FROM p GROUP BY kb"};
    char const* const change = "UPDATE p SET v = v + 1, r = NULL WHERE id % 5 = 2";
    int const seeds = DifferentialSeeds(3);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(RoundingTable(static_cast<unsigned>(seed), rows));
        for (long long id : {3LL, 1500LL, 1501LL, 4096LL})
            if (id <= rows) DeleteBoth("p", "id", id);
        if (seed % 2 == 1) Reopen();
        for (int changed = 0; changed < 2; ++changed) {
            if (changed == 1) {
                ASSERT_EQ(ExecOurs(change), 0u);
                ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
            }
            std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows" +
                                        (changed ? ", after the change" : "");
            for (char const* text : texts) ExpectAlikeInEveryPartCount(text, context, Compare::kExact);
        }
        DropBoth("p");
    }
}

// Few groups in parts take a range of the records a part, and the parts'
// groups are added together: only where every sum is then the same to the
// bit as in record order. At the edges of that rule the rows are those of
// one part and SQLite's, at several thread counts and windows: reals that
// are eighths (every sum exact), reals one bit finer than a sum of them
// holds (so the order shows), an infinity, -0.0 beside 0.0 (a tie MIN and
// MAX take the first of), integers whose sum in a later range alone passes
// the range while the sum in record order stays inside, a sum past the
// range that stays refused, and more groups than a range takes.
TEST_F(ColumnRunsDifferential, GroupsByRangesOfTheRecordsAnswerAsInRecordOrderAtTheEdgesOfExactSums) {
    struct Case {
        char const* name;
        int groups;  // the keys are i % groups (0: i % 7 to 9000, then i), every 97th NULL
        double (*real)(int i);
        long long (*integer)(int i);
        std::uint32_t refused;  // the code SUM(v) answers, 0 for none
        int rows = 9000;
    };
    Case const cases[] = {
        {"eighths", 7, [](int i) { return (i * 7919 % 10007) / 8.0; }, [](int i) { return i % 1000LL - 500; }, 0},
        {"halves beside 2^51: the order shows", 3,
         [](int i) { return i % 3 == 0 ? 0.5 : std::ldexp(1.0, 51) + (i % 5); }, [](int i) { return i % 7LL; }, 0},
        {"an infinity", 5, [](int i) { return i == 2000 ? HUGE_VAL : i / 4.0; }, [](int i) { return i % 3LL; }, 0},
        {"-0.0 beside 0.0", 4, [](int i) { return i % 2 ? -0.0 : 0.0; }, [](int i) { return i % 2 ? -1LL : 1LL; }, 0},
        // Group 0 takes -2^62 first, then 2^62 twice in a later range:
        // 2^63 there alone, 2^62 in record order.
        {"a later range's own sum past the range", 1, [](int i) { return i / 2.0; },
         [](int i) { return i == 1 ? -(1LL << 62) : i == 2500 || i == 2600 ? (1LL << 62) : 0LL; }, 0},
        {"a sum past the range", 1, [](int i) { return i / 2.0; },
         [](int i) { return i == 2500 || i == 2600 ? (1LL << 62) : 0LL; }, 0x22003},
        {"more groups than a range takes", 5000, [](int i) { return i / 8.0; }, [](int i) { return i % 11LL; }, 0},
        // The first records' keys are few, a later range's many.
        {"more groups than a range takes past the first records", 0, [](int i) { return i / 4.0; },
         [](int i) { return i % 5LL; }, 0, 20'000},
    };
    char const* const texts[] = {
        "SELECT k, COUNT(*), SUM(r), AVG(r), MIN(r), MAX(r), COUNT(r), SUM(v), AVG(v), MIN(v), MAX(v) FROM q GROUP BY k",
        "SELECT k, SUM(r), SUM(v) FROM q WHERE id % 3 <> 1 GROUP BY k"};
    unsigned const threadCounts[] = {2, 3, 15};
    for (Case const& c : cases) {
        TableSpec t{"q",
                    {{"id", kTypeLong, 0, true, "INTEGER"},
                     {"k", kTypeLong, 0, false, "INTEGER"},
                     {"r", kTypeDouble, 0, false, "REAL"},
                     {"v", kTypeLLong, 0, false, "INTEGER"}},
                    {}};
        for (int i = 1; i <= c.rows; ++i)
            t.rows.push_back({Cell::Int(i), i % 97 == 0 ? Cell::Null() : Cell::Int(c.groups ? i % c.groups : i <= 9000 ? i % 7 : i),
                              i % 13 == 0 ? Cell::Null() : Cell::Real(c.real(i)), Cell::Int(c.integer(i))});
        Load(t);
        Reopen();
        for (char const* text : texts) {
            bool const refused = c.refused != 0 && std::string(text).find("id % 3") == std::string::npos;
            Rows one;
            {
                StParts set(1);
                if (refused) {
                    EXPECT_EQ(TextFails(text), c.refused) << c.name << ": " << text;
                    continue;
                }
                one = RunOursText(text);
            }
            EXPECT_EQ(DiffRows(one, RunSqlite(text), Compare::kMultiset), "") << c.name << ": " << text;
            for (unsigned threads : threadCounts)
                for (std::size_t window : {std::size_t(1) << 20, std::size_t(3000)}) {
                    StThreads workers(threads);
                    StWindow most(window);
                    StParts set(threads);
                    std::string const context = std::string(c.name) + ", " + std::to_string(threads) +
                                                " threads, windows of " + std::to_string(window) + ": " + text;
                    auto const [rows, code] = RowsUntilFailure(text, 1024);
                    EXPECT_EQ(code, 0u) << context;
                    EXPECT_EQ(DiffRows(rows, one, Compare::kExact), "") << context;
                }
        }
        if (c.refused != 0)
            for (unsigned threads : threadCounts) {
                StThreads workers(threads);
                StParts set(threads);
                EXPECT_EQ(TextFails(texts[0]), c.refused) << c.name << ", " << threads << " threads";
            }
        DropBoth("q");
    }
}

// The fewest records a grouping takes parts for by default, while it lives.
struct StPartsFrom {
    explicit StPartsFrom(std::size_t records) : saved(OnePassAggregate::sPartsFrom) {
        OnePassAggregate::sPartsFrom = records;
    }
    ~StPartsFrom() { OnePassAggregate::sPartsFrom = saved; }
    StPartsFrom(StPartsFrom const&) = delete;
    StPartsFrom& operator=(StPartsFrom const&) = delete;
    std::size_t saved;
};

// By default a grouping of 2^18 records or more takes a part a worker (one
// where there is one worker or none) while the cores are idle, no more than
// the idle cores on a busy machine, fewer records one part, a part count
// set by hand as set;
// and the default's parts answer the same rows to the bit as one part at
// every thread count: over tables past a threshold made small, with ties,
// NULLs, records deleted inside a stretch and a reopen between the writes
// and the reads.
TEST_F(ColumnRunsDifferential, ADefaultGroupingTakesAPartAWorkerPastItsThresholdAndAnswersAsOnePart) {
    unsigned const threadCounts[] = {1, 2, 15, 32};
    std::size_t const threshold = std::size_t(1) << 18;
    for (unsigned threads : threadCounts) {
        StThreads workers(threads);
        std::size_t const allIdle = 1000;
        struct Case {
            std::size_t records, setParts, idle, parts;
        } const cases[] = {{0, 0, allIdle, 1},
                           {threshold - 1, 0, allIdle, 1},
                           {threshold, 0, allIdle, std::max(1u, threads - 1)},
                           {1'000'000, 0, allIdle, std::max(1u, threads - 1)},
                           {10, 3, allIdle, 3},
                           {1'000'000, 1, allIdle, 1},
                           {1'000'000, 1000, allIdle, 255},
                           // A busy machine: no more parts than idle cores.
                           {1'000'000, 0, 1, 1},
                           {1'000'000, 0, 0, 1},
                           {1'000'000, 0, 4, std::clamp(threads - 1, 1u, 4u)},
                           {threshold - 1, 0, 4, 1},
                           // Set by hand: as set, however busy.
                           {1'000'000, 3, 1, 3}};
        for (Case const& c : cases) {
            StParts set(c.setParts);
            EXPECT_EQ(OnePassAggregate::PartsFor(c.records, c.idle), c.parts)
                << threads << " threads, " << c.records << " records, parts set " << c.setParts << ", " << c.idle
                << " cores idle";
        }
        // Whatever the cores idle now, between one part and a part a worker.
        StParts none(0);
        EXPECT_GE(OnePassAggregate::PartsFor(1'000'000), 1u);
        EXPECT_LE(OnePassAggregate::PartsFor(1'000'000), std::max(1u, threads - 1));
    }
    StPartsFrom small(2048);
    int const sizes[] = {3073, 9000};
    char const* const texts[] = {
        "SELECT k, COUNT(*), COUNT(r), SUM(r), AVG(r), SUM(v), AVG(v), MIN(r), MAX(v), SUM(f) FROM p GROUP BY k",
        "SELECT kb, COUNT(*), SUM(r), AVG(f), MIN(f), MAX(r) FROM p WHERE id % 3 <> 1 GROUP BY kb"};
    int const seeds = DifferentialSeeds(3);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(RoundingTable(static_cast<unsigned>(seed), rows));
        for (long long id : {2LL, 1024LL, 1025LL, 3000LL})
            if (id <= rows) DeleteBoth("p", "id", id);
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* text : texts) {
            Rows one;
            {
                StParts set(1);
                one = RunOursText(text);
            }
            EXPECT_EQ(DiffRows(one, RunSqlite(text), Compare::kMultiset), "") << context << ": " << text;
            for (unsigned threads : threadCounts) {
                StThreads workers(threads);
                EXPECT_EQ(DiffRows(RunOursText(text), one, Compare::kExact), "")
                    << context << ", " << threads << " threads: " << text;
            }
        }
        DropBoth("p");
    }
}

// At the default threshold itself, past 2^18 records, the parts a worker
// the default takes answer as SQLite at every thread count: with NULL
// keys, texts, a key found in every part, records deleted at the edges of
// the selection's words (a whole word, its first and last id) and of the
// blocks of cells, and the last records deleted, before and after a reopen.
TEST_F(ColumnRunsDifferential, AGroupingPastTheDefaultThresholdAnswersAsSqliteAtEveryThreadCount) {
    std::size_t const threshold = std::size_t(1) << 18;
    int const rows = static_cast<int>(threshold) + 2000;
    SeededPicks picks(DifferentialFirstSeed());
    TableSpec t{"q",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"k", kTypeLLong, 0, false, "INTEGER"},
                 {"v", kTypeLong, 0, false, "INTEGER"},
                 {"s", kTypeVarChar, 12, false, "TEXT"}},
                {}};
    char const* const words[] = {"a", "b ", "ab", "", "zz", "b"};
    for (int i = 1; i <= rows; ++i) {
        // Key 7 in every record at a multiple of 4,096: each part meets it.
        long long const key = i % 4096 == 0 ? 7 : picks.Pick(3000) - 1000;
        t.rows.push_back({Cell::Int(i), picks.Chance(7) ? Cell::Null() : Cell::Int(key),
                          picks.Chance(9) ? Cell::Null() : Cell::Int(picks.Pick(2'000'001) - 1'000'000),
                          picks.Chance(9) ? Cell::Null() : Cell::Text(words[picks.Pick(std::size(words))])});
    }
    Load(t);
    std::string const gone = "DELETE FROM q WHERE id IN (1, 64, 65, 128, 1024, 1025, 2048, 262144, 262145, " +
                             std::to_string(rows - 1) + ", " + std::to_string(rows) +
                             ") OR id BETWEEN 129 AND 192 OR id BETWEEN 5000 AND 6023";
    ASSERT_EQ(ExecOurs(gone), 0u);
    ASSERT_EQ(ExecSqlite(gone), SQLITE_OK);
    ASSERT_EQ(DiffRows(RunOursText("SELECT COUNT(*) FROM q"), Rows{{Cell::Int(rows - 1099)}}, Compare::kExact), "");
    ASSERT_GE(static_cast<std::size_t>(rows - 1099), threshold);
    char const* const texts[] = {
        "SELECT k, COUNT(*), SUM(v), MIN(v), MAX(v), COUNT(v) FROM q GROUP BY k",
        "SELECT k, COUNT(*), COUNT(s), MIN(s), MAX(s) FROM q GROUP BY k",
        "SELECT k, COUNT(*), SUM(v) FROM q WHERE id > 63 GROUP BY k",
    };
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    for (int reopened = 0; reopened < 2; ++reopened) {
        if (reopened) Reopen();
        for (char const* text : texts) {
            Rows const theirs = RunSqlite(text);
            for (unsigned threads : {1u, 2u, cores, cores * 2 + 1}) {
                StThreads workers(threads);
                EXPECT_EQ(DiffRows(RunOursText(text), theirs, Compare::kMultiset), "")
                    << threads << " threads" << (reopened ? ", reopened" : "") << ": " << text;
            }
        }
    }
}

// x(id, i LONG, sh SHORT, l LLONG, r DOUBLE, f FLOAT): about one value in
// nine NULL (one in two at a run's edges), none in the second run of 1,024
// records (a run with no NULL is computed on a path of its own), sh often 0
// or -1 (the divisors), l up to 2^40 so that products stay inside 64 bits.
TableSpec NumbersTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"x",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"i", kTypeLong, 0, false, "INTEGER"},
                 {"sh", kTypeShort, 0, false, "INTEGER"},
                 {"l", kTypeLLong, 0, false, "INTEGER"},
                 {"r", kTypeDouble, 0, false, "REAL"},
                 {"f", kTypeFloat, 0, false, "REAL"}},
                {}};
    for (int i = 1; i <= rows; ++i) {
        bool const edge = i % 1024 == 0 || i % 1024 == 1 || i % 1024 == 1023;
        bool const clean = (i - 1) / 1024 == 1;
        auto nullHere = [&] { return !clean && (edge ? picks.Chance(50) : picks.Chance(11)); };
        int const small = picks.Chance(20) ? picks.Pick(3) - 1 : picks.Pick(65536) - 32768;
        Row row{Cell::Int(i),
                nullHere() ? Cell::Null() : Cell::Int(picks.Pick(2'000'000'001) - 1'000'000'000),
                nullHere() ? Cell::Null() : Cell::Int(small),
                nullHere() ? Cell::Null() : Cell::Int((static_cast<long long>(picks.Pick(1 << 20)) << 20) - (1LL << 39)),
                nullHere() ? Cell::Null() : Cell::Real((picks.Pick(2'000'001) - 1'000'000) / 64.0),
                nullHere() ? Cell::Null() : Cell::Real((picks.Pick(20'001) - 10'000) / 8.0)};
        t.rows.push_back(std::move(row));
    }
    return t;
}

TEST_F(ColumnRunsDifferential, ArithmeticOverRunsAnswersAsTheRowPathAndSqlite) {
    int const sizes[] = {1, 1023, 1024, 1025, 2049, 3073};
    // Alike in both dialects.
    char const* const both[] = {"i * sh + r", "i - l", "l * 3 + i - sh", "i % sh", "l % sh", "i + l - sh * 2",
                                "(i + 1) * (sh - 3)", "r * 2.5 - f", "sh * sh * sh", "l - 7 + i * 2"};
    // Here "/" gives a real, integers divided too, and % of reals is
    // fmod's (SQLite's takes their integer parts): the row path decides.
    char const* const ours[] = {"i / sh", "l / sh + 1", "r / sh", "(i - l) / (sh + 1) * 3", "f / r", "sh % 1 + i / 1",
                                "r - r % 3"};
    int const seeds = DifferentialSeeds(8);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(NumbersTable(static_cast<unsigned>(seed), rows));
        for (long long id : {1LL, 7LL, 1024LL, 1025LL, 2048LL})
            if (id <= rows) DeleteBoth("x", "id", id);
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* e : both) {
            std::string const text = std::string("SELECT id, ") + e + " FROM x";
            StCountRuns counted;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            // Every walk of more than a few records went over runs, beside
            // the stored column read from its copies.
            if (rows > 1000) {
                EXPECT_GT(StCountRuns::gMade, 0) << context << ": " << text;
                EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
            }
        }
        for (char const* e : both) {
            std::string const text = std::string("SELECT ") + e + ", id * 2 FROM x WHERE id > 3";
            EXPECT_EQ(DiffRows(RowsUntilFailure(text).first, RowPathRowsUntilFailure(text).first, Compare::kOrdered), "")
                << context << ": " << text;
        }
        for (char const* e : ours) {
            std::string const text = std::string("SELECT id, ") + e + " FROM x";
            auto const [runs, runCode] = RowsUntilFailure(text);
            auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
            EXPECT_EQ(runCode, rowCode) << context << ": " << text;
            EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << context << ": " << text;
        }
        DropBoth("x");
    }
}

// w(id, a VARCHAR(20) and b STRING(8) of ASCII letters, digits and
// spaces, u VARCHAR(12) with letters past ASCII among them (some that case
// mapping lengthens), n LONG): about one value in nine NULL (one in two at
// a run's edges), empty texts and texts of the column's whole length.
TableSpec TextsTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"w",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"a", kTypeVarChar, 20, false, "TEXT"},
                 {"b", kTypeString, 8, false, "TEXT"},
                 {"u", kTypeVarChar, 12, false, "TEXT"},
                 {"n", kTypeLong, 0, false, "INTEGER"}},
                {}};
    std::string const ascii = "abcxyzABCXYZ019 _-";
    char const* const wide[] = {"\xC3\xA9t\xC3\xA9", "stra\xC3\x9F" "e", "\xC4\xB0zmir", "\xEF\xAC\x83x",
                                "\xC7\x85" "a", "\xCE\x90"};
    auto asciiText = [&](int most) {
        int const length = picks.Chance(10) ? 0 : picks.Chance(10) ? most : picks.Pick(most + 1);
        std::string text;
        for (int k = 0; k < length; ++k) text += ascii[static_cast<std::size_t>(picks.Pick(static_cast<int>(ascii.size())))];
        return text;
    };
    for (int i = 1; i <= rows; ++i) {
        bool const edge = i % 1024 == 0 || i % 1024 == 1 || i % 1024 == 1023;
        auto nullHere = [&] { return edge ? picks.Chance(50) : picks.Chance(11); };
        std::string const u = picks.Chance(4) ? wide[picks.Pick(static_cast<int>(std::size(wide)))] : asciiText(12);
        Row row{Cell::Int(i), nullHere() ? Cell::Null() : Cell::Text(asciiText(20)),
                nullHere() ? Cell::Null() : Cell::Text(asciiText(8)), nullHere() ? Cell::Null() : Cell::Text(u),
                nullHere() ? Cell::Null() : Cell::Int(picks.Pick(2001) - 1000)};
        t.rows.push_back(std::move(row));
    }
    return t;
}

// A change made while a sorted result is read in runs is seen from the run
// read after it on, where the runs after the first were gathered on the
// workers before the change: each row after the first run holds its
// record's values of after the change, in the sort's order of before.
TEST_F(ColumnRunsDifferential, AChangeMadeWhileASortIsReadInRunsIsSeen) {
    char const* const changes[] = {"UPDATE w SET a = 'changed', b = NULL WHERE id % 7 = 0",
                                   "UPDATE w SET u = NULL, a = b WHERE id % 3 = 1"};
    constexpr std::uint32_t kRun = 100;
    for (char const* change : changes) {
        Load(TextsTable(5, 3000));
        Rows const before = RunSqlite("SELECT id FROM w ORDER BY n DESC, id");
        StThreads workers(4);
        smart_ptr<BindValues> none(new BindValues(1, kOwnItems));
        smart_ptr<I_Cursor> cursor =
            db->SqlSelect(String("SELECT id, a, b, u, n FROM w ORDER BY n DESC"), kServerSide, kNoLocks, kForwardOnly, none);
        ASSERT_TRUE(cursor);
        Rows rows;
        std::vector<ColumnRun> runs;
        std::vector<smart_ptr<I_Value>> values(cursor->get_FieldCount());
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
            std::uint32_t const count = cursor->ReadRun(kRun, runs);
            if (count == 0) {
                rows.push_back(CursorRow(*cursor));
            } else {
                for (std::uint32_t k = 0; k < count; ++k) {
                    Row row;
                    for (std::size_t i = 0; i < runs.size(); ++i) {
                        if (!values[i])
                            values[i] = cursor->get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Value()->Clone(false);
                        runs[i].Put(k, *values[i]);
                        row.push_back(values[i]->get_IsNull() ? Cell::Null() : ValueCell(*values[i]));
                    }
                    rows.push_back(std::move(row));
                }
            }
            if (rows.size() == kRun) {
                ASSERT_EQ(ExecOurs(change), 0u);
                ASSERT_EQ(ExecSqlite(change), SQLITE_OK);
            }
        }
        cursor = nullptr;
        ASSERT_EQ(rows.size(), before.size()) << change;
        std::map<long long, Row> now;
        for (Row const& row : RunSqlite("SELECT id, a, b, u, n FROM w")) now[row[0].i] = row;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(rows[i][0].i, before[i][0].i) << change << ": row " << i;
            if (i >= kRun) {
                EXPECT_EQ(DiffRows(Rows{rows[i]}, Rows{now[rows[i][0].i]}, Compare::kOrdered), "") << change << ": row " << i;
            }
        }
        DropBoth("w");
    }
}


// A host that writes into a sorted result's fields between its steps (the
// value opened for change, put whole, set NULL, or only marked dirty) reads each next row as
// stored, and every field of it stands as read: not dirty, its value opened
// for nothing. A text, a real, an integer and a calculated column, each
// sorted over the copies of its columns.
TEST_F(ColumnRunsDifferential, AValuePutIntoASortedResultIsReadOverAtTheNextRow) {
    enum Put { kOpened, kWhole, kNull, kDirty };
    struct Case {
        char const* query;
        std::uint16_t column;  // the field written, from 1
        Put put;
    } const cases[] = {
        {"SELECT id, a, b, u, n FROM w ORDER BY n DESC, id", 2, kOpened},
        {"SELECT id, a, b, u, n FROM w ORDER BY u, id", 5, kWhole},
        {"SELECT id, n, a FROM w ORDER BY a DESC, id", 1, kNull},
        {"SELECT id, n * 2, u FROM w ORDER BY b, id", 3, kOpened},
        {"SELECT id, a, n FROM w ORDER BY n, id", 2, kDirty},
        {"SELECT n, u, id FROM w ORDER BY u DESC, id", 3, kDirty},
    };
    Load(TextsTable(9, 2100));
    smart_ptr<BindValues> none(new BindValues(1, kOwnItems));
    for (Case const& c : cases) {
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.query), kServerSide, kNoLocks, kForwardOnly, none);
        ASSERT_TRUE(cursor) << c.query;
        std::uint16_t const columns = cursor->get_FieldCount();
        Rows rows;
        int row = 0;
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord(), ++row) {
            for (std::uint16_t i = 1; i <= columns; ++i) {
                I_FieldEx* field = cursor->get_FieldEx(i);
                ASSERT_TRUE(field->get_IsAsRead()) << c.query << ": row " << row << ", column " << i;
                ASSERT_FALSE(field->get_IsDirty()) << c.query << ": row " << row << ", column " << i;
            }
            rows.push_back(CursorRow(*cursor));
            // Every third row, and rows at the edges of a run.
            if (row % 3 != 0 && row % 256 != 255) continue;
            I_FieldEx* field = cursor->get_FieldEx(c.column);
            switch (c.put) {
                case kOpened: field->get_Value(kValueAccessUpdate)->put_String(String("written")); break;
                case kWhole: {
                    smart_ptr<I_Value> other = field->get_Value()->Clone(false);
                    other->put_String(String("-77"));
                    field->put_Value(*other);
                    break;
                }
                case kNull: field->put_IsNull(true); break;
                case kDirty: field->put_IsDirty(true); break;
            }
        }
        cursor = nullptr;
        EXPECT_EQ(DiffRows(rows, RunSqlite(c.query), Compare::kOrdered), "") << c.query;
    }
    DropBoth("w");
}

// Two cursors over the same sort read in runs by turns, each with its runs
// gathered on the workers, and a third let go halfway: each cursor gives
// SQLite's rows, and one opened after the third went does too.
TEST_F(ColumnRunsDifferential, TwoSortsReadInRunsByTurnsAreEachWhatSqliteSorts) {
    char const* const query = "SELECT id, a, b, u, n FROM w ORDER BY n DESC, a";
    for (unsigned threads : {2u, 15u, 32u}) {
        Load(TextsTable(11 + threads, 4100));
        Rows const sorted = RunSqlite("SELECT id, a, b, u, n FROM w ORDER BY n DESC, a, id");
        StThreads workers(threads);
        smart_ptr<BindValues> none(new BindValues(1, kOwnItems));
        struct Walk {
            smart_ptr<I_Cursor> cursor;
            std::uint32_t run;
            bool on = false;
            Rows rows;
            std::vector<ColumnRun> runs;
            std::vector<smart_ptr<I_Value>> values;
        };
        auto open = [&](std::uint32_t run) {
            Walk w;
            w.cursor = db->SqlSelect(String(query), kServerSide, kNoLocks, kForwardOnly, none);
            w.run = run;
            w.values.resize(w.cursor->get_FieldCount());
            w.on = w.cursor->FirstRecord();
            return w;
        };
        auto step = [&](Walk& w) {
            std::uint32_t const count = w.cursor->ReadRun(w.run, w.runs);
            if (count == 0) w.rows.push_back(CursorRow(*w.cursor));
            for (std::uint32_t k = 0; k < count; ++k) {
                Row row;
                for (std::size_t i = 0; i < w.runs.size(); ++i) {
                    if (!w.values[i])
                        w.values[i] = w.cursor->get_FieldEx(static_cast<std::uint16_t>(i + 1))->get_Value()->Clone(false);
                    w.runs[i].Put(k, *w.values[i]);
                    row.push_back(w.values[i]->get_IsNull() ? Cell::Null() : ValueCell(*w.values[i]));
                }
                w.rows.push_back(std::move(row));
            }
            w.on = w.cursor->NextRecord();
        };
        std::vector<Walk> walks;
        walks.push_back(open(100));
        walks.push_back(open(37));
        walks.push_back(open(100));
        for (std::size_t turn = 0; walks[0].on || walks[1].on; ++turn) {
            for (Walk& w : walks)
                if (w.cursor && w.on) step(w);
            if (turn == 15) walks[2].cursor = nullptr;
        }
        Walk after = open(100);
        while (after.on) step(after);
        std::string const context = std::to_string(threads) + " threads";
        // Ties of n and a come in record order, as SQLite's with id last.
        EXPECT_EQ(DiffRows(walks[0].rows, sorted, Compare::kOrdered), "") << context << ", first cursor";
        EXPECT_EQ(DiffRows(walks[1].rows, sorted, Compare::kOrdered), "") << context << ", second cursor";
        EXPECT_EQ(DiffRows(after.rows, sorted, Compare::kOrdered), "") << context << ", cursor after";
        walks.clear();
        after.cursor = nullptr;
        DropBoth("w");
    }
}

// Texts of the select list computed a run of records at a time (UPPER and
// LOWER, || and CONCAT over text columns and constants): the rows the row
// path gives and, over ASCII texts, the rows SQLite gives; a text past
// ASCII is mapped by the row path.
TEST_F(ColumnRunsDifferential, TextsOverRunsAnswerAsTheRowPathAndSqlite) {
    int const sizes[] = {70, 1023, 1024, 1025, 2049, 3073};
    // Alike in both dialects (SQLite maps the case of ASCII letters only).
    char const* const both[] = {"UPPER(a) || 'x'", "LOWER(a)", "a || b", "UPPER(a || '-' || b)", "'<' || LOWER(b) || '>'",
                                "LOWER(UPPER(a)) || a", "a || ''"};
    // CONCAT's NULL makes NULL here (SQLite's reads as empty), and texts
    // past ASCII: the row path decides.
    char const* const ours[] = {"UPPER(u) || 'x'", "LOWER(u) || a", "u || UPPER(u)", "CONCAT(a, 'k', LOWER(b))",
                                "CONCAT(UPPER(u))"};
    int const seeds = DifferentialSeeds(6);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(TextsTable(static_cast<unsigned>(seed) + 300, rows));
        for (long long id : {3LL, 1024LL, 1025LL, 2048LL})
            if (id <= rows) DeleteBoth("w", "id", id);
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* e : both) {
            for (std::string const& text : {std::string("SELECT id, ") + e + " FROM w",
                                            std::string("SELECT ") + e + ", n * 3 + id FROM w WHERE id > 2"}) {
                StCountRuns counted;
                EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
                if (rows > 1000) {
                    EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
                }
                EXPECT_EQ(DiffRows(RowsUntilFailure(text).first, RowPathRowsUntilFailure(text).first, Compare::kOrdered), "")
                    << context << ": " << text;
            }
        }
        for (char const* e : ours) {
            std::string const text = std::string("SELECT id, ") + e + " FROM w";
            auto const [runs, runCode] = RowsUntilFailure(text);
            auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
            EXPECT_EQ(runCode, rowCode) << context << ": " << text;
            EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << context << ": " << text;
        }
        // Conditions on whether a text made of texts is NULL, over runs.
        for (char const* c : {"a || b IS NULL", "UPPER(a) || 'x' || LOWER(b) IS NOT NULL"}) {
            std::string const text = std::string("SELECT id, n FROM w WHERE ") + c;
            StCountRuns counted;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            if (rows > 1000) {
                EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
            }
        }
        DropBoth("w");
    }
}

// e(id, kb BYTE, sh SHORT, us USHORT, md MEDIUM, lo LONG, ul ULONG, ll
// LLONG, f FLOAT, r DOUBLE): every numeric kind the runs read, each value
// at one of its range's edges (its least and greatest, 0, 1, -1, the
// doubles' greatest and least magnitude, a negative zero) one time in three,
// about one in nine NULL; a run of 1,024 records with no NULL among them.
TableSpec EdgesTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"e",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"kb", kTypeByte, 0, false, "INTEGER"},
                 {"sh", kTypeShort, 0, false, "INTEGER"},
                 {"us", kTypeUShort, 0, false, "INTEGER"},
                 {"md", kTypeMedium, 0, false, "INTEGER"},
                 {"lo", kTypeLong, 0, false, "INTEGER"},
                 {"ul", kTypeULong, 0, false, "INTEGER"},
                 {"ll", kTypeLLong, 0, false, "INTEGER"},
                 {"f", kTypeFloat, 0, false, "REAL"},
                 {"r", kTypeDouble, 0, false, "REAL"}},
                {}};
    constexpr long long kLeast = std::numeric_limits<long long>::min(), kMost = std::numeric_limits<long long>::max();
    struct Range {
        long long least, most;
    };
    Range const ranges[] = {{0, 255},          {-32768, 32767},        {0, 65535},    {-8388608, 8388607},
                            {-2147483648LL, 2147483647LL}, {0, 4294967295LL}, {kLeast, kMost}};
    for (int i = 1; i <= rows; ++i) {
        bool const clean = (i - 1) / 1024 == 1;
        auto nullHere = [&] { return !clean && picks.Chance(11); };
        Row row{Cell::Int(i)};
        for (Range const& range : ranges) {
            long long const edges[] = {range.least, range.most, 0, 1, range.least < 0 ? -1 : range.most - 1};
            long long v;
            if (picks.Chance(33)) {
                v = edges[picks.Pick(5)];
            } else {
                // Anywhere in the range, its width up to 2^64 - 1.
                unsigned long long const width = static_cast<unsigned long long>(range.most) - static_cast<unsigned long long>(range.least);
                unsigned long long const draw = (static_cast<unsigned long long>(picks.rng()) << 32) | picks.rng();
                v = static_cast<long long>(static_cast<unsigned long long>(range.least) +
                                           (width == ~0ULL ? draw : draw % (width + 1)));
            }
            row.push_back(nullHere() ? Cell::Null() : Cell::Int(v));
        }
        float const floats[] = {std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), 0.0f, 1.0f, -1.0f,
                                std::numeric_limits<float>::denorm_min()};
        double const doubles[] = {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 0.0, -0.0, 1.0,
                                  std::numeric_limits<double>::denorm_min()};
        row.push_back(nullHere() ? Cell::Null()
                                 : Cell::Real(picks.Chance(33) ? floats[picks.Pick(6)] : (picks.Pick(20'001) - 10'000) / 8.0));
        row.push_back(nullHere() ? Cell::Null()
                                 : Cell::Real(picks.Chance(33) ? doubles[picks.Pick(6)] : (picks.Pick(2'000'001) - 1'000'000) / 64.0));
        t.rows.push_back(std::move(row));
    }
    return t;
}

// The select list's arithmetic over every numeric kind at its range's
// edges, computed a run of records at a time: the rows SQLite gives where
// no 64-bit integer result passes the range; past it the row path decides
// (the record's refusal, 0x22003, after the same rows), as it does for "/"
// (a real here) and the greatest doubles' sums (infinities).
void ColumnRunsDifferential::ExpectEveryNumericKindAtItsRangeEdgesAsTheRowPathAndSqlite() {
    int const sizes[] = {1024, 1025, 2049, 3073};
    // Inside 64 bits whatever the edges.
    char const* const both[] = {"kb + sh * us", "lo + ul", "lo * lo", "md * lo - sh", "ul - lo * 2", "kb * us * md",
                                "lo % sh", "ul % kb", "ll % 7", "ll + 0", "r + f", "r * 0.5 + kb", "f * lo - ul",
                                "sh * f + us"};
    // A result that may pass 64 bits, reals past a double's range and
    // divisions: ours alone, against the row path.
    char const* const ours[] = {"ll + 1", "ll - 1", "ll * -1", "ul * ul * 3", "ll + ll", "ll * kb", "ll - lo",
                                "r + r", "r * ll", "lo / sh", "ll / -1", "ll % -1", "r / kb", "f * r - ll"};
    // Conditions over them, alike in both.
    char const* const conditions[] = {"lo * 2 + r < 0", "kb * us > md", "ul - lo * 2 BETWEEN 0 AND 2000000000",
                                      "r + f >= sh * 0.5", "ll % 7 = 3 OR f < -1", "lo + ul <> 4294967295"};
    int const seeds = DifferentialSeeds(6);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(EdgesTable(static_cast<unsigned>(seed) + 700, rows));
        for (long long id : {2LL, 1024LL, 2049LL})
            if (id <= rows) DeleteBoth("e", "id", id);
        if (seed % 2 == 1 && storage == kStorage_Disk) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* c : conditions) {
            std::string const text = std::string("SELECT id, kb FROM e WHERE ") + c;
            StCountRuns counted;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
        }
        for (char const* e : both) {
            std::string const text = std::string("SELECT id, ") + e + " FROM e";
            StCountRuns counted;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
        }
        for (char const* e : ours) {
            std::string const text = std::string("SELECT id, ") + e + " FROM e";
            auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
            for (std::uint32_t most : {0u, 5u, 1000u}) {
                auto const [runs, runCode] = RowsUntilFailure(text, most);
                EXPECT_EQ(runCode, rowCode) << context << " in runs of " << most << ": " << text;
                EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << context << " in runs of " << most << ": " << text;
            }
        }
        DropBoth("e");
    }
}

TEST_F(ColumnRunsDifferential, EveryNumericKindAtItsRangeEdgesComputesOverRunsAsTheRowPathAndSqlite) {
    ExpectEveryNumericKindAtItsRangeEdgesAsTheRowPathAndSqlite();
}

// The same in a database held in memory, whose files the runs read
// without the page cache.
TEST_F(ColumnRunsInMemory, EveryNumericKindAtItsRangeEdgesComputesOverRunsAsTheRowPathAndSqlite) {
    ExpectEveryNumericKindAtItsRangeEdgesAsTheRowPathAndSqlite();
}

// l(id, a VARCHAR(2000), b VARCHAR(3)): a empty, of one character, around
// 1,024 characters or of the column's whole length, of ASCII letters; b
// empty or short; about one value in nine NULL.
TableSpec LongTextsTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"l",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"a", kTypeVarChar, 2000, false, "TEXT"},
                 {"b", kTypeVarChar, 3, false, "TEXT"}},
                {}};
    int const lengths[] = {0, 1, 1023, 1024, 1025, 2000};
    auto text = [&](int length) {
        std::string s;
        for (int k = 0; k < length; ++k) s += static_cast<char>((picks.Chance(50) ? 'a' : 'A') + picks.Pick(26));
        return s;
    };
    for (int i = 1; i <= rows; ++i) {
        Row row{Cell::Int(i), picks.Chance(11) ? Cell::Null() : Cell::Text(text(lengths[picks.Pick(6)])),
                picks.Chance(11) ? Cell::Null() : Cell::Text(text(picks.Pick(4)))};
        t.rows.push_back(std::move(row));
    }
    return t;
}

// The text functions over runs of empty and long texts and NULLs: the rows
// SQLite gives and the row path gives, read whole and in runs of rows.
TEST_F(ColumnRunsDifferential, EmptyAndLongTextsOverRunsAnswerAsTheRowPathAndSqlite) {
    char const* const both[] = {"UPPER(a) || 'x'", "LOWER(a || b)", "b || a || b", "UPPER(b) || LOWER(b) || ''",
                                "'' || a", "UPPER(a || a)", "LOWER('MiX' || b) || UPPER('q')", "UPPER(LOWER(b || a))"};
    int const seeds = DifferentialSeeds(4);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = seed % 2 == 0 ? 1100 : 2100;
        Load(LongTextsTable(static_cast<unsigned>(seed) + 900, rows));
        DeleteBoth("l", "id", 1024);
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* e : both) {
            std::string const text = std::string("SELECT id, ") + e + " FROM l";
            StCountRuns counted;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
            EXPECT_EQ(DiffRows(RowsUntilFailure(text, 1000).first, RowPathRowsUntilFailure(text).first, Compare::kOrdered), "")
                << context << ": " << text;
        }
        DropBoth("l");
    }
}

// WHERE conditions over expressions (comparisons of integers and reals,
// BETWEEN, IS NULL, AND, OR and NOT with NULLs on either side) computed a
// run of records at a time: the rows the row path selects and SQLite
// selects.
TEST_F(ColumnRunsDifferential, ConditionsOverRunsSelectAsTheRowPathAndSqlite) {
    int const sizes[] = {70, 1023, 1025, 2049, 3073};
    // Each also says whether its whole condition is a scan of every record
    // (not a field's search the planner makes of a part, nor a scan of the
    // few records such a search left).
    struct Condition {
        char const* text;
        bool scans;
    };
    Condition const both[] = {{"i * sh + r > 1000", true},
                              {"i - l <= 0 AND sh <> 0", false},
                              {"NOT (l * 3 > i) OR r < 0", false},
                              {"i % sh = 0", true},
                              {"sh * 2 >= i OR l - i < 5 AND r * 2 <> f", true},
                              {"NOT sh < 0", false},
                              {"NOT (sh + 1 = 0 AND i > 0)", false},
                              {"l % 7 = 3 OR NOT r - f > 10", true},
                              {"(sh > 0 OR i < 0) AND (r > 0 OR f < 0) AND l + sh > 0", false},
                              {"i + 0.5 > sh * 2.0", true},
                              {"l * 2 > r AND i * 1.5 <= l", true},
                              {"r * 3 = i OR sh - 1 <> sh * 1.0", true},
                              // Integers past 2^53 beside reals compare by exact value.
                              {"l * 65536 >= r * 2 OR l * 65536 + 1 = r", true},
                              // BETWEEN: a false half decides, a NULL bound or
                              // tested value leaves it unknown otherwise.
                              {"i * 2 BETWEEN sh AND l", true},
                              {"r - f BETWEEN -100 AND 100.5", true},
                              {"i + sh NOT BETWEEN -1000000 AND r * 2", true},
                              {"NOT (l * 2 BETWEEN r AND i)", true},
                              {"sh * 3 BETWEEN 5 AND -5 OR r * 2 BETWEEN f AND f + 0.5", true},
                              // IS NULL of what NULLs and zero divisors make.
                              {"i * sh IS NULL", true},
                              {"r / sh IS NOT NULL", true},
                              {"NOT (l - i + sh IS NOT NULL)", true},
                              // AND and OR read as numbers: the connectives
                              // computed over runs inside a comparison.
                              {"(i * 2 > sh AND l < 0) <> 0", true},
                              {"(r > 0 OR i * 3 < sh OR f = 0.5) = 1", true}};
    // "/" gives a real here, and a NaN is kept where SQLite makes it NULL
    // (infinity less infinity: a half of BETWEEN on it is unknown, so NOT
    // BETWEEN holds for no such record): the row path decides.
    char const* const ours[] = {"i / sh > 2", "r / sh < f AND NOT i / 2 = 0",
                                "NOT (r * 1e308 - r * 1e308 BETWEEN -1 AND 1)", "r * 1e308 - f * 1e308 NOT BETWEEN l AND 1"};
    int const seeds = DifferentialSeeds(6);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(NumbersTable(static_cast<unsigned>(seed) + 100, rows));
        for (long long id : {2LL, 1024LL, 1025LL})
            if (id <= rows) DeleteBoth("x", "id", id);
        if (seed % 2 == 1) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (Condition const& c : both) {
            std::string const text = std::string("SELECT id, sh FROM x WHERE ") + c.text;
            StCountRuns counted;
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            if (c.scans && rows > 100) {
                EXPECT_GT(StCountRuns::gMade, 0) << context << ": " << text;
                EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
            }
            std::string const count = std::string("SELECT COUNT(*) FROM x WHERE ") + c.text;
            EXPECT_EQ(DiffRows(RowsUntilFailure(count).first, RowPathRowsUntilFailure(count).first, Compare::kOrdered), "")
                << context << ": " << count;
        }
        for (char const* c : ours) {
            std::string const text = std::string("SELECT id FROM x WHERE ") + c;
            EXPECT_EQ(DiffRows(RowsUntilFailure(text).first, RowPathRowsUntilFailure(text).first, Compare::kOrdered), "")
                << context << ": " << text;
        }
        DropBoth("x");
    }
}

// A value IN or NOT IN an uncorrelated subquery's values, looked up a run
// of records at a time: integers close together and far apart, reals,
// integers beside reals (by exact value past 2^53), texts, expressions
// tested, values holding NULL (NOT IN is then never true), none (NOT IN
// holds for a NULL too) and only NULLs, under NOT, AND and OR and read as
// a number: the rows the row path selects and SQLite selects, each
// condition's walk over runs. Where the dialects differ (a text beside a
// number, "/" giving a real) the row path decides, and so it does for a
// text column with a collation, whose equal texts SQLite does not know.
TEST_F(ColumnRunsDifferential, ValuesInASubqueryOverRunsSelectAsTheRowPathAndSqlite) {
    int const sizes[] = {70, 1023, 1025, 2049, 3073};
    char const* const numbers[] = {"i IN (SELECT i FROM x WHERE id % 3 = 0)",
                                   "i NOT IN (SELECT i FROM x WHERE id % 3 = 0)",
                                   "i NOT IN (SELECT i FROM x WHERE id % 3 = 0 AND i IS NOT NULL)",
                                   "sh IN (SELECT sh FROM x WHERE id < 40)",
                                   "sh * 3 - 1 NOT IN (SELECT sh FROM x WHERE id < 40 AND sh IS NOT NULL)",
                                   "l IN (SELECT l FROM x WHERE id % 5 = 1)",
                                   "l + i NOT IN (SELECT l FROM x WHERE id % 2 = 0 AND l IS NOT NULL)",
                                   "r IN (SELECT r FROM x WHERE id % 4 = 0)",
                                   "r NOT IN (SELECT f FROM x WHERE f IS NOT NULL)",
                                   "sh IN (SELECT r * 64 FROM x WHERE id % 3 = 1)",
                                   "f * 8 IN (SELECT sh FROM x WHERE id % 2 = 1)",
                                   "l * 65536 + 1 IN (SELECT l * 65536.0 FROM x WHERE id % 3 = 0)",
                                   "l * 65536 IN (SELECT l * 65536.0 FROM x WHERE id % 3 = 0)",
                                   "i IN (SELECT i FROM x WHERE id < 0)",
                                   "i NOT IN (SELECT i FROM x WHERE id < 0)",
                                   "i IN (SELECT i FROM x WHERE i IS NULL)",
                                   "i NOT IN (SELECT i FROM x WHERE i IS NULL)",
                                   "NOT (sh IN (SELECT sh FROM x WHERE id < 40))",
                                   "sh IN (SELECT sh FROM x WHERE id < 40) OR r > 0",
                                   "i NOT IN (SELECT i FROM x WHERE id % 3 = 0 AND i IS NOT NULL) AND sh < 0",
                                   "(sh IN (SELECT sh FROM x WHERE id < 40)) = 0"};
    char const* const texts[] = {"a IN (SELECT a FROM w WHERE id % 3 = 0)",
                                 "b NOT IN (SELECT a FROM w WHERE id % 2 = 0 AND a IS NOT NULL)",
                                 "u IN (SELECT u FROM w WHERE id % 4 = 1)",
                                 "a || b IN (SELECT a || b FROM w WHERE id % 5 = 0)",
                                 "LOWER(a) NOT IN (SELECT b FROM w WHERE id < 200)",
                                 "a NOT IN (SELECT b FROM w WHERE id < 0)"};
    char const* const ours[] = {"i / sh IN (SELECT r FROM x WHERE id % 2 = 0)", "r IN (SELECT i / 4 FROM x)"};
    char const* const oursTexts[] = {"UPPER(u) IN (SELECT UPPER(u) FROM w WHERE id % 3 = 0)"};
    // A text beside a number compares as numbers: left to the row path.
    char const* const mixed[] = {"a IN (SELECT n FROM w WHERE id % 3 = 0)", "n NOT IN (SELECT a FROM w)"};
    // Each condition over runs (unless not `served`), against the row path
    // and, with `peer`, SQLite.
    auto expect = [&](std::string const& text, bool peer, int rows, std::string const& context, bool served = true) {
        StCountRuns counted(true);
        if (peer) {
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
        }
        auto const [runs, runCode] = RowsUntilFailure(text);
        if (served && rows > 100) {
            EXPECT_GT(StCountRuns::gMade, 0) << context << ": " << text;
            EXPECT_GT(StCountRuns::gServed, rows / 2) << context << ": " << text;
        }
        auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
        EXPECT_EQ(runCode, rowCode) << context << ": " << text;
        EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << context << ": " << text;
    };
    int const seeds = DifferentialSeeds(5);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(NumbersTable(static_cast<unsigned>(seed) + 500, rows));
        Load(TextsTable(static_cast<unsigned>(seed) + 600, rows));
        for (long long id : {2LL, 1024LL, 1025LL}) {
            if (id <= rows) DeleteBoth("x", "id", id);
            if (id <= rows) DeleteBoth("w", "id", id);
        }
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* c : numbers) expect(std::string("SELECT id, sh FROM x WHERE ") + c, true, rows, context);
        for (char const* c : texts) expect(std::string("SELECT id, n FROM w WHERE ") + c, true, rows, context);
        for (char const* c : ours) expect(std::string("SELECT id FROM x WHERE ") + c, false, rows, context);
        for (char const* c : oursTexts) expect(std::string("SELECT id FROM w WHERE ") + c, false, rows, context);
        for (char const* c : mixed) expect(std::string("SELECT id FROM w WHERE ") + c, false, rows, context, false);
        // A text column compared by a collation, looked up by it, the
        // values of either column.
        std::string insert;
        char const* const words[] = {"a", "A", "\xC3\xA4", "ae", "Ae", "b", "\xC3\x9F", "ss", "z", "Z", ""};
        SeededPicks picks(static_cast<unsigned>(seed) + 700);
        for (int i = 1; i <= rows; ++i) {
            auto word = [&] {
                return picks.Chance(9) ? std::string("NULL")
                                       : "'" + std::string(words[picks.Pick(static_cast<int>(std::size(words)))]) + "'";
            };
            insert += (i > 1 ? ", (" : "(") + std::to_string(i) + ", " + word() + ", " + word() + ")";
        }
        ASSERT_EQ(ExecOurs("CREATE TABLE cw (id INTEGER, s VARCHAR(12) COLLATE de, t VARCHAR(12))"), 0u);
        ASSERT_EQ(ExecOurs("INSERT INTO cw VALUES " + insert), 0u);
        for (char const* c : {"s IN (SELECT t FROM cw WHERE id % 3 = 0)", "t IN (SELECT s FROM cw WHERE id % 3 = 0)",
                              "s NOT IN (SELECT s FROM cw WHERE id % 4 = 0 AND s IS NOT NULL)",
                              "UPPER(s) IN (SELECT t FROM cw WHERE id % 2 = 1)"})
            expect(std::string("SELECT id FROM cw WHERE ") + c, false, rows, context);
        ASSERT_EQ(ExecOurs("DROP TABLE cw"), 0u);
        DropBoth("x");
        DropBoth("w");
    }
}

// v(id, sh SHORT, i LONG, l LLONG, r DOUBLE, t VARCHAR(6), s STRING(4)):
// few distinct values a column, so that each repeats, at and past the ends
// of each narrower column's range (2^15, 2^31, 2^53 + 1, the 64-bit ends),
// -0.0 beside 0.0, texts empty, with trailing spaces and of the column's
// whole width; about one value in eight NULL.
TableSpec EdgeValuesTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"v",
                {{"id", kTypeLong, 0, true, "INTEGER"},
                 {"sh", kTypeShort, 0, false, "INTEGER"},
                 {"i", kTypeLong, 0, false, "INTEGER"},
                 {"l", kTypeLLong, 0, false, "INTEGER"},
                 {"r", kTypeDouble, 0, false, "REAL"},
                 {"t", kTypeVarChar, 6, false, "TEXT"},
                 {"s", kTypeString, 4, false, "TEXT"}},
                {}};
    long long const shorts[] = {0, 1, -1, 7, 32767, -32768};
    long long const longs[] = {0, -1, 7, 32767, 32768, -32768, -32769, 2147483647, -2147483647 - 1};
    long long const llongs[] = {0, -1, 7, 32768, -32769, 2147483647, 2147483648LL, -2147483649LL,
                                9007199254740993LL, 9223372036854775807LL, -9223372036854775807LL - 1};
    double const reals[] = {0.0, -0.0, 1.0, 7.0, 0.5, 32768.0, 2147483648.0, 9007199254740992.0, 1e300};
    char const* const varchars[] = {"", "a", "a ", "ab", "abcdef", "ABC", "b  "};
    char const* const strings[] = {"", "a", "a ", "ab", "abcd", "ABC"};
    auto pick = [&picks](auto const& pool) { return pool[picks.Pick(static_cast<int>(std::size(pool)))]; };
    for (int i = 1; i <= rows; ++i) {
        auto cell = [&](Cell value) { return picks.Chance(12) ? Cell::Null() : value; };
        t.rows.push_back({Cell::Int(i), cell(Cell::Int(pick(shorts))), cell(Cell::Int(pick(longs))),
                          cell(Cell::Int(pick(llongs))), cell(Cell::Real(pick(reals))),
                          cell(Cell::Text(pick(varchars))), cell(Cell::Text(pick(strings)))});
    }
    return t;
}

// An uncorrelated subquery's one column is read as one run of its bytes
// (not a value and a constant made for each row), the keys of integers, reals and texts taken straight from them; other
// readings (a real beside integers, dates, unsigned values) make the
// cells' constants from the run. The rows are SQLite's and the row path's:
// NULLs among the values (NOT IN then true for no row), none (NOT IN true
// for every row, a NULL tested value too), duplicates, values past the
// tested column's range, texts of every width, a computed column whose
// rows a run leaves to the row path part of the way (UPPER lengthening a
// text past ASCII).
TEST_F(ColumnRunsDifferential, ASubquerysValuesAreReadAsOneRunAndAnswerAsSqlite) {
    int const sizes[] = {40, 1025, 3000};
    char const* const edges[] = {"sh IN (SELECT l FROM v WHERE id % 2 = 0)",
                                 "sh NOT IN (SELECT l FROM v WHERE l IS NOT NULL)",
                                 "i IN (SELECT l FROM v WHERE id % 3 <> 1)",
                                 "i NOT IN (SELECT sh FROM v WHERE sh IS NOT NULL)",
                                 "l IN (SELECT i FROM v)",
                                 "l NOT IN (SELECT i FROM v WHERE i IS NOT NULL AND id % 2 = 1)",
                                 "l NOT IN (SELECT i FROM v)",
                                 "r IN (SELECT l FROM v WHERE id % 2 = 0)",
                                 "l IN (SELECT r FROM v)",
                                 "i NOT IN (SELECT r FROM v WHERE r IS NOT NULL)",
                                 "r IN (SELECT r FROM v WHERE id % 3 = 0)",
                                 "r NOT IN (SELECT sh FROM v WHERE id < 0)",
                                 "sh IN (SELECT sh FROM v WHERE id < 0)",
                                 "sh IN (SELECT sh FROM v WHERE sh IS NULL)",
                                 "t IN (SELECT s FROM v WHERE id % 2 = 0)",
                                 "s NOT IN (SELECT t FROM v WHERE t IS NOT NULL)",
                                 "t IN (SELECT t FROM v WHERE id % 3 = 0)",
                                 "s IN (SELECT s || '' FROM v WHERE id % 2 = 1)",
                                 "t NOT IN (SELECT s FROM v)"};
    char const* const keys[] = {"u IN (SELECT u FROM h WHERE id % 3 = 0)",
                                "x IN (SELECT x FROM h WHERE id % 2 = 0)",
                                "x NOT IN (SELECT r FROM h WHERE r IS NOT NULL)",
                                "d IN (SELECT d FROM h WHERE id % 2 = 0)",
                                "dt NOT IN (SELECT dt FROM h WHERE dt IS NOT NULL AND id % 5 = 0)",
                                "s IN (SELECT s FROM h WHERE id % 4 = 1)",
                                "v IN (SELECT u FROM h)",
                                "u NOT IN (SELECT v FROM h WHERE v IS NOT NULL)"};
    char const* const ours[] = {"UPPER(u) IN (SELECT UPPER(u) FROM w WHERE id % 3 = 0)",
                                "a NOT IN (SELECT LOWER(u) FROM w WHERE u IS NOT NULL AND id % 2 = 0)"};
    auto expect = [&](std::string const& text, bool peer, std::string const& context) {
        if (peer) {
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
        }
        auto const [runs, runCode] = RowsUntilFailure(text);
        auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
        EXPECT_EQ(runCode, 0u) << context << ": " << text;
        EXPECT_EQ(rowCode, 0u) << context << ": " << text;
        EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << context << ": " << text;
    };
    int const seeds = DifferentialSeeds(4);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(EdgeValuesTable(static_cast<unsigned>(seed) + 800, rows));
        Load(KeyTypesTable(static_cast<unsigned>(seed) + 900, rows, false));
        Load(TextsTable(static_cast<unsigned>(seed) + 1000, rows));
        if (rows > 2) DeleteBoth("v", "id", 2);
        if (seed % 2 == 0) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* c : edges) expect(std::string("SELECT id FROM v WHERE ") + c, true, context);
        for (char const* c : keys) expect(std::string("SELECT id FROM h WHERE ") + c, true, context);
        for (char const* c : ours) expect(std::string("SELECT id FROM w WHERE ") + c, false, context);
        // The values read a run at a time: over the column copies a run
        // takes the cells as they lie, where the rows read each cell into
        // its value.
        for (char const* c : {"COUNT(*) FROM v WHERE l IN (SELECT l FROM v)", "COUNT(*) FROM v WHERE t NOT IN (SELECT t FROM v)",
                              "COUNT(*) FROM h WHERE d IN (SELECT d FROM h)"}) {
            std::string const text = std::string("SELECT ") + c;
            StCountCopies copies;
            EXPECT_EQ(RowsUntilFailure(text).second, 0u) << context << ": " << text;
            EXPECT_LT(StCountCopies::gReads, rows / 8 + 8) << context << ": " << text;
        }
        DropBoth("v");
        DropBoth("h");
        DropBoth("w");
    }
}

// A value IN or NOT IN a list whose items stay for the run and share one
// set is looked up a run of records at a time: the rows are SQLite's and
// the row path's. Items past the tested column's range, repeated, a NULL
// among them (NOT IN then true for no row), texts longer than the column;
// a list of integers and reals (two sets) and a date stay on the row path.
TEST_F(ColumnRunsDifferential, ValuesInAListOverRunsAnswerAsTheRowPathAndSqlite) {
    int const sizes[] = {40, 1025, 3000};
    struct Case {
        char const* condition;
        bool served;  // looked up over runs
    } const cases[] = {
        {"sh IN (0, 1, -1, 32767, 32768, 2147483648)", true},
        {"sh NOT IN (7, 7, 0, -32769, 7)", true},
        {"i IN (2147483647, -2147483648, 2147483648, 9223372036854775807, 32768)", true},
        {"l + 0 NOT IN (0, -1, 9007199254740993, -9223372036854775807)", true},
        {"l NOT IN (0, NULL)", true},
        {"i IN (NULL, 7, 7)", true},
        {"sh * 2 - 1 IN (13, -1, 65533, 1)", true},
        {"r * 1 IN (0.0, 0.5, 1e300)", true},
        {"r - 0 NOT IN (0.0, 7.0, 9007199254740992.0)", true},
        {"t IN ('', 'a', 'abcdef', 'abcdefg', 'a ')", true},
        {"s || '' NOT IN ('a ', 'ab', 'abcd', 'abcde')", true},
        {"t NOT IN ('a', NULL)", true},
        {"NOT (i + 0 IN (0, -1)) AND sh + 0 NOT IN (1)", true},
        {"l + 0 NOT IN (0, -1, -9223372036854775808)", true},
        // Two sets (integers and reals): item by item.
        {"l IN (7, 2.5, 2147483648)", false},
        // A negative real item is a constant as a positive one is.
        {"r - 0 NOT IN (-0.0, 7.0)", true},
        // A field IN items of its own range is the field's search.
        {"r IN (0.0, 0.5, 1e300)", false},
        {"s NOT IN ('a ', 'ab', 'abcd')", false},
    };
    struct KeyCase {
        char const* condition;
        bool served;
    } const keys[] = {{"d IN ('2010-01-01', '2011-02-02', '2012-03-03')", false},
                      {"s || '' NOT IN ('', 'mike', 'zzzzzzzzzzzz')", true},
                      {"x * 1 IN (0.0, 0.25, 1.5, -0.0)", true},
                      // Negative reals, -0.0 beside 0.0, the 64-bit minimum,
                      // a real of more digits than a double holds, NULLs.
                      {"x * 1 IN (-0.25, -1.5, -0.0, 2.5)", true},
                      {"x * 1 NOT IN (-0.25, NULL)", true},
                      {"NOT (x - 0 NOT IN (-0.5, -1.0, NULL, -2.25))", true},
                      {"r * 1 IN (-3.06250000000000000000001, -0.0625, -1234.5625, 1.5)", true},
                      {"r + 0 NOT IN (-0.06249999999999999999999, -3.0625)", true},
                      {"x * -1.0 IN (-0.25, -1.5, 0.0)", true},
                      {"v + 0 IN (-9223372036854775808, -7, -1000000, NULL)", true},
                      // Integers and reals: two sets, item by item.
                      {"v + 0 IN (-1.5, 2, 3)", false},
                      // A minus over parentheses stays an operation.
                      {"x * 1 IN (-(0.25), 1.5)", false},
                      {"x * 1 IN (0.0, 0.25, 1.5)", true},
                      {"v + 0 NOT IN (0, 1000003, -7)", true},
                      {"u NOT IN (0, 1000003, 9223372036854775807)", false}};
    int const seeds = DifferentialSeeds(4);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = sizes[static_cast<std::size_t>(seed) % std::size(sizes)];
        Load(EdgeValuesTable(static_cast<unsigned>(seed) + 1100, rows));
        Load(KeyTypesTable(static_cast<unsigned>(seed) + 1200, rows, false));
        if (rows > 2) DeleteBoth("v", "id", 2);
        if (seed % 2 == 1) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        auto expect = [&](std::string const& text, bool served) {
            StCountRuns counted(true);
            EXPECT_EQ(DiffersAsText(text, nullptr, Compare::kOrdered), "") << context << ": " << text;
            auto const [runs, runCode] = RowsUntilFailure(text);
            if (rows > 100) {
                EXPECT_EQ(StCountRuns::gServed > rows / 2, served) << context << ": " << text;
            }
            auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
            EXPECT_EQ(runCode, 0u) << context << ": " << text;
            EXPECT_EQ(rowCode, 0u) << context << ": " << text;
            EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << context << ": " << text;
        };
        for (Case const& c : cases) expect(std::string("SELECT id FROM v WHERE ") + c.condition, c.served);
        for (KeyCase const& c : keys) expect(std::string("SELECT id FROM h WHERE ") + c.condition, c.served);
        DropBoth("v");
        DropBoth("h");
    }
}

// A product past 64 bits is refused at its record, after the rows before
// it, as the row path refuses it; a real product of the same values is not.
TEST_F(ColumnRunsDifferential, AnIntegerResultPastTheRangeIsRefusedAtItsRecord) {
    for (int at : {5, 1024, 1025, 2500}) {
        TableSpec t{"x", {{"id", kTypeLong, 0, true, "INTEGER"}, {"l", kTypeLLong, 0, false, "INTEGER"}}, {}};
        for (int i = 1; i <= 3000; ++i) t.rows.push_back({Cell::Int(i), Cell::Int(i == at ? 1LL << 62 : i)});
        Load(t);
        for (char const* text : {"SELECT id, l * 4 FROM x", "SELECT l + l + l + l, id FROM x", "SELECT id, 2 - l * -2 * 2 FROM x"}) {
            auto const [runs, runCode] = RowsUntilFailure(text);
            auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
            EXPECT_EQ(runCode, 0x22003u) << at << ": " << text;
            EXPECT_EQ(rowCode, 0x22003u) << at << ": " << text;
            EXPECT_EQ(runs.size(), static_cast<std::size_t>(at - 1)) << text;
            EXPECT_EQ(DiffRows(runs, rowPath, Compare::kOrdered), "") << at << ": " << text;
            // Handed out in runs of rows: the rows before the record, then its refusal.
            for (std::uint32_t most : {3u, 1000u}) {
                auto const [inRuns, inRunsCode] = RowsUntilFailure(text, most);
                EXPECT_EQ(inRunsCode, 0x22003u) << at << " in runs of " << most << ": " << text;
                EXPECT_EQ(DiffRows(inRuns, rowPath, Compare::kOrdered), "") << at << " in runs of " << most << ": " << text;
            }
        }
        // In a condition the query is refused before its first row.
        for (char const* text : {"SELECT id FROM x WHERE l * 4 > 0", "SELECT id FROM x WHERE id < 0 OR l + l + l + l > 0"}) {
            auto const [runs, runCode] = RowsUntilFailure(text);
            auto const [rowPath, rowCode] = RowPathRowsUntilFailure(text);
            EXPECT_EQ(runCode, 0x22003u) << at << ": " << text;
            EXPECT_EQ(rowCode, 0x22003u) << at << ": " << text;
            EXPECT_TRUE(runs.empty()) << text;
        }
        // A record the condition leaves out before the overflow is not refused.
        EXPECT_EQ(RowsUntilFailure("SELECT id FROM x WHERE id <> " + std::to_string(at) + " AND l * 4 > 0").second, 0u);
        auto const [reals, code] = RowsUntilFailure("SELECT id, l * 4.0 FROM x");
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(reals.size(), 3000u);
        DropBoth("x");
    }
}

// A record changed while a cursor walks the result is read with its new
// values once the walk reaches it, also inside the run computed before.
TEST_F(ColumnRunsDifferential, AChangeMadeWhileTheCursorWalksIsSeen) {
    struct Case {
        TableSpec table;
        char const* query;
        char const* change;
    };
    Case const cases[] = {
        {NumbersTable(3, 3000), "SELECT id, i * 2 + l FROM x", "UPDATE x SET i = 5, l = 1 WHERE id = 20 OR id = 2000"},
        {TextsTable(3, 3000), "SELECT id, UPPER(a) || b FROM w",
         "UPDATE w SET a = 'changed', b = NULL WHERE id = 20 OR id = 2000"}};
    for (Case const& c : cases) {
        Load(c.table);
        smart_ptr<BindValues> none(new BindValues(1, kOwnItems));
        smart_ptr<I_Cursor> cursor = db->SqlSelect(String(c.query), kServerSide, kNoLocks, kForwardOnly, none);
        ASSERT_TRUE(cursor);
        Rows rows;
        for (bool on = cursor->FirstRecord(); on; on = cursor->NextRecord()) {
            rows.push_back(CursorRow(*cursor));
            if (rows.size() == 10) {
                ASSERT_EQ(ExecOurs(c.change), 0u);
                ASSERT_EQ(ExecSqlite(c.change), SQLITE_OK);
            }
        }
        cursor = nullptr;
        EXPECT_EQ(DiffRows(rows, RunSqlite(c.query), Compare::kOrdered), "") << c.query;
        DropBoth(c.table.name);
    }
}

void ColumnRunsDifferential::ExpectGroupsOfASelectionAlikeInEveryThreadCount() {
    char const* const texts[] = {
        "SELECT k, COUNT(*), SUM(r), SUM(v), MIN(f), MAX(v) FROM p WHERE id BETWEEN 700 AND 6100 GROUP BY k",
        "SELECT kb, COUNT(*), SUM(v), AVG(f) FROM p WHERE id > 4000 OR id < 9 GROUP BY kb",
        "SELECT kb, COUNT(*), SUM(r), MAX(f) FROM p WHERE id % 7 = 3 GROUP BY kb",
        "SELECT k, COUNT(*), SUM(v) FROM p WHERE kb = 17 OR kb = 200 GROUP BY k",
    };
    int const seeds = DifferentialSeeds(3);
    int const first = static_cast<int>(DifferentialFirstSeed());
    for (int seed = first; seed < first + seeds; ++seed) {
        int const rows = seed % 2 ? 9000 : 70000;
        TableSpec table = RoundingTable(static_cast<unsigned>(seed), rows);
        table.columns[2].indexed = true;
        Load(table);
        for (long long id : {3LL, 1500LL, 1501LL, 4096LL, 4097LL}) DeleteBoth("p", "id", id);
        if (seed % 2 == 1 && storage != kStorage_RAM) Reopen();
        std::string const context = "seed " + std::to_string(seed) + ", " + std::to_string(rows) + " rows";
        for (char const* text : texts) ExpectAlikeInEveryPartCount(text, context, Compare::kMultiset);
        DropBoth("p");
    }
}

TEST_F(ColumnRunsDifferential, GroupsOfASelectionAreAlikeInEveryThreadCount) {
    ExpectGroupsOfASelectionAlikeInEveryThreadCount();
}

TEST_F(ColumnRunsInMemory, GroupsOfASelectionAreAlikeInEveryThreadCount) {
    ExpectGroupsOfASelectionAlikeInEveryThreadCount();
}

}  // namespace
}  // namespace orx::zsql::test
