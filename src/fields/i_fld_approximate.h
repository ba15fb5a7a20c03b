// I_FldApproximate (interface id 0x261): the precision and scale settings
// of a floating-point field.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

class I_FldApproximate : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x261;
    virtual std::uint16_t get_Precision() const = 0;
    virtual std::uint16_t put_Precision(std::uint16_t precision) = 0;
    virtual std::uint16_t get_Scale() const = 0;
    virtual std::uint16_t put_Scale(std::uint16_t scale) = 0;
};

}  // namespace orx
