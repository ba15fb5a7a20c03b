/*
 * Gathers pairs of record id and index form in a buffer sized from a memory budget, sorts them and
 * feeds them to an index. Init must come first to make the buffer; Add then fills it and flushes
 * when an item does not fit, and the caller ends with FinalFlushToIndex for the remainder. One
 * sorter moves whole slots in a heap sort, the other packs items and sorts pointers to them. The
 * factory at the end picks a sorter by the type of the index's base value.
 */
#include "indexes/building/value_sorter.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "indexes/compare_values.h"
#include "indexes/building/value_sorter_str.h"
#include "zshared/values/field_types.h"

namespace orx {

std::atomic<bool> gIndex_Opt3_Allowed{true};
std::atomic<bool> gIndex_Opt4_Allowed{true};
std::atomic<std::uint64_t> gValueSorter_MemoryLimit{0};

std::uint64_t getTotalSystemMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return std::uint64_t(1) << 30;  // unknown: plan for 1 GiB
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

std::uint64_t ValueSorterMemoryBudget() {
    // Read once, so that the test and the result use the same setting even if another thread
    // changes it.
    std::uint64_t limit = gValueSorter_MemoryLimit.load();
    return limit ? limit : getTotalSystemMemory() / 2;
}

namespace {

// Empties the sorter however the flush ends.
template <class F>
class OnExit {
public:
    explicit OnExit(F f) : mF(f) {}
    ~OnExit() { mF(); }
    OnExit(OnExit const&) = delete;
    OnExit& operator=(OnExit const&) = delete;

private:
    F mF;
};

RecID RecIdAt(char const* p) { return CompareValues::RecIdOf(p); }

}  // namespace

// ---- ValueSorter_InPlace ------------------------------------------------------

ValueSorter_InPlace::ValueSorter_InPlace(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap)
    : mIndex(std::move(index)), mSwap(swap), mBufferSize(bufferSize) {
    I_Value* base = mIndex ? mIndex->get_BaseValue() : nullptr;
    if (base) mWorkValue = base->Clone(false);
    mValueSize = mWorkValue ? mWorkValue->get_Allocated() : 0;
    // Four bytes of record id precede the value: an 8-byte value makes a 12-byte item.
    mItemSize = mValueSize + 4;
    mScratch.reset(new char[mItemSize]);
}

ValueSorter_InPlace::~ValueSorter_InPlace() = default;

void ValueSorter_InPlace::AllocateBuffer_(std::uint64_t count) {
    std::uint64_t perItem = std::uint64_t(mItemSize) + mExtraPerItem;
    std::uint64_t budget = ValueSorterMemoryBudget();
    std::uint64_t capacity = count;
    // With 12-byte items, 8 extra bytes each, a budget of 1000 and a count of 100, 2000 exceeds
    // 1000, so the capacity is 1000 / 20 = 50. The buffer then takes 600 bytes and leaves 400 for
    // the extras. The second test also catches counts above the budget whose product wraps past 64
    // bits.
    if (perItem * count > budget || count > budget) capacity = budget / perItem;
    // At least one item, so that every Add has a place after a flush; the
    // count of items is 32-bit.
    capacity = std::clamp<std::uint64_t>(capacity, 1, std::numeric_limits<std::uint32_t>::max() / 2);
    mCapacity = static_cast<std::uint32_t>(capacity);
    mBufferSize = std::uint64_t(mItemSize) * mCapacity;
    mBuffer.reset(new char[mBufferSize]);
    mBufferEnd = mBuffer.get() + mBufferSize;
    mWritePos = mBuffer.get();
    mCount = 0;
}

void ValueSorter_InPlace::Init(std::uint64_t count) { AllocateBuffer_(count); }

void ValueSorter_InPlace::Add(I_Value* value, RecID recID) {
    if (!value || !mWorkValue) return;
    // A NULL has no index form: the index only counts it.
    if (value->get_IsNull()) {
        mIndex->AddPair(value, recID);
        return;
    }
    // The flush empties the buffer, so a second refusal means that the item cannot be held at all,
    // and it goes straight to the index.
    if (!EnoughSpaceFor(value)) FinalFlushToIndex();
    if (EnoughSpaceFor(value))
        AddImp(value, recID);
    else
        AddDirect_(value, recID);
}

void ValueSorter_InPlace::AddDirect_(I_Value const* value, RecID recID) { mIndex->AddPair(value, recID); }

bool ValueSorter_InPlace::EnoughSpaceFor(I_Value const* value) const {
    if (!mBuffer || mCount >= mCapacity) return false;
    std::uint64_t need = std::uint64_t(value->get_ByteLengthForIndex()) + 4;
    // A slot holds at most the item size; a longer form never goes in.
    if (need > mItemSize) return false;
    return need <= BytesLeft_();
}

void ValueSorter_InPlace::AddImp(I_Value const* value, RecID recID) {
    std::memcpy(mWritePos, &recID, 4);
    value->CopyToIndex(mWritePos + 4, mSwap);
    // Whole slots, so the heap sort can swap items of one size.
    mWritePos += mItemSize;
    ++mCount;
}

// Ties fall back to the record id, so equal values come out in record order although a heap sort
// is not stable.
bool ValueSorter_InPlace::Less_(char const* a, char const* b) const {
    int r = mWorkValue->CompareIndexValues(a + 4, b + 4, mSwap);
    if (r != 0) return r < 0;
    return RecIdAt(a) < RecIdAt(b);
}

// Expects the subtrees below root to be heaps already, with the largest item on top, and restores
// that order for the first n slots by moving the larger child up.
void ValueSorter_InPlace::SiftDown_(char* items, std::uint32_t root, std::uint32_t n) {
    for (;;) {
        // 64 bits wide, so that the byte offset child * mItemSize does not wrap in a buffer over 4
        // GiB.
        std::uint64_t child = 2 * std::uint64_t(root) + 1;
        if (child >= n) return;
        char* c = items + child * mItemSize;
        if (child + 1 < n && Less_(c, c + mItemSize)) {
            ++child;
            c += mItemSize;
        }
        char* r = items + std::uint64_t(root) * mItemSize;
        if (!Less_(r, c)) return;
        std::memcpy(mScratch.get(), r, mItemSize);
        std::memcpy(r, c, mItemSize);
        std::memcpy(c, mScratch.get(), mItemSize);
        root = static_cast<std::uint32_t>(child);
    }
}

void ValueSorter_InPlace::QSort() {
    char* items = mBuffer.get();
    std::uint32_t n = mCount;
    if (n < 2) return;
    // Slots from n / 2 on have no children and are heaps already: for n = 5 only slots 1 and 0 are
    // sifted.
    for (std::uint32_t i = n / 2; i-- > 0;) SiftDown_(items, i, n);
    // The largest remaining item moves to the end and the heap shrinks by one, which leaves the
    // slots ascending.
    for (std::uint32_t end = n - 1; end > 0; --end) {
        char* last = items + std::uint64_t(end) * mItemSize;
        std::memcpy(mScratch.get(), items, mItemSize);
        std::memcpy(items, last, mItemSize);
        std::memcpy(last, mScratch.get(), mItemSize);
        SiftDown_(items, 0, end);
    }
}

// The buffer and its capacity stay, ready for the next items.
void ValueSorter_InPlace::Reset_() {
    mCount = 0;
    mWritePos = mBuffer.get();
}

void ValueSorter_InPlace::FinalFlushToIndex() {
    if (mCount == 0) return;
    // Declared before the sort, so that an exception from AddPair also leaves the sorter empty;
    // items not yet handed over are then dropped.
    OnExit reset([this] { Reset_(); });
    QSort();
    char const* p = mBuffer.get();
    for (std::uint32_t i = 0; i < mCount; ++i, p += mItemSize) {
        mWorkValue->CopyFromIndex(p + 4, mSwap);
        mIndex->AddPair(mWorkValue.get(), RecIdAt(p));
    }
}

// Needs a nonzero buffer size, so a sorter constructed with size 0 does not meet it before Init.
bool ValueSorter_InPlace::Invariant() const {
    std::uint64_t allocated = mBuffer ? static_cast<std::uint64_t>(mBufferEnd - mBuffer.get()) : 0;
    return mValueSize < mBufferSize && mBufferSize != 0 && mValueSize < mItemSize && allocated <= mBufferSize &&
           mBuffer.get() <= mBufferEnd && mBuffer.get() <= mWritePos && mWritePos <= mBufferEnd;
}

// ---- ValueSorter_Indirect -----------------------------------------------------

ValueSorter_Indirect::ValueSorter_Indirect(smart_ptr<I_Index> index, std::uint64_t bufferSize, bool swap)
    : ValueSorter_InPlace(std::move(index), bufferSize, swap) {
    // One pointer per item counts against the budget. AllocateBuffer_ reads this, so it must be
    // set before Init.
    mExtraPerItem = 8;
}

void ValueSorter_Indirect::Init(std::uint64_t count) {
    AllocateBuffer_(count);
    // AddImp writes by index, not push_back, so a place for every item up to the capacity must
    // exist beforehand.
    mPointers.assign(mCapacity, nullptr);
}

void ValueSorter_Indirect::AddImp(I_Value const* value, RecID recID) {
    mPointers[mCount] = mWritePos;
    std::memcpy(mWritePos, &recID, 4);
    mWritePos += 4;
    // Advances by the bytes written, not by a whole slot, so items vary in length and only
    // mPointers can find them again.
    mWritePos += value->CopyToIndex(mWritePos, mSwap);
    ++mCount;
}

void ValueSorter_Indirect::QSort() {
    // Stops at mCount: entries beyond it may be null or left from an earlier filling.
    sort_on_task_manager(mPointers.data(), mPointers.data() + mCount, CompareValues(mWorkValue.get()));
}

void ValueSorter_Indirect::Reset_() {
    ValueSorter_InPlace::Reset_();
    ArrayOfPointers_Cleanup();
}

void ValueSorter_Indirect::FinalFlushToIndex() {
    if (mCount == 0) return;
    OnExit reset([this] { Reset_(); });
    // Comes before the sort because a derived sorter may only now build its pointers from the
    // buffer, as the string sorter does.
    ArrayOfPointers_Prepare();
    QSort();
    // Needs the sorted pointers. On false, every item still goes in below, one pair at a time.
    if (LoadSortedIntoIndex()) return;
    for (std::uint32_t i = 0; i < mCount; ++i) {
        char const* p = mPointers[i];
        mWorkValue->CopyFromIndex(p + 4, mSwap);
        AddValueToIndex(mWorkValue.get(), RecIdAt(p));
    }
}

// ---- the factory --------------------------------------------------------------

smart_ptr<I_ValueSorter> CreateValueSorter(smart_ptr<I_Index> index, std::uint64_t /*size*/) {
    if (!gIndex_Opt3_Allowed.load() || !index) return nullptr;
    I_Value* base = index->get_BaseValue();
    if (!base) return nullptr;
    switch (base->get_Type()) {
        case kTypeLLong:
        case kTypeULLong:
        case kTypeFloat:
        case kTypeDouble:
        case kTypeMoney: return new ValueSorter_Indirect(index, 0, false);
        case kTypeString:
        case kTypeVarChar:
        case kTypeText: {
            auto* words = static_cast<I_IndexByWords*>(index->QueryInterface(I_IndexByWords::kIID));
            if (words && words->get_IndexByWords()) {
                // Null rather than the whole-string sorter, whose items would hold entire strings
                // where this index takes words.
                if (!gIndex_Opt4_Allowed.load()) return nullptr;
                return new ValueSorter_Indirect_StrByWords(index, 0, false);
            }
            return new ValueSorter_Indirect_Str(index, 0, false);
        }
        default: return nullptr;
    }
}

}  // namespace orx
