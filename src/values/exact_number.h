// ExactNumber: a number as SQL compares numbers of different types, by
// exact mathematical value. An integer beyond the doubles' 53 bits is never
// rounded to meet a real (2^53 + 1 is above the real 2^53, 2^63 - 1 below
// the real 2^63), and an integral real that an integer holds exactly is
// that integer, so equal values have one form whatever their types. Set
// operations hash these forms; comparisons of an integer with a real, and
// of the unsigned 64-bit integers with signed ones, order them.
#pragma once

#include <cstdint>

namespace orx {

class I_Value;

struct ExactNumber {
    // kUnsigned only for values above the signed 64-bit range; kReal only
    // for reals no 64-bit integer holds (fractions, beyond ±2^63..2^64, the
    // infinities, NaN: one NaN for all).
    enum Kind : std::uint8_t { kSigned, kUnsigned, kReal };
    Kind kind;
    std::uint64_t bits;  // the signed or unsigned integer, or the double's bits

    static ExactNumber Signed(long long v) { return {kSigned, static_cast<std::uint64_t>(v)}; }
    static ExactNumber Unsigned(unsigned long long v);
    static ExactNumber Real(double v);

    // The number a value of a boolean, integer or real type holds; false
    // for NULL and every other type.
    static bool Of(I_Value const& value, ExactNumber& out);

    long long get_Signed() const { return static_cast<long long>(bits); }
    double get_Real() const;
};

// Whether the value is a real holding a NaN: it equals no value, itself
// included, so a search for it by value or a lookup of it as a key must
// meet nothing, where the value orders (the index, a sort) keep it beside
// the other NaNs.
bool EqualsNothing(I_Value const& value);

// Three ways, as the comparisons answer: 0 equal, 1 a greater, 2 a less, 4
// when either is a NaN (which compares with nothing).
std::uint32_t CompareExact(ExactNumber a, ExactNumber b);

// Puts `key` into `target`, a value of another type (as a search by value
// does), and answers whether the target holds the same number: false for
// a real no integer holds put into an integer type, a real's rounding of
// an integer (2^53 + 1), an integer past a narrower integer's range, a text
// longer than the target's texts (it would be cut). Reals into reals, and
// other values that are no numbers, are taken as they convert.
bool AssignsExactly(I_Value& target, I_Value const& key);

}  // namespace orx
