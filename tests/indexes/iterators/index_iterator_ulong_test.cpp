// The iterator over a file of u32 cells (a binary link's column): zero
// cells are skipped both ways, the walk ends at the file's end, a cut
// last cell is not read, a forward search scans the unsorted cells.
#include <gtest/gtest.h>

#include "indexes/iterators/index_iterator_ulong.h"
#include "storage/volume/cache_fixture.h"
#include "storage/files/logical_file.h"

namespace orx {
namespace {

struct UlongFile {
    Cache cache{65536, 4096, Cache::kMain};
    smart_ptr<I_LogicalFile> file;
    explicit UlongFile(std::vector<std::uint32_t> const& cells, std::uint64_t extraBytes = 0) {
        auto f = test::MakeTestFile(0);
        test::Attach(f, cache);
        file = CreateLogicalFile(smart_ptr<I_File>(f.get()), 1);
        file->Create();
        for (std::size_t i = 0; i < cells.size(); ++i) file->Write_ulong(4 * i, cells[i]);
        if (extraBytes) file->put_Length(4 * cells.size() + extraBytes, true);
    }
};

TEST(IndexIteratorUlong, WalksTheNonZeroCellsBothWays) {
    struct Case {
        char const* name;
        std::vector<std::uint32_t> cells;
        std::uint64_t extraBytes;
        std::vector<RecID> records, keys;
    } const cases[] = {
        {"gaps", {0, 5, 0, 7}, 0, {2, 4}, {5, 7}},
        {"empty", {}, 0, {}, {}},
        {"all zero", {0, 0, 0}, 0, {}, {}},
        {"cut last cell", {3, 0, 9}, 2, {1, 3}, {3, 9}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        UlongFile f(c.cells, c.extraBytes);
        smart_ptr<I_IndexIterator> it = MakeNewIndexIterator_Ulong(f.file);
        EXPECT_TRUE(it->get_IsUnique());
        smart_ptr<I_Value> key = it->get_BaseValue();
        std::vector<RecID> records, keys;
        for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
            EXPECT_EQ(it->get_RecID(), r);
            it->get_Value(*key);
            records.push_back(r);
            keys.push_back(key->get_ULong());
        }
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(keys, c.keys);
        std::vector<RecID> back;
        for (RecID r = it->LastPair(); r != 0; r = it->PrevPair()) back.push_back(r);
        EXPECT_EQ(back, std::vector<RecID>(c.records.rbegin(), c.records.rend()));
    }
}

TEST(IndexIteratorUlong, FindForwardScansFromHereAndReportsTheEnd) {
    UlongFile f({4, 0, 2, 4, 9});
    smart_ptr<I_IndexIterator> it = MakeNewIndexIterator_Ulong(f.file);
    smart_ptr<I_Value> key = it->get_BaseValue();
    bool atEnd = true;
    it->FirstPair();
    key->put_ULong(2);
    EXPECT_EQ(it->FindForward(*key, &atEnd), 3u);
    EXPECT_FALSE(atEnd);
    // From record 3 on, the next 4 is record 4, not record 1.
    key->put_ULong(4);
    EXPECT_EQ(it->FindForward(*key, &atEnd), 4u);
    key->put_ULong(2);
    EXPECT_EQ(it->FindForward(*key, &atEnd), 0u);
    EXPECT_TRUE(atEnd);
    // A copy keeps the place; a null file walks nothing.
    it->FirstPair();
    it->NextPair();
    EXPECT_EQ(it->Clone()->NextPair(), 4u);
    EXPECT_EQ(MakeNewIndexIterator_Ulong(nullptr)->FirstPair(), 0u);
}

}  // namespace
}  // namespace orx
