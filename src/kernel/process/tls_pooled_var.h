// TLS_Pooled_Var: one heap object of type T per thread, owned by the thread.
//
// Used for the per-thread system localizable object; the thread gives its
// object back with SafeRelease before it ends (the task workers do).
#pragma once

#include "zshared/threads/tls_var.h"

namespace orx {

template <class T>
class TLS_Pooled_Var : public TLS_Var {
public:
    TLS_Pooled_Var() = default;
    ~TLS_Pooled_Var() override { SafeRelease(); }

    T* get() const { return static_cast<T*>(get_raw()); }

    // Stores `object` for the calling thread, destroying the one it replaces.
    void put(T* object) {
        T* old = get();
        put_raw(object);
        if (old != object) delete old;
    }

    // Destroys the calling thread's object, if any, and clears its value.
    void SafeRelease() { put(nullptr); }
};

}  // namespace orx
