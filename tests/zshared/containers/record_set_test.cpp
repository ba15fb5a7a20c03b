// Record-id sets: word boundaries, the raw bit layout, iterators, and the
// order-keeping array operations that join rows and sorted selections use.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <vector>

#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/set_algebra.h"

namespace orx {
namespace {

using Seq = std::vector<RecID>;

// ForEach hands over the ids in its own visiting order, so comparing this result with an ascending
// list checks the order as well as the membership.
Seq Ascending(BitSet const& b) {
    Seq v;
    b.ForEach([&](RecID id) { v.push_back(id); });
    return v;
}

Seq Items(ArraySet const& a) {
    return Seq(a.begin(), a.end());
}

// A temporary made with *MakeArray(...) lives until the end of the full expression, which is why
// the tests can pass one straight to the set operations without naming it.
smart_ptr<ArraySet> MakeArray(Seq const& v) {
    return smart_ptr<ArraySet>(new ArraySet(v.data(), static_cast<RecID>(v.size())));
}

// ---- BitSet ----------------------------------------------------------------

TEST(BitSet, WalksAcrossWordBoundaries) {
    // Id n sits at bit n - 1, so 64 is the last id of the first 64-bit word and 65 the first of
    // the second. The maxima put the end of the set just before, on and just after such a border.
    for (RecID max : {63u, 64u, 65u, 128u, 129u, 1000u}) {
        SCOPED_TRACE(max);
        BitSet b(max);
        Seq ids;
        for (RecID id : {1u, 2u, 63u, 64u, 65u, 127u, 128u, 129u}) {
            if (id <= max) ids.push_back(id);
        }
        // The highest id has to be a member for the FindPrev check below. With 1000 the list ends
        // at 129 and 1000 is added; with the other maxima it is there already, and a second copy
        // would make Include return false.
        if (ids.back() != max) ids.push_back(max);
        for (RecID id : ids) EXPECT_TRUE(b.Include(id));
        // Ids above the maximum and the id 0 are refused with false, and the count checked next
        // must not have moved.
        EXPECT_FALSE(b.Include(max + 1));
        EXPECT_FALSE(b.Include(0));
        EXPECT_EQ(b.get_Count(), ids.size());
        EXPECT_EQ(Ascending(b), ids);

        Seq up, down;
        BitSetIterator it(b);
        for (RecID id = it.First(); id; id = it.Next()) up.push_back(id);
        // Each id goes in at the front, so a correct backward walk also ends up ascending and can
        // be compared with the same list.
        for (RecID id = it.Last(); id; id = it.Prev()) down.insert(down.begin(), id);
        EXPECT_EQ(up, ids);
        EXPECT_EQ(down, ids);
        EXPECT_EQ(b.FindNext(max), 0u);
        EXPECT_EQ(b.FindPrev(1), 0u);
        // A start far above the maximum is allowed: the search then begins at the highest possible
        // member.
        EXPECT_EQ(b.FindPrev(kMaxRecID), max);
    }
}

TEST(BitSet, RangesClipAndCrossWords) {
    struct Case {
        RecID max, from, to;
        RecID count;  // members after IncludeRange on an empty set
    } const cases[] = {
        {200, 63, 65, 3},   {200, 64, 64, 1},   {200, 1, 200, 200}, {200, 0, 5, 5},
        {200, 190, 900, 11}, {200, 10, 9, 0},   {64, 1, 64, 64},    {65, 64, 65, 2},
        {200, 1, 128, 128}, {200, 129, 129, 1}, {0, 1, 5, 0},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.max << " " << c.from << ".." << c.to);
        BitSet b(c.max);
        // Both ends are clipped to 1..max: 190..900 on a set of 200 leaves 190..200, which is 11
        // ids, and 0..5 leaves five because 0 is no id. A reversed range such as 10..9 adds
        // nothing.
        b.IncludeRange(c.from, c.to);
        EXPECT_EQ(b.get_Count(), c.count);
        for (RecID id = 1; id <= c.max; ++id) {
            ASSERT_EQ(b.Contains(id), id >= c.from && id <= c.to) << id;
        }
        // The same range is now cut out of a full set, so the clipping has to agree in both
        // directions: for 190..900 that leaves 200 - 11 = 189.
        b.IncludeAll();
        b.ExcludeRange(c.from, c.to);
        EXPECT_EQ(b.get_Count(), c.max - c.count);
    }
}

TEST(BitSet, RawBitsFollowFileLayoutAndDropBitsPastMax) {
    // Twenty ids round up to three bytes. Id n is bit (n - 1) % 8 of byte (n - 1) / 8, lowest bit
    // first.
    BitSet b(20);
    ASSERT_EQ(b.get_ByteSize(), 3u);
    unsigned char* raw = b.get_BitsArray();
    raw[0] = 0x05;  // ids 1 and 3
    raw[2] = 0xFF;  // ids 17..24, but only 17..20 exist
    // Two ids come from byte 0 and four from byte 2. The writes went past Include, so the count
    // has to be worked out from the bits, without the four bits past the maximum.
    EXPECT_EQ(b.get_Count(), 6u);
    EXPECT_EQ(Ascending(b), (Seq{1, 3, 17, 18, 19, 20}));
    EXPECT_EQ(b.FindLast(), 20u);

    // Id 9 is the lowest bit of the second byte, which shows that Include and the raw view share
    // one layout.
    b.Include(9);
    EXPECT_EQ(b.get_BitsArray()[1], 0x01);

    // A count given after raw writes is taken as it is, not recounted.
    BitSet c(16);
    c.get_BitsArray()[0] = 0xFF;
    c.put_ItemCount(8);
    EXPECT_EQ(c.get_Count(), 8u);
    c.get_BitsArray()[1] = 0x03;
    // The second raw write adds ids 9 and 10, so the recount gives 8 + 2 = 10 in place of the
    // count set by hand.
    c.RecountItems();
    EXPECT_EQ(c.get_Count(), 10u);
}

TEST(BitSet, MaxValueGrowsAndShrinks) {
    BitSet b(70);
    b.IncludeRange(60, 70);
    b.put_MaxValue(200);
    EXPECT_EQ(b.get_Count(), 11u);
    EXPECT_TRUE(b.Include(200));
    // Shrinking drops 65..70 and 200 for good and keeps 60..64.
    b.put_MaxValue(64);
    EXPECT_EQ(Ascending(b), (Seq{60, 61, 62, 63, 64}));
    // Inverting must stay inside 1..64: 64 ids less the 5 members gives 59. Id 65 must not appear,
    // although it shares no word with the valid ids.
    b.Invert();
    EXPECT_EQ(b.get_Count(), 59u);
    EXPECT_FALSE(b.Contains(65));
    b.put_MaxValue(0);
    EXPECT_TRUE(b.get_IsEmpty());
    EXPECT_EQ(b.FindFirst(), 0u);
}

// The first operand, or the object the method is called on, fixes the maximum of the result; ids
// of the other operand above it are dropped.
TEST(BitSet, OperandsOfOtherSizesKeepTheReceiversMax) {
    BitSet small(65), big(300);
    small.IncludeAll();
    big.IncludeRange(60, 300);
    auto u = Union(small, big);
    EXPECT_EQ(u->get_MaxValue(), 65u);
    EXPECT_EQ(u->get_Count(), 65u);
    auto i = Intersection(big, small);
    EXPECT_EQ(i->get_MaxValue(), 300u);
    EXPECT_EQ(Ascending(*i), (Seq{60, 61, 62, 63, 64, 65}));
    auto d = Difference(big, small);
    // big holds 60..300 and small 1..65, so 66..300 remain, which is 235 ids.
    EXPECT_EQ(d->get_Count(), 300u - 65u);
    big.Union(small);
    EXPECT_EQ(big.get_Count(), 300u);
    small.Difference(big);
    EXPECT_TRUE(small.get_IsEmpty());
}

// Every kind of change is followed by a new FindFirst. If a search start is remembered between
// calls, each change that can add a lower id has to move it back.
TEST(BitSet, LowestMemberAfterTakingAndGivingBack) {
    // The free-page pattern: take the lowest, sometimes give one back.
    BitSet free(1000);
    free.IncludeAll();
    for (RecID expect = 1; expect <= 300; ++expect) {
        ASSERT_EQ(free.FindFirst(), expect);
        free.Exclude(expect);
    }
    // All ids up to 300 are gone by now, so 70 lies well below the point the search had reached.
    free.Include(70);
    EXPECT_EQ(free.FindFirst(), 70u);
    free.Exclude(70);
    free.IncludeRange(5, 5);
    EXPECT_EQ(free.FindFirst(), 5u);
    free.ExcludeRange(1, 1000);
    EXPECT_EQ(free.FindFirst(), 0u);
    BitSet other(1000);
    other.Include(2);
    free.Union(other);
    EXPECT_EQ(free.FindFirst(), 2u);
    free.Clear();
    EXPECT_EQ(free.FindFirst(), 0u);
    free.Invert();
    EXPECT_EQ(free.FindFirst(), 1u);
    free.Clear();
    // 0x10 is bit 4 of the first byte, so id 5. It is written without any call to Include, and the
    // search still has to see it.
    free.get_BitsArray()[0] = 0x10;
    EXPECT_EQ(free.FindFirst(), 5u);
    BitSet copy(free);
    EXPECT_EQ(copy.FindFirst(), 5u);
}

TEST(BitSetIterator, ToleratesRemovalOfTheCurrentMember) {
    BitSet b(300);
    for (RecID id = 3; id <= 300; id += 7) b.Include(id);
    // The count is taken first because the loop brings it down to 0.
    RecID before = b.get_Count();
    BitSetIterator it(b);
    RecID seen = 0;
    for (RecID id = it.First(); id; id = it.Next()) {
        ++seen;
        // Next has to go on from the id it last returned, though that id is no longer in the set.
        b.Exclude(id);
    }
    EXPECT_EQ(seen, before);
    EXPECT_TRUE(b.get_IsEmpty());
}

TEST(BitSetIterator, EndsAndMoveTo) {
    BitSet b(100);
    b.Include(10);
    b.Include(20);
    BitSetIterator it(b);
    EXPECT_EQ(it.Next(), 10u);  // Next before First starts at the first
    EXPECT_EQ(it.Next(), 20u);
    EXPECT_EQ(it.Next(), 0u);
    EXPECT_EQ(it.Next(), 0u);   // stays past the end
    EXPECT_EQ(it.Prev(), 20u);  // and steps back onto the last
    // MoveTo returns false for an id that is not a member but still takes up the place: from 15,
    // Next goes on to 20.
    EXPECT_FALSE(it.MoveTo(15));
    EXPECT_EQ(it.Next(), 20u);
    EXPECT_TRUE(it.MoveTo(20));
    EXPECT_EQ(it.get_Current(), 20u);
    EXPECT_EQ(it.Prev(), 10u);
    EXPECT_EQ(it.Prev(), 0u);
    EXPECT_EQ(it.Prev(), 0u);
    // A target above the maximum leaves nothing ahead, so Next reports the end.
    EXPECT_FALSE(it.MoveTo(101));
    EXPECT_EQ(it.Next(), 0u);

    BitSet none(0);
    BitSetIterator empty(none);
    EXPECT_EQ(empty.First(), 0u);
    EXPECT_EQ(empty.Last(), 0u);
}

TEST(SetIterator, KeepsItsSetAlive) {
    smart_ptr<SetIterator> it;
    {
        smart_ptr<BitSet> b(new BitSet(10));
        b->Include(4);
        // When the block ends, the local pointer gives up its reference, and only the one held by
        // the iterator keeps the set in existence.
        it = b->MakeNewIterator();
    }
    EXPECT_EQ(it->First(), 4u);
    {
        smart_ptr<ArraySet> a = MakeArray({9, 3});
        it = a->MakeNewIterator();
    }
    EXPECT_EQ(it->First(), 9u);
    EXPECT_EQ(it->Next(), 3u);
    // A set on the stack is borrowed, never deleted by its iterator.
    BitSet local(5);
    local.Include(2);
    {
        smart_ptr<SetIterator> borrowed = local.MakeNewIterator();
        EXPECT_EQ(borrowed->First(), 2u);
    }
    EXPECT_TRUE(local.Contains(2));
}

// ---- ArraySet ----------------------------------------------------------------

TEST(ArraySet, KeepsOrderRepeatsAndZeroItems) {
    // Positions count from 1, so a FindIndex of 0 means not found. A get_ItemAt of 0 is ambiguous,
    // since 0 can be stored as an item and also comes back for a position past the end.
    ArraySet a;
    for (RecID id : {7u, 2u, 0u, 2u, 5u}) a.Append(id);
    EXPECT_EQ(Items(a), (Seq{7, 2, 0, 2, 5}));
    EXPECT_FALSE(a.get_IsSorted());
    EXPECT_EQ(a.FindIndex(2), 2u);
    EXPECT_EQ(a.FindIndex(0), 3u);
    EXPECT_EQ(a.FindIndex(9), 0u);
    EXPECT_EQ(a.get_ItemAt(1), 7u);
    EXPECT_EQ(a.get_ItemAt(6), 0u);
    // 5 is already there, so nothing is added and the 1 included next lands at position 6.
    EXPECT_FALSE(a.Include(5));
    EXPECT_TRUE(a.Include(1));  // unsorted: appended
    EXPECT_EQ(a.get_ItemAt(6), 1u);
    EXPECT_TRUE(a.Exclude(2));  // every occurrence
    EXPECT_EQ(Items(a), (Seq{7, 0, 5, 1}));
}

TEST(ArraySet, SortedArrayStaysSortedAndSearchesByHalves) {
    ArraySet a;
    // While the array is sorted, Include puts each id in its place: 20 goes between 10 and 30.
    for (RecID id : {10u, 30u, 20u, 5u, 40u}) a.Include(id);
    EXPECT_TRUE(a.get_IsSorted());  // Include on an empty array keeps order
    EXPECT_EQ(Items(a), (Seq{5, 10, 20, 30, 40}));
    EXPECT_EQ(a.FindIndex(30), 4u);
    // The items become 5, 25, 20, 30, 40. A search by halves would meet 20 in the middle, turn
    // right and miss 25, so the sorted state has to be given up for FindIndex to stay correct.
    a.put_ItemAt(2, 25);  // out of order
    EXPECT_FALSE(a.get_IsSorted());
    EXPECT_EQ(a.FindIndex(25), 2u);
}

TEST(ArraySet, SortWithAndWithoutRepeats) {
    auto a = MakeArray({5, 1, 5, 3, 1});
    a->Sort();
    EXPECT_EQ(Items(*a), (Seq{1, 1, 3, 5, 5}));
    EXPECT_FALSE(a->get_IsSorted());  // repeats: not strictly ascending
    // Sorted means strictly ascending here, so an array with repeats does not count as sorted even
    // when it is in order; dropping the repeats makes it so.
    a->Sort(true);
    EXPECT_EQ(Items(*a), (Seq{1, 3, 5}));
    EXPECT_TRUE(a->get_IsSorted());
}

TEST(ArraySet, SortsLongArraysOfAnyIds) {
    // The fixed seed gives the same ids on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    struct Case {
        RecID count, top;  // ids drawn from 0..top
    } const cases[] = {{5000, kMaxRecID}, {5000, 1500}, {3000, 5000000}, {1023, kMaxRecID}, {1024, 3}};
    for (auto const& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.top);
        Seq v;
        for (RecID k = 0; k < c.count; ++k) v.push_back(std::uniform_int_distribution<RecID>(0, c.top)(rng));
        // Both extreme ids are added to each case, which makes the arrays two items longer than
        // the table says. The case {1024, 3} has 1026 items with at most five different values, so
        // it consists almost wholly of repeats.
        v.push_back(kMaxRecID);
        v.push_back(0);
        auto a = MakeArray(v);
        std::sort(v.begin(), v.end());
        a->Sort();
        EXPECT_EQ(Items(*a), v);
        a->Sort(true);
        v.erase(std::unique(v.begin(), v.end()), v.end());
        EXPECT_EQ(Items(*a), v);
        EXPECT_TRUE(a->get_IsSorted());
    }
}

