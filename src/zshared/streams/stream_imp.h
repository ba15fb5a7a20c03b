// Stream_Imp: the error state shared by every stream class, and the raw
// transfer hooks (DoPut, DoGet) through which a concrete stream moves bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "zshared/streams/i_stream.h"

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

    // Texts longer than this go to the raw put in several writes, so that the
    // byte count of one write never overflows 32 bits.
    static constexpr std::uint32_t kChunk = 1u << 20;

    // Hands `size` bytes to target's raw put, kChunk bytes at a time.
    static void PutInChunks(I_OStream& target, std::uint8_t const* bytes, std::size_t size);

    // QueryInterface for a stream class S: I_Unknown, I_Stream and whichever
    // of the input and output faces S has. The faces share their bases
    // virtually, so the casts find the sub-objects; an offset table cannot.
    template <class S>
    static void* StreamQueryInterface(S const* stream, unsigned int iid) {
        auto* self = const_cast<S*>(stream);
        switch (iid) {
            case 1:
                return static_cast<I_Unknown*>(self);
            case IID_I_Stream:
                return static_cast<I_Stream*>(self);
            case IID_I_OStream:
                if constexpr (std::is_base_of_v<I_OStream, S>) return static_cast<I_OStream*>(self);
                return nullptr;
            case IID_I_IStream:
                if constexpr (std::is_base_of_v<I_IStream, S>) return static_cast<I_IStream*>(self);
                return nullptr;
            default:
                return nullptr;
        }
    }

    std::uint32_t mLastError = 0;
    std::uint32_t mLastCount = 0;
};

}  // namespace orx
