// What a number or a text must be to fit a type, and the data exceptions
// that refuse what does not: the ranges of the integer types, a real made
// an integer, a text read as a number, a text's length. An SQL statement
// checks once, where it hands a value to a column
// (sql/data_change/column_assignment.h); CAST and the integer operators
// check their results here too; a field's record buffer refuses through
// them what a host writes past the column (zshared/values/i_value_column.h).
// The value classes themselves never refuse anything (they wrap and
// truncate), so what does not fit is refused before it reaches them.
#pragma once

#include <cstdint>
#include <string_view>

#include "zshared/strings/string.h"

namespace orx {

// A number as a statement hands it on: an exact integer, signed or (past
// the signed range) unsigned, or a real.
struct SqlNumber {
    enum Kind { kSigned, kUnsigned, kReal } kind = kSigned;
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;

    static SqlNumber Signed(long long v) { return {kSigned, v, 0, 0}; }
    static SqlNumber Unsigned(unsigned long long v) { return {kUnsigned, 0, v, 0}; }
    static SqlNumber Real(double v) { return {kReal, 0, 0, v}; }
};

// The values an integer type holds, as the values of its field keep them.
struct IntegerRange {
    long long min;
    unsigned long long max;
};

// The range of an integer type code (Byte 3 to ULLong 11); false for any
// other code (boolean, ObjectPtr and enumerations among them).
bool IntegerTypeRange(std::uint32_t type, IntegerRange& range);

// How a real becomes an integer.
enum class RealToInteger {
    kRound,     // half away from zero: what a statement stores
    kTruncate,  // toward zero: what CAST gives
};

// The number as an integer of the range, in the 64 bits of a signed value
// (an unsigned value past the signed range in its two's complement form);
// false when it does not fit (NaN and the infinities never do). A real
// 2^64, the nearest real to the unsigned 64-bit top, is that top.
bool FitInteger(SqlNumber const& number, IntegerRange const& range, RealToInteger rule, long long& bits);

// Reads a whole text as a number: white space around it, an optional sign,
// digits with an optional fraction and an optional exponent. An integer
// text is exact (past 64 bits it is a real past every integer type); any
// other is a real. False
// for a text that is no number (the empty text, "five", "1e", "inf").
bool ReadNumberText(std::u16string_view text, SqlNumber& number);

// The integer a text begins with: white space, an optional sign and
// digits, whatever follows them; exact as above (past 64 bits a real past
// every integer type). False when no digit follows the sign.
bool ReadLeadingInteger(std::u16string_view text, SqlNumber& number);

// Whether the text is no longer than `length` or passes it by spaces
// only: a column of that length takes it with those spaces cut (the
// standard's rule for a text stored into a shorter column).
bool FitsLengthCuttingSpaces(std::u16string_view text, std::uint32_t length);

// The number's text, as the messages show it.
String NumberText(SqlNumber const& number);
// A text as the messages show it: quoted, its first 40 units and "..."
// when it is longer.
String QuotedText(std::u16string_view text);

// The three refusals, each a zsql::xDataSQLError whose argument names
// what took the value and the value:
// "numeric value out of range" 0x22003;
[[noreturn]] void RefuseOutOfRange(String const& what);
// the same for an integer type: "<what>: <value> (<TYPE> holds <min> to
// <max>)", the value as given (a number's text, a quoted text);
[[noreturn]] void RefuseOutOfIntegerRange(String const& what, String const& value, std::uint32_t type);
// the same for FLOAT: "<what>: <value> (FLOAT holds <most> at most)";
[[noreturn]] void RefuseOutOfFloatRange(String const& what, double value);
// "string data, right truncation" 0x22001: the text is longer than `length`;
[[noreturn]] void RefuseRightTruncation(String const& what, std::uint32_t length, std::u16string_view text);
// "invalid character value for cast" 0x22018: the text is no number.
[[noreturn]] void RefuseNotANumber(String const& what, std::uint32_t type, std::u16string_view text);

}  // namespace orx