TEST(ArraySet, AppendItemsChecksTheClaimedOrder) {
    ArraySet a;
    RecID run[] = {9, 4, 6};
    a.AppendItems(run, 3, true);  // claimed sorted, but is not
    EXPECT_FALSE(a.get_IsSorted());
    EXPECT_TRUE(a.Contains(4));
    ArraySet b;
    RecID asc[] = {1, 2, 3};
    b.AppendItems(asc, 3, true);
    b.AppendItems(asc, 3, true);  // 1 follows 3: no longer ascending
    EXPECT_FALSE(b.get_IsSorted());
    EXPECT_EQ(b.get_Count(), 6u);
}

TEST(ArraySet, ResizeRemoveAtAndItemCount) {
    auto a = MakeArray({1, 2, 3, 4, 5, 6});
    // Position and number of items: positions 2 and 3 go, which hold the values 2 and 3.
    a->RemoveAt(2, 2);
    EXPECT_EQ(Items(*a), (Seq{1, 4, 5, 6}));
    a->RemoveAt(4, 10);  // clipped
    EXPECT_EQ(Items(*a), (Seq{1, 4, 5}));
    a->RemoveAt(0, 1);   // nothing at position 0
    a->RemoveAt(9, 1);
    EXPECT_EQ(a->get_Count(), 3u);
    // Resize sets the capacity exactly and cuts off the items that no longer fit.
    a->Resize(2);
    EXPECT_EQ(a->get_Capacity(), 2u);
    EXPECT_EQ(Items(*a), (Seq{1, 4}));
    // Growing the count fills the new positions with 0, and 1, 4, 0, 0 is no longer ascending.
    a->SetItemsCount(4);
    EXPECT_EQ(a->get_Capacity(), 4u);
    EXPECT_EQ(Items(*a), (Seq{1, 4, 0, 0}));
    EXPECT_FALSE(a->get_IsSorted());
    a->SetItemsCount(0);
    EXPECT_TRUE(a->get_IsEmpty());
    a->Resize(0);
    EXPECT_EQ(a->get_Capacity(), 0u);
    // From a capacity of 0, the first Append makes room for ten items at once.
    a->Append(3);
    EXPECT_EQ(a->get_Capacity(), 10u);
}

