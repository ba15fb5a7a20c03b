// XML entity escaping and unescaping of UTF-16 ranges.
#include <gtest/gtest.h>

#include <string>

#include "zshared/strings/string.h"
#include "zshared/strings/xml_encoding.h"

namespace orx {
namespace {

// Escapes and unescapes UTF-16 text through two helpers that pass a begin and end pointer and
// collect the result in a String. Copying by length keeps a zero unit, which one of the escaping
// cases decodes back to. The escaping cases are run in both directions, while the decoding cases
// also cover references that must stay as written.
std::u16string Add(std::u16string const& in) {
    String out;
    AddXmlEncoding_(in.data(), in.data() + in.size(), out);
    return std::u16string(out.c_str(), static_cast<size_t>(out.length()));
}

std::u16string Remove(std::u16string const& in) {
    String out;
    RemoveXmlEncoding_(in.data(), in.data() + in.size(), out);
    return std::u16string(out.c_str(), static_cast<size_t>(out.length()));
}

TEST(XmlEncoding, EscapesWithinTheRoomTheBodyCounts) {
    struct Case {
        std::u16string in, out;
    } const cases[] = {
        {u"plain", u"plain"},
        {u"'", u"'"},
        {u"\"&<>", u"&quot;&amp;&lt;&gt;"},
        {std::u16string(u"\0", 1), u"&#x00;"},
        {u"\x1F\x7F\x80\x9F\xA0", u"&#x1F;&#x7F;&#x80;&#x9F;\xA0"},
        {u"", u""},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(Add(c.in), c.out);
        // The escaped text must decode to exactly the input, including control characters written
        // as hex references.
        EXPECT_EQ(Remove(c.out), c.in);
    }
    // No entity is longer than six units.
    for (char16_t c = 0; c < 0x100; ++c) EXPECT_LE(Add(std::u16string(1, c)).size(), 6u) << int(c);
}

// Decoding is a single pass: "&amp;amp;" gives "&amp;", not "&". A reference stays untouched when
// it is malformed, lacks its semicolon, overflows, exceeds 0x10FFFF or names a lone surrogate. One
// above 0xFFFF, such as 0x1F600, becomes a surrogate pair.
TEST(XmlEncoding, DecodesKnownEntitiesAndKeepsTheRest) {
    struct Case {
        std::u16string in, out;
    } const cases[] = {
        {u"&apos;&#39;&#x27;", u"'''"},
        {u"&#65;&#x6a;&#X4A;", u"AjJ"},
        {u"&#x1F600;", u"\U0001F600"},
        {u"&unknown; & &#; &#x; &#12a; &#xZZ;", u"&unknown; & &#; &#x; &#12a; &#xZZ;"},
        {u"&#x110000;&#xDC00;", u"&#x110000;&#xDC00;"},
        {u"&#99999999999999999999;", u"&#99999999999999999999;"},
        {u"trailing &amp", u"trailing &amp"},
        {u"&amp;amp;", u"&amp;"},
    };
    for (auto const& c : cases) EXPECT_EQ(Remove(c.in), c.out);
}

}  // namespace
}  // namespace orx
