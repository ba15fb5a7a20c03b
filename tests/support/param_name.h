// Names of parameterised test cases from what each case is: a text made a
// valid test name (letters, digits and "_"), for the name generator of an
// INSTANTIATE_TEST_SUITE_P, so that the case is listed by what it tests
// rather than by its position or the bytes of its parameter.
#pragma once

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>

namespace orx::test {

// The words of the text joined in CamelCase ("on a memory table" gives
// "OnAMemoryTable", "ISO-8859-1" gives "ISO_8859_1"); an empty text gives
// "Empty". With an index, "_<index>" follows, for tables whose texts repeat.
inline std::string ParamName(std::string_view text) {
    std::string name;
    bool upper = true;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u)) {
            name += upper ? static_cast<char>(std::toupper(u)) : c;
            upper = false;
        } else if (c == ' ') {
            upper = true;
        } else if (!name.empty() && name.back() != '_') {
            name += '_';
        }
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "Empty" : name;
}

inline std::string ParamName(std::string_view text, std::size_t index) {
    return ParamName(text) + "_" + std::to_string(index);
}

}  // namespace orx::test