TEST(ArraySet, AlgebraKeepsTheReceiversOrder) {
    auto a = MakeArray({7, 2, 5, 9});
    BitSet bits(10);
    bits.Include(5);
    bits.Include(7);
    // The cast picks the overload for general sets. The result follows the array, 7 before 5, and
    // not the ascending order of the bits; the cast back relies on it being an ArraySet.
    auto i = Intersection(static_cast<Set const&>(*a), bits);
    EXPECT_EQ(Items(static_cast<ArraySet const&>(*i)), (Seq{7, 5}));
    auto d = Difference(*a, *MakeArray({9, 7}));
    EXPECT_EQ(Items(*d), (Seq{2, 5}));
    // Union is the exception to keeping the order: its result is ascending and without repeats,
    // even though both inputs are unsorted.
    auto u = Union(*a, *MakeArray({3, 2}));
    EXPECT_EQ(Items(*u), (Seq{2, 3, 5, 7, 9}));
    a->Union(bits);
    EXPECT_EQ(Items(*a), (Seq{2, 5, 7, 9}));
    // The object is its own operand here, so the operation must not lose items it still has to
    // read.
    a->Intersection(*a);
    EXPECT_EQ(a->get_Count(), 4u);
    a->Difference(*a);
    EXPECT_TRUE(a->get_IsEmpty());
}

