// KeyValue_OnIndex_Iterator: the walk over a store's pairs in key order,
// through an iterator of the store's index. The store is not held: the
// iterator must not outlive it.
//
// Between two steps other calls may change the store, splitting and
// merging the index's pages under the walk. The walk keeps the key it
// stands on and, when the store's index changed since its last step, finds
// its place again by that key: the next step gives the first key above it
// (the previous one the last key below it), so no key comes twice in a row
// and every key that stays in the store all along comes once.
#pragma once

#include <cstdint>

#include "indexes/i_index_iterator.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "zshared/containers/noncopyable.h"
#include "zshared/values/value_variant.h"

namespace orx {

class KeyValue_OnIndex_imp;

class KeyValue_OnIndex_Iterator : public I_KeyValueIterator, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp* store);

    void* QueryInterface(unsigned int iid) const override;

    bool First(I_Value*& key, I_Value*& value) override { return MoveAndRead(kFirst, key, &value, nullptr); }
    bool Last(I_Value*&, I_Value*&) override { return false; }
    bool Next(I_Value*& key, I_Value*& value) override { return MoveAndRead(kNext, key, &value, nullptr); }
    bool Prev(I_Value*& key, I_Value*& value) override { return MoveAndRead(kPrev, key, &value, nullptr); }
    bool First_RawValue(I_Value*& key, Value_Variant*& value) override {
        return MoveAndRead(kFirst, key, nullptr, &value);
    }
    bool Last_RawValue(I_Value*&, Value_Variant*&) override { return false; }
    bool Next_RawValue(I_Value*& key, Value_Variant*& value) override {
        return MoveAndRead(kNext, key, nullptr, &value);
    }
    bool Prev_RawValue(I_Value*& key, Value_Variant*& value) override {
        return MoveAndRead(kPrev, key, nullptr, &value);
    }
    bool First() override { return Move(kFirst); }
    bool Last() override { return false; }
    bool Next() override { return Move(kNext); }
    bool Prev() override { return Move(kPrev); }
    void GetCurrentKey(I_Value*& key) override;
    void GetCurrentValue(Value_Variant*& value) override;
    void GetCurrentValues(I_Value*& key, Value_Variant*& value) override;

    // The slot the walk stands on, 0 before the first move and at the end.
    std::uint32_t get_CurrentSlot() const { return mSlot; }

private:
    enum Step { kFirst, kNext, kPrev };
    // Moves the index iterator; true when it stands on a pair.
    bool Move(Step step);
    // A move that hands out the key and the value (or the variant) it finds.
    bool MoveAndRead(Step step, I_Value*& key, I_Value** value, Value_Variant** raw);
    // Places a new index iterator by the kept key after changes; the slot
    // it stands on, 0 when none lies that way.
    RecID Refind(Step step);
    void ReadKey();
    void ReadVariant();

    KeyValue_OnIndex_imp* mStore;
    // Held: a host may let go of the store before its walk, and a walk of
    // a store that went answers why (every move asks the store first).
    smart_ptr<I_KeyValueEx> mHeld;
    smart_ptr<I_IndexIterator> mIndexIterator;
    // The index and its change count at the last step.
    I_Index* mIndex = nullptr;
    std::uint64_t mChanges = 0;
    smart_ptr<I_Value> mKey;
    smart_ptr<I_Value> mValue;
    smart_ptr<Value_Variant> mVariant;
    std::uint32_t mSlot = 0;
};

}  // namespace orx
