// I_ValueApproximate: the precision and scale a floating-point value carries
// for its text form and its field's settings, and the process-wide defaults
// a new float or double value starts from.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

// An id of our own: 2203 to 2205 are the date-format faces of date values.
inline constexpr unsigned int IID_I_ValueApproximate = 0x7FFF0004;

class I_ValueApproximate : public I_Unknown {
public:
    virtual std::uint16_t get_Precision() const = 0;
    virtual void put_Precision(std::uint16_t precision) = 0;
    virtual std::uint16_t get_Scale() const = 0;
    virtual void put_Scale(std::uint16_t scale) = 0;
};

// Defaults of new float and double values (significant digits, digits after
// the decimal point).
extern std::uint16_t gFloatDefaultPrecision;
extern std::uint16_t gFloatDefaultScale;
extern std::uint16_t gDoubleDefaultPrecision;
extern std::uint16_t gDoubleDefaultScale;

}  // namespace orx
