// Searches of a field without an index: values, ranges, lists, NULLs,
// distinct values, within a selection or over all records, and the RecID
// and OID pseudo-fields.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <vector>

#include "fields/explain_spy.h"
#include "fields/field_fixture.h"
#include "fields/pseudo_fields.h"
#include "planner/plan/i_node_explain.h"

namespace orx::test {
namespace {

// Compares what field searches return with sets worked out independently from the formula that
// filled the records. The FieldSearch fixture fills kN records once per test, and Where() applies
// that formula again to get the expected ids, while Ids() turns a search result into the same kind
// of set. The tests on the plain FieldTest fixture write their own columns and rebuild the
// expected set from the written values, so one formula serves both the writing and the checking
// and must stay the same in both. Deleted records have to be left out of each expected set by
// hand.
constexpr RecID kN = 1000;

// Value r % 50, NULL on every 100th record; record 500 is deleted.
class FieldSearch : public FieldTest {
protected:
    // For each record the value is set in the field, WriteValue stores it, and the dirty flag is
    // cleared before the next record. Where(), IsNull() and V() repeat this data rule, so a change
    // here has to be made there too.
    void SetUp() override {
        FieldTest::SetUp();
        f = NewField("v", kTypeLong, kFieldNullable);
        g = NewField("w", kTypeLong);
        for (RecID r = 1; r <= kN; ++r) {
            table->AddRecord();
            // Multiples of 100 would otherwise hold 0, since 100 % 50 is 0. That is why expected
            // sets test IsNull() as well as V(): the value 0 belongs to records 50, 150, 250 and
            // so on, not to 100 or 200.
            if (r % 100 == 0)
                f->put_IsNull(true, kValueAccessNew);
            else
                f->get_Value(kValueAccessNew)->put_Long(static_cast<int>(r % 50));
            f->WriteValue(r);
            f->put_IsDirty(false);
            g->get_Value(kValueAccessNew)->put_Long(static_cast<int>(r % 7));
            g->WriteValue(r);
            g->put_IsDirty(false);
        }
        // Record 500 was written as NULL before it is deleted, so a NULL search that looked only
        // at the NULL marks would wrongly return it. Nine NULL records remain.
        table->storage->DeleteRecord(500);
    }

    smart_ptr<I_Value const> Long(int v) const {
        smart_ptr<I_Value> x = internal::CreateValue(kTypeLong);
        x->put_Long(v);
        return x;
    }
    smart_ptr<I_Value const> Null() const { return internal::CreateValue(kTypeLong, internal::kValueNullable); }

    // A null result and an empty set both become an empty std::set here. Tests that care about the
    // difference compare the search result with nullptr directly.
    static std::set<RecID> Ids(smart_ptr<BitSet> const& s) {
        std::set<RecID> out;
        if (s) s->ForEach([&](RecID id) { out.insert(id); });
        return out;
    }
    // The expected answer comes from the record number alone and reads nothing from the table, so
    // a fault in reading or searching cannot hide itself.
    static std::set<RecID> Where(std::function<bool(RecID)> pred) {
        std::set<RecID> out;
        for (RecID r = 1; r <= kN; ++r)
            if (r != 500 && pred(r)) out.insert(r);
        return out;
    }
    static bool IsNull(RecID r) { return r % 100 == 0; }
    static int V(RecID r) { return static_cast<int>(r % 50); }

    // Both ends are included: Selection(1, 250) contains record 250. The range may span the
    // deleted record 500, which a search still has to leave out.
    smart_ptr<BitSet> Selection(RecID from, RecID to) const {
        smart_ptr<BitSet> s(new BitSet(kN));
        s->IncludeRange(from, to);
        return s;
    }

