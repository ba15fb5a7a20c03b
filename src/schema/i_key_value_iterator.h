// I_KeyValueIterator (interface id 0x480): a forward walk over the pairs of
// a key-value store in key order. The key and value objects it hands out
// belong to the iterator and change with its next move. Other calls may
// change the store between two moves: a move goes on from the key the walk
// stood on, so no key comes twice in a row and a key that stays in the
// store all along comes once; keys added or deleted meanwhile may or may
// not be seen. It must not outlive its store.
#pragma once

#include "zshared/system/i_unknown.h"
#include "zshared/values/i_value.h"

namespace orx {

class Value_Variant;

class I_KeyValueIterator : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x480;

    // Each move answers whether it found a pair; the key and the value it
    // contains are handed out. Last always answers false: a walk cannot
    // start from the end.
    virtual bool First(I_Value*& key, I_Value*& value) = 0;
    virtual bool Last(I_Value*& key, I_Value*& value) = 0;
    virtual bool Next(I_Value*& key, I_Value*& value) = 0;
    virtual bool Prev(I_Value*& key, I_Value*& value) = 0;
    // The same, handing out the variant the value was read into.
    virtual bool First_RawValue(I_Value*& key, Value_Variant*& value) = 0;
    virtual bool Last_RawValue(I_Value*& key, Value_Variant*& value) = 0;
    virtual bool Next_RawValue(I_Value*& key, Value_Variant*& value) = 0;
    virtual bool Prev_RawValue(I_Value*& key, Value_Variant*& value) = 0;
    // Moves without reading anything.
    virtual bool First() = 0;
    virtual bool Last() = 0;
    virtual bool Next() = 0;
    virtual bool Prev() = 0;
    // What the current pair holds; without one the arguments stay as they are.
    virtual void GetCurrentKey(I_Value*& key) = 0;
    virtual void GetCurrentValue(Value_Variant*& value) = 0;
    virtual void GetCurrentValues(I_Value*& key, Value_Variant*& value) = 0;
};

}  // namespace orx
