// KeyValuePutBack: what one KEYVALUE statement changed in its store, so
// that a pair the store refuses part way leaves the store as it was before
// the statement (all or nothing, as every data change).
//
// Before each change but the statement's last, Remember keeps the key and
// what it held then (nothing, or its value's byte image); a refused change
// changes nothing itself, so the last needs no record. PutBack restores the
// kept pairs newest first: a key that held nothing goes, the others get
// their old image back. A key met twice is thus put back to its state
// before the first change.
#pragma once

#include <vector>

#include "schema/i_key_value_ex.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/values/i_value.h"
#include "zshared/values/value_variant.h"

namespace orx::zsql {

class KeyValuePutBack {
public:
    explicit KeyValuePutBack(I_KeyValueEx& store) : mStore(store) {}

    void Remember(I_Value const& key);
    // Best effort: the store's refusal that called for it is the error the
    // statement reports.
    void PutBack() noexcept;

private:
    struct Kept {
        smart_ptr<I_Value> key;
        smart_ptr<Value_Variant> value;  // null: the key held nothing
    };
    I_KeyValueEx& mStore;
    std::vector<Kept> mKept;
};

}  // namespace orx::zsql
