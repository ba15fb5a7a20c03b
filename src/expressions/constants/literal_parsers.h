// The readers of typed numeric literals (the literal's 8-bit text). None of
// them fails: text that is no number gives 0, false or 0.0.
#pragma once

#include <string_view>

namespace orx {

// True for "true" or "on" in any case (the whole text), else for a signed
// decimal number other than 0.
bool string2bool(std::string_view text);
// Signed decimal: white space and one sign allowed, stops at the first
// non-digit; beyond the 64-bit range gives the nearest limit.
long long string_2_vint64(std::string_view text);
// Unsigned decimal; a minus negates modulo 2^64 (-1 is the largest value);
// beyond 64 bits gives the largest value.
unsigned long long string_2_vuint64(std::string_view text);
// Decimal floating point with an optional exponent; "inf", "nan" as the
// number readers of the system read them.
double string_2_double(std::string_view text);

}  // namespace orx
