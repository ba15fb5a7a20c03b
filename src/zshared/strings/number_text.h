// Decimal texts of numbers in UTF-16 and the reading of numbers from UTF-16
// text. The writers put the text and a terminating zero into the caller's
// buffer and return the address of that zero; the buffer must hold
// kMaxNumberText units. The readers never fail: they read what they can.
#pragma once

namespace orx {

// Longest text a writer below produces, terminating zero included.
inline constexpr int kMaxNumberText = 32;

char16_t* u_ltou(long v, char16_t* buf) noexcept;
char16_t* u_ultous(unsigned long v, char16_t* buf) noexcept;
char16_t* u_lltou(long long v, char16_t* buf) noexcept;
char16_t* u_ulltous(unsigned long long v, char16_t* buf) noexcept;
// The shortest text that reads back as the same double ("1.5", "100",
// "1e+300"); "nan", "inf" and "-inf" for the special values.
char16_t* u_ftos(double v, char16_t* buf) noexcept;

// Readers: leading white space is skipped, then an optional sign and the
// digits up to the first other character; no digits give 0, a null text 0.
// When `end` is given it receives the address after the last unit read.
//
// Signed readers hold a number that is too long at the 64-bit limits.
long u_utol(char16_t const* s, char16_t const** end = nullptr) noexcept;
long long u_utoll(char16_t const* s, char16_t const** end = nullptr) noexcept;
// Unsigned readers: a minus sign negates modulo 2^64; a number that is too
// long gives the largest 64-bit value.
unsigned long u_ustoul(char16_t const* s, char16_t const** end = nullptr) noexcept;
unsigned long long u_ustoull(char16_t const* s, char16_t const** end = nullptr) noexcept;
// A decimal floating-point text with an optional exponent, or inf / nan.
double u_utof(char16_t const* s, char16_t const** end = nullptr) noexcept;

}  // namespace orx
