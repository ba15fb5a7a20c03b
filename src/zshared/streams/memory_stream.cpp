/*
 * Reads and writes share one position in the buffer, and Seek, DoPut and DoGet keep it at or below
 * the buffer's size.
 */
#include "zshared/streams/memory_stream.h"

#include <cstring>

namespace orx {

// Null bytes give an empty stream, whatever n says.
Memory_Stream::Memory_Stream(std::uint8_t const* bytes, std::size_t n)
    : mBytes(bytes, bytes + (bytes ? n : 0)) {}

std::uint64_t Memory_Stream::Seek(std::uint64_t offset, ESeekMode mode) {
    std::uint64_t target = SeekTarget(mPosition, mBytes.size(), offset, mode);
    if (target == kSeekFailed || target > mBytes.size()) return kSeekFailed;
    mPosition = static_cast<std::size_t>(target);
    return target;
}

void Memory_Stream::Clear() {
    mBytes.clear();
    mPosition = 0;
    mLastError = 0;
    mLastCount = 0;
}

std::uint32_t Memory_Stream::DoPut(std::uint8_t const* bytes, std::uint32_t n) {
    std::size_t end = mPosition + n;
    // With 10 bytes held and the position at 8, putting 5 grows the buffer to 13: two bytes are
    // overwritten, three are new.
    if (end > mBytes.size()) mBytes.resize(end);
    std::memcpy(mBytes.data() + mPosition, bytes, n);
    mPosition = end;
    return n;
}

std::uint32_t Memory_Stream::DoGet(std::uint8_t* bytes, std::uint32_t n) {
    // Cannot wrap, since the position never passes the size.
    std::size_t left = mBytes.size() - mPosition;
    std::uint32_t count = left < n ? static_cast<std::uint32_t>(left) : n;
    if (count) std::memcpy(bytes, mBytes.data() + mPosition, count);
    mPosition += count;
    return count;
}

}  // namespace orx
