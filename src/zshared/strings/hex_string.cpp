// Hexadecimal texts.
#include "zshared/strings/hex_string.h"

#include <climits>

#include "zshared/strings/hex_table.h"

namespace orx {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::vector<std::uint8_t> DataFromHexString(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2 + 1);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        if (high < 0) break;
        // A lone last digit is paired with 0, so "ABC" gives 0xAB and 0xC0.
        int low = i + 1 < text.size() ? HexDigit(text[i + 1]) : 0;
        // The high digit is kept even when its partner is invalid: "Ax12" gives the one byte 0xA0
        // and the rest is ignored.
        if (low < 0) {
            bytes.push_back(static_cast<std::uint8_t>(high << 4));
            break;
        }
        bytes.push_back(static_cast<std::uint8_t>((high << 4) | low));
    }
    return bytes;
}

std::string DataToHexString(std::uint8_t const* data, std::size_t length) {
    std::string text;
    text.reserve(length * 2);
    for (std::size_t i = 0; i < length; ++i) {
        text.push_back(sHex[data[i]][0]);
        text.push_back(sHex[data[i]][1]);
    }
    return text;
}

unsigned long long ParseHexNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned long long value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        int d = HexDigit(text[i]);
        if (d < 0) break;
        // Tests the four bits about to be shifted out rather than counting digits, so leading
        // zeros do no harm; 1 followed by sixteen zeros sets the flag.
        if (value > (ULLONG_MAX >> 4)) overflow = true;
        value = (value << 4) | static_cast<unsigned>(d);
    }
    // Overflow wins over the sign: a minus before a number that is too long still gives
    // ULLONG_MAX.
    if (overflow) return ULLONG_MAX;
    // Unsigned subtraction wraps by definition, so "-1" gives 0xFFFFFFFFFFFFFFFF.
    return negative ? 0ULL - value : value;
}

}  // namespace orx
