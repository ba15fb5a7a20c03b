// ArraySet: record ids kept as an array of items by position from 1, and its
// iterator. Searches answer ascending arrays; sorts and ordered selections
// answer arrays in their own order, and join rows keep repeats and 0 items,
// so the array holds any sequence and knows whether it is strictly
// ascending. Set algebra uses linear merges when both sides are sorted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "zshared/containers/set.h"

namespace orx {

class BitSet;

// Owns its items. Capacity grows 10, then doubling, as items are appended;
// Resize sets it exactly.
class ArraySet final : public Set {
    ORX_IMPLEMENT_REFCOUNT

    explicit ArraySet(RecID capacity = 0);
    // At most maxCount ids of `from`: a BitSet's in ascending order, an
    // ArraySet's in item order.
    explicit ArraySet(Set const& from, RecID maxCount = kMaxRecID);
    ArraySet(RecID const* ids, RecID count);
    ArraySet(ArraySet const& other);
    ArraySet& operator=(ArraySet const& other);
    ~ArraySet() override = default;

    ESetKind get_Kind() const override { return ESetKind::kArraySet; }
    RecID get_Count() const override { return mCount; }
    bool get_IsEmpty() const override { return mCount == 0; }

    // Binary search when sorted, else a scan.
    bool Contains(RecID id) const override { return FindIndex(id) != 0; }
    // A sorted array stays sorted (the id goes to its place); otherwise an
    // absent id is appended.
    bool Include(RecID id) override;
    bool Exclude(RecID id) override;
    void AppendItems(RecID const* ids, RecID count, bool sorted) override;
    void Clear() override { mCount = 0; mSorted = true; }

    void Union(Set const& other) override;
    void Intersection(Set const& other) override;
    void Difference(Set const& other) override;

    smart_ptr<Set> Clone() const override;
    smart_ptr<Set> MakeNewEmpty() const override;
    smart_ptr<SetIterator> MakeNewIterator() const override;

    // Items by position, from 1. get_ItemAt answers 0 outside 1..count.
    RecID get_ItemAt(RecID position) const {
        return position == 0 || position > mCount ? 0 : mItems[position - 1];
    }
    void put_ItemAt(RecID position, RecID id);
    RecID const* begin() const { return mItems.get(); }
    RecID const* end() const { return mItems.get() + mCount; }
    // Writable items; the array then no longer counts as sorted.
    RecID* get_Items() {
        mSorted = mCount <= 1;
        return mItems.get();
    }

    // Appends at the end, repeats and 0 included.
    void Append(RecID id);
    // 1-based position of the first item equal to id, 0 when none.
    RecID FindIndex(RecID id) const;
    // Removes count items from position on (clipped to the items there).
    void RemoveAt(RecID position, RecID count = 1);
    // Removes every item in from..to.
    void ExcludeRange(RecID from, RecID to);

    RecID get_Capacity() const { return mCapacity; }
    // Exactly `capacity` slots; items past it are dropped.
    void Resize(RecID capacity);
    // Sets the item count; new items are 0; storage grows to exactly n.
    void SetItemsCount(RecID count);

    // Ascending order; with removeRepeats equal items are kept once.
    void Sort(bool removeRepeats = false);
    // True when the items are known to be strictly ascending.
    bool get_IsSorted() const { return mSorted; }

private:
    // Zero or one item is always strictly ascending.
    void NoteShrunk() {
        if (mCount <= 1) mSorted = true;
    }
    void Reserve(std::size_t needed);
    void Reallocate(RecID capacity);
    // Brings the items to ascending order without repeats.
    void Normalize();
    void IntersectOrSubtract(Set const& other, bool keepMembers);

    std::unique_ptr<RecID[]> mItems;
    RecID mCount = 0;
    RecID mCapacity = 0;
    bool mSorted = true;
};

// Walks an ArraySet by position, `step` items at a time (join rows hold
// several ids per row). Items may be 0, so get_Position tells "on an item"
// (not 0) from "past the end" (0).
class ArraySetIterator final : public SetIterator {
    ORX_IMPLEMENT_REFCOUNT

    explicit ArraySetIterator(smart_ptr<ArraySet const> set, RecID step = 1);
    // Borrows: the caller keeps the set alive.
    explicit ArraySetIterator(ArraySet const& set, RecID step = 1);

    RecID First() override;
    RecID Next() override;
    RecID Last() override;
    RecID Prev() override;
    RecID get_Current() const override { return mSet->get_ItemAt(mPosition); }
    RecID get_Position() const { return mPosition <= mSet->get_Count() ? mPosition : 0; }
    RecID get_Step() const { return mStep; }
    // Stands on a position (from 1) and answers its item; 0 when past the end.
    RecID MoveToPosition(RecID position);

private:
    enum State : std::uint8_t { kBefore, kOn, kAfter };
    RecID Land(std::uint64_t position);

    smart_ptr<ArraySet const> mHold;
    ArraySet const* mSet;
    RecID mStep;
    RecID mPosition = 0;
    State mState = kBefore;
};

// Appends every item of `from` to `to`, keeping order and repeats.
void Append(ArraySet& to, ArraySet const& from);

// Rows of itemSize items: a new array holding, in row order, the rows whose
// numbers (from 1) are members of `rows` (itemSize 1: plain items).
smart_ptr<ArraySet> RemoveItemsExcept(ArraySet const& items, BitSet const& rows, RecID itemSize);
// The same with the row numbers listed in an ArraySet, and at most maxRows rows.
smart_ptr<ArraySet> CopyItemsExcept(ArraySet const& items, ArraySet const& rows, RecID itemSize,
                                    RecID maxRows = kMaxRecID);

}  // namespace orx