    I_FieldEx* f = nullptr;
    // Holds r % 7 in every record and is not nullable, which makes it the counterpart to f for
    // searches where NULL must find nothing.
    I_FieldEx* g = nullptr;
};

TEST_F(FieldSearch, ValueSearchesFindTheMatchingRecordsOnly) {
    EXPECT_EQ(Ids(f->FindValue(Long(7), nullptr)), Where([](RecID r) { return !IsNull(r) && V(r) == 7; }));
    EXPECT_EQ(Ids(f->FindValue(Long(0), nullptr)), Where([](RecID r) { return !IsNull(r) && V(r) == 0; }));
    // Record 107 also holds 7 but lies outside the selection, so only 7 and 57 remain.
    EXPECT_EQ(Ids(f->FindValue(Long(7), Selection(1, 100))), (std::set<RecID>{7, 57}));
    EXPECT_EQ(f->FindValue(Long(77), nullptr), nullptr);  // nothing found is null, not empty
    // "Not equal" leaves out NULL records as well as those holding 7; a NULL does not count as
    // different from a value.
    EXPECT_EQ(Ids(f->FindNotValue(Long(7), nullptr)), Where([](RecID r) { return !IsNull(r) && V(r) != 7; }));
    // Scans of a field of another type cast the value first.
    smart_ptr<I_Value> text = internal::CreateValue(kTypeLLong);
    text->put_LLong(3);
    EXPECT_EQ(Ids(g->FindValue(text, nullptr)), Where([](RecID r) { return r % 7 == 3; }));
    EXPECT_EQ(Ids(g->FindValue(Long(3), nullptr, kSearchScan)), Where([](RecID r) { return r % 7 == 3; }));
}

TEST_F(FieldSearch, NullSearchesAndTheirComplements) {
    std::set<RecID> nulls = Where(IsNull);
    // Searching for a NULL value finds the NULL records, exactly as FindNulls does. Inside a list
    // of values a NULL behaves differently and matches nothing.
    EXPECT_EQ(Ids(f->FindValue(Null(), nullptr)), nulls);
    EXPECT_EQ(Ids(f->FindNulls(nullptr)), nulls);
    EXPECT_EQ(Ids(f->FindNotValue(Null(), nullptr)), Where([](RecID r) { return !IsNull(r); }));
    EXPECT_EQ(Ids(f->FindNotNulls(Selection(1, 250))), Where([](RecID r) { return r <= 250 && !IsNull(r); }));
    // A field that is not nullable has no NULL records.
    EXPECT_EQ(g->FindValue(Null(), nullptr), nullptr);
    EXPECT_EQ(g->FindNulls(nullptr), nullptr);
    // Starts at a value that cannot be right, so the check below proves that the count is set to 0
    // even when the answer is false.
    std::uint32_t count = 99;
    EXPECT_FALSE(g->ValueExists(Null(), nullptr, &count));
    EXPECT_EQ(count, 0u);
    // Record numbers start at 1, which leaves 0 free to mean that no record was found.
    EXPECT_EQ(g->FindSingleValue(Null(), nullptr), 0u);
    // FindNotNulls over a selection without NULLs answers the selection,
    // even when it is empty.
    smart_ptr<BitSet> none(new BitSet(kN));
    smart_ptr<BitSet> r = g->FindNotNulls(none);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->get_IsEmpty());
    // Inverting never gives records whose value is NULL.
    EXPECT_EQ(Ids(f->InvertSelection(f->FindValue(Long(7), nullptr))),
              Where([](RecID r) { return !IsNull(r) && V(r) != 7; }));
    // Here null stands for a search that found nothing, so its inverse is every record with a
    // value. As the selection argument of a search, null instead means all records.
    EXPECT_EQ(Ids(f->InvertSelection(nullptr)), Where([](RecID r) { return !IsNull(r); }));
}

TEST_F(FieldSearch, ArraySetSearchesStopAtTheirLimit) {
    // Value 7 is held by records 7, 57, 107 and more; the limit of 3 keeps the first three in
    // record order. Items are counted from 1, so item 3 is record 107.
    smart_ptr<ArraySet> three = f->FindValueAsArraySet(Long(7), nullptr, 3);
    ASSERT_TRUE(three);
    ASSERT_EQ(three->get_Count(), 3u);
    EXPECT_EQ(three->get_ItemAt(1), 7u);
    EXPECT_EQ(three->get_ItemAt(3), 107u);
    // A limit of 0 gives no result for a value, yet the NULL search below returns all nine NULL
    // records with the same limit. Callers cannot treat 0 alike in the two cases.
    EXPECT_EQ(f->FindValueAsArraySet(Long(7), nullptr, 0), nullptr);
    smart_ptr<ArraySet> nulls = f->FindValueAsArraySet(Null(), nullptr, 0);
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->get_Count(), Where(IsNull).size());
    EXPECT_EQ(f->FindSingleValue(Long(8), nullptr), 8u);
    // Record 8 falls just before the selection, so the next holder of the value, 8 + 50 = 58, is
    // the answer.
    EXPECT_EQ(f->FindSingleValue(Long(8), Selection(9, kN)), 58u);
    EXPECT_EQ(f->FindSingleValue(Long(99), nullptr), 0u);
    // The matches in order are 10, 11, 60 and 61, so the limit of 4 is filled in the second run of
    // fifty values, and item 2 is record 11.
    smart_ptr<Range> r(new Range(true, Long(10), Long(11), true));
    smart_ptr<ArraySet> inRange = f->FindRangeAsArraySet(r, nullptr, 4);
    ASSERT_TRUE(inRange);
    EXPECT_EQ(inRange->get_Count(), 4u);
    EXPECT_EQ(inRange->get_ItemAt(2), 11u);
}

