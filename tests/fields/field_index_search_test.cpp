// Searches of an indexed field: the index answers when it can (not for a
// scan request, not for ranges and lists on a hash index), its results stay
// within the selection, and an existence test honours the selection.
#include <gtest/gtest.h>

#include <set>

#include "fields/field_fixture.h"
#include "fields/numeric/numeric_fields.h"
#include "indexes/i_index.h"
#include "indexes/index_stub.h"

namespace orx::test {
namespace {

// Answers from the field's cells, counting the questions it is asked.
class FakeIndex : public IndexStub {
public:
    explicit FakeIndex(I_FieldEx* field) : mField(field) {}

    // NULL cells are filtered out in Where, so this predicate, like the others, compares only real
    // values. The size passed in sets how many records the result can hold.
    smart_ptr<BitSet> FindAsBitSet(I_Value const& value, RecID size) const override {
        return Where(size, [&](I_Value const& v) { return v.Compare(value) == 0; });
    }
    smart_ptr<BitSet> FindAsBitSet(Range const& range, RecID size) const override {
        return Where(size, [&](I_Value const& v) { return range.Contains(v); });
    }
    // A list may hold empty pointers or NULL values. Both are skipped, because a NULL in the list
    // must match nothing and an empty pointer can't be dereferenced.
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RecID size) const override {
        return Where(size, [&](I_Value const& v) {
            for (auto const& x : values)
                if (x && !x->get_IsNull() && v.Compare(*x) == 0) return true;
            return false;
        });
    }
    smart_ptr<BitSet> FindAsBitSet(RangeList const& ranges, RecID size) const override {
        return Where(size, [&](I_Value const& v) {
            for (auto const& r : ranges)
                if (r->Contains(v)) return true;
            return false;
        });
    }
    // Each half runs its own pass through Where, so one such question raises calls by two. Either
    // half may come back null, meaning no match. The union goes into a, which was made for this
    // call and belongs to nobody else.
    smart_ptr<BitSet> FindAsBitSet(ValueList const& values, RangeList const& ranges, RecID size) const override {
        smart_ptr<BitSet> a = FindAsBitSet(values, size), b = FindAsBitSet(ranges, size);
        if (!a) return b;
        if (b) a->Union(*b);
        return a;
    }
    // Finds every match first and only then cuts to the limit, so a small limit saves no reading.
    // The question is counted once, by the bit set search underneath.
    smart_ptr<ArraySet> FindAsArraySet(I_Value const& value, std::uint32_t limit) const override {
        smart_ptr<BitSet> s = FindAsBitSet(value, mField->get_TableEx()->get_PhysicalRecordCount());
        return s ? smart_ptr<ArraySet>(new ArraySet(*s, limit)) : nullptr;
    }
    smart_ptr<ArraySet> FindAsArraySet(Range const& range, std::uint32_t limit) const override {
        smart_ptr<BitSet> s = FindAsBitSet(range, mField->get_TableEx()->get_PhysicalRecordCount());
        return s ? smart_ptr<ArraySet>(new ArraySet(*s, limit)) : nullptr;
    }
    // The count is written on failure too: a caller that passed in 9 for a value no record has
    // gets 0 back.
    bool ValueExists(I_Value const& value, std::uint32_t* count) const override {
        smart_ptr<BitSet> s = FindAsBitSet(value, mField->get_TableEx()->get_PhysicalRecordCount());
        if (count) *count = s ? s->get_Count() : 0;
        return s != nullptr;
    }
    std::uint32_t WordCount(String const&) const override { return 1; }

