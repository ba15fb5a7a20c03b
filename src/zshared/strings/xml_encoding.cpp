/*
 * Escapes and unescapes XML entities in UTF-16 ranges. Encode and Decode each make a single pass,
 * gather unchanged units into a run, and hand runs and replacements to an append callback, so the
 * public overloads differ only in where the output goes. Both copy the pending run before a
 * replacement and the last run at the end, which keeps the output in order.
 */
#include "zshared/strings/xml_encoding.h"

#include "zshared/strings/string.h"

#include <cstddef>

namespace orx {
namespace {

char16_t const kHexDigits[] = u"0123456789ABCDEF";

// The entity text of unit c, or null when c stands for itself.
char16_t const* NamedEntity(char16_t c) {
    switch (c) {
        case u'"': return u"&quot;";
        case u'&': return u"&amp;";
        case u'<': return u"&lt;";
        case u'>': return u"&gt;";
        default: return nullptr;
    }
}

struct Named {
    char16_t const* text;
    int length;
    char16_t unit;
};

// Each length must equal the units of its text, since StartsWith compares exactly that many. The
// apostrophe is decoded here although NamedEntity never produces it.
Named const kNamed[] = {
    {u"&quot;", 6, u'"'}, {u"&amp;", 5, u'&'}, {u"&lt;", 4, u'<'},
    {u"&gt;", 4, u'>'},   {u"&apos;", 6, u'\''},
};

bool StartsWith(char16_t const* p, char16_t const* end, char16_t const* text, int n) {
    // Checking the remaining length first keeps the loop inside the range, which need not end in a
    // zero.
    if (end - p < n) return false;
    for (int i = 0; i < n; ++i)
        if (p[i] != text[i]) return false;
    return true;
}

int HexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Decodes a numeric entity at p ("&#" seen); returns the units consumed,
// or 0 when it is not a well-formed entity of a character.
int DecodeNumeric(char16_t const* p, char16_t const* end, char32_t& cp) {
    // The caller has checked that at least one unit follows "&#", so q starts inside the range.
    char16_t const* q = p + 2;
    bool hex = q < end && (*q == u'x' || *q == u'X');
    if (hex) ++q;
    char32_t value = 0;
    int digits = 0;
    for (; q < end; ++q, ++digits) {
        int d = hex ? HexValue(*q) : (*q >= u'0' && *q <= u'9' ? *q - u'0' : -1);
        if (d < 0) break;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
        // Testing after every digit also prevents wraparound: the largest value carried on is
        // 0x10FFFF, and 0x10FFFF * 16 + 15 still fits in 32 bits.
        if (value > 0x10FFFF) return 0;
    }
    if (digits == 0 || q >= end || *q != u';') return 0;
    // Surrogate values name no character by themselves, so "&#xD83D;" stays as text.
    if (value >= 0xD800 && value <= 0xDFFF) return 0;
    cp = value;
    // The count includes the semicolon: "&#65;" gives 5.
    return static_cast<int>(q + 1 - p);
}

}  // namespace

namespace {

// The escaping, appended through append(pointer, count); true when any unit
// was escaped.
template <class Append>
bool Encode(char16_t const* begin, char16_t const* end, Append append) {
    if (begin == nullptr) return false;
    bool changed = false;
    char16_t const* run = begin;
    for (char16_t const* p = begin; p < end; ++p) {
        // Most units stand for themselves: the test for them comes first.
        char16_t const c = *p;
        // Surrogates lie above 0xA0, so pairs pass through intact. Tab and line breaks are below
        // 0x20 and are escaped.
        if (c >= 0xA0 || (c >= 0x20 && c < 0x7F && c != u'"' && c != u'&' && c != u'<' && c != u'>')) continue;
        char16_t const* entity = NamedEntity(c);
        changed = true;
        if (p > run) append(run, static_cast<std::size_t>(p - run));
        if (entity) {
            std::size_t n = 0;
            while (entity[n]) ++n;
            append(entity, n);
        } else {
            // Only units below 0x20 or from 0x7F to 0x9F get here, so two hex digits are enough:
            // 0x0A becomes "&#x0A;".
            char16_t hexEntity[7] = {u'&', u'#', u'x', kHexDigits[(*p >> 4) & 0xF], kHexDigits[*p & 0xF],
                                     u';', 0};
            append(hexEntity, 6);
        }
        run = p + 1;
    }
    if (end > run) append(run, static_cast<std::size_t>(end - run));
    return changed;
}

}  // namespace

void AddXmlEncoding_(char16_t const* begin, char16_t const* end, String& out) {
    Encode(begin, end, [&](char16_t const* p, std::size_t n) { out.append(p, static_cast<int>(n)); });
}

// The range must not lie inside out, because an append may move its storage while begin and end
// still point to the old one.
bool AddXmlEncoding_(char16_t const* begin, char16_t const* end, std::u16string& out) {
    return Encode(begin, end, [&](char16_t const* p, std::size_t n) { out.append(p, n); });
}

namespace {

// The decoding, appended through append(pointer, count).
template <class Append>
void Decode(char16_t const* begin, char16_t const* end, Append append) {
    if (begin == nullptr) return;
    char16_t const* run = begin;
    char16_t const* p = begin;
    while (p < end) {
        if (*p != u'&') {
            ++p;
            continue;
        }
        char16_t decoded[2];
        int units = 0, consumed = 0;
        if (end - p > 2 && p[1] == u'#') {
            char32_t cp = 0;
            consumed = DecodeNumeric(p, end, cp);
            if (consumed && cp >= 0x10000) {
                // 0xD7C0 is 0xD800 less 0x10000 >> 10, which saves subtracting 0x10000 first. For
                // U+1F600 the units are 0xD7C0 + 0x7D = 0xD83D and 0xDC00 | 0x200 = 0xDE00.
                decoded[0] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
                decoded[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
                units = 2;
            } else if (consumed) {
                decoded[0] = static_cast<char16_t>(cp);
                units = 1;
            }
        } else {
            for (Named const& n : kNamed) {
                if (StartsWith(p, end, n.text, n.length)) {
                    decoded[0] = n.unit;
                    units = 1;
                    consumed = n.length;
                    break;
                }
            }
        }
        if (consumed == 0) {
            // The ampersand stays in the current run and is copied with it.
            ++p;
            continue;
        }
        if (p > run) append(run, static_cast<std::size_t>(p - run));
        append(decoded, static_cast<std::size_t>(units));
        // Decoded units are not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
        p += consumed;
        run = p;
    }
    if (end > run) append(run, static_cast<std::size_t>(end - run));
}

}  // namespace

void RemoveXmlEncoding_(char16_t const* begin, char16_t const* end, String& out) {
    Decode(begin, end, [&](char16_t const* p, std::size_t n) { out.append(p, static_cast<int>(n)); });
}

std::size_t RemoveXmlEncoding_(char16_t const* begin, char16_t const* end, char16_t* out) {
    char16_t* at = out;
    Decode(begin, end, [&](char16_t const* p, std::size_t n) {
        // Writing never overtakes reading, so out may equal begin. No terminating zero is added.
        for (std::size_t i = 0; i < n; ++i) *at++ = p[i];
    });
    return static_cast<std::size_t>(at - out);
}

}  // namespace orx