TEST_F(FieldSearch, ValueExistsStopsAtTheFirstMatchUnlessItCounts) {
    auto reads = [&] { return f->get_Statistics().Get(Field_Statistics::kReads); };
    std::uint64_t before = reads();
    EXPECT_TRUE(f->ValueExists(Long(30), nullptr, nullptr));
    // Record 30 is the first to hold 30. Without a count to fill, the search may end there, which
    // the read counter shows.
    EXPECT_EQ(reads() - before, 30u);  // records 1..30 read, no more
    std::uint32_t count = 0;
    before = reads();
    EXPECT_TRUE(f->ValueExists(Long(30), nullptr, &count));
    EXPECT_EQ(count, Where([](RecID r) { return !IsNull(r) && V(r) == 30; }).size());
    // Asking for the count forces a read of each live record, NULL ones included: 1000 less the
    // deleted one is 999, although only 20 records match.
    EXPECT_EQ(reads() - before, kN - 1);  // the whole selection
    // Records 30 and 80 hold the value and lie just outside 31..79. The count still holds 20 from
    // the call before, so this also shows that it is reset.
    EXPECT_FALSE(f->ValueExists(Long(30), Selection(31, 79), &count));
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(f->ValueExists(Null(), nullptr, &count));
    EXPECT_EQ(count, Where(IsNull).size());
}

