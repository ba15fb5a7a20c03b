// The text a definition keeps of its statement: without the blanks around
// it and the ";" that ends it in a script, so the text ends where the
// statement does.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx::zsql {

inline String TrimmedText(String const& text) {
    char16_t const* p = text.c_str();
    std::int32_t begin = 0;
    std::int32_t end = static_cast<std::int32_t>(text.length());
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (begin < end && blank(p[begin])) ++begin;
    while (end > begin && blank(p[end - 1])) --end;
    if (end > begin && p[end - 1] == u';') --end;
    while (end > begin && blank(p[end - 1])) --end;
    return String(p + begin, end - begin);
}

}  // namespace orx::zsql
