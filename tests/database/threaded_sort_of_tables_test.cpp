// Sorting a disk table through the host API: for many seeds, after a close
// and reopen, one thread and more threads than the machine has give the
// same order as a stable sort of the stored values by record id, with NULLs,
// duplicates, the extreme values and deleted records, for all records and
// for a shuffled subset, whole or cut to the first rows; the key cells read
// in ranges of a few pages on the workers, a field made after the records
// were added and written for some of them only.
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <thread>

#include "database/database_fixture.h"
#include "fields/field_scan_split.h"
#include "indexes/building/map_set.h"
#include "tasks/idle_cores_scope.h"
#include "tasks/task_manager.h"
#include "tables/value_sort.h"
#include "tasks/task_qsort_mt.h"
#include "values/sort_order.h"
#include "zshared/containers/array_set.h"
#include "zshared/threads/thread_count.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr int kSeeds = 3;
#else
constexpr int kSeeds = 12;
#endif

using Value = std::optional<double>;  // NULL when empty

struct Column {
    char const* name;
    std::uint32_t type;
    std::vector<Value> values;  // by record id - 1
};

std::vector<RecID> Ids(ArraySet const* set) {
    if (!set) return {};
    return std::vector<RecID>(set->begin(), set->end());
}

// The order a host expects: NULL before every value ascending and after
// every value descending, equal keys by ascending record id.
std::vector<RecID> Expected(std::vector<RecID> ids, std::vector<Column const*> const& keys,
                            std::vector<bool> const& descending, std::uint64_t keep) {
    std::sort(ids.begin(), ids.end());
    std::stable_sort(ids.begin(), ids.end(), [&](RecID x, RecID y) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            Value a = keys[k]->values[x - 1], b = keys[k]->values[y - 1];
            if (a == b) continue;
            bool less = !a ? true : !b ? false : *a < *b;
            return descending[k] ? !less : less;
        }
        return false;
    });
    if (keep < ids.size()) ids.resize(static_cast<std::size_t>(keep));
    return ids;
}

class ThreadedSortOfTables : public DatabaseTest {
protected:
    void TearDown() override {
        gTaskManager = saved;
        SetOptimalThreadCountOverride(0);
        gQSort_ItemsToUseThreads = savedQSort;
        gRadixSort_ItemsPerTask = savedRadix;
        gFieldScan_CellsPerTask = savedScan;
        gTopN_CellsPerTask = savedTop;
        DatabaseTest::TearDown();
    }
    // Replaces the kernel's workers: none (the calling thread alone) or a
    // pool of `threads`.
    void UseThreads(std::uint32_t threads) {
        if (!saved) saved = gTaskManager;
        gTaskManager = nullptr;
        if (threads == 0) return;
        SetOptimalThreadCountOverride(threads);
        gTaskManager = new Task_Manager;
    }

    smart_ptr<I_TaskManager> saved;
    std::uint64_t savedQSort = gQSort_ItemsToUseThreads.load();
    std::size_t savedRadix = gRadixSort_ItemsPerTask.load();
    std::size_t savedScan = gFieldScan_CellsPerTask.load();
    std::size_t savedTop = gTopN_CellsPerTask.load();
    // Every core idle unless a test says otherwise: the parts as many as
    // the workers, however busy the machine.
    IdleCoresScope idle;
};