TEST_F(FieldSearch, RangesAndListsOfValues) {
    // A bound whose has flag is false is passed as a null pointer, and the number in its place is
    // ignored. The rows cover 10..11, 11..12, up to 3, from 45, no bounds at all, and a reversed
    // range that finds nothing.
    struct Case {
        bool li;
        int left;
        int right;
        bool ri;
        bool hasLeft, hasRight;
    } const cases[] = {
        {true, 10, 12, false, true, true}, {false, 10, 12, true, true, true}, {true, 0, 3, true, false, true},
        {true, 45, 0, true, true, false},  {true, 0, 0, true, false, false},  {true, 20, 10, true, true, true},
    };
    for (auto const& c : cases) {
        smart_ptr<Range> r(new Range(c.li, c.hasLeft ? Long(c.left) : nullptr, c.hasRight ? Long(c.right) : nullptr,
                                     c.ri));
        auto in = [&](RecID rec) {
            // NULL lies outside every range, even the one with no bounds, which therefore finds
            // the records with a value and not the whole table.
            if (IsNull(rec)) return false;
            int v = V(rec);
            if (c.hasLeft && (c.li ? v < c.left : v <= c.left)) return false;
            if (c.hasRight && (c.ri ? v > c.right : v >= c.right)) return false;
            return true;
        };
        EXPECT_EQ(Ids(f->FindRange(r, nullptr)), Where(in)) << c.left << ".." << c.right;
    }
    // The NULL item adds nothing to the result: only records holding 1 or 2 are expected, not the
    // nine NULL records.
    ValueList values{Long(1), Long(2), Null()};
    EXPECT_EQ(Ids(f->FindValues(values, nullptr)), Where([](RecID r) { return !IsNull(r) && (V(r) == 1 || V(r) == 2); }));
    ValueList none;
    EXPECT_EQ(f->FindValues(none, nullptr), nullptr);
    // The two ranges are joined as an OR: 40 and above, or below 1, which for this data means
    // 40..49 and 0.
    RangeList ranges{smart_ptr<Range const>(new Range(true, Long(40), nullptr, true)),
                     smart_ptr<Range const>(new Range(true, nullptr, Long(1), false))};
    auto highOrZero = [](RecID r) { return !IsNull(r) && (V(r) >= 40 || V(r) < 1); };
    EXPECT_EQ(Ids(f->FindRanges(ranges, nullptr)), Where(highOrZero));
    ValueList five{Long(5)};
    EXPECT_EQ(Ids(f->FindValuesAndRanges(five, ranges, nullptr)),
              Where([&](RecID r) { return highOrZero(r) || (!IsNull(r) && V(r) == 5); }));
}

// Lists of any length, in any order, with repeats, values no record holds
// and NULLs, over all records and within a selection.
TEST_F(FieldSearch, ListsOfManyValuesFindEachListedValue) {
    // The fixed seed makes each run produce the same lists, so the round number in a failure
    // message is enough to find the list again.
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        // The first twenty rounds use lists of 1 to 8 items and the rest use up to 120, so short
        // and long lists are both covered.
        std::size_t n = 1 + rng() % (round < 20 ? 8 : 120);
        ValueList values;
        std::set<int> listed;
        for (std::size_t k = 0; k < n; ++k) {
            if (rng() % 15 == 0) {
                values.push_back(Null());
                continue;
            }
            // Gives -5..64 while the records hold 0..49, so lists contain items missing at both
            // ends of the stored values.
            int v = static_cast<int>(rng() % 70) - 5;
            values.push_back(Long(v));
            listed.insert(v);
        }
        auto in = [&](RecID r) { return !IsNull(r) && listed.count(V(r)) != 0; };
        // Each search gets a fresh copy, so whatever a search does to its list cannot affect the
        // next one.
        ValueList copy = values;
        EXPECT_EQ(Ids(f->FindValues(copy, nullptr)), Where(in)) << "round " << round;
        copy = values;
        std::set<RecID> within;
        for (RecID r : Where(in))
            if (r >= 200 && r <= 700) within.insert(r);
        EXPECT_EQ(Ids(f->FindValues(copy, Selection(200, 700))), within) << "round " << round;
        copy = values;
        // Finds 46..49, which may also be in the list; a record matched by both the list and the
        // range must appear once.
        RangeList above{smart_ptr<Range const>(new Range(false, Long(45), nullptr, false))};
        EXPECT_EQ(Ids(f->FindValuesAndRanges(copy, above, nullptr)),
                  Where([&](RecID r) { return in(r) || (!IsNull(r) && V(r) > 45); }))
            << "round " << round;
    }
}

