// DTFormat: how dates and times are written and read as text for one
// database (or one client of it): the order of the date parts, the two
// separators and the rule that places two-digit years in a century.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orx {

enum EDateFormat : std::int32_t {
    kMDY = 0,
    kDMY = 1,
    kYMD = 2,
};

struct DTFormat {
    char16_t mDateSep = u'-';
    char16_t mTimeSep = u':';
    EDateFormat mDateFormat = kYMD;
    // Two-digit years above the bound fall in Century1, the others in
    // Century2; a bound of 0 leaves years as written.
    std::uint16_t mCenturyBound = 20;
    std::uint32_t mCentury1 = 1900;
    std::uint32_t mCentury2 = 2000;
    // Non-zero: weeks begin on Monday; zero: on Sunday (the week numbers,
    // the start of a week of the date functions).
    std::uint8_t mWeekStart = 0;

    // The year a text means by `year` (only 0..99 move).
    std::int32_t ExpandYear(std::int32_t year) const;
    // Splits "a<sep>b<sep>c" in the format's order; false when the text is
    // not three numbers, or a part is out of range.
    bool ParseDate(std::string_view text, std::int32_t& year, std::int32_t& month, std::int32_t& day) const;
    std::string FormatDate(std::int32_t year, std::int32_t month, std::int32_t day) const;
};

// The format the system's settings suggest: part order and separator
// from the date format of the time locale, ":" between time parts, the
// century defaults.
DTFormat GetCurrentDateTimeFormat();

}  // namespace orx
