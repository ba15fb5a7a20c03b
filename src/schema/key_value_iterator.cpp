/*
 * Walks a store's index and turns the slot number found with each key into the stored value. Move
 * steps the index iterator and keeps the slot in mSlot; ReadKey then takes the key from the
 * iterator's position and ReadVariant fetches the value by that slot. Both fill objects made once
 * in the constructor, so a key or variant pointer handed out earlier shows the new pair after the
 * next read. Moves and reads run under the lock that the store's Serial gives.
 */
#include "schema/key_value_iterator.h"

#include "indexes/i_index.h"
#include "kernel/exceptions.h"
#include "schema/key_value_on_index_imp.h"

namespace orx {

KeyValue_OnIndex_Iterator::KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp* store)
    : mStore(store),
      mIndexIterator(store->get_Index() ? store->get_Index()->MakeNewIndexIterator() : nullptr),
      mKey(store->MakeNewKeyByStructureMaxAllocated()),
      mVariant(new Value_Variant(store->get_Localizable())) {}

void* KeyValue_OnIndex_Iterator::QueryInterface(unsigned int iid) const {
    if (iid == kIID || iid == 1) return static_cast<I_KeyValueIterator*>(const_cast<KeyValue_OnIndex_Iterator*>(this));
    return nullptr;
}

bool KeyValue_OnIndex_Iterator::Move(Step step) {
    if (!mIndexIterator) return false;
    auto serial = mStore->Serial();
    RecID slot = 0;
    switch (step) {
        case kFirst: slot = mIndexIterator->FirstPair(); break;
        // With mSlot at 0, before the first move or past an end, kNext and kPrev answer 0 without
        // touching the index iterator; kFirst starts the walk again.
        case kNext: slot = mSlot ? mIndexIterator->NextPair() : 0; break;
        case kPrev: slot = mSlot ? mIndexIterator->PrevPair() : 0; break;
    }
    // A slot the store does not have is damage: the walk ends there.
    if (slot > mStore->get_PhysicalSlotCount())
        throw xKeyValueError(0x69509, mStore->get_Name(), String("the index names slot ") << slot);
    mSlot = slot;
    return mSlot != 0;
}

void KeyValue_OnIndex_Iterator::ReadKey() { mIndexIterator->get_Value(*mKey); }

void KeyValue_OnIndex_Iterator::ReadVariant() { mStore->ReadValue(mSlot, *mVariant); }

bool KeyValue_OnIndex_Iterator::MoveAndRead(Step step, I_Value*& key, I_Value** value, Value_Variant** raw) {
    if (!Move(step)) return false;
    auto serial = mStore->Serial();
    ReadKey();
    ReadVariant();
    key = mKey.get();
    if (raw) *raw = mVariant.get();
    if (value) {
        // A null variant is handed out itself, so the caller gets an object to ask rather than a
        // null pointer. mValue holds the reference that keeps *value alive until a later move
        // replaces it.
        mValue = mVariant->get_IsNull() ? smart_ptr<I_Value>(mVariant.get()) : mVariant->get_HeldValue();
        *value = mValue.get();
    }
    return true;
}

void KeyValue_OnIndex_Iterator::GetCurrentKey(I_Value*& key) {
    // Off a pair the caller's pointer is left as it was, not set to null.
    if (mSlot == 0) return;
    auto serial = mStore->Serial();
    ReadKey();
    key = mKey.get();
}

void KeyValue_OnIndex_Iterator::GetCurrentValue(Value_Variant*& value) {
    if (mSlot == 0) return;
    auto serial = mStore->Serial();
    ReadVariant();
    value = mVariant.get();
}

void KeyValue_OnIndex_Iterator::GetCurrentValues(I_Value*& key, Value_Variant*& value) {
    GetCurrentKey(key);
    GetCurrentValue(value);
}

}  // namespace orx