TEST_F(FieldSearch, DistinctKeepsTheFirstRecordOfEachValue) {
    std::set<RecID> d = Ids(g->FindDistinct(nullptr));
    // Records 1 to 7 hold 1..6 and then 0, so the first record of each of the seven values is
    // among the first seven.
    EXPECT_EQ(d, (std::set<RecID>{1, 2, 3, 4, 5, 6, 7}));
    std::set<RecID> nd = Ids(f->FindDistinct(Selection(95, 160)));
    // The 66 selected records cover all 50 values; 0 comes only from record 150, because record
    // 100 is NULL. NULL counts as one distinct entry of its own.
    EXPECT_EQ(nd.size(), 51u);  // 50 values and NULL
    EXPECT_TRUE(nd.count(100));
}

TEST_F(FieldSearch, NullSearchesRecordWhatTheyDid) {
    ExplainSpy root;
    // The flag asks for an index although f was not created as indexed. The recorded action names
    // the BitSet file, the source that answered the NULL search.
    f->FindNulls_WithExplain(nullptr, kSearchUseIndex, &root);
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->target, "Field");
    EXPECT_EQ(root.children[0]->detail, "v");
    EXPECT_EQ(root.children[0]->action, "FindNulls using BitSet file");
    EXPECT_EQ(root.children[0]->rows, Where(IsNull).size());
    EXPECT_EQ(f->get_Statistics().Get(Field_Statistics::kNullSearches), 1u);
}

TEST_F(FieldTest, PseudoFieldsAnswerPerRecord) {
    I_FieldEx* rec = NewField("RecID", kTypeRecID);
    I_FieldEx* oid = NewField("OID", kTypeOID);
    EXPECT_TRUE(rec->get_IsMethod());
    EXPECT_FALSE(rec->get_Nullable());
    EXPECT_EQ(rec->get_Type(), 28u);
    EXPECT_EQ(oid->get_Type(), 29u);
    for (int i = 0; i < 6; ++i) table->AddRecord();
    table->storage->DeleteRecord(4);
    EXPECT_EQ(rec->ReadValue(5), 4u);
    EXPECT_EQ(rec->get_Value()->get_ULong(), 5u);
    EXPECT_EQ(oid->ReadValue(5), 8u);
    // The low 32 bits carry the record number 5 and the high 32 bits carry 7, so shifting an
    // unsigned long long keeps the sum exact.
    EXPECT_EQ(static_cast<unsigned long long>(oid->get_Value()->get_LLong()), (7ull << 32) + 5);
    // The values are derived from the record number, and the two ReadValue calls above do not
    // raise the read counter.
    EXPECT_EQ(rec->get_Statistics().Get(Field_Statistics::kReads), 0u);

    smart_ptr<I_Value> v = internal::CreateValue(kTypeULong);
    v->put_ULong(3);
    EXPECT_EQ(Records(rec->FindValue(v, nullptr)), (std::set<RecID>{3}));
    smart_ptr<BitSet> sel(new BitSet(6));
    sel->Include(2);
    EXPECT_EQ(rec->FindValue(v, sel), nullptr);
    // One number below the first record, the deleted record, and one past the last of the six:
    // none of them may be found just because the number was asked for.
    for (unsigned bad : {0u, 4u, 7u}) {
        v->put_ULong(bad);
        EXPECT_EQ(rec->FindValue(v, nullptr), nullptr) << bad;
    }
    EXPECT_EQ(rec->LoadOldValue(0)->get_ULong(), 0u);
    EXPECT_EQ(rec->LoadOldValue(6)->get_ULong(), 6u);
    EXPECT_EQ(oid->LoadOldValue(4)->get_LLong(), 0);  // deleted: untouched
    rec->put_StorageIndexed(true);
    // Setting the storage flag does not make a pseudo-field report itself as indexed.
    EXPECT_FALSE(rec->get_Indexed());
}

}  // namespace
}  // namespace orx::test