TEST_F(ThreadedSortOfTables, OneThreadAndManyGiveTheStableOrder) {
    // Small slices, so that even these tables are split among the workers.
    gQSort_ItemsToUseThreads = 500;
    gRadixSort_ItemsPerTask = 700;
    gFieldScan_CellsPerTask = 300;
    gTopN_CellsPerTask = 300;
    std::uint32_t const many = std::max(2u, std::thread::hardware_concurrency()) * 2 + 1;
    for (int seed = 1; seed <= kSeeds; ++seed) {
        std::mt19937 rng(static_cast<unsigned>(seed));
        RecID const records = 3000 + rng() % 6000;
        std::int32_t const span = seed % 3 == 0 ? 5 : 100000;  // few values: long runs of ties
        auto pick = [&](double lowest, double highest) -> Value {
            std::uint32_t dice = rng() % 100;
            if (dice < 10) return std::nullopt;
            if (dice < 12) return lowest;
            if (dice < 14) return highest;
            return static_cast<double>(static_cast<std::int32_t>(rng() % span) - span / 2);
        };
        std::vector<Column> columns = {
            {"l", kTypeLong, {}},
            {"u", kTypeULong, {}},
            {"s", kTypeShort, {}},
            {"d", kTypeDouble, {}},
            {"ll", kTypeLLong, {}},
            {"b", kTypeByte, {}},
        };
        // Made once the records are there; the records from `written` on keep
        // the value a new field gives them.
        Column late{"late", kTypeLong, {}};
        RecID const written = records / 2 + rng() % (records / 2);
        for (RecID r = 1; r <= records; ++r) {
            columns[0].values.push_back(pick(std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max()));
            Value u = pick(0, std::numeric_limits<std::uint32_t>::max());
            if (u && *u < 0) u = -*u;
            columns[1].values.push_back(u);
            Value s = pick(std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
            if (s) s = static_cast<double>(static_cast<std::int16_t>(*s));
            columns[2].values.push_back(s);
            Value d = pick(-1e300, 1e300);
            if (d) *d /= 4;
            columns[3].values.push_back(d);
            // Past 32 bits, where the words of 64-bit cells differ from any shorter form.
            columns[4].values.push_back(pick(-0x1p62, 0x1p62));
            Value b = pick(0, 255);
            if (b) b = static_cast<double>(static_cast<std::uint8_t>(std::abs(*b)));
            columns[5].values.push_back(b);
            late.values.push_back(r < written ? static_cast<double>(static_cast<std::int32_t>(rng() % 2000) - 1000)
                                              : 0.0);
        }
        std::string const name = "db" + std::to_string(seed);
        std::vector<RecID> deleted;
        for (RecID r = 1; r <= records; ++r)
            if (rng() % 17 == 0) deleted.push_back(r);
        {
            smart_ptr<I_Database> db = NewDatabase(name.c_str());
            db->Create();
            smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
            std::vector<I_FieldEx*> fields;
            for (Column const& c : columns) fields.push_back(AddField(t.get(), c.name, c.type, kFieldNullable));
            for (RecID r = 1; r <= records; ++r) {
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    Value v = columns[c].values[r - 1];
                    if (!v) {
                        fields[c]->put_IsNull(true, kValueAccessNew);
                    } else {
                        fields[c]->get_Value(kValueAccessNew)->put_Double(*v);
                        fields[c]->put_IsNull(false, kValueAccessNew);
                    }
                    fields[c]->put_IsDirty(true);
                }
                t->AddRecord();
            }
            I_FieldEx* made = AddField(t.get(), late.name, late.type);
            for (RecID r = 1; r < written; ++r) {
                t->put_RecID(r);
                made->get_Value(kValueAccessUpdate)->put_Double(*late.values[r - 1]);
                made->put_IsDirty(true);
                t->UpdateRecord(r);
            }
            for (RecID r : deleted) t->DeleteRecord(r);
            db->Close();
        }
        smart_ptr<I_Database> db = NewDatabase(name.c_str());
        db->Open();
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        ASSERT_TRUE(t);
        std::vector<RecID> all;
        for (RecID r = 1; r <= records; ++r)
            if (!std::binary_search(deleted.begin(), deleted.end(), r)) all.push_back(r);
        std::vector<RecID> subset;
        for (RecID r : all)
            if (rng() % 3 == 0) subset.push_back(r);
        std::shuffle(subset.begin(), subset.end(), rng);
        struct Order {
            std::vector<std::size_t> keys;
            std::vector<bool> descending;
        };
        std::vector<Order> const orders = {
            {{0}, {false}}, {{0}, {true}}, {{1}, {true}},         {{2}, {false}},
            {{3}, {false}}, {{3}, {true}}, {{2, 0}, {true, false}}, {{0, 3}, {false, true}},
            {{4}, {false}}, {{4}, {true}},  {{5}, {false}},         {{5}, {true}},
            {{6}, {false}}, {{6}, {true}},
        };
        for (std::size_t o = 0; o < orders.size(); ++o) {
            smart_ptr<SortOrder> order(new SortOrder);
            std::vector<Column const*> keys;
            for (std::size_t k = 0; k < orders[o].keys.size(); ++k) {
                Column const& c = orders[o].keys[k] < columns.size() ? columns[orders[o].keys[k]] : late;
                keys.push_back(&c);
                order->AddKey(t->get_Field(String(c.name)),
                              orders[o].descending[k] ? kOrderDescending : kOrderAscending);
            }
            for (bool whole : {true, false}) {
                for (std::uint64_t keep : {I_TableEx::kSortAll, std::uint64_t{25}, std::uint64_t{1}}) {
                    std::vector<RecID> expected = Expected(whole ? all : subset, keys, orders[o].descending, keep);
                    // One thread; many, every core idle; many on a busy
                    // machine, three cores idle: fewer parts than workers.
                    struct Run {
                        std::uint32_t threads;
                        std::size_t idle;
                    } const runs[] = {{0u, 1024}, {many, 1024}, {many, 3}};
                    for (Run const& run : runs) {
                        UseThreads(run.threads);
                        gParallelParts_IdleCores = run.idle;  // the fixture's scope puts it back
                        smart_ptr<Set> set;
                        if (!whole) {
                            smart_ptr<ArraySet> a(new ArraySet);
                            for (RecID r : subset) a->Append(r);
                            set = smart_ptr<Set>(a.get());
                        }
                        ASSERT_EQ(Ids(t->SortTop(set, order, keep).get()), expected)
                            << "seed " << seed << " order " << o << " whole " << whole << " keep " << keep << " on "
                            << run.threads << " threads, " << run.idle << " cores idle";
                    }
                }
            }
        }
        UseThreads(0);
        gTaskManager = saved;
        db->Close();
    }
}

}  // namespace
}  // namespace orx::test
