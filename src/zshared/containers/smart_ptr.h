// Intrusive reference-counting pointer over I_Unknown objects.
//
// Every assignment takes the new reference before it gives the old one
// back, so self-assignment never lets the count reach 0. A move behaves as
// a copy: the source keeps its pointer and its reference.
#pragma once

#include <cstddef>
#include <utility>

namespace orx {

template <class T>
class smart_ptr {
public:
    smart_ptr() noexcept = default;
    smart_ptr(std::nullptr_t) noexcept {}
    smart_ptr(T* p) noexcept : mPtr(p) {
        if (mPtr) mPtr->AddRef();
    }
    smart_ptr(smart_ptr const& o) noexcept : mPtr(o.mPtr) {
        if (mPtr) mPtr->AddRef();
    }
    smart_ptr(smart_ptr&& o) noexcept : smart_ptr(static_cast<smart_ptr const&>(o)) {}
    template <class U>
    smart_ptr(smart_ptr<U> const& o) noexcept : smart_ptr(o.get()) {}

    ~smart_ptr() {
        if (mPtr) mPtr->Release();
    }

    smart_ptr& operator=(T* p) noexcept {
        if (p) p->AddRef();
        T* old = mPtr;
        mPtr = p;
        if (old) old->Release();
        return *this;
    }
    smart_ptr& operator=(smart_ptr const& o) noexcept { return *this = o.mPtr; }
    smart_ptr& operator=(smart_ptr&& o) noexcept { return *this = o.mPtr; }
    template <class U>
    smart_ptr& operator=(smart_ptr<U> const& o) noexcept {
        T* p = o.get();
        return *this = p;
    }
    smart_ptr& operator=(std::nullptr_t) noexcept { return *this = static_cast<T*>(nullptr); }

    T* get() const noexcept { return mPtr; }
    T* operator->() const noexcept { return mPtr; }
    T& operator*() const noexcept { return *mPtr; }
    explicit operator bool() const noexcept { return mPtr != nullptr; }

    friend bool operator==(smart_ptr const& a, smart_ptr const& b) noexcept { return a.mPtr == b.mPtr; }
    friend bool operator==(smart_ptr const& a, std::nullptr_t) noexcept { return a.mPtr == nullptr; }

private:
    T* mPtr = nullptr;
};

// Takes the first reference of a new object: `auto p = make_smart(new X)`.
template <class T>
smart_ptr<T> make_smart(T* p) {
    return smart_ptr<T>(p);
}

}  // namespace orx
