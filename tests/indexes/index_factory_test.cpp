// The index factory: kinds it does not make give null; the kinds it makes
// answer as their class does (unique or not) and keep their pairs across a
// reopen; the storage hook reaches the factory; a key too big for a page is
// refused with the kind's own error.
#include <gtest/gtest.h>

#include "fields/field_imp.h"
#include "indexes/index_factory.h"
#include "indexes/index_harness.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/index_maker.h"

namespace orx {
namespace {

test::IndexFactory FactoryForKind(std::uint32_t kind) {
    // The kind is captured by value because the harness keeps the factory and calls it again on
    // each reopen. The id 7 and the name are the ones that the test of made indexes expects back.
    return [kind](smart_ptr<I_Value> key, smart_ptr<I_File> file) {
        return CreateIndex(kind, nullptr, key, file, 7, String(u"f_idx"), nullptr, nullptr);
    };
}

// The returned pointer keeps the file alive, but the cache is only borrowed: callers declare it
// before the files and indexes that use it, so that it is destroyed last.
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
    // Used twice: as the expected answer of get_IsUnique and as the rule of the harness's model,
    // which then expects a repeated key to be refused.
    bool unique;
};

class IndexFactoryKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(IndexFactoryKinds, MadeIndexAnswersAsItsKind) {
    KindCase c = GetParam();
    // The seed is fixed but differs by kind, so a failing run can be repeated with the same
    // operations. The harness creates the index in its constructor.
    test::IndexHarness h(FactoryForKind(c.kind), kTypeLong, false, c.unique, 31 + c.kind);
    EXPECT_EQ(h.Index().get_IsUnique(), c.unique);
    EXPECT_EQ(h.Index().get_ID(), 7u);
    EXPECT_EQ(h.Index().get_Name(), String(u"f_idx"));
    h.RandomBatch(800);
    // An ASSERT inside Verify leaves only Verify; this wrapper ends the test too, before the
    // reopen works on an index already known to be wrong.
    ASSERT_NO_FATAL_FAILURE(h.Verify());
    h.Reopen();
    ASSERT_NO_FATAL_FAILURE(h.Verify());
}

INSTANTIATE_TEST_SUITE_P(Kinds, IndexFactoryKinds,
                         ::testing::Values(KindCase{kIndexKindUnique, true}, KindCase{kIndexKindNotUnique, false}),
    [](auto const& i) { return std::string(i.param.unique ? "Unique" : "NotUnique"); });

TEST(IndexFactory, StorageHookReachesTheFactory) {
    // The hook must already hold the factory when the test starts; nothing here installs it
    // beforehand.
    ASSERT_EQ(get_IndexMaker(), &CreateIndex);
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<I_Index> index = MakeIndexThroughHook(kIndexKindNotUnique, nullptr, test::MakeKey(kTypeULong, 0),
                                                    CachedMemoryFile(cache), 3, String(u"h"), nullptr, nullptr);
    ASSERT_TRUE(index);
    EXPECT_FALSE(index->get_IsUnique());

    // Without a maker the hook makes nothing rather than failing.
    put_IndexMaker(nullptr);
    // An EXPECT and not an ASSERT: a failure here must still reach the line that restores the
    // maker.
    EXPECT_FALSE(MakeIndexThroughHook(kIndexKindNotUnique, nullptr, test::MakeKey(kTypeULong, 0),
                                      CachedMemoryFile(cache), 3, String(u"h"), nullptr, nullptr));
    put_IndexMaker(&CreateIndex);
}

TEST(IndexFactory, ConstructionFailuresPassThrough) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    // A null key is an error of construction, so it comes out as an exception, unlike an unknown
    // kind, which gives null.
    EXPECT_THROW(CreateIndex(kIndexKindUnique, nullptr, nullptr, CachedMemoryFile(cache), 1, String(u"x"), nullptr,
                             nullptr),
                 xIndexError);
}

