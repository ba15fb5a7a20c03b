// Value sorters: building an index from stored values gathers (record id,
// index form) items in one memory buffer, sorts them by value and then by
// record id, and hands them to the index in that order, so pages fill from
// left to right. A full buffer is flushed the same way and reused.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "indexes/i_index.h"
#include "zshared/values/i_value.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/types.h"

namespace orx {

class I_ValueSorter : public I_Unknown {
public:
    // Sizes the buffer for `count` items within the memory budget.
    virtual void Init(std::uint64_t count) = 0;
    // Flushes first when the item would not fit.
    virtual void Add(I_Value* value, RecID recID) = 0;
    // Sorts and hands every item to the index; leaves the sorter empty.
    virtual void FinalFlushToIndex() = 0;
    // True when the index got words, not records (its record count is the
    // builder's to correct).
    virtual bool get_ByWords() const = 0;
};

// Whether index building may use value sorters at all, and for by-words
// string indexes.
extern std::atomic<bool> gIndex_Opt3_Allowed;
extern std::atomic<bool> gIndex_Opt4_Allowed;
// Bytes one sorter may plan for its items and their pointers; 0 means half
// of the machine's physical memory.
extern std::atomic<std::uint64_t> gValueSorter_MemoryLimit;

std::uint64_t getTotalSystemMemory();
// The budget in force: the setting, or half of physical memory.
std::uint64_t ValueSorterMemoryBudget();

// Items of fixed size in slots of the item size, heap-sorted in place.
class ValueSorter_InPlace : public I_ValueSorter, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    ValueSorter_InPlace(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap);
    ~ValueSorter_InPlace() override;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    void Init(std::uint64_t count) override;
    void Add(I_Value* value, RecID recID) override;
    void FinalFlushToIndex() override;
    bool get_ByWords() const override { return false; }

    virtual bool EnoughSpaceFor(I_Value const* value) const;
    virtual void AddImp(I_Value const* value, RecID recID);
    virtual std::uint64_t CalcBuffSize() const { return mBufferSize; }
    virtual std::uint64_t CalcMaxPairs() const { return mBufferSize / mItemSize + 1; }
    virtual void QSort();
    virtual bool Invariant() const;

    std::uint32_t get_Capacity() const { return mCapacity; }
    std::uint32_t get_Count() const { return mCount; }
    std::uint32_t get_ItemSize() const { return mItemSize; }

protected:
    // Empties the buffer; the derived sorters drop their pointers here too.
    virtual void Reset_();
    std::uint64_t BytesLeft_() const { return static_cast<std::uint64_t>(mBufferEnd - mWritePos); }
    void AllocateBuffer_(std::uint64_t count);
    // A pair the buffer can never take goes to the index at once.
    void AddDirect_(I_Value const* value, RecID recID);

    smart_ptr<I_Index> mIndex;
    bool mSwap;
    smart_ptr<I_Value> mWorkValue;
    std::uint32_t mValueSize = 0;
    std::uint32_t mItemSize = 0;
    std::uint32_t mExtraPerItem = 0;
    std::unique_ptr<char[]> mScratch;
    std::uint64_t mBufferSize;
    std::uint32_t mCapacity = 0;
    std::unique_ptr<char[]> mBuffer;
    char* mBufferEnd = nullptr;
    std::uint32_t mCount = 0;
    char* mWritePos = nullptr;

private:
    void SiftDown_(char* items, std::uint32_t root, std::uint32_t n);
    bool Less_(char const* a, char const* b) const;
};

// Items packed back to back; only pointers to them are sorted, on worker
// tasks from gQSort_ItemsToUseThreads pointers on.
class ValueSorter_Indirect : public ValueSorter_InPlace {
public:
    ValueSorter_Indirect(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap);

    void Init(std::uint64_t count) override;
    void FinalFlushToIndex() override;
    void AddImp(I_Value const* value, RecID recID) override;
    std::uint64_t CalcBuffSize() const override { return mBufferSize / 10 * 9; }
    std::uint64_t CalcMaxPairs() const override { return mBufferSize / (mItemSize + 8) + 1; }
    void QSort() override;

    virtual void ArrayOfPointers_Prepare() {}
    virtual void ArrayOfPointers_Cleanup() {}
    virtual void AddValueToIndex(I_Value const* value, RecID recID) { mIndex->AddPair(value, recID); }
    // Hands the sorted items to the index in one pass where the index can
    // take them so; false when they must go pair by pair.
    virtual bool LoadSortedIntoIndex() { return false; }

protected:
    void Reset_() override;

    std::vector<char*> mPointers;
};

// The sorter for the index's value type, or null when pairs should be
// added one at a time. `size` is not used.
smart_ptr<I_ValueSorter> CreateValueSorter(smart_ptr<I_Index> index, std::uint64_t size);

}  // namespace orx
