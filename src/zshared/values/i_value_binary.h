// I_ValueBinary: the byte face of a binary value. put_Data copies bytes in
// (growing the buffer when needed) and sets the data length; get_Data copies
// at most the given count out and answers how many it copied.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

inline constexpr unsigned int IID_I_ValueBinary = 2202;

class I_ValueBinary : public I_Unknown {
public:
    virtual std::uint32_t get_Data(std::uint8_t* outBuffer, std::uint32_t inSize) const = 0;
    virtual void put_Data(std::uint8_t const* inData, std::uint32_t inSize) = 0;
};

}  // namespace orx