TEST(ArraySet, ShortSortedArrayAgainstLongOne) {
    Seq evens;
    for (RecID id = 2; id <= 4000; id += 2) evens.push_back(id);
    auto longOne = MakeArray(evens);
    // The short arrays probe before the first item, past the last one and between two neighbours,
    // as 3999 does. Each must be ascending, because the standard algorithms giving the expected
    // results need sorted input.
    for (Seq const& shortOne : {Seq{1, 2, 3, 4000, 4001}, Seq{2}, Seq{3999}, Seq{}, Seq{0, 1000, 1001, 3998}}) {
        Seq inter, diff;
        std::set_intersection(shortOne.begin(), shortOne.end(), evens.begin(), evens.end(), std::back_inserter(inter));
        std::set_difference(shortOne.begin(), shortOne.end(), evens.begin(), evens.end(), std::back_inserter(diff));
        EXPECT_EQ(Items(*Intersection(*MakeArray(shortOne), *longOne)), inter);
        EXPECT_EQ(Items(*Difference(*MakeArray(shortOne), *longOne)), diff);
    }
}

TEST(ArraySet, MadeFromBitSetAscendingWithLimit) {
    BitSet b(200);
    for (RecID id : {150u, 3u, 64u, 65u}) b.Include(id);
    ArraySet all(b);
    EXPECT_EQ(Items(all), (Seq{3, 64, 65, 150}));
    EXPECT_TRUE(all.get_IsSorted());
    // The limit keeps the lowest members, in ascending order.
    ArraySet two(b, 2);
    EXPECT_EQ(Items(two), (Seq{3, 64}));
    BitSet back(100, all);  // 150 does not fit
    EXPECT_EQ(Ascending(back), (Seq{3, 64, 65}));
}

