// Named error codes. A code's five hexadecimal digits are its SQLSTATE, and
// the error resources key their messages by it; name a code here once it is
// thrown from more than one place.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kErrWarning = 0x01501;
inline constexpr std::uint32_t kErrFeatureNotSupported = 0x0A000;
// The data exceptions of a value that does not fit where it goes.
inline constexpr std::uint32_t kErrStringRightTruncation = 0x22001;
inline constexpr std::uint32_t kErrNumericValueOutOfRange = 0x22003;
inline constexpr std::uint32_t kErrInvalidDateTimeFormat = 0x22007;
inline constexpr std::uint32_t kErrInvalidCharacterValueForCast = 0x22018;
inline constexpr std::uint32_t kErrInvalidParameterValue = 0x22023;
inline constexpr std::uint32_t kErrDatabaseReadOnly = 0x51503;
// An allocation failed inside a host's call (std::bad_alloc, coded).
inline constexpr std::uint32_t kErrOutOfMemory = 0x53200;
inline constexpr std::uint32_t kErrNoFreeCachePage = 0x53503;
// A function's text result would pass the bound of function texts.
inline constexpr std::uint32_t kErrTextTooLong = 0x53504;
inline constexpr std::uint32_t kErrExternalComponent = 0x54000;
// A match of a regular expression ran into its bound of steps (too complex
// a search, as a too deep expression is too complex a statement).
inline constexpr std::uint32_t kErrRegexStepLimit = 0x54001;
// A table or result would have more fields than a record holds.
inline constexpr std::uint32_t kErrTooManyFields = 0x54011;
inline constexpr std::uint32_t kErrFileError = 0x59501;
inline constexpr std::uint32_t kErrFileNotFound = 0x59502;
inline constexpr std::uint32_t kErrFileOpen = 0x59504;
inline constexpr std::uint32_t kErrNotDatabaseFile = 0x59509;
inline constexpr std::uint32_t kErrWrongEncryptionKey = 0x61502;
inline constexpr std::uint32_t kErrUnknownError = 0x8250D;
inline constexpr std::uint32_t kErrKernelAlreadyStarted = 0x93504;
inline constexpr std::uint32_t kErrFormatting = 0x93505;
inline constexpr std::uint32_t kErrInternal = 0x99000;
inline constexpr std::uint32_t kErrInternalLink = 0x99513;

}  // namespace orx
