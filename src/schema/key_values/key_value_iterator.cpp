/*
 * Walks a key-value store in key order, one pair per step, through an iterator of the store's
 * index. A step goes through Move, which takes the slot the index names and reads its key into
 * mKey; the value is read from that slot only when the caller asks for it. When the index object
 * or its change count differs from the last step, Refind makes a new index iterator from mKey in
 * place of the old one. First has to come before Next or Prev, which answer false while no slot is
 * held.
 */
#include "schema/key_values/key_value_iterator.h"

#include "indexes/i_index.h"
#include "indexes/index_imp.h"
#include "kernel/errors/exceptions.h"
#include "schema/key_values/key_value_on_index_imp.h"

namespace orx {

KeyValue_OnIndex_Iterator::KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp* store)
    : mStore(store),
      mHeld(store),
      mKey(store->MakeNewKeyByStructureMaxAllocated()),
      mVariant(new Value_Variant(store->get_Localizable())) {}

void* KeyValue_OnIndex_Iterator::QueryInterface(unsigned int iid) const {
    if (iid == kIID || iid == 1) return static_cast<I_KeyValueIterator*>(const_cast<KeyValue_OnIndex_Iterator*>(this));
    return nullptr;
}

bool KeyValue_OnIndex_Iterator::Move(Step step) {
    auto serial = mStore->Serial();
    I_Index* index = mStore->get_Index();
    if (!index) {
        // Closed, or thrown out: nothing to walk.
        mIndexIterator = nullptr;
        mSlot = 0;
        return false;
    }
    bool moved = index != mIndex || mStore->get_IndexChanges() != mChanges;
    RecID slot = 0;
    if (step == kFirst) {
        mIndexIterator = index->MakeNewIndexIterator();
        slot = mIndexIterator ? mIndexIterator->FirstPair() : 0;
    } else if (mSlot == 0 || !mIndexIterator) {
        slot = 0;
    } else if (moved) {
        slot = Refind(step);
    } else {
        slot = step == kNext ? mIndexIterator->NextPair() : mIndexIterator->PrevPair();
    }
    mIndex = index;
    mChanges = mStore->get_IndexChanges();
    // A slot the store does not have is damage: the walk ends there.
    if (slot > mStore->get_PhysicalSlotCount())
        throw xKeyValueError(0x69509, mStore->get_Name(), String("the index names slot ") << slot);
    mSlot = slot;
    // The key stays with the walk, to find its place by after changes.
    if (mSlot != 0) ReadKey();
    return mSlot != 0;
}

// With keys a, b and d and the walk on b, kNext lands on d and kPrev on a, whether or not b is
// still there: kPrev first lands on b, or on d when b is gone, and steps back once.
RecID KeyValue_OnIndex_Iterator::Refind(Step step) {
    auto* index = dynamic_cast<Index_Imp*>(mStore->get_Index());
    if (!index) return 0;
    if (step == kNext) {
        mIndexIterator = index->MakeNewIndexIteratorAt(*mKey, false);
        return mIndexIterator ? mIndexIterator->get_RecID() : 0;
    }
    // The last key below: the one before the first that is not below.
    mIndexIterator = index->MakeNewIndexIteratorAt(*mKey, true);
    if (mIndexIterator) return mIndexIterator->PrevPair();
    mIndexIterator = index->MakeNewIndexIterator();
    return mIndexIterator ? mIndexIterator->LastPair() : 0;
}

void KeyValue_OnIndex_Iterator::ReadKey() { mIndexIterator->get_Value(*mKey); }

void KeyValue_OnIndex_Iterator::ReadVariant() { mStore->ReadValue(mSlot, *mVariant); }

bool KeyValue_OnIndex_Iterator::MoveAndRead(Step step, I_Value*& key, I_Value** value, Value_Variant** raw) {
    auto serial = mStore->Serial();
    if (!Move(step)) return false;
    ReadVariant();
    key = mKey.get();
    if (raw) *raw = mVariant.get();
    if (value) {
        // A NULL is handed out as the variant itself. mValue keeps the object alive behind the raw
        // pointer the caller gets, until the next such read.
        mValue = mVariant->get_IsNull() ? smart_ptr<I_Value>(mVariant.get()) : mVariant->get_HeldValue();
        *value = mValue.get();
    }
    return true;
}

void KeyValue_OnIndex_Iterator::GetCurrentKey(I_Value*& key) {
    if (mSlot == 0) return;
    key = mKey.get();
}

void KeyValue_OnIndex_Iterator::GetCurrentValue(Value_Variant*& value) {
    if (mSlot == 0) return;
    auto serial = mStore->Serial();
    if (mStore->get_Index() != mIndex || mStore->get_IndexChanges() != mChanges) {
        // The slot may have gone to another key since: ask by the key.
        std::uint32_t slot = mStore->get_Index() ? mStore->FindSlot(*mKey) : 0;
        if (slot == 0) return;
        // mChanges stays as it was, so the next Move still finds its place by key instead of
        // stepping the outdated index iterator.
        mSlot = slot;
    }
    ReadVariant();
    value = mVariant.get();
}

void KeyValue_OnIndex_Iterator::GetCurrentValues(I_Value*& key, Value_Variant*& value) {
    GetCurrentKey(key);
    GetCurrentValue(value);
}

}  // namespace orx