// Full words are taken 64 ids at once: full words beside partial ones, a
// last word cut short by the maximum value, bits written raw past it, all
// give the members in ascending order, as many as the set counts.
TEST(ArraySet, MadeFromDenseBitSetsAsTheirMembers) {
    struct Shape {
        RecID max;
        std::vector<RecID> out;  // excluded after including all
    } const shapes[] = {{64, {}}, {65, {}}, {130, {}}, {130, {1}}, {1000, {64, 65, 200}}, {1000, {1000}}, {192, {128}}};
    for (Shape const& shape : shapes) {
        SCOPED_TRACE(shape.max);
        BitSet b(shape.max);
        b.IncludeRange(1, shape.max);
        for (RecID id : shape.out) b.Exclude(id);
        ArraySet a(b);
        EXPECT_EQ(Items(a), Ascending(b));
        EXPECT_EQ(a.get_Count(), b.get_Count());
    }
    // Raw writes set every bit of the last word, past the maximum value too.
    BitSet raw(100);
    std::fill(raw.get_BitsArray(), raw.get_BitsArray() + raw.get_ByteSize(), 0xFF);
    // The set bits past 100 must not turn into items, even where the whole word looks full.
    ArraySet a(raw);
    Seq all(100);
    for (RecID id = 1; id <= 100; ++id) all[id - 1] = id;
    EXPECT_EQ(Items(a), all);
}

