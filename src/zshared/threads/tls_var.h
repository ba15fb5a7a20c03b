// Thread-local variables over POSIX thread-specific keys.
//
// A key per variable instance (unlike `thread_local`, which is per
// declaration), so templates can have many instances. By default no
// per-thread destructor runs at thread exit: the owner frees its thread's
// cell through SafeRelease, which the thread end hooks do for the kernel's
// variables. A variable whose cell any host thread may make (one that never
// runs the hooks) names a destructor instead, which frees what a thread still
// holds when it ends.
#pragma once

#include <pthread.h>

#include "zshared/containers/noncopyable.h"

namespace orx {

// Owns one thread-specific key for the life of the variable.
class TLS_Var : noncopyable {
public:
    TLS_Var() : TLS_Var(nullptr) {}
    // `atThreadEnd` gets each thread's value that is not null when the
    // thread ends.
    explicit TLS_Var(void (*atThreadEnd)(void*)) { mValid = pthread_key_create(&mKey, atThreadEnd) == 0; }
    virtual ~TLS_Var() {
        if (mValid) pthread_key_delete(mKey);
    }

    // The calling thread's raw value (null when it has none).
    void* get_raw() const { return mValid ? pthread_getspecific(mKey) : nullptr; }
    void put_raw(void* p) const {
        if (mValid) pthread_setspecific(mKey, p);
    }

private:
    pthread_key_t mKey{};
    bool mValid = false;
};

// A plain value per thread, kept in a heap cell made on the thread's first
// write. Reading a thread that never wrote gives T{}.
template <class T>
class TLS_SimpleType_Var : public TLS_Var {
public:
    TLS_SimpleType_Var() = default;
    ~TLS_SimpleType_Var() override { SafeRelease(); }

    T get_value() const {
        T* cell = static_cast<T*>(get_raw());
        return cell ? *cell : T{};
    }
    bool has_value() const { return get_raw() != nullptr; }

    void set_value(T v) {
        T* cell = static_cast<T*>(get_raw());
        if (!cell) {
            cell = new T(v);
            put_raw(cell);
        } else {
            *cell = v;
        }
    }

    // Frees the calling thread's cell, if any.
    void SafeRelease() {
        T* cell = static_cast<T*>(get_raw());
        if (cell) {
            put_raw(nullptr);
            delete cell;
        }
    }
};

}  // namespace orx
