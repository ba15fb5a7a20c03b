// The keys a sort or an index build reads from a field's integer cells:
// split among worker tasks by ranges of the file, they are the pairs a
// record-by-record read gives, in record order, for every cell width and
// sign, on cached disk files and memory files, for selections that start
// and end inside a result word, at page edges and past the cells ever
// written, with fewer workers than the machine's cores and with more.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "fields/field_fixture.h"
#include "fields/field_scan_split.h"
#include "fields/scan_workers.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/building/map_set.h"

namespace orx::test {
namespace {

class KeyImagesRead : public FieldTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        table->storage->memoryFiles = GetParam();
    }
};

// What the read must give: each selected record's value, read one by one,
// and zero past the records written.
std::vector<MapSet::Item> OneByOne(I_FieldEx& field, BitSet const& records, RecID written) {
    std::vector<MapSet::Item> pairs;
    smart_ptr<I_Value> v = field.get_Value()->Clone(false);
    records.ForEach([&](RecID id) {
        if (id <= written)
            field.ReadValue(id, v.get());
        else
            v->put_LLong(0);
        pairs.push_back(MapSet::Item{MapSet::ImageOf(*v), id});
    });
    return pairs;
}

bool Same(std::vector<MapSet::Item> const& a, std::vector<MapSet::Item> const& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].key != b[i].key || a[i].rec != b[i].rec) return false;
    return true;
}

TEST_P(KeyImagesRead, SplitReadsGiveThePairsOfOneThread) {
    std::uint32_t const types[] = {kTypeByte, kTypeShort, kTypeUShort, kTypeLong, kTypeULong};
    constexpr RecID kRows = 20000;
    // The table ends before the selections do: the cells past its records
    // lie past the files' ends and read as zero bytes, as new cells do.
    constexpr RecID kWritten = kRows - 9001;
    for (RecID r = 1; r <= kWritten; ++r) table->AddRecord();
    unsigned const cores = std::max(1u, std::thread::hardware_concurrency());
    int n = 0;
    for (std::uint32_t type : types) {
        std::string name = "c" + std::to_string(n++);
        I_FieldEx* f = NewField(name.c_str(), type);
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        for (RecID r = 1; r <= kWritten; ++r) {
            v->put_LLong(static_cast<long long>((r * 2654435761u) % 251) - 125);
            f->WriteValue(r, v.get());
        }
        for (unsigned seed = 1; seed <= 6; ++seed) {
            std::mt19937 rng(seed);
            // Edges: page ends of every width, result words, the written end.
            std::vector<RecID> const edges = {1, 63, 64, 65, 1024, 1025, 2048, 2049, 4096, 4097,
                                              kWritten - 1, kWritten, kWritten + 1, kRows};
            smart_ptr<BitSet> sel(new BitSet(kRows));
            if (seed == 1) {
                sel->IncludeRange(1, kRows);
            } else if (seed == 2) {
                for (RecID e : edges) sel->Include(e);
            } else {
                RecID from = edges[rng() % edges.size()], to = edges[rng() % edges.size()];
                if (from > to) std::swap(from, to);
                for (RecID r = from; r <= to; ++r)
                    if (rng() % (seed == 3 ? 1 : 5) == 0) sel->Include(r);
            }
            std::vector<MapSet::Item> const want = OneByOne(*f, *sel, kWritten);
            std::vector<MapSet::Item> got;
            ReadKeyImages(f, *sel, got);
            EXPECT_TRUE(Same(got, want)) << "type " << type << " seed " << seed;
            for (unsigned threads : {2u, 2 * cores + 1}) {
                ScanWorkers workers(gFieldScan_CellsPerTask, 1000, threads);
                // Pairs already there stay in front.
                std::vector<MapSet::Item> split = {MapSet::Item{7, 7}};
                ReadKeyImages(f, *sel, split);
                ASSERT_FALSE(split.empty());
                EXPECT_EQ(split.front().rec, 7u);
                split.erase(split.begin());
                EXPECT_TRUE(Same(split, want)) << "type " << type << " seed " << seed << " threads " << threads;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, KeyImagesRead, ::testing::Values(false, true),
                         [](auto const& info) { return std::string(info.param ? "Memory" : "CachedDisk"); });

}  // namespace
}  // namespace orx::test
