// KeyValue_OnIndex_Iterator: the walk over a store's pairs in key order,
// through an iterator of the store's index. The store is not held: the
// iterator must not outlive it.
#pragma once

#include <cstdint>

#include "indexes/i_index_iterator.h"
#include "schema/i_key_value_iterator.h"
#include "zshared/noncopyable.h"
#include "zshared/value_variant.h"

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
    void ReadKey();
    void ReadVariant();

    KeyValue_OnIndex_imp* mStore;
    smart_ptr<I_IndexIterator> mIndexIterator;
    smart_ptr<I_Value> mKey;
    smart_ptr<I_Value> mValue;
    smart_ptr<Value_Variant> mVariant;
    std::uint32_t mSlot = 0;
};

}  // namespace orx
