#include "kernel/locale/system_locale_name.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace orx {
namespace {

bool IsLetters(std::string const& s) {
    if (s.empty() || s.size() > 8) return false;
    for (unsigned char c : s)
        if (!std::isalpha(c)) return false;
    return true;
}

// Language and country of a POSIX locale value such as "de_CH.UTF-8@euro";
// false when the value names no usable locale.
bool ParseLocaleValue(char const* value, std::string& language, std::string& country) {
    if (!value || !*value) return false;
    std::string v(value);
    v = v.substr(0, v.find_first_of(".@"));
    if (v == "C" || v == "POSIX") return false;
    std::size_t sep = v.find_first_of("_-");
    language = v.substr(0, sep);
    country = sep == std::string::npos ? std::string() : v.substr(sep + 1);
    if (!IsLetters(language) || (!country.empty() && !IsLetters(country))) return false;
    for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : country) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return true;
}

}  // namespace

std::string ComputeSystemLocaleName(char const* lcAll, char const* lcMessages, char const* lang) {
    std::string language = "en";
    std::string country = "US";
    for (char const* value : {lcAll, lcMessages, lang}) {
        std::string l, c;
        if (!ParseLocaleValue(value, l, c)) continue;
        language = l;
        if (!c.empty()) country = c;
        break;
    }
    return language + "_" + country;
}

std::string const& GetSystemLocaleName() {
    // Read once: the environment is not expected to change under a running
    // process, and getenv is not safe against concurrent setenv.
    static std::string const name = ComputeSystemLocaleName(
        std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    return name;
}

}  // namespace orx