TEST(ArraySetIterator, StepsByRows) {
    auto rows = MakeArray({1, 10, 2, 0, 3, 30});  // three rows of two
    // The iterator visits the first item of each row, at positions 1, 3 and 5.
    ArraySetIterator it(*rows, 2);
    EXPECT_EQ(it.First(), 1u);
    EXPECT_EQ(it.Next(), 2u);
    EXPECT_EQ(it.get_Position(), 3u);
    EXPECT_EQ(it.Next(), 3u);
    EXPECT_EQ(it.Next(), 0u);
    EXPECT_EQ(it.get_Position(), 0u);
    EXPECT_EQ(it.Prev(), 3u);  // back from the end onto the last row
    EXPECT_EQ(it.Last(), 3u);
    EXPECT_EQ(it.get_Position(), 5u);
    EXPECT_EQ(it.Prev(), 2u);
    EXPECT_EQ(it.Prev(), 1u);
    EXPECT_EQ(it.Prev(), 0u);
    EXPECT_EQ(it.MoveToPosition(4), 0u);  // a 0 item, but on a position
    // An item of 0 and an invalid position both return 0, so only the position tells them apart: 4
    // here, 0 after the move to 7.
    EXPECT_EQ(it.get_Position(), 4u);
    EXPECT_EQ(it.MoveToPosition(7), 0u);
    EXPECT_EQ(it.get_Position(), 0u);

    ArraySet odd(rows->begin(), 5);  // a last row cut short
    // Five items make two whole rows and the start of a third. Last still lands on position 5,
    // where that row begins.
    ArraySetIterator last(odd, 2);
    EXPECT_EQ(last.Last(), 3u);
}

