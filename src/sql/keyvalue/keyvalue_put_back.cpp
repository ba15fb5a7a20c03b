#include "sql/keyvalue/keyvalue_put_back.h"

namespace orx::zsql {

void KeyValuePutBack::Remember(I_Value const& key) {
    Kept kept{key.Clone(true), nullptr};
    // The store hands out one variant of its own, which its next call
    // changes: the image is copied.
    if (smart_ptr<Value_Variant> held = mStore.Get_Raw(smart_ptr<I_Value const>(&key))) {
        std::string const& image = held->Image();
        kept.value = smart_ptr<Value_Variant>(new Value_Variant());
        kept.value->put_Data(image.data(), static_cast<std::uint32_t>(image.size()));
    }
    mKept.push_back(std::move(kept));
}

void KeyValuePutBack::PutBack() noexcept {
    for (auto it = mKept.rbegin(); it != mKept.rend(); ++it) {
        try {
            smart_ptr<I_Value const> key(it->key.get());
            if (it->value)
                mStore.Upsert_Raw(key, smart_ptr<Value_Variant const>(it->value.get()));
            else
                mStore.Delete(key);
        } catch (...) {
            // The rest is still put back.
        }
    }
    mKept.clear();
}

}  // namespace orx::zsql
