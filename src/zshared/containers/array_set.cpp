// ArraySet, ArraySetIterator and the row helpers over arrays.
#include "zshared/containers/array_set.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "zshared/containers/bit_set.h"

namespace orx {
namespace {

// Zero or one item passes, and a repeat fails, because mSorted promises strict order.
bool StrictlyAscending(RecID const* p, std::size_t n) {
    for (std::size_t i = 1; i < n; ++i) {
        if (p[i - 1] >= p[i]) return false;
    }
    return true;
}

// Counts past 2^32 - 1 items cannot be numbered by a RecID position.
RecID CheckedCount(std::uint64_t n) {
    if (n > kMaxRecID) throw std::bad_alloc();
    return static_cast<RecID>(n);
}

void SortIds(RecID* p, std::size_t n);

// The members of `other` as an ascending array without repeats, borrowed
// when it already is one, else built in `scratch`.
std::pair<RecID const*, std::size_t> SortedView(ArraySet const& other, std::vector<RecID>& scratch) {
    // The view points into `other` or into `scratch`, so it is valid only while that storage is
    // alive and unchanged.
    if (other.get_IsSorted()) return {other.begin(), other.get_Count()};
    scratch.assign(other.begin(), other.end());
    SortIds(scratch.data(), scratch.size());
    scratch.erase(std::unique(scratch.begin(), scratch.end()), scratch.end());
    return {scratch.data(), scratch.size()};
}

// Ascending sort: std::sort for short arrays, else an LSD radix sort of
// three 11-bit digits (linear; record ids of searches run into millions).
void SortIds(RecID* p, std::size_t n) {
    if (n < 1024) {
        std::sort(p, p + n);
        return;
    }
    constexpr int kDigits = 3, kBits = 11, kBuckets = 1 << kBits;
    std::vector<std::size_t> counts(kDigits * kBuckets, 0);
    // One pass can count all three digits because moving items between buffers never changes how
    // many have a given digit.
    for (std::size_t i = 0; i < n; ++i) {
        RecID v = p[i];
        for (int d = 0; d < kDigits; ++d) ++counts[d * kBuckets + ((v >> (d * kBits)) & (kBuckets - 1))];
    }
    std::unique_ptr<RecID[]> scratch(new RecID[n]);
    RecID* from = p;
    RecID* to = scratch.get();
    for (int d = 0; d < kDigits; ++d) {
        std::size_t* c = counts.data() + d * kBuckets;
        // A pass over a digit shared by all items would only copy them in the same order. Ids all
        // below 2048 thus need the lowest pass alone.
        if (std::find(c, c + kBuckets, n) != c + kBuckets) continue;  // every item has this digit
        std::size_t sum = 0;
        // Turns the counts into the first output index of each bucket: counts 3, 0, 2 become 0, 3,
        // 3.
        for (int k = 0; k < kBuckets; ++k) sum += std::exchange(c[k], sum);
        int shift = d * kBits;
        // Items are taken front to back so that equal digits keep the order of the earlier passes;
        // the sort is right only because each pass is stable.
        for (std::size_t i = 0; i < n; ++i) {
            RecID v = from[i];
            to[c[(v >> shift) & (kBuckets - 1)]++] = v;
        }
        std::swap(from, to);
    }
    // After an odd number of passes the result lies in the scratch buffer and must be copied back.
    if (from != p) std::memcpy(p, from, n * sizeof(RecID));
}

// Merges of two strictly ascending runs. The steps are branch-free: on
// random ids a branch per item is mispredicted half the time. The output
// may be the first run itself for intersection and difference (it never
// overtakes the reading position).
RecID* MergeIntersection(RecID* a, RecID* ae, RecID const* b, RecID const* be) {
    RecID* out = a;
    while (a != ae && b != be) {
        // Both heads are read before the write below, which may land on the slot that a points to.
        RecID x = *a, y = *b;
        *out = x;
        // The item is stored each time, but out moves on only for a match, so a miss is
        // overwritten by the next store. Runs 1 3 5 and 3 5 7 leave 3 5.
        out += x == y;
        a += x <= y;
        b += y <= x;
    }
    return out;
}

// Keeps the items of the first run that the second lacks. When b runs out first, the rest of a has
// nothing to be matched with and is copied whole.
RecID* MergeDifference(RecID* a, RecID* ae, RecID const* b, RecID const* be) {
    RecID* out = a;
    while (a != ae && b != be) {
        RecID x = *a, y = *b;
        *out = x;
        // With x below y, x cannot come later in b, so it stays. With x equal to y, both runs
        // advance and the item is dropped.
        out += x < y;
        a += x <= y;
        b += y <= x;
    }
    while (a != ae) *out++ = *a++;
    return out;
}

// For a short first run against a long second one: each item of the first
// is looked up by a galloping search that starts where the last one ended.
RecID* GallopFilter(RecID* a, RecID* ae, RecID const* b, RecID const* be, bool keepMembers) {
    // Both runs ascend, so the search for the next item can begin at b and never has to go back.
    RecID* out = a;
    for (; a != ae; ++a) {
        RecID x = *a;
        std::size_t step = 1;
        RecID const* lo = b;
        // The step doubles while the probed item is still below x. Looking for 50 in 10, 20, 30
        // and so on probes indexes 1, 3 and 7, then searches between 3 and 7.
        while (lo + step < be && lo[step] < x) {
            lo += step;
            step *= 2;
        }
        // The upper end is clipped because the last probe may lie past the run. Once b reaches be,
        // the remaining items all count as absent.
        b = std::lower_bound(lo, std::min(lo + step + 1, be), x);
        bool member = b != be && *b == x;
        if (member == keepMembers) *out++ = x;
    }
    return out;
}

// Equal heads advance both runs and are written once. `out` needs room for both lengths together
// and must not overlap either input.
RecID* MergeUnion(RecID const* a, RecID const* ae, RecID const* b, RecID const* be, RecID* out) {
    while (a != ae && b != be) {
        RecID x = *a, y = *b;
        *out++ = x < y ? x : y;
        a += x <= y;
        b += y <= x;
    }
    while (a != ae) *out++ = *a++;
    while (b != be) *out++ = *b++;
    return out;
}

}  // namespace

ArraySet::ArraySet(RecID capacity) {
    Reallocate(capacity);
}

ArraySet::ArraySet(Set const& from, RecID maxCount) {
    // get_Count comes before any look at the words: for a bit set whose raw bits were handed out
    // it recounts first, so the array is sized for the real members.
    RecID n = std::min(from.get_Count(), maxCount);
    Reallocate(n);
    if (from.get_Kind() == ESetKind::kArraySet) {
        auto const& a = static_cast<ArraySet const&>(from);
        if (n) std::memcpy(mItems.get(), a.mItems.get(), n * sizeof(RecID));
        mCount = n;
        // The leading part of a strictly ascending array is itself strictly ascending, so a cut
        // copy may keep the mark.
        mSorted = a.mSorted || n <= 1;
        return;
    }
    auto const& b = static_cast<BitSet const&>(from);
    RecID* out = mItems.get();
    if (n == from.get_Count() && !b.get_IsSparse()) {
        // Every member of a set in words: a full word, a dense set's usual
        // one, as 64 ids in a row with no walk over its bits (the loop of
        // a whole table's selection). Counted in a local: a store through
        // `out` could change a member's count.
        std::uint64_t const* words = b.get_Words();
        std::size_t const wordCount = b.get_WordCount();
        RecID count = 0;
        for (std::size_t w = 0; w < wordCount; ++w) {
            std::uint64_t bits = words[w];
            // Word w holds the ids from 64 * w + 1 on, so word 2 starts at 129.
            RecID const first = static_cast<RecID>(w << 6) + 1;
            if (bits == ~std::uint64_t(0)) {
                RecID* const to = out + count;
                for (RecID k = 0; k < 64; ++k) to[k] = first + k;
                count += 64;
                continue;
            }
            // Each round takes the lowest set bit and then clears it. Bits 1 and 3 of word 1 give
            // ids 66 and 68.
            for (; bits != 0; bits &= bits - 1) out[count++] = first + static_cast<RecID>(std::countr_zero(bits));
        }
        // mSorted keeps its initial true, as the ids were written in ascending order.
        mCount = count;
        return;
    }
    if (n == from.get_Count()) {
        // Every member of a sparse set: its blocks in use alone.
        RecID count = 0;
        b.ForEach([out, &count](RecID id) { out[count++] = id; });
        mCount = count;
        return;
    }
    // Only a cut selection gets here: the walk stops after n members and leaves the rest of the
    // set unread.
    for (RecID id = b.FindFirst(); id != 0 && mCount < n; id = b.FindNext(id)) out[mCount++] = id;
}

ArraySet::ArraySet(RecID const* ids, RecID count) {
    Reallocate(count);
    AppendItems(ids, count, false);
}

ArraySet::ArraySet(ArraySet const& other) : Set(other) {
    Reallocate(other.mCount);
    if (other.mCount) std::memcpy(mItems.get(), other.mItems.get(), other.mCount * sizeof(RecID));
    mCount = other.mCount;
    mSorted = other.mSorted;
}

ArraySet& ArraySet::operator=(ArraySet const& other) {
    if (this != &other) {
        // The copy is made first, so a failed allocation leaves this set as it was.
        ArraySet copy(other);
        mItems = std::move(copy.mItems);
        mCount = copy.mCount;
        mCapacity = copy.mCapacity;
        mSorted = copy.mSorted;
    }
    return *this;
}

// Moves the items to a block of exactly `capacity` slots and drops those that do not fit. The
// slots past mCount are left uninitialised and must not be read. The new block is allocated before
// any member changes, so a throw leaves the set intact.
void ArraySet::Reallocate(RecID capacity) {
    std::unique_ptr<RecID[]> fresh(capacity ? new RecID[capacity] : nullptr);
    RecID keep = std::min(mCount, capacity);
    if (keep) std::memcpy(fresh.get(), mItems.get(), keep * sizeof(RecID));
    mItems = std::move(fresh);
    mCapacity = capacity;
    mCount = keep;
    NoteShrunk();
}

void ArraySet::Reserve(std::size_t needed) {
    if (needed <= mCapacity) return;
    // Doubling is done in 64 bits because it could wrap in a RecID. From capacity 10, a need of 11
    // gives 20, while a need of 25 gives 25.
    std::uint64_t grown = mCapacity == 0 ? 10 : std::uint64_t{mCapacity} * 2;
    grown = std::max<std::uint64_t>(grown, needed);
    if (needed > kMaxRecID) throw std::bad_alloc();
    Reallocate(static_cast<RecID>(std::min<std::uint64_t>(grown, kMaxRecID)));
}

void ArraySet::Append(RecID id) {
    Reserve(std::size_t{mCount} + 1);
    // An id equal to the last one also ends the sorted state, since repeats are not strictly
    // ascending.
    if (mSorted && mCount && mItems[mCount - 1] >= id) mSorted = false;
    mItems[mCount++] = id;
}

// `ids` must not point into this set's own items, because Reserve may free that storage before the
// copy. The unnamed last argument is ignored.
void ArraySet::AppendItems(RecID const* ids, RecID count, bool) {
    if (count == 0) return;
    // The order is checked here rather than trusted: a wrong "sorted" mark
    // would make every later binary search answer wrongly.
    Reserve(CheckedCount(std::uint64_t{mCount} + count));
    // Checking the seam and the new run is enough, as the old items are covered by mSorted. Adding
    // 5 6 to 1 5 fails at the seam.
    bool sorted = mSorted && (mCount == 0 || mItems[mCount - 1] < ids[0]) && StrictlyAscending(ids, count);
    std::memcpy(mItems.get() + mCount, ids, count * sizeof(RecID));
    mCount += count;
    mSorted = sorted;
}

// The + 1 turns an index into a position, which leaves 0 free to mean absent. In an unsorted array
// the scan stops at the first of several equal items.
RecID ArraySet::FindIndex(RecID id) const {
    RecID const* b = mItems.get();
    RecID const* e = b + mCount;
    if (mSorted) {
        RecID const* p = std::lower_bound(b, e, id);
        return p != e && *p == id ? static_cast<RecID>(p - b + 1) : 0;
    }
    RecID const* p = std::find(b, e, id);
    return p != e ? static_cast<RecID>(p - b + 1) : 0;
}

bool ArraySet::Include(RecID id) {
    if (!mSorted) {
        if (FindIndex(id)) return false;
        Append(id);
        return true;
    }
    RecID* b = mItems.get();
    std::size_t at = std::lower_bound(b, b + mCount, id) - b;
    if (at < mCount && b[at] == id) return false;
    Reserve(std::size_t{mCount} + 1);
    // Reserve may have moved the items, so the pointer is fetched again; `at` is an index and
    // remains right.
    b = mItems.get();
    std::memmove(b + at + 1, b + at, (mCount - at) * sizeof(RecID));
    b[at] = id;
    ++mCount;
    return true;
}

bool ArraySet::Exclude(RecID id) {
    RecID* b = mItems.get();
    // Removes every occurrence, as an unsorted array may hold repeats. The remaining items keep
    // their order, so a sorted array stays sorted.
    RecID* e = std::remove(b, b + mCount, id);
    RecID removed = static_cast<RecID>((b + mCount) - e);
    mCount -= removed;
    NoteShrunk();
    return removed != 0;
}

void ArraySet::put_ItemAt(RecID position, RecID id) {
    if (position == 0 || position > mCount) return;
    RecID i = position - 1;
    mItems[i] = id;
    if (mSorted) {
        // Only the two neighbours can be out of order with the new item. In 2 5 9, writing 7 at
        // position 2 keeps the mark and writing 9 there clears it. An unsorted array is not tested
        // again, even if the write happens to put it in order.
        mSorted = (i == 0 || mItems[i - 1] < id) && (i + 1 == mCount || id < mItems[i + 1]);
    }
}

void ArraySet::RemoveAt(RecID position, RecID count) {
    if (position == 0 || position > mCount || count == 0) return;
    RecID i = position - 1;
    // Clipping against the items left, rather than adding position and count, avoids a sum that
    // could wrap.
    RecID n = std::min<RecID>(count, mCount - i);
    std::memmove(mItems.get() + i, mItems.get() + i + n, (mCount - i - n) * sizeof(RecID));
    mCount -= n;
    NoteShrunk();
}

void ArraySet::ExcludeRange(RecID from, RecID to) {
    // Both ends belong to the range, and a reversed range removes nothing.
    if (from > to) return;
    RecID* b = mItems.get();
    RecID* e = std::remove_if(b, b + mCount, [=](RecID v) { return v >= from && v <= to; });
    mCount = static_cast<RecID>(e - b);
    NoteShrunk();
}

void ArraySet::Resize(RecID capacity) {
    Reallocate(capacity);
}

void ArraySet::SetItemsCount(RecID count) {
    // Only growth past the capacity reallocates; a smaller count keeps the storage for later use.
    if (count > mCapacity) Reallocate(count);
    if (count > mCount) {
        std::memset(mItems.get() + mCount, 0, (count - mCount) * sizeof(RecID));
        // New items are 0: still strictly ascending only as a single item.
        mSorted = mSorted && mCount == 0 && count == 1;
    }
    mCount = count;
    NoteShrunk();
}

void ArraySet::Sort(bool removeRepeats) {
    RecID* b = mItems.get();
    if (!mSorted) SortIds(b, mCount);
    if (removeRepeats) mCount = static_cast<RecID>(std::unique(b, b + mCount) - b);
    // The order is tested again because repeats may have been kept. After Sort(false), 1 1 2 is in
    // order yet not marked sorted, so FindIndex goes on scanning it.
    mSorted = StrictlyAscending(b, mCount);
}

void ArraySet::Normalize() {
    // The sorted mark already rules out repeats, so a marked array needs no work.
    if (!mSorted) Sort(true);
}

void ArraySet::Union(Set const& other) {
    if (&other == this) {
        Normalize();
        return;
    }
    // MergeUnion needs two strictly ascending runs, so an unsorted set loses its own order and its
    // repeats here.
    Normalize();
    std::vector<RecID> scratch;
    RecID const* o;
    std::size_t on;
    if (other.get_Kind() == ESetKind::kBitSet) {
        auto const& bits = static_cast<BitSet const&>(other);
        scratch.reserve(bits.get_Count());
        // The merge depends on ForEach giving the ids in ascending order.
        bits.ForEach([&](RecID id) { scratch.push_back(id); });
        o = scratch.data();
        on = scratch.size();
    } else {
        std::tie(o, on) = SortedView(static_cast<ArraySet const&>(other), scratch);
    }
    std::size_t total = std::size_t{mCount} + on;
    // The merge needs a buffer of its own because it reads both inputs while writing. At least one
    // slot is allocated, which matches the capacity stored below.
    std::unique_ptr<RecID[]> merged(new RecID[std::max<std::size_t>(CheckedCount(total), 1)]);
    RecID* end = MergeUnion(mItems.get(), mItems.get() + mCount, o, o + on, merged.get());
    mItems = std::move(merged);
    // The capacity counts both inputs, so it exceeds the item count by the shared ids: 1 3 joined
    // with 3 4 gives four slots and three items.
    mCapacity = static_cast<RecID>(std::max<std::size_t>(total, 1));
    mCount = static_cast<RecID>(end - mItems.get());
    mSorted = true;
}

// Filters the items in place, keeping those found in `other` or those not found there. Unlike
// Union it does not normalise this set, so an unsorted array keeps its order and the repeats of
// the items that stay.
void ArraySet::IntersectOrSubtract(Set const& other, bool keepMembers) {
    // A set intersected with itself is unchanged, and subtracted from itself it is empty; neither
    // needs a pass over the items.
    if (&other == this) {
        if (!keepMembers) Clear();
        return;
    }
    RecID* b = mItems.get();
    RecID* e = b + mCount;
    if (other.get_Kind() == ESetKind::kBitSet) {
        auto const& bits = static_cast<BitSet const&>(other);
        e = std::remove_if(b, e, [&](RecID v) { return bits.Contains(v) != keepMembers; });
    } else {
        std::vector<RecID> scratch;
        auto const view = SortedView(static_cast<ArraySet const&>(other), scratch);
        RecID const* o = view.first;
        RecID const* oe = o + view.second;
        std::size_t const on = view.second;
        if (mSorted) {
            // Galloping is chosen only when the other side is more than about 16 times longer.
            // With 100 items here, 1600 on the other side still merge and 1616 gallop.
            if (on / 16 > mCount) {
                e = GallopFilter(b, e, o, oe, keepMembers);
            } else {
                e = keepMembers ? MergeIntersection(b, e, o, oe) : MergeDifference(b, e, o, oe);
            }
        } else {
            // The merges need this side sorted; otherwise each item is looked up in the sorted
            // view by itself.
            e = std::remove_if(b, e, [&](RecID v) { return std::binary_search(o, oe, v) != keepMembers; });
        }
    }
    mCount = static_cast<RecID>(e - b);
    NoteShrunk();
}

void ArraySet::Intersection(Set const& other) {
    IntersectOrSubtract(other, true);
}

void ArraySet::Difference(Set const& other) {
    IntersectOrSubtract(other, false);
}

smart_ptr<Set> ArraySet::Clone() const {
    return smart_ptr<Set>(new ArraySet(*this));
}

smart_ptr<Set> ArraySet::MakeNewEmpty() const {
    return smart_ptr<Set>(new ArraySet());
}

smart_ptr<SetIterator> ArraySet::MakeNewIterator() const {
    // A set that no smart pointer holds (one on the stack) is borrowed:
    // holding it would delete it when the iterator goes.
    if (mRefCount.get() == 0) return smart_ptr<SetIterator>(new ArraySetIterator(*this));
    return smart_ptr<SetIterator>(new ArraySetIterator(smart_ptr<ArraySet const>(this)));
}

// ---- ArraySetIterator ----------------------------------------------------

ArraySetIterator::ArraySetIterator(smart_ptr<ArraySet const> set, RecID step)
    : mHold(set), mSet(set.get()), mStep(step ? step : 1) {}

ArraySetIterator::ArraySetIterator(ArraySet const& set, RecID step) : mSet(&set), mStep(step ? step : 1) {}

// Every move ends here, so mState and mPosition change together. Both ends set the position to 0,
// and only the state tells before from after. The argument has 64 bits so that a position plus a
// step cannot wrap back into the array.
RecID ArraySetIterator::Land(std::uint64_t position) {
    if (position == 0) {
        mState = kBefore;
        mPosition = 0;
        return 0;
    }
    if (position > mSet->get_Count()) {
        mState = kAfter;
        mPosition = 0;
        return 0;
    }
    mState = kOn;
    mPosition = static_cast<RecID>(position);
    return mSet->get_ItemAt(mPosition);
}

RecID ArraySetIterator::First() {
    return Land(1);
}

RecID ArraySetIterator::Next() {
    if (mState == kBefore) return First();
    if (mState == kAfter) return 0;
    return Land(std::uint64_t{mPosition} + mStep);
}

RecID ArraySetIterator::Last() {
    RecID n = mSet->get_Count();
    if (n == 0) return Land(0);
    // Lands on the last position that First and repeated Next would reach. With step 3, 8 items
    // give position 7 and 10 items give position 10.
    return Land(1 + std::uint64_t{(n - 1) / mStep} * mStep);
}

RecID ArraySetIterator::Prev() {
    if (mState == kAfter) return Last();
    if (mState == kBefore) return 0;
    // A position no greater than the step has no earlier row, so the iterator goes before the
    // start; the test also prevents an unsigned wrap.
    return Land(mPosition > mStep ? mPosition - mStep : 0);
}

RecID ArraySetIterator::MoveToPosition(RecID position) {
    return Land(position);
}

// ---- free helpers --------------------------------------------------------

void Append(ArraySet& to, ArraySet const& from) {
    // Appending a set to itself goes through a copy, because growing the array would free the
    // items being read.
    if (&to == &from) {
        ArraySet copy(from);
        to.AppendItems(copy.begin(), copy.get_Count(), copy.get_IsSorted());
        return;
    }
    to.AppendItems(from.begin(), from.get_Count(), from.get_IsSorted());
}

namespace {

template <class Keep>
smart_ptr<ArraySet> KeepRows(ArraySet const& items, RecID itemSize, RecID maxRows, Keep keep) {
    if (itemSize == 0) itemSize = 1;
    // Leftover items that do not fill a row are ignored: 7 items in rows of 3 make 2 rows.
    RecID rowCount = items.get_Count() / itemSize;
    smart_ptr<ArraySet> result(new ArraySet());
    RecID const* p = items.begin();
    RecID taken = 0;
    // p moves in the loop header, so it stays in step with row when a row is skipped. The walk
    // ends once maxRows rows are taken.
    for (RecID row = 1; row <= rowCount && taken < maxRows; ++row, p += itemSize) {
        if (!keep(row)) continue;
        result->AppendItems(p, itemSize, false);
        ++taken;
    }
    return result;
}

}  // namespace

smart_ptr<ArraySet> RemoveItemsExcept(ArraySet const& items, BitSet const& rows, RecID itemSize) {
    return KeepRows(items, itemSize, kMaxRecID, [&](RecID row) { return rows.Contains(row); });
}

smart_ptr<ArraySet> CopyItemsExcept(ArraySet const& items, ArraySet const& rows, RecID itemSize, RecID maxRows) {
    // Listing the numbers in a bit set gives each row at most once and in row order, whatever the
    // order of `rows`: 3, 1, 3 yields row 1 and then row 3. Numbers that are 0 or beyond the last
    // row are dropped.
    BitSet listed(items.get_Count() / (itemSize ? itemSize : 1), rows);
    return KeepRows(items, itemSize, maxRows, [&](RecID row) { return listed.Contains(row); });
}

}  // namespace orx
