// The current system locale name (language_COUNTRY, such as de_CH), used by
// every locale made without a name. It comes from the environment: LC_ALL,
// then LC_MESSAGES, then LANG; "en_US" when none of them names a locale.
#pragma once

#include <string>

namespace orx {

// The name for the given environment values (any may be null). A value
// without a country keeps the country of the default name (US); "C" and
// "POSIX" name no locale.
std::string ComputeSystemLocaleName(char const* lcAll, char const* lcMessages, char const* lang);

// The process's name, read from the environment once.
std::string const& GetSystemLocaleName();

}  // namespace orx
