// Stream_Imp: the error state shared by every stream class, and the raw
// transfer hooks (DoPut, DoGet) through which a concrete stream moves bytes.
#pragma once

#include <cstdint>

#include "zshared/i_stream.h"

namespace orx {

// Keeps the last error and the last count. Not thread-safe.
class Stream_Imp : public virtual I_Stream {
public:
    std::uint32_t get_LastError() const override { return mLastError; }
    std::uint32_t get_LastCount() const override { return mLastCount; }
    void Reset() override { mLastError = 0; }

protected:
    // Move up to n bytes at the stream's position; answer the count moved.
    virtual std::uint32_t DoPut(std::uint8_t const* bytes, std::uint32_t n) = 0;
    virtual std::uint32_t DoGet(std::uint8_t* bytes, std::uint32_t n) = 0;

    // The position Seek gives from `position` in a stream of `size` bytes,
    // or kSeekFailed when the move falls before the start or the mode is
    // unknown. Moves past the end are left to the caller to judge.
    static std::uint64_t SeekTarget(std::uint64_t position, std::uint64_t size,
                                    std::uint64_t offset, ESeekMode mode);

    std::uint32_t mLastError = 0;
    std::uint32_t mLastCount = 0;
};

}  // namespace orx
