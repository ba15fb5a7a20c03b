// Texts of the SQL dump.
#include "features/sql_dump_texts.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <cctype>

#include "zshared/values/field_types.h"

namespace orx {

std::u16string EscapeStringU(char16_t const* text, std::size_t length) {
    std::u16string out;
    out.reserve(length + 8);
    for (std::size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (c == u'\\') out += u"\\\\";
        else if (c == u'\'') out += u"''";
        else out += c;
    }
    return out;
}

char const* DateFormat2String(EDateFormat format) {
    switch (format) {
        case kMDY: return "MDY";
        case kDMY: return "DMY";
        case kYMD: return "YMD";
    }
    return nullptr;
}

char const* Bool2String(bool value) { return value ? "true" : "false"; }

std::string DatabaseMode2String(std::uint16_t mode) { return std::to_string(mode); }

char const* ColAttribValue2String(int value) {
    switch (value) {
        case UCOL_DEFAULT: return "default";
        case UCOL_PRIMARY: return "primary";
        case UCOL_SECONDARY: return "secondary";
        case UCOL_TERTIARY: return "tertiary";
        case UCOL_QUATERNARY: return "quaternary";
        case UCOL_IDENTICAL: return "identical";
        case UCOL_OFF: return "off";
        case UCOL_ON: return "on";
        case UCOL_SHIFTED: return "shifted";
        case UCOL_NON_IGNORABLE: return "non_ignorable";
        case UCOL_LOWER_FIRST: return "lower_first";
        case UCOL_UPPER_FIRST: return "upper_first";
        default: return "default";
    }
}

}  // namespace orx
