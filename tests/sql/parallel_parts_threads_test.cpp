// Work split over the kernel's workers while several clients query at
// once: GROUP BY through the one-pass grouping's parts and the hash
// aggregate's, a full sort gathered on the workers, a top-N and field and
// text scans split into parts. The workers are shared by the clients, each
// of which hands out its own parts in turn; every client's rows must be
// those one thread gives alone, to the bit, and SQLite's. Run under
// ThreadSanitizer too, where a part that reads what another writes
// without an order between them fails.
#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "fields/field_scan_split.h"
#include "fields/text/stored_text_scan.h"
#include "indexes/building/map_set.h"
#include "kernel/process/client_context.h"
#include "sql/aggregates/hash_aggregate.h"
#include "sql/aggregates/one_pass_aggregate.h"
#include "sql/sql_differential.h"
#include "tables/derived/copied_runs_ahead.h"
#include "tables/value_sort.h"
#include "tasks/idle_cores_scope.h"
#include "tasks/task_manager.h"
#include "zshared/threads/thread_count.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {
namespace {

// While it lives: `workers` workers (none for 0), every core taken as idle,
// and each kind of split work in parts of a few hundred items, so that a
// table of thousands of records takes a part a worker; `parts` grouping
// parts set by hand (0: as the default takes them). All put back after.
struct StSmallParts {
    StSmallParts(unsigned workers, std::size_t parts)
        : savedManager(gTaskManager),
          partsFrom(OnePassAggregate::sPartsFrom),
          rowsAPart(CopiedRunsAhead::sRowsAPart),
          rowsAtLeast(CopiedRunsAhead::sRowsAtLeast),
          radix(gRadixSort_ItemsPerTask.load()),
          topN(gTopN_CellsPerTask.load()),
          fieldScan(gFieldScan_CellsPerTask.load()),
          textScan(gTextScan_RecordsPerTask.load()) {
        gHashAggregate_Parts = parts;
        OnePassAggregate::sPartsFrom = 512;
        CopiedRunsAhead::sRowsAPart = 100;
        CopiedRunsAhead::sRowsAtLeast = 0;
        gRadixSort_ItemsPerTask = 500;
        gTopN_CellsPerTask = 500;
        gFieldScan_CellsPerTask = 500;
        gTextScan_RecordsPerTask = 500;
        gTaskManager = nullptr;
        if (workers == 0) return;
        SetOptimalThreadCountOverride(workers);
        gTaskManager = new Task_Manager;
    }
    ~StSmallParts() {
        gTaskManager = savedManager;
        SetOptimalThreadCountOverride(0);
        gHashAggregate_Parts = 0;
        OnePassAggregate::sPartsFrom = partsFrom;
        CopiedRunsAhead::sRowsAPart = rowsAPart;
        CopiedRunsAhead::sRowsAtLeast = rowsAtLeast;
        gRadixSort_ItemsPerTask = radix;
        gTopN_CellsPerTask = topN;
        gFieldScan_CellsPerTask = fieldScan;
        gTextScan_RecordsPerTask = textScan;
    }
    StSmallParts(StSmallParts const&) = delete;
    StSmallParts& operator=(StSmallParts const&) = delete;
    smart_ptr<I_TaskManager> savedManager;
    std::size_t partsFrom, rowsAPart, rowsAtLeast, radix, topN, fieldScan, textScan;
    orx::test::IdleCoresScope idle;
};

// p(id, k LLONG, v LONG, r DOUBLE, s VARCHAR(12)): keys of a few hundred
// values and their ties, about one value in nine NULL, reals in sevenths
// (their sums differ in the last bits when taken in another order), texts
// from the empty one up, repeated.
TableSpec PartsTable(unsigned seed, int rows) {
    SeededPicks picks(seed);
    TableSpec t{"p",
                {{"id", kTypeLong, 0, true, "INTEGER", true},
                 {"k", kTypeLLong, 0, false, "INTEGER"},
                 {"v", kTypeLong, 0, false, "INTEGER"},
                 {"r", kTypeDouble, 0, false, "REAL"},
                 {"s", kTypeVarChar, 12, false, "TEXT"}},
                {}};
    char const* const words[] = {"", "a", "ab", "abc", "b a", "zz", "kab", "q"};
    for (int i = 1; i <= rows; ++i) {
        auto nullHere = [&] { return picks.Chance(11); };
        t.rows.push_back({Cell::Int(i), nullHere() ? Cell::Null() : Cell::Int(picks.Pick(300) - 100),
                          nullHere() ? Cell::Null() : Cell::Int(picks.Pick(2'000'001) - 1'000'000),
                          nullHere() ? Cell::Null() : Cell::Real((picks.Pick(2'000'001) - 1'000'000) / 7.0),
                          nullHere() ? Cell::Null() : Cell::Text(words[picks.Pick(std::size(words))])});
    }
    return t;
}

class ParallelPartsThreads : public SqlDifferential {};

TEST_F(ParallelPartsThreads, ClientsQueryingAtOnceEachGetWhatOneThreadGives) {
    struct Query {
        char const* text;
        Compare beside;  // against SQLite
        char const* sqlite = nullptr;  // SQLite's text where it differs
    } const queries[] = {
        {"SELECT k, COUNT(*), SUM(v), AVG(r), MIN(r), MAX(v), SUM(r) FROM p GROUP BY k", Compare::kMultiset},
        {"SELECT s, COUNT(*), SUM(v), MAX(r) FROM p GROUP BY s", Compare::kMultiset},
        {"SELECT id, r, s FROM p ORDER BY r, id", Compare::kOrdered},
        {"SELECT id, v FROM p ORDER BY v DESC, id LIMIT 25", Compare::kOrdered},
        // One key: ties kept in record order, which is id's here.
        {"SELECT id, v FROM p ORDER BY v LIMIT 25", Compare::kOrdered, "SELECT id, v FROM p ORDER BY v, id LIMIT 25"},
        {"SELECT COUNT(*), SUM(v) FROM p WHERE v BETWEEN -250000 AND 500000", Compare::kExact},
        {"SELECT COUNT(*), COUNT(k) FROM p WHERE s LIKE '%ab%'", Compare::kExact},
    };
    constexpr int kClients = 3;
    constexpr int kRounds = 2;
    unsigned const seed = static_cast<unsigned>(DifferentialFirstSeed());
    Load(PartsTable(seed, 6000));
    for (long long id : {1LL, 511LL, 512LL, 513LL, 4000LL}) DeleteBoth("p", "id", id);
    Reopen();
    std::vector<Rows> alone;
    {
        StSmallParts none(0, 1);
        for (Query const& q : queries) {
            alone.push_back(RunOursText(q.text));
            EXPECT_EQ(DiffRows(alone.back(), RunSqlite(q.sqlite ? q.sqlite : q.text), q.beside), "") << q.text;
        }
    }
    for (unsigned workers : {2u, 5u}) {
        for (std::size_t parts : {std::size_t(0), std::size_t(4)}) {
            StSmallParts split(workers, parts);
            // Each client's first fault in each query.
            std::vector<std::vector<std::string>> faults(kClients, std::vector<std::string>(std::size(queries)));
            std::vector<std::thread> clients;
            for (int c = 0; c < kClients; ++c)
                clients.emplace_back([&, c] {
                    // Each client starts at another query, so that different kinds of parts meet.
                    for (int round = 0; round < kRounds; ++round)
                        for (std::size_t i = 0; i < std::size(queries); ++i) {
                            std::size_t const q = (i + static_cast<std::size_t>(c)) % std::size(queries);
                            std::string fault;
                            try {
                                fault = DiffRows(RunOursText(queries[q].text), alone[q], Compare::kExact);
                            } catch (std::exception const& e) {
                                fault = std::string("failed: ") + e.what();
                            } catch (...) {
                                fault = "failed";
                            }
                            if (faults[c][q].empty()) faults[c][q] = fault;
                        }
                    FreeCurrentClientContext();
                });
            for (std::thread& client : clients) client.join();
            for (int c = 0; c < kClients; ++c)
                for (std::size_t q = 0; q < std::size(queries); ++q)
                    EXPECT_EQ(faults[c][q], "") << "client " << c << ", " << workers << " workers, " << parts
                                                << " parts set, seed " << seed << ": " << queries[q].text;
        }
    }
}

}  // namespace
}  // namespace orx::zsql::test