    // Mutable because the searches are const and still have to count themselves.
    mutable int calls = 0;

private:
    // The one pass behind every search here. It reads each record into a clone, so the field's own
    // current value isn't disturbed. When nothing passed it returns null instead of an empty set,
    // and the callers above test for that.
    template <class P>
    smart_ptr<BitSet> Where(RecID size, P pass) const {
        // Counted before any reading, so a search that finds nothing still shows up in the tests'
        // totals.
        ++calls;
        smart_ptr<BitSet> out(new BitSet(size));
        smart_ptr<I_Value> v = mField->get_Value()->Clone(false);
        smart_ptr<BitSet> all = mField->get_TableEx()->SelectAllRecords();
        if (all)
            all->ForEach([&](RecID id) {
                mField->ReadValue(id, v.get());
                if (!v->get_IsNull() && pass(*v)) out->Include(id);
            });
        return out->get_IsEmpty() ? nullptr : out;
    }
    I_FieldEx* mField;
};

class IndexedStorage : public FldStorage {
public:
    using FldStorage::FldStorage;
    // Makes the index only for a field flagged as indexed, and only once. A repeated call keeps
    // the same object, which matters because the fixture holds a raw pointer to it and reads its
    // running count.
    void MakeNewIndexFile(bool, int) override {
        if ((mFlags & kFieldIndexed) && !mIndex) mIndex = new FakeIndex(mField);
    }
    // The cast is unchecked and relies on MakeNewIndexFile above being what filled mIndex.
    FakeIndex* get_Fake() const { return static_cast<FakeIndex*>(mIndex.get()); }
};

class IndexedLong : public ZLong {
public:
    using ZLong::ZLong;

protected:
    // The hook that brings IndexedStorage, and with it the fake index, into an otherwise ordinary
    // long field. Storage that already exists is kept.
    void MakeNewStorage(std::uint16_t flags) override {
        if (!mpStorage) mpStorage = new IndexedStorage(this, get_TableEx()->get_Storage().get(), flags);
    }
};

class IndexedSearch : public FieldTest {
protected:
    void SetUp() override {
        FieldTest::SetUp();
        field = new IndexedLong(String("v"));
        field->FinishCreate(table.get(), kTypeLong, kFieldIndexed | kFieldNullable, nullptr);
        field->get_Storage()->Create();
        // Record r holds r % 10, and every thirtieth record is NULL instead. The ten NULLs all
        // fall on records that would hold 0, so 0 is left in 20 records while each of 1 to 9 is in
        // exactly 30. The counts in the tests follow from this.
        for (RecID r = 1; r <= 300; ++r) {
            table->AddRecord();
            if (r % 30 == 0)
                field->put_IsNull(true, kValueAccessNew);
            else
                field->get_Value(kValueAccessNew)->put_Long(static_cast<int>(r % 10));
            // Nothing is added to the index here: the fake one reads the cells when asked, so
            // writing them is enough.
            field->WriteValue(r);
            field->put_IsDirty(false);
        }
        index = static_cast<IndexedStorage*>(field->get_FldStorage())->get_Fake();
        ASSERT_NE(index, nullptr);
    }
    void TearDown() override {
        // The field was created on the fixture's table, so it is released before the base teardown
        // runs.
        field = nullptr;
        FieldTest::TearDown();
    }
    smart_ptr<I_Value const> Long(int x) const {
        smart_ptr<I_Value> v = internal::CreateValue(kTypeLong);
        v->put_Long(x);
        return v;
    }
    // A null set becomes an empty one, so a search without matches compares like any other.
    static std::set<RecID> Ids(smart_ptr<BitSet> const& s) {
        std::set<RecID> out;
        if (s) s->ForEach([&](RecID id) { out.insert(id); });
        return out;
    }
    smart_ptr<IndexedLong> field;
    FakeIndex* index = nullptr;
};

TEST_F(IndexedSearch, TheIndexAnswersValueSearchesWithinTheSelection) {
    smart_ptr<BitSet> sel(new BitSet(300));
    // Value 3 is in 30 records, 3 to 293 in steps of ten, and the selection leaves three of them.
    // An index answer that wasn't narrowed would show the other 27.
    sel->IncludeRange(1, 25);
    std::set<RecID> expected{3, 13, 23};
    EXPECT_EQ(Ids(field->FindValue(Long(3), sel)), expected);
    EXPECT_EQ(index->calls, 1);
    EXPECT_EQ(Ids(field->FindValue(Long(3), sel, kSearchScan)), expected);
    EXPECT_EQ(index->calls, 1);  // a scan was asked for
    // Stored values run from 0 to 9, so 42 matches nothing, and that is reported as null, not as
    // an empty set.
    EXPECT_EQ(field->FindValue(Long(42), nullptr), nullptr);

    smart_ptr<BitSet> notThree = field->FindNotValue(Long(3), sel);
    EXPECT_EQ(Ids(notThree).size(), 25u - 3u);  // no NULLs in 1..25
    smart_ptr<ArraySet> a = field->FindValueAsArraySet(Long(3), sel, 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->get_Count(), 1u);  // the limit holds with a selection too
    EXPECT_EQ(a->get_ItemAt(1), 3u);
    EXPECT_EQ(field->FindValueAsArraySet(Long(3), nullptr, 2)->get_Count(), 2u);
}

TEST_F(IndexedSearch, ExistenceThroughTheIndexHonoursTheSelection) {
    smart_ptr<BitSet> sel(new BitSet(300));
    // The first record with 5 is record 5, just outside this selection. The value exists in the
    // table but not among the selected records, so the count must fall from its starting 9 to 0.
    sel->IncludeRange(1, 2);
    std::uint32_t count = 9;
    EXPECT_FALSE(field->ValueExists(Long(5), sel, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(field->ValueExists(Long(5), nullptr, &count));
    EXPECT_EQ(count, 30u);
    // A lower bound, since the test fixes that the index was used by both questions but not how
    // often each one asks it.
    EXPECT_GE(index->calls, 2);
}

TEST_F(IndexedSearch, AHashIndexAnswersOnlySingleValues) {
    // Both ends count: 30 records with 2 and 30 with 3 make 60.
    smart_ptr<Range> range(new Range(true, Long(2), Long(3), true));
    EXPECT_EQ(Ids(field->FindRange(range, nullptr)).size(), 60u);
    EXPECT_EQ(index->calls, 1);
    // The flag is set on the storage itself, so the same fake index stays in place and its count
    // goes on from 1.
    field->get_FldStorage()->put_Flags(kFieldIndexHashed);
    EXPECT_EQ(Ids(field->FindRange(range, nullptr)).size(), 60u);
    ValueList values{Long(1), Long(2)};
    EXPECT_EQ(Ids(field->FindValues(values, nullptr)).size(), 60u);
    EXPECT_EQ(index->calls, 1);  // both scanned
    // A single value goes back to the index, which shows that the two searches before were scanned
    // because of their kind and not because the index had gone.
    EXPECT_EQ(Ids(field->FindValue(Long(1), nullptr)).size(), 30u);
    EXPECT_EQ(index->calls, 2);
}

}  // namespace
}  // namespace orx::test
