// MemPtr: the sole owner of a heap block of elements whose size is set at
// run time. Allocate zeroes (or default-constructs) every element; Grow
// never shrinks.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "zshared/containers/noncopyable.h"

namespace orx {

template <class T>
class MemPtr : noncopyable {
public:
    MemPtr() = default;
    explicit MemPtr(std::uint32_t n) { Allocate(n); }
    ~MemPtr() { Free(); }

    // Discards the old block and makes n zeroed elements (n = 0: no block).
    void Allocate(std::uint32_t n) {
        T* fresh = n ? MakeBlock(n) : nullptr;
        Free();
        mData = fresh;
        mCount = n;
    }

    // Enlarges the block to n elements keeping the old ones; zeroes the rest.
    // Only for trivially copyable element types.
    void Grow(std::uint32_t n) {
        static_assert(std::is_trivially_copyable_v<T>, "Grow copies bytes");
        if (n <= mCount) return;
        T* fresh = MakeBlock(n);
        if (mCount) std::memcpy(static_cast<void*>(fresh), mData, sizeof(T) * mCount);
        Free();
        mData = fresh;
        mCount = n;
    }

    T* get() const { return mData; }
    std::uint32_t count() const { return mCount; }
    T& operator[](std::uint32_t i) const { return mData[i]; }

    // Hands the block to the caller, who frees it with delete[].
    T* release() {
        T* p = mData;
        mData = nullptr;
        mCount = 0;
        return p;
    }

    // The element pointer and the count, read directly by the holder.
    T* mData = nullptr;
    std::uint32_t mCount = 0;

private:
    static T* MakeBlock(std::uint32_t n) { return new T[n](); }

    void Free() {
        if (!mData) return;
        if constexpr (!std::is_trivially_destructible_v<T>) {
            // Elements go from the last to the first.
            for (std::uint32_t i = mCount; i > 0; --i) mData[i - 1] = T();
        }
        delete[] mData;
        mData = nullptr;
        mCount = 0;
    }
};

}  // namespace orx
