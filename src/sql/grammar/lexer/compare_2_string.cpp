#include "sql/grammar/lexer/compare_2_string.h"

namespace orx::zsql {

bool Compare2String(char const* text, char const* word) {
    if (!text || !word) return text == word;
    for (; *text && *word; ++text, ++word) {
        char c = *text;
        // The C locale's lower case: ASCII letters only, so UTF-8 bytes stay.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *word) return false;
    }
    return *text == *word;
}

}  // namespace orx::zsql
