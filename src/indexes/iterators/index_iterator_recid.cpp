/*
 * Walks a BitSet of record ids as if it were an index whose key and record id are the same number.
 * mCurrent is the whole position: 0 means none, and FirstPair or LastPair must set it before the
 * stepping methods or FindForward can move.
 */
#include "indexes/iterators/index_iterator_recid.h"

#include "zshared/values/value_factory.h"

namespace orx {

namespace {
constexpr std::uint32_t kTypeULong = 9;
}

IndexIterator_RecID::IndexIterator_RecID(smart_ptr<BitSet> records) : mRecords(std::move(records)) {}

smart_ptr<I_Value> IndexIterator_RecID::get_BaseValue() {
    if (!mBase) mBase = internal::CreateValue(kTypeULong, 0);
    return mBase;
}

smart_ptr<I_IndexIterator> IndexIterator_RecID::Clone() const {
    smart_ptr<IndexIterator_RecID> copy(new IndexIterator_RecID(mRecords));
    copy->mCurrent = mCurrent;
    return smart_ptr<I_IndexIterator>(copy.get());
}

// Positions carry over only between iterators on the very same BitSet object; otherwise this one
// stays where it was.
bool IndexIterator_RecID::Assign(I_IndexIterator const& other) {
    auto const* same = dynamic_cast<IndexIterator_RecID const*>(&other);
    if (!same || same->mRecords.get() != mRecords.get()) return false;
    mCurrent = same->mCurrent;
    return true;
}

RecID IndexIterator_RecID::FirstPair() { return mCurrent = mRecords ? mRecords->FindFirst() : 0; }

RecID IndexIterator_RecID::LastPair() { return mCurrent = mRecords ? mRecords->FindLast() : 0; }

RecID IndexIterator_RecID::NextPair(bool* newKey) {
    if (newKey) *newKey = true;
    return mCurrent = mRecords && mCurrent != 0 ? mRecords->FindNext(mCurrent) : 0;
}

RecID IndexIterator_RecID::PrevPair(bool* newKey) {
    if (newKey) *newKey = true;
    return mCurrent = mRecords && mCurrent != 0 ? mRecords->FindPrev(mCurrent) : 0;
}

RecID IndexIterator_RecID::FindForward(I_Value const& key, bool* atEnd) {
    if (atEnd) *atEnd = false;
    RecID target = key.get_IsNull() ? 0 : key.get_ULong();
    // Searching after target - 1 lets target itself be found. With records 3, 7 and 9 and the
    // position on 3, key 8 moves to 9 and gives 0 without the end flag; key 9 then matches. The
    // position never moves back.
    if (mCurrent != 0 && mCurrent < target && mRecords) mCurrent = mRecords->FindNext(target - 1);
    if (mCurrent == 0) {
        if (atEnd) *atEnd = true;
        return 0;
    }
    return mCurrent == target ? mCurrent : 0;
}

}  // namespace orx
