// UnsetBytes: a byte buffer whose growth leaves the new bytes unset, for a
// buffer that is written over right after it grows (a copy of cells or of
// pages): a resize costs no pass of zeros before the copy's own, and a
// growth moves the bytes held in one copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>

namespace orx {

class UnsetBytes {
public:
    UnsetBytes() = default;
    UnsetBytes(UnsetBytes const& other) { *this = other; }
    UnsetBytes(UnsetBytes&& other) noexcept { *this = std::move(other); }
    UnsetBytes& operator=(UnsetBytes const& other) {
        if (this == &other) return *this;
        clear();
        resize(other.mSize);
        if (mSize != 0) std::memcpy(mBytes.get(), other.mBytes.get(), mSize);
        return *this;
    }
    UnsetBytes& operator=(UnsetBytes&& other) noexcept {
        if (this == &other) return *this;
        mBytes = std::move(other.mBytes);
        mSize = other.mSize;
        mCapacity = other.mCapacity;
        other.mSize = other.mCapacity = 0;
        return *this;
    }

    std::size_t size() const { return mSize; }
    std::size_t capacity() const { return mCapacity; }
    bool empty() const { return mSize == 0; }
    char* data() { return mBytes.get(); }
    char const* data() const { return mBytes.get(); }
    // Empty, keeping its room.
    void clear() { mSize = 0; }
    void reserve(std::size_t bytes) {
        if (bytes <= mCapacity) return;
        std::unique_ptr<char[]> grown(new char[bytes]);
        if (mSize != 0) std::memcpy(grown.get(), mBytes.get(), mSize);
        mBytes = std::move(grown);
        mCapacity = bytes;
    }
    // Bytes past the old size are unset; room grows at least twofold.
    void resize(std::size_t bytes) {
        if (bytes > mCapacity) reserve(std::max(bytes, 2 * mCapacity));
        mSize = bytes;
    }

private:
    std::unique_ptr<char[]> mBytes;
    std::size_t mSize = 0;
    std::size_t mCapacity = 0;
};

}  // namespace orx
