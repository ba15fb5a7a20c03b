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

protected:
    ~I_FldBlob() = default;
};

}  // namespace orx
