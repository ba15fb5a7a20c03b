// Hexadecimal texts of byte strings, both ways.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orx {

// The bytes of a hexadecimal text, two digits a byte (either case). A
// character that is not a digit ends the bytes; an odd last digit is the
// high half of a last byte.
std::vector<std::uint8_t> DataFromHexString(std::string_view text);

// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigit(char c);
// Two upper-case digits per byte.
std::string DataToHexString(std::uint8_t const* data, std::size_t length);

// An unsigned hexadecimal number at the start of the text: white space and
// one sign skipped, digits up to the first other character (0 when none); a
// minus negates modulo 2^64 and a number too long gives the largest value.
unsigned long long ParseHexNumber(std::string_view text);

}  // namespace orx
