// Dates and times as text, read and written by a database's date-time
// format, for literals, casts and the date functions. The readers are
// strict: a text that is not a valid date or time of the format (a day past
// its month's end, an hour of 24, a year the encoding cannot hold) is
// refused, never wrapped.
//
// Texts: a date is three numbers in the format's order joined by its date
// separator (a leading "-" makes the year negative; a year of 0 to 99 moves
// by the format's century rule); a time is hours, minutes and optional
// seconds joined by its time separator, with optional milliseconds after a
// "."; a date-time is a date, then a blank or "T", then a time. The date
// reader ignores a time after the date; the time reader skips a date
// before it.
//
// Every format also reads ISO 8601 (YYYY-MM-DD, hh:mm:ss[.fff] and the two
// joined), the form in which date values write themselves, so a
// database's own output reads back whatever its format. A year of four
// digits first is no text of the month-first or day-first formats, so the
// two readings never disagree.
#pragma once

#include <cstdint>
#include <string_view>

#include "zshared/strings/string.h"

namespace orx {

struct DTFormat;

inline constexpr std::int32_t kMinEncodedYear = -(1 << 22);
inline constexpr std::int32_t kMaxEncodedYear = (1 << 22) - 1;

bool IsLeapYear(std::int32_t year);
// Days from 0000-03-01 of the proleptic Gregorian calendar; differences of
// two give the days between the dates.
long long DaysFromCivil(long long year, unsigned month, unsigned day);
// 28 to 31; 0 for a month outside 1 to 12.
unsigned DaysInMonth(std::int32_t year, unsigned month);

enum class EDateTimeKind { kDate, kTime, kDateTime };

// False (and 0) when the text is not a date, time or date-time. With
// zeroDate the zero date, whose text is all three numbers 0 (what a date
// never set shows, and so what a dump writes for it), reads as 0 too.
bool ConvertTextToDate(std::u16string_view text, DTFormat const& format, std::uint32_t& encoded,
                       bool zeroDate = false);
bool ConvertTextToTime(std::u16string_view text, DTFormat const& format, std::uint32_t& encoded,
                       bool zeroDate = false);
bool ConvertTextToDateTime(std::u16string_view text, DTFormat const& format, std::int64_t& encoded,
                           bool zeroDate = false);

// The forms a format reads for a kind, for messages: "MM/DD/YYYY or
// YYYY-MM-DD".
String DateTimeFormText(DTFormat const& format, EDateTimeKind kind);

// The data exception (0x22007) of a text that the format cannot read as
// the kind it is to become: it names the text, the column when one is
// given, and the forms expected.
[[noreturn]] void ThrowInvalidDateTimeText(String const& text, EDateTimeKind kind, DTFormat const& format,
                                           String const& column = String());

// The encoded date, time or date-time of a text (the zero date's text
// included); an unreadable text is refused as above.
std::int64_t ReadDateTimeText(std::u16string_view text, EDateTimeKind kind, DTFormat const& format,
                              String const& column = String());

// The date-time a text stands for beside a date, time or date-time in a
// comparison: a date-time (a date alone at midnight), else a time alone
// (on the zero date); refused as above when it is neither.
std::int64_t ReadComparedDateTime(std::u16string_view text, DTFormat const& format);

// Texts of encoded values; the time shows its milliseconds only when they
// are not 0.
String FormatEncodedDate(std::uint32_t encoded, DTFormat const& format);
String FormatEncodedTime(std::uint32_t encoded, DTFormat const& format);
String FormatEncodedDateTime(std::int64_t encoded, DTFormat const& format);

}  // namespace orx