namespace orx::test {
namespace {

// The block scans of plain integer cells (one value, a list of values)
// find what the written values say, for every cell width, with and without
// a selection, with NULLs, deleted records and cells never written.
TEST_F(FieldTest, BlockScanOfCellsAgreesWithTheRecordScan) {
    std::uint32_t const types[] = {kTypeByte, kTypeShort, kTypeLong, kTypeLLong, kTypeMoney};
    constexpr RecID kRows = 20000;
    for (RecID r = 1; r <= kRows; ++r) table->AddRecord();
    // Both deleted records lie inside the selection 60..17000 made below, so a scan has to drop
    // them even when the selection names them.
    table->storage->DeleteRecord(64);
    table->storage->DeleteRecord(16385);
    int n = 0;
    for (std::uint32_t type : types) for (bool nullable : {false, true}) {
        std::string name = "c" + std::to_string(n++);
        I_FieldEx* f = NewField(name.c_str(), type, nullable ? kFieldNullable : 0);
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        for (RecID r = 1; r <= kRows - 10; ++r) {  // the last cells are never written
            v->put_LLong(static_cast<long long>((r * 2654435761u) % 13));
            // The value is set first and NULL second, so a NULL record's cell can hold a number
            // that a key matches. A scan that compared cells without looking at the NULL marks
            // would return it. The next put_LLong makes v non-NULL again.
            if (nullable && r % 17 == 0) v->put_IsNull(true);  // the cell keeps its bytes
            f->WriteValue(r, v.get());
        }
        smart_ptr<BitSet> sel(new BitSet(kRows));
        sel->IncludeRange(60, 17000);
        // What the writes above leave: the records of `keys` in the selection.
        auto written = [&](std::set<long long> const& keys, smart_ptr<BitSet> const& s) {
            std::set<RecID> out;
            for (RecID r = 1; r <= kRows; ++r) {
                if (r == 64 || r == 16385 || (s && !s->Contains(r))) continue;
                // A nullable field's cells never written are NULL.
                if (nullable && (r > kRows - 10 || r % 17 == 0)) continue;
                // In a field that is not nullable, the last ten records count as 0, so a search
                // for 0 must return 19991..20000 as well.
                long long value = r <= kRows - 10 ? static_cast<long long>((r * 2654435761u) % 13) : 0;
                if (keys.count(value)) out.insert(r);
            }
            return out;
        };
        for (int key : {0, 5, 12, 99}) {
            v->put_LLong(key);
            ValueList list{v->Clone(true)};
            for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), sel}) {
                std::set<RecID> fast = Records(f->FindValue(v, s));
                // A list of one item has to give the same set as the single-value search.
                // Comparing both with the written values then catches a mistake that the two might
                // share.
                EXPECT_EQ(fast, Records(f->FindValues(list, s))) << type << " key " << key;
                EXPECT_EQ(fast, written({key}, s)) << type << " key " << key;
            }
        }
        // Lists: with and without 0 (the cells never written), repeated
        // items, items no record holds, every value; the selection holds
        // live records only.
        smart_ptr<BitSet> live(new BitSet(kRows));
        // Steps around records 64 and 16385, so unlike sel above this selection contains no
        // deleted record.
        live->IncludeRange(60, 63);
        live->IncludeRange(65, 16384);
        live->IncludeRange(16386, 17000);
        std::vector<std::vector<long long>> const lists = {
            {5, 0}, {12, 5, 5, 99}, {99, 100}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {7}};
        for (auto const& keys : lists) {
            ValueList list;
            for (long long k : keys) {
                v->put_LLong(k);
                list.push_back(v->Clone(true));
            }
            for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), live}) {
                ValueList items = list;
                EXPECT_EQ(Records(f->FindValues(items, s)), written({keys.begin(), keys.end()}, s))
                    << type << " nullable " << nullable << " list of " << keys.size() << " selection " << bool(s);
            }
        }
    }
}

