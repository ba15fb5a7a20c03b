// Memory_Stream: a binary stream over a growable byte buffer in memory, for
// serialising values and reading them back without a file.
#pragma once

#include <cstdint>
#include <vector>

#include "zshared/streams/binary_stream.h"

namespace orx {

// Owns its buffer. Writes overwrite at the position and extend the buffer at
// the end; reads stop at the end. Seek cannot move past the end, so a bad
// offset never makes the buffer grow. Not thread-safe.
class Memory_Stream : public Binary_Stream {
    ORX_IMPLEMENT_REFCOUNT
public:
    Memory_Stream() = default;
    // A stream positioned at 0 over a copy of the given bytes.
    Memory_Stream(std::uint8_t const* bytes, std::size_t n);

    void* QueryInterface(unsigned int iid) const override {
        return StreamQueryInterface(this, iid);
    }

    std::uint64_t get_ByteSize() const override { return mBytes.size(); }
    std::uint64_t Seek(std::uint64_t offset, ESeekMode mode) override;
    std::uint64_t Tell() const override { return mPosition; }
    void Flush() override {}
    void Close() override {}

    std::uint8_t const* get_Data() const { return mBytes.data(); }
    std::vector<std::uint8_t> const& get_Bytes() const { return mBytes; }
    // Empties the buffer, rewinds and clears the last error.
    void Clear();

protected:
    std::uint32_t DoPut(std::uint8_t const* bytes, std::uint32_t n) override;
    std::uint32_t DoGet(std::uint8_t* bytes, std::uint32_t n) override;

private:
    std::vector<std::uint8_t> mBytes;
    std::size_t mPosition = 0;
};

}  // namespace orx
