// An SQL BLOB literal (x'…') of a string's bytes, for the tests that write
// binary values into SQL texts.
#pragma once

#include <string>
#include <string_view>

namespace orx::test {

inline std::string BlobLiteral(std::string_view bytes) {
    static char const hex[] = "0123456789ABCDEF";
    std::string out = "x'";
    for (unsigned char ch : bytes) {
        out += hex[ch >> 4];
        out += hex[ch & 15];
    }
    return out + "'";
}

}  // namespace orx::test
