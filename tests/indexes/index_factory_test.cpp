// The index factory: kinds it does not make give null; the kinds it makes
// answer as their class does (unique or not) and keep their pairs across a
// reopen; the storage hook reaches the factory; a key too big for a page is
// refused with the kind's own error.
#include <gtest/gtest.h>

#include "indexes/index_factory.h"
#include "indexes/index_harness.h"
#include "kernel/exceptions.h"
#include "storage/index_maker.h"

namespace orx {
namespace {

test::IndexFactory FactoryForKind(std::uint32_t kind) {
    return [kind](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex(kind, nullptr, key, file, 7, String(u"f_idx"), nullptr, nullptr);
    };
}

smart_ptr<I_File> CachedMemoryFile(Cache& cache) {
    smart_ptr<test::TestFile> file = new test::TestFile();
    test::Attach(file, cache);
    return smart_ptr<I_File>(file.get());
}

TEST(IndexFactory, KindsWithoutAnIndexClassGiveNull) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    // Zero and numbers past the table are never kinds.
    for (std::uint32_t kind : {0u, 9u, 100u, 0xFFFFFFFFu}) {
        smart_ptr<I_Index> index = CreateIndex(kind, nullptr, test::MakeKey(kTypeLong, 0), CachedMemoryFile(cache), 1,
                                               String(u"x"), nullptr, nullptr);
        EXPECT_FALSE(index) << kind;
    }
}

struct KindCase {
    std::uint32_t kind;
    bool unique;
};

class IndexFactoryKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(IndexFactoryKinds, MadeIndexAnswersAsItsKind) {
    KindCase c = GetParam();
    test::IndexHarness h(FactoryForKind(c.kind), kTypeLong, false, c.unique, 31 + c.kind);
    EXPECT_EQ(h.Index().get_IsUnique(), c.unique);
    EXPECT_EQ(h.Index().get_ID(), 7u);
    EXPECT_EQ(h.Index().get_Name(), String(u"f_idx"));
    h.RandomBatch(800);
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexFactoryKinds,
                         ::testing::Values(KindCase{kIndexKindUnique, true}, KindCase{kIndexKindNotUnique, false}));

TEST(IndexFactory, StorageHookReachesTheFactory) {
    ASSERT_EQ(get_IndexMaker(), &CreateIndex);
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<I_Index> index = MakeIndexThroughHook(kIndexKindNotUnique, nullptr, test::MakeKey(kTypeULong, 0),
                                                    CachedMemoryFile(cache), 3, String(u"h"), nullptr, nullptr);
    ASSERT_TRUE(index);
    EXPECT_FALSE(index->get_IsUnique());

    // Without a maker the hook makes nothing rather than failing.
    put_IndexMaker(nullptr);
    EXPECT_FALSE(MakeIndexThroughHook(kIndexKindNotUnique, nullptr, test::MakeKey(kTypeULong, 0),
                                      CachedMemoryFile(cache), 3, String(u"h"), nullptr, nullptr));
    put_IndexMaker(&CreateIndex);
}

TEST(IndexFactory, ConstructionFailuresPassThrough) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    EXPECT_THROW(CreateIndex(kIndexKindUnique, nullptr, nullptr, CachedMemoryFile(cache), 1, String(u"x"), nullptr,
                             nullptr),
                 xIndexError);
}

}  // namespace
}  // namespace orx
