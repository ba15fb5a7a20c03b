// orx::Array: the growable, 1-based, reference-counted array of the system,
// with an ownership mode fixed at construction and two policies that say
// what an item is (raw pointer, smart pointer, class value, plain value) and
// what happens to the slot a removal vacates at the end of the items.
#pragma once

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>

#include "zshared/system/i_unknown.h"

namespace orx {

enum Ownership : std::uint32_t {
    kNotOwnItems = 0,
    kOwnItems = 1,
};

// ---- item policies -----------------------------------------------------------
// Each says how an owning array disposes of an item. New slots are
// value-initialised (null, zero or default-constructed) in every policy.

// Raw pointers to objects that an owning array deletes. Pointers to
// characters are text buffers made with new[], and go with delete[].
template <class T>
struct PtrItems {
    static void Dispose(T& slot) {
        T p = slot;
        // Cleared first, so the slot never dangles even if the destructor
        // reaches back into the array.
        slot = nullptr;
        if constexpr (kIsTextBuffer) {
            delete[] p;
        } else {
            delete p;
        }
    }

private:
    using Pointee = std::remove_cv_t<std::remove_pointer_t<T>>;
    static constexpr bool kIsTextBuffer =
        std::is_same_v<Pointee, char> || std::is_same_v<Pointee, char16_t> ||
        std::is_same_v<Pointee, unsigned short> || std::is_same_v<Pointee, wchar_t>;
};

// smart_ptr items: disposing gives the array's reference back.
template <class T>
struct SmartPtrItems {
    static void Dispose(T& slot) { slot = nullptr; }
};

// Class values, or raw pointers that are never deleted.
template <class T>
struct ClassItems {
    static void Dispose(T&) {}
};

// Plain values.
template <class T>
struct NativeItems {
    static void Dispose(T&) {}
};

// ---- range policies ----------------------------------------------------------

// The vacated slot keeps what it held.
template <class T>
struct RPNothing {
    static void Vacate(T&) {}
};

// The vacated slot is reset to an empty item (a smart pointer lets go).
template <class T>
struct RPSetZero {
    static void Vacate(T& slot) { slot = T(); }
};

// Owns its storage; owns its items when made with kOwnItems. Only the
// reference count is thread-safe; every other operation needs the owner's
// lock when the array is shared between threads.
template <class T, class ItemPolicy, class RangePolicy>
class Array : private ItemPolicy, private RangePolicy, public I_Unknown {
public:
    Array(std::uint32_t capacity, Ownership ownership) : mCapacity(capacity), mOwnership(ownership) {
        if (capacity > 0) mItems = MakeSlots(capacity);
    }

    // A copy holds the same items but never owns them.
    Array(Array const& other)
        : I_Unknown(), mCount(other.mCount), mCapacity(other.mCapacity), mOwnership(kNotOwnItems) {
        if (mCapacity > 0) {
            mItems = MakeSlots(mCapacity);
            std::copy(other.mItems, other.mItems + other.mCount, mItems);
        }
    }
    Array& operator=(Array const&) = delete;

    ~Array() override {
        if (IsOwner()) DisposeItems();
        FreeSlots();
    }

    // ---- I_Unknown
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int iid) const override {
        return InterfaceTableQueryInterface(this, GetInterfaceTable(), iid);
    }
    static InterfaceEntry const* GetInterfaceTable() {
        static InterfaceEntry const table[] = {{1, InterfaceOffset<Array, I_Unknown>()}, {0, 0}};
        return table;
    }

    // ---- reading
    std::uint32_t get_Count() const { return mCount; }
    std::uint32_t get_Capacity() const { return mCapacity; }
    Ownership get_Ownership() const { return mOwnership; }
    // 1-based, unchecked.
    T& get_ItemAt(std::uint32_t index) { return mItems[index - 1]; }
    T const& get_ItemAt(std::uint32_t index) const { return mItems[index - 1]; }

