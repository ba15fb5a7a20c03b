// Splitting a date or a time written as text into its parts, by the
// separators and the part order of a date-time format. A date-time text is
// read by both: the date part by StringToDate, the time part (after the
// blank) by StringToTime.
//
// Both answer true when the text is NOT one of their kind, false when it was
// taken. Parts the text does not reach keep the values they had.
#pragma once

#include <cstdint>

namespace orx {

struct DTFormat;

// Day, month and year in the format's order. A leading "-" makes the year
// negative; a year of 0 to 99 moves into a century by the format's pivot. A
// text without the date separator whose third character is the time
// separator is a time alone: year, month and day become 0.
bool StringToDate(char16_t const* text, std::int32_t* year, std::uint16_t* month, std::uint16_t* day,
                  DTFormat const* format);

// Hours, minutes, seconds and milliseconds (0 unless written). A date alone
// gives 0:00:00.
bool StringToTime(char16_t const* text, std::uint16_t* hours, std::uint16_t* minutes, std::uint16_t* seconds,
                  std::uint16_t* milliseconds, DTFormat const* format);

}  // namespace orx
