// Fills a message text with up to four arguments, bounded by the buffer.
//
// Texts come from resource files, so they are never handed to a printf
// family function. Placeholders: "%1" to "%4" name an argument by position;
// "%s" (also "%S" and "%ls") takes the next argument in turn; "%%" writes a
// percent sign. An absent (null) argument gives empty text; any other "%"
// is copied as it stands.
#pragma once

#include <cstddef>

namespace orx {

// Writes at most size - 1 units and a terminating zero into `buffer`; the
// output is cut when it does not fit. Returns the number of units written.
std::size_t FormatErrorMessage_printf(char16_t* buffer, std::size_t size, char16_t const* text,
                                      char16_t const* arg1 = nullptr, char16_t const* arg2 = nullptr,
                                      char16_t const* arg3 = nullptr, char16_t const* arg4 = nullptr);

}  // namespace orx
