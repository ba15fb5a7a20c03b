// GTLS_Var: a process-wide value with a private copy per kernel thread.
//
// On a thread whose kernel-thread mark is set, reads and writes go to that
// thread's copy (0 until the thread synchronises or writes); on any other
// thread they go to the process-wide value. The log modes are built on it,
// so a worker can change its own modes without touching anyone else's.
#pragma once

#include <atomic>

#include "zshared/threads/kernel_thread.h"
#include "zshared/threads/tls_var.h"

namespace orx {

template <class T>
class GTLS_Var : noncopyable {
public:
    explicit GTLS_Var(T initial = T{}) : mGlobal(initial) {}

    T get_value() const {
        if (IsThisZKernelThread()) return mThreadCopy.get_value();
        return mGlobal.load(std::memory_order_relaxed);
    }

    void set_value(T v) {
        if (IsThisZKernelThread())
            mThreadCopy.set_value(v);
        else
            mGlobal.store(v, std::memory_order_relaxed);
    }

    // Frees the calling kernel thread's copy; nothing elsewhere.
    void SafeRelease() {
        if (IsThisZKernelThread()) mThreadCopy.SafeRelease();
    }

    // The process-wide value, whatever thread asks.
    T get_global_value() const { return mGlobal.load(std::memory_order_relaxed); }
    void set_global_value(T v) { mGlobal.store(v, std::memory_order_relaxed); }

    // Copies the process-wide value into the calling thread's copy.
    void SynchWithGlobal() { mThreadCopy.set_value(get_global_value()); }

    // True when the calling thread has a copy of its own.
    bool has_thread_copy() const { return mThreadCopy.has_value(); }

private:
    // Atomic because host threads read and write it without a lock.
    std::atomic<T> mGlobal;
    TLS_SimpleType_Var<T> mThreadCopy;
};

}  // namespace orx
