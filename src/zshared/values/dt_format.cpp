/*
 * Reads and writes dates as text in the part order and separator of a DTFormat, and derives such a
 * format from the C library's locale. ParseDate collects three numbers in written order, assigns
 * them by mDateFormat and passes the year through ExpandYear; FormatDate writes the year in full,
 * with at least four digits.
 */
#include "zshared/values/dt_format.h"

#include <langinfo.h>

#include <charconv>
#include <cstdio>

namespace orx {

std::int32_t DTFormat::ExpandYear(std::int32_t year) const {
    if (year < 0 || year > 99 || mCenturyBound == 0) return year;
    // With the defaults (bound 20), 21 becomes 1921 while 20 becomes 2020.
    return static_cast<std::int32_t>(year > mCenturyBound ? year + mCentury1 : year + mCentury2);
}

bool DTFormat::ParseDate(std::string_view text, std::int32_t& year, std::int32_t& month,
                         std::int32_t& day) const {
    std::int32_t parts[3];
    std::size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            // Going through unsigned char keeps a byte above 0x7F from sign-extending into a
            // different char16_t.
            if (at >= text.size() || static_cast<char16_t>(static_cast<unsigned char>(text[at])) != mDateSep)
                return false;
            ++at;
        }
        auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), parts[i]);
        // from_chars accepts a minus sign, so with '-' as separator "2024--5-01" yields -5 for the
        // month and is refused here; a number too large for 32 bits fails through ec.
        if (ec != std::errc() || end == text.data() + at || parts[i] < 0) return false;
        at = static_cast<std::size_t>(end - text.data());
    }
    if (at != text.size()) return false;
    switch (mDateFormat) {
        case kMDY: month = parts[0], day = parts[1], year = parts[2]; break;
        case kDMY: day = parts[0], month = parts[1], year = parts[2]; break;
        default: year = parts[0], month = parts[1], day = parts[2]; break;
    }
    year = ExpandYear(year);
    // The outputs are already overwritten when this answers false.
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::string DTFormat::FormatDate(std::int32_t year, std::int32_t month, std::int32_t day) const {
    // The text is built from single chars, so a separator outside ASCII is written as '-'.
    char sep = static_cast<char>(mDateSep < 0x80 ? mDateSep : u'-');
    char text[48];
    switch (mDateFormat) {
        case kMDY: std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", month, sep, day, sep, year); break;
        case kDMY: std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", day, sep, month, sep, year); break;
        default: std::snprintf(text, sizeof text, "%04d%c%02d%c%02d", year, sep, month, sep, day); break;
    }
    return text;
}

DTFormat GetCurrentDateTimeFormat() {
    DTFormat f;
    // "%m/%d/%y", "%d.%m.%Y", "%Y-%m-%d" ...: the order of the first
    // conversions gives the order, the character after the first the separator.
    char const* pattern = nl_langinfo(D_FMT);
    if (!pattern) return f;
    std::string_view p(pattern);
    std::size_t first = p.find('%');
    // Both the conversion letter and the character after it must exist; otherwise the defaults
    // stand.
    if (first == std::string_view::npos || first + 2 >= p.size()) return f;
    char c = p[first + 1];
    char sep = p[first + 2];
    if (c == 'F') return f;  // ISO form
    if (c == 'm') f.mDateFormat = kMDY;
    else if (c == 'd' || c == 'e') f.mDateFormat = kDMY;
    else if (c == 'y' || c == 'Y') f.mDateFormat = kYMD;
    else return f;
    // Another character, such as a space, leaves the default '-' but keeps the part order found
    // above.
    if (sep == '/' || sep == '.' || sep == '-') f.mDateSep = static_cast<char16_t>(sep);
    return f;
}

}  // namespace orx