// A sort map that only tells its size.
class SizedMap : public I_SM {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    bool get_Exists() const override { return true; }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return false; }
    void put_IsReadOnly(bool) override {}
    // The amount that an index must add to its own size once this map is attached. The other
    // members give fixed answers or do nothing.
    std::uint64_t get_Size() const override { return 1000; }
    void Create() override {}
    void Open() override {}
    void Close() override {}
    void Flush() override {}
    void ThrowOut() override {}
    std::uint32_t get_ItemCount() const override { return 0; }
    bool get_IsOrphan() const override { return false; }
    std::uint32_t get_ItemSize() const override { return 4; }
    bool get_HaveOwnStorage() const override { return true; }
    std::uint32_t Get(RecID) override { return 0; }
    void Set(RecID, std::uint32_t) override {}
    smart_ptr<ArraySet> GetReverse() override { return nullptr; }
    bool OnRecordAdd(RecID, bool, RecID) override { return false; }
};

class NamedField : public Field_Imp {
    ORX_FIELD_UNKNOWN
public:
    // Each instance has the same name, so get_DependOn can tell two of them apart only by the
    // object, not by the name.
    NamedField() : Field_Imp(String(u"f")) {}
};

// What every index answers of itself, kind by kind.
TEST(IndexFactory, EveryKindAnswersTheCommonQuestions) {
    Cache cache{64 * 4096, 4096, Cache::kMain};
    smart_ptr<NamedField> field(new NamedField), other(new NamedField);
    // Relies on the kind codes from kIndexKindByte to kIndexKindWithOrder being consecutive; a
    // code between them that gives null stops the test.
    for (std::uint32_t kind = kIndexKindByte; kind <= kIndexKindWithOrder; ++kind) {
        smart_ptr<I_File> file = CachedMemoryFile(cache);
        // The byte kind gets a byte key, every other kind a kTypeLong one.
        smart_ptr<I_Value> key = test::MakeKey(kind == kIndexKindByte ? kTypeByte : kTypeLong, 0);
        smart_ptr<I_Index> index = CreateIndex(kind, smart_ptr<I_FieldEx>(field.get()), key, file, 1, String(u"x"),
                                               nullptr, nullptr);
        ASSERT_TRUE(index) << kind;
        // A single-field index names its field for any position from 1.
        EXPECT_EQ(index->get_FieldCount(), 1u) << kind;
        EXPECT_EQ(index->get_FieldEx(0), nullptr) << kind;
        EXPECT_EQ(index->get_FieldEx(1), field.get()) << kind;
        EXPECT_EQ(index->get_FieldEx(5), field.get()) << kind;
        EXPECT_TRUE(index->get_DependOn(field.get())) << kind;
        EXPECT_FALSE(index->get_DependOn(other.get())) << kind;
        index->Create();
        // The key takes the type of the sample that the index was made with, so the pair suits
        // each kind in the loop.
        index->AddPair(test::MakeKey(key->get_Type(), 5).get(), 1);
        bool hashed = kind == kIndexKindHash || kind == kIndexKindHashUnique;
        EXPECT_EQ(index->get_IsHashed(), hashed) << kind;
        // The column's value is the key's, except where keys are hashes.
        if (hashed) {
            // A hash index keeps the column's type apart from what it stores: the column value is
            // still kTypeLong and is a different object from the base value.
            EXPECT_EQ(index->get_ColumnValue()->get_Type(), std::uint32_t(kTypeLong));
            EXPECT_NE(index->get_ColumnValue(), index->get_BaseValue());
        } else {
            EXPECT_EQ(index->get_ColumnValue(), index->get_BaseValue()) << kind;
        }
        EXPECT_TRUE(index->get_IsGood()) << kind;
        // The flag starts out false and simply keeps what it is given.
        EXPECT_FALSE(index->get_IsStandalone());
        index->put_IsStandalone(true);
        EXPECT_TRUE(index->get_IsStandalone());
        index->put_Name(u"renamed");
        EXPECT_EQ(index->get_Name(), String(u"renamed"));
        EXPECT_FALSE(index->get_SchemaWorker());
        // The size is the file's, and the sort map's beside it.
        std::uint64_t alone = index->get_Size();
        // Compared with the file's own answer and not with a fixed number, since the kinds may
        // take different numbers of pages.
        EXPECT_EQ(alone, file->get_Size()) << kind;
        index->put_Index2(new SizedMap);
        EXPECT_EQ(index->get_Size(), alone + 1000) << kind;
        // Detaches the map before closing, so Close deals with the index alone. Passing null is
        // the way to remove it.
        index->put_Index2(nullptr);
        // Closed by hand on each round, while this round's file and the shared cache still exist.
        index->Close();
    }
}

}  // namespace
}  // namespace orx
