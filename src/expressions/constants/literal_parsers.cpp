// Literal readers over the system's number texts.
#include "expressions/constants/literal_parsers.h"

#include <string>

#include "zshared/strings/number_text.h"

namespace orx {
namespace {

// Each reader turns the 8-bit text into a temporary UTF-16 string and hands it to the matching
// system number reader, after answering empty text itself with zero or false.
std::u16string Widen(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    // Only ASCII can be part of a number; other bytes end it.
    for (char c : text) wide.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'\x7F');
    return wide;
}

// Only text is folded, and only A to Z, so word has to be given in lower case.
bool EqualsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
    return true;
}

}  // namespace

bool string2bool(std::string_view text) {
    if (text.empty()) return false;
    if (EqualsIgnoringCase(text, "true") || EqualsIgnoringCase(text, "on")) return true;
    // Any other text is judged as a number: "-1" is true, while "0" and "yes", which reads as 0,
    // are false.
    return string_2_vint64(text) != 0;
}

long long string_2_vint64(std::string_view text) {
    if (text.empty()) return 0;
    // The widened temporary lives until the whole expression ends, so the pointer stays valid
    // during the call.
    return u_utoll(Widen(text).c_str());
}

unsigned long long string_2_vuint64(std::string_view text) {
    if (text.empty()) return 0;
    return u_ustoull(Widen(text).c_str());
}

double string_2_double(std::string_view text) {
    if (text.empty()) return 0.0;
    return u_utof(Widen(text).c_str());
}

}  // namespace orx