// The block scans of ranges and of "not equal" over plain integer cells
// find what the written values say, for signed and unsigned cells of every
// width, at the ends of each type's domain (where a signed order read as an
// unsigned one, or an excluded bound stepped past the end, would go wrong),
// with open, excluded and empty bounds, NULLs, a selection, deleted records
// and cells never written (zero bytes). Money (a double cell) takes the
// record scan and must agree too.
TEST_F(FieldTest, BlockScanOfRangesAgreesWithTheWrittenValues) {
    struct TypeCase {
        std::uint32_t type;
        // 128 bits hold both INT64_MIN and UINT64_MAX, so the model compares all types in one
        // signed order without wrapping.
        __int128 min, max;
    } const types[] = {
        {kTypeByte, 0, 255},
        {kTypeShort, -32768, 32767},
        {kTypeUShort, 0, 65535},
        {kTypeLong, INT32_MIN, INT32_MAX},
        {kTypeULong, 0, UINT32_MAX},
        {kTypeLLong, INT64_MIN, INT64_MAX},
        {kTypeULLong, 0, static_cast<__int128>(UINT64_MAX)},
        {kTypeMoney, -1000000, 1000000},
    };
    constexpr RecID kRows = 9000;
    for (RecID r = 1; r <= kRows; ++r) table->AddRecord();
    table->storage->DeleteRecord(64);
    table->storage->DeleteRecord(4097);
    int n = 0;
    for (TypeCase const& t : types) for (bool nullable : {false, true}) {
        std::string name = "r" + std::to_string(n++);
        I_FieldEx* f = NewField(name.c_str(), t.type, nullable ? kFieldNullable : 0);
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        // Types with a negative minimum go in as signed, the others as unsigned. UINT64_MAX passed
        // as a long long would turn into -1.
        auto put = [&](I_Value& into, __int128 x) {
            if (t.min < 0)
                into.put_LLong(static_cast<long long>(x));
            else
                into.put_ULLong(static_cast<unsigned long long>(x));
        };
        // Places the ends of the domain and their neighbours among small values, -6..6 for signed
        // types and 0..12 for unsigned ones. The divisors are primes whose products exceed 9000,
        // so no record matches two of these tests.
        auto valueOf = [&](RecID r) -> __int128 {
            if (r > kRows - 10) return 0;  // never written: zero bytes
            if (r % 101 == 0) return t.min;
            if (r % 103 == 0) return t.max;
            if (r % 107 == 0) return t.min + 1;
            if (r % 109 == 0) return t.max - 1;
            __int128 k = static_cast<__int128>((r * 2654435761u) % 13);
            return t.min < 0 ? k - 6 : k;
        };
        for (RecID r = 1; r <= kRows - 10; ++r) {
            put(*v, valueOf(r));
            // Some NULL cells hold an extreme: record 1717 is 17 * 101, so its cell keeps the
            // type's minimum while the record must stay out of every result.
            if (nullable && r % 17 == 0) v->put_IsNull(true);  // the cell keeps its bytes
            f->WriteValue(r, v.get());
        }
        smart_ptr<BitSet> sel(new BitSet(kRows));  // live records only, as a search's input is
        sel->IncludeRange(60, 63);
        sel->IncludeRange(65, 4096);
        // Runs past the last written record, 8990, so five cells that were never written are
        // selected too.
        sel->IncludeRange(4098, 8995);
        auto value = [&](__int128 x) {
            smart_ptr<I_Value> c = f->get_Value()->Clone(false);
            put(*c, x);
            return smart_ptr<I_Value const>(c.get());
        };
        auto model = [&](smart_ptr<BitSet> const& s, auto passes) {
            std::set<RecID> out;
            for (RecID r = 1; r <= kRows; ++r) {
                if (r == 64 || r == 4097 || (s && !s->Contains(r))) continue;
                // NULL records are dropped before the predicate is asked, so a "not equal" test
                // cannot let them in.
                if (nullable && (r > kRows - 10 || r % 17 == 0)) continue;  // NULL
                if (passes(valueOf(r))) out.insert(r);
            }
            return out;
        };
        struct Bounds {
            bool hasLeft;
            __int128 left;
            bool leftIncluded;
            bool hasRight;
            __int128 right;
            bool rightIncluded;
        };
        __int128 lo = t.min, hi = t.max;
        // Above hi and below lo must both be empty: stepping an excluded bound by one there would
        // wrap round to the other end of the domain. 3 up to but excluding 5 gives 3 and 4, while
        // between 4 and 5 with both excluded nothing is left, since the stored values are whole
        // numbers.
        std::vector<Bounds> const ranges = {
            {true, lo, true, true, hi, true},       {true, lo, false, true, hi, false},
            {true, hi, false, false, 0, false},     {false, 0, false, true, lo, false},
            {false, 0, false, true, 1, false},      {true, 0, true, true, 0, true},
            {true, 3, true, true, 5, false},        {true, 5, true, true, 3, true},
            {true, hi - 1, true, false, 0, false},  {false, 0, false, true, lo + 1, true},
            {true, lo < 0 ? -2 : 2, false, true, lo < 0 ? 2 : 6, true},
            {false, 0, false, false, 0, false},     {true, 4, false, true, 5, false},
        };
        auto rangeOf = [&](Bounds const& b) {
            return smart_ptr<Range const>(new Range(b.leftIncluded, b.hasLeft ? value(b.left) : nullptr,
                                                    b.hasRight ? value(b.right) : nullptr, b.rightIncluded));
        };
        auto inside = [](Bounds const& b, __int128 x) {
            if (b.hasLeft && (b.leftIncluded ? x < b.left : x <= b.left)) return false;
            if (b.hasRight && (b.rightIncluded ? x > b.right : x >= b.right)) return false;
            return true;
        };
        for (Bounds const& b : ranges) {
            smart_ptr<Range const> r = rangeOf(b);
            auto in = [&](__int128 x) { return inside(b, x); };
            for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), sel}) {
                EXPECT_EQ(Records(f->FindRange(r, s)), model(s, in))
                    << t.type << " nullable " << nullable << " range " << static_cast<long long>(b.left) << ".."
                    << static_cast<long long>(b.right) << " selection " << bool(s);
            }
        }
        // Several ranges at once (an OR of ranges, NOT BETWEEN): each pair of
        // the table, overlapping, disjoint, or one of them empty.
        for (std::size_t i = 0; i + 1 < ranges.size(); ++i) {
            Bounds const& a = ranges[i];
            // With 13 ranges, the step of 5 gives each i a different partner: 0 is paired with 3,
            // and 2 with 0. At i = 9 a range meets itself, so a repeated range must not change the
            // answer, and at i = 7 both ranges are empty.
            Bounds const& b = ranges[(i * 5 + 3) % ranges.size()];
            for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), sel}) {
                RangeList list{rangeOf(a), rangeOf(b)};
                smart_ptr<BitSet> found = f->FindRanges(list, s);
                std::set<RecID> want = model(s, [&](__int128 x) { return inside(a, x) || inside(b, x); });
                EXPECT_EQ(Records(found), want) << t.type << " nullable " << nullable << " ranges " << i;
                // The set's own count must agree with the ids it lists, which would fail if
                // records matched by both ranges were counted twice. A null result stands for 0.
                EXPECT_EQ(found ? found->get_Count() : 0, want.size());
            }
        }
        // No record holds 77, so "not equal" to it returns every record with a value. For a field
        // that is not nullable, key 0 must also exclude the cells never written.
        for (__int128 key : {__int128(0), __int128(3), lo, hi, __int128(77)}) {
            for (smart_ptr<BitSet> s : {smart_ptr<BitSet>(), sel}) {
                EXPECT_EQ(Records(f->FindNotValue(value(key), s)), model(s, [&](__int128 x) { return x != key; }))
                    << t.type << " nullable " << nullable << " <> " << static_cast<long long>(key);
            }
        }
    }
}

}  // namespace
}  // namespace orx::test
