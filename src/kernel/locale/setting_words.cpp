/*
 * Translates collation attribute values and date formats to words and back. Each reverse lookup
 * walks a table of values and compares the text with the word the forward function gives, so both
 * directions share one spelling.
 */
#include "kernel/locale/setting_words.h"

#include <unicode/ucol.h>

namespace orx {

namespace {

// A value left out of this table still gets a word on the way out, but that word is no longer read
// back.
constexpr UColAttributeValue kAttributeValues[] = {
    UCOL_DEFAULT,  UCOL_PRIMARY, UCOL_SECONDARY, UCOL_TERTIARY,       UCOL_QUATERNARY,   UCOL_IDENTICAL,
    UCOL_OFF,      UCOL_ON,      UCOL_SHIFTED,   UCOL_NON_IGNORABLE, UCOL_LOWER_FIRST, UCOL_UPPER_FIRST,
};

// Each entry needs a text in DateFormat2String, because the lookup builds a String from the result
// without a null check.
constexpr EDateFormat kDateFormats[] = {kMDY, kDMY, kYMD};

}  // namespace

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
        // The fallback reads back as UCOL_DEFAULT, so an unknown number does not survive a round
        // trip.
        default: return "default";
    }
}

std::optional<UColAttributeValue> String2ColAttribValue(String const& word) {
    for (UColAttributeValue value : kAttributeValues)
        if (word.caseCompare(String(ColAttribValue2String(value))) == 0) return value;
    return std::nullopt;
}

char const* DateFormat2String(EDateFormat format) {
    switch (format) {
        case kMDY: return "MDY";
        case kDMY: return "DMY";
        case kYMD: return "YMD";
    }
    return nullptr;
}

std::optional<EDateFormat> String2DateFormat(String const& word) {
    for (EDateFormat format : kDateFormats)
        if (word.caseCompare(String(DateFormat2String(format))) == 0) return format;
    return std::nullopt;
}

}  // namespace orx
