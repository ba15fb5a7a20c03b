// A scan of plain integer cells split across worker tasks gives the set one
// thread gives, for one value and for a list of values: for every cell width,
// with NULLs, a selection, deleted records and cells past the file's end, on
// cached disk files and on memory files, with fewer workers than the
// machine's cores and with more.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>

#include "fields/field_fixture.h"
#include "fields/field_scan_split.h"
#include "fields/scan_workers.h"

namespace orx::test {
namespace {

class FieldScanTasks : public FieldTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        table->storage->memoryFiles = GetParam();
    }
};

TEST_P(FieldScanTasks, SplitScanFindsWhatOneThreadFinds) {
    std::uint32_t const types[] = {kTypeByte, kTypeShort, kTypeLong, kTypeLLong};
    constexpr RecID kRows = 20000;
    for (RecID r = 1; r <= kRows; ++r) table->AddRecord();
    table->storage->DeleteRecord(64);
    table->storage->DeleteRecord(9000);
    int n = 0;
    for (std::uint32_t type : types) for (bool nullable : {false, true}) {
        std::string name = "c" + std::to_string(n++);
        I_FieldEx* f = NewField(name.c_str(), type, nullable ? kFieldNullable : 0);
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        for (RecID r = 1; r <= kRows - 300; ++r) {  // the last cells are never written
            v->put_LLong(static_cast<long long>((r * 2654435761u) % 13));
            if (nullable && r % 17 == 0) v->put_IsNull(true);
            f->WriteValue(r, v.get());
        }
        smart_ptr<BitSet> sel(new BitSet(kRows));
        sel->IncludeRange(60, 17000);
        sel->IncludeRange(19900, 19990);
        for (int key : {0, 5, 12}) {
            v->put_LLong(key);
            ValueList list{v->Clone(true)};
            for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), sel}) {
                std::set<RecID> one = Records(f->FindValue(v, s));
                std::set<RecID> record = Records(f->FindValues(list, s));
                EXPECT_EQ(one, record) << type << " key " << key;
                EXPECT_FALSE(one.count(64) || one.count(9000));
                unsigned cores = std::max(1u, std::thread::hardware_concurrency());
                for (unsigned threads : {2u, 2 * cores + 1}) {
                    // Small parts, so that this table splits into ranges of a few pages.
                    ScanWorkers workers(gFieldScan_CellsPerTask, 1024, threads);
                    smart_ptr<BitSet> split = f->FindValue(v, s);
                    EXPECT_EQ(Records(split), one) << type << " key " << key << " threads " << threads;
                    EXPECT_EQ(split ? split->get_Count() : 0, one.size());
                }
            }
        }
        // A list: the union of its values' scans, split or not.
        ValueList list;
        for (int key : {12, 0, 5, 12}) {
            v->put_LLong(key);
            list.push_back(v->Clone(true));
        }
        for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), sel}) {
            std::set<RecID> any;
            for (int key : {0, 5, 12}) {
                v->put_LLong(key);
                std::set<RecID> one = Records(f->FindValue(v, s));
                any.insert(one.begin(), one.end());
            }
            ValueList items = list;
            EXPECT_EQ(Records(f->FindValues(items, s)), any) << type << " nullable " << nullable;
            unsigned cores = std::max(1u, std::thread::hardware_concurrency());
            for (unsigned threads : {2u, 2 * cores + 1}) {
                ScanWorkers workers(gFieldScan_CellsPerTask, 1024, threads);
                items = list;
                smart_ptr<BitSet> split = f->FindValues(items, s);
                EXPECT_EQ(Records(split), any) << type << " nullable " << nullable << " threads " << threads;
                EXPECT_EQ(split ? split->get_Count() : 0, any.size());
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FieldScanTasks, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Memory" : "CachedDisk"); });

}  // namespace
}  // namespace orx::test
