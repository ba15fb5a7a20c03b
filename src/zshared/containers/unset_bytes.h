// UnsetBytes: a byte vector whose growth leaves the new bytes unset, for a
// buffer that is written over right after it grows (a copy of cells or of
// pages): a resize then costs no pass of zeros before the copy's own.
#pragma once

#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace orx {

// std::allocator, except that a value made without arguments is default-
// initialised: left unset for a byte.
template <class T>
struct LeftUnsetAllocator : std::allocator<T> {
    using value_type = T;
    LeftUnsetAllocator() noexcept = default;
    template <class U>
    LeftUnsetAllocator(LeftUnsetAllocator<U> const&) noexcept {}
    template <class U>
    struct rebind {
        using other = LeftUnsetAllocator<U>;
    };

    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U)) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T, class U>
bool operator==(LeftUnsetAllocator<T> const&, LeftUnsetAllocator<U> const&) noexcept {
    return true;
}

using UnsetBytes = std::vector<char, LeftUnsetAllocator<char>>;

}  // namespace orx
