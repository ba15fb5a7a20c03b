/*
 * Escapes UTF-16 text for a JSON string in one pass, copying each stretch of plain units in a
 * single append and writing the escapes between them.
 */
#include "zshared/strings/json_encoding.h"

#include "zshared/strings/string.h"

namespace orx {

void AddJsonEncoding_(char16_t const* begin, char16_t const* end, String& out) {
    static char const kHex[] = "0123456789abcdef";
    // Start of the units not yet copied to out; it moves past each escaped unit.
    char16_t const* run = begin;
    auto flush = [&](char16_t const* upTo) {
        // The run is empty between two adjacent escapes.
        if (upTo > run) out.append(run, static_cast<int>(upTo - run));
    };
    for (char16_t const* p = begin; p < end; ++p) {
        char16_t const c = *p;
        char const* escaped = nullptr;
        switch (c) {
            case u'"': escaped = "\\\""; break;
            case u'\\': escaped = "\\\\"; break;
            case u'\b': escaped = "\\b"; break;
            case u'\f': escaped = "\\f"; break;
            case u'\n': escaped = "\\n"; break;
            case u'\r': escaped = "\\r"; break;
            case u'\t': escaped = "\\t"; break;
            default: break;
        }
        if (!escaped && c >= 0x20) continue;
        flush(p);
        run = p + 1;
        if (escaped) {
            out << escaped;
        } else {
            char u[7] = {'\\', 'u', '0', '0', kHex[(c >> 4) & 15], kHex[c & 15], 0};
            out << u;
        }
    }
    // Copies what follows the last escape, or the whole text when there was none.
    flush(end);
}

}  // namespace orx