TEST(ArraySetRows, KeepOnlyListedRows) {
    auto rows = MakeArray({1, 10, 2, 20, 3, 30, 4, 40});
    // The members are row numbers counted from 1, not values to look for in the rows. With a width
    // of 1 below, the same set picks the second and fourth items, 10 and 20.
    BitSet keep(4);
    keep.Include(2);
    keep.Include(4);
    EXPECT_EQ(Items(*RemoveItemsExcept(*rows, keep, 2)), (Seq{2, 20, 4, 40}));
    auto listed = MakeArray({4, 1, 9});  // 9 names no row
    // Rows come out in the order of the source, so listing 4 before 1 changes nothing.
    EXPECT_EQ(Items(*CopyItemsExcept(*rows, *listed, 2)), (Seq{1, 10, 4, 40}));
    // A last argument of 1 leaves one row of two items, so the limit counts rows and not items.
    EXPECT_EQ(Items(*CopyItemsExcept(*rows, *listed, 2, 1)), (Seq{1, 10}));
    EXPECT_EQ(Items(*RemoveItemsExcept(*rows, keep, 1)), (Seq{10, 20}));

    ArraySet to(*MakeArray({5, 1}));
    // Append joins the lists without looking for repeats, so 1 is there twice.
    Append(to, *MakeArray({1, 7}));
    EXPECT_EQ(Items(to), (Seq{5, 1, 1, 7}));
    // Source and target are the same array: the four items must be added once, though the array
    // grows while it is the source.
    Append(to, to);
    EXPECT_EQ(to.get_Count(), 8u);
}

TEST(Set, EqualityIgnoresKindAndOrder) {
    BitSet b(100);
    b.Include(3);
    b.Include(99);
    // The array has three items for two members, so item counts alone cannot decide equality.
    EXPECT_TRUE(b.IsEqual(*MakeArray({99, 3, 99})));
    EXPECT_FALSE(b.IsEqual(*MakeArray({3})));
    BitSet wider(1000);
    wider.Include(3);
    wider.Include(99);
    EXPECT_TRUE(b.IsEqual(wider));
    // 900 lies above the maximum of b. The difference must be found from both sides, also when the
    // narrower set makes the comparison.
    wider.Include(900);
    EXPECT_FALSE(b.IsEqual(wider));
    EXPECT_FALSE(wider.IsEqual(b));
    EXPECT_TRUE(BitSet(0).IsEqual(ArraySet()));
}

}  // namespace
}  // namespace orx
