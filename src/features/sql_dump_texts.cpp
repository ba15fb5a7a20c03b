// Texts of the SQL dump.
#include "features/sql_dump_texts.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cctype>

#include "zshared/values/field_types.h"

namespace orx {

// Doubles each backslash and single quote and copies everything else; the enclosing quotes are
// left to the caller, so it's becomes it''s.
std::u16string EscapeStringU(char16_t const* text, std::size_t length) {
    std::u16string out;
    // Room for eight doubled characters; more only make the string grow.
    out.reserve(length + 8);
    for (std::size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (c == u'\\') out += u"\\\\";
        else if (c == u'\'') out += u"''";
        else out += c;
    }
    return out;
}

char const* Bool2String(bool value) { return value ? "true" : "false"; }

std::string DatabaseMode2String(std::uint16_t mode) { return std::to_string(mode); }

}  // namespace orx
