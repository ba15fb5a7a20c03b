// The base of every reference-counted interface, and the table lookup that
// answers QueryInterface.
//
// Rules: an implementation starts with a count of 0; AddRef and Release are
// const and atomic and return the new count; the Release that reaches 0
// deletes the object. QueryInterface adds no reference.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orx {

class I_Unknown {
public:
    virtual ~I_Unknown() = default;
    virtual std::uint32_t AddRef() const = 0;
    virtual std::uint32_t Release() const = 0;
    virtual void* QueryInterface(unsigned int iid) const = 0;
};

// One row of an interface table: the interface id and the offset of that
// interface's sub-object inside the implementing object. A table ends with
// a row whose id is 0.
struct InterfaceEntry {
    unsigned int iid;
    std::ptrdiff_t offset;
};

// Looks `iid` up in `table` and returns `object` adjusted by the row's
// offset, or null when the table has no such row. Adds no reference.
void* InterfaceTableQueryInterface(void const* object, InterfaceEntry const* table,
                                   unsigned int iid);

// The offset of interface I inside class C, for interface tables.
template <class C, class I>
std::ptrdiff_t InterfaceOffset() {
    alignas(C) static char probe[sizeof(C)];
    C* c = reinterpret_cast<C*>(probe);
    return reinterpret_cast<char*>(static_cast<I*>(c)) - reinterpret_cast<char*>(c);
}

// The atomic counter that implementations embed.
class RefCount {
public:
    std::uint32_t Increment() const { return mCount.fetch_add(1, std::memory_order_seq_cst) + 1; }
    std::uint32_t Decrement() const { return mCount.fetch_sub(1, std::memory_order_seq_cst) - 1; }
    std::uint32_t get() const { return mCount.load(std::memory_order_seq_cst); }
    // Takes a reference unless the count already reached 0 (the object is
    // being deleted on another thread): what a list of objects that do not
    // own their entries hands out.
    bool IncrementIfAlive() const {
        std::uint32_t n = mCount.load(std::memory_order_seq_cst);
        while (n != 0)
            if (mCount.compare_exchange_weak(n, n + 1, std::memory_order_seq_cst)) return true;
        return false;
    }

private:
    mutable std::atomic<std::uint32_t> mCount{0};
};

}  // namespace orx

// Defines AddRef and Release over a RefCount member named mRefCount.
#define ORX_IMPLEMENT_REFCOUNT                                          \
public:                                                                 \
    std::uint32_t AddRef() const override { return mRefCount.Increment(); } \
    std::uint32_t Release() const override {                           \
        std::uint32_t n = mRefCount.Decrement();                        \
        if (n == 0) delete this;                                        \
        return n;                                                       \
    }                                                                   \
    bool AddRefIfAlive() const { return mRefCount.IncrementIfAlive(); } \
                                                                        \
private:                                                                \
    ::orx::RefCount mRefCount;                                          \
                                                                        \
public:
