// I_FldBlob (interface id 603): what a BLOB-like field (BLOB, text,
// picture) tells its storage: the segment size its segment file is made with.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"

namespace orx {

class I_FldBlob {
public:
    static constexpr unsigned int kIID = 603;
    virtual std::uint32_t get_SegmentSize() const = 0;
    // The BLOB of the current value: its size in bytes, and its bytes read
    // into or written from a buffer (answering the bytes moved).
    virtual std::uint32_t get_DataSize() const { return 0; }
    virtual std::uint32_t ReadData(char* /*buffer*/, std::uint32_t /*size*/) const { return 0; }
    virtual std::uint32_t WriteData(char const* /*buffer*/, std::uint32_t /*size*/) { return 0; }

protected:
    ~I_FldBlob() = default;
};

}  // namespace orx