    // 1-based index of the first item equal to `item`, or 0.
    std::uint32_t FindIndex(T item) const {
        for (std::uint32_t i = 0; i < mCount; ++i) {
            if (mItems[i] == item) return i + 1;
        }
        return 0;
    }
    bool Include(T item) const { return FindIndex(item) != 0; }

    // ---- adding
    void AddItem(T item) {
        GrowWhenFull();
        mItems[mCount] = std::move(item);
        ++mCount;
    }

    // Position 0 puts the item first; a position at or past the count appends.
    void InsertAfterAt(T item, std::uint32_t position) {
        std::uint32_t p = std::min(position, mCount);
        GrowWhenFull();
        std::move_backward(mItems + p, mItems + mCount, mItems + mCount + 1);
        mItems[p] = std::move(item);
        ++mCount;
    }

    // ---- removing
    // `keep` stops an owning array from disposing of the item, so that the
    // caller can take it over. Indices 0 and past the count are ignored.
    void RemoveItemAt(std::uint32_t index, bool keep) {
        if (index == 0 || index > mCount) return;
        if (IsOwner() && !keep) ItemPolicy::Dispose(mItems[index - 1]);
        std::move(mItems + index, mItems + mCount, mItems + index - 1);
        RangePolicy::Vacate(mItems[mCount - 1]);
        --mCount;
    }

    void RemoveItem(T item, bool keep) {
        std::uint32_t index = FindIndex(item);
        if (index != 0) RemoveItemAt(index, keep);
    }

    // ---- storage
    // Gives the storage exactly `capacity` slots, keeping at most that many
    // items; an owning array disposes of the items that no longer fit.
    void Resize(std::uint32_t capacity) {
        if (capacity == 0) {
            if (mItems && IsOwner()) DisposeItems();
            FreeSlots();
            return;
        }
        T* fresh = MakeSlots(capacity);  // before any field changes
        std::uint32_t kept = std::min(mCount, capacity);
        // Items move into the new block; text and class items are not copied.
        std::move(mItems, mItems + kept, fresh);
        if (IsOwner()) DisposeRange(kept, mCount);
        FreeSlots();
        mItems = fresh;
        mCount = kept;
        mCapacity = capacity;
    }

    // Sets the count, growing the storage to exactly `count` slots when it is
    // too small. Cutting items off disposes of them in an owning array.
    // Spare slots that become items again are reset to empty first: one that
    // a removal left behind may still hold an item that lives elsewhere in the
    // array (or was already disposed of), and exposing it would let the array
    // dispose of that object twice.
    void SetItemsCount(std::uint32_t count) {
        if (mCapacity < count) {
            Resize(count);
        } else if (count < mCount) {
            if (IsOwner()) DisposeRange(count, mCount);
        } else {
            std::fill(mItems + mCount, mItems + count, T());
        }
        mCount = count;
    }

    // Disposes of the items when owning and frees the storage.
    void DisposeItems() {
        if (IsOwner()) DisposeRange(0, mCount);
        FreeSlots();
    }

private:
    bool IsOwner() const { return mOwnership != kNotOwnItems; }

    static T* MakeSlots(std::uint32_t n) { return new T[n](); }

    // Frees the block; its slots' destructors release smart pointers and
    // destroy class items in any mode.
    void FreeSlots() {
        delete[] mItems;
        mItems = nullptr;
        mCount = 0;
        mCapacity = 0;
    }

    // Disposes of the items in the 0-based slots [from, to), ascending.
    void DisposeRange(std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) ItemPolicy::Dispose(mItems[i]);
    }

    void GrowWhenFull() {
        if (mCount != mCapacity) return;
        // Doubling keeps an array below 2^31 items.
        if (mCount >= 0x80000000u) throw std::bad_alloc();
        Resize(mCount == 0 ? 10 : 2 * mCount);
    }

    T* mItems = nullptr;
    std::uint32_t mCount = 0;
    std::uint32_t mCapacity = 0;
    Ownership mOwnership;
};

}  // namespace orx
