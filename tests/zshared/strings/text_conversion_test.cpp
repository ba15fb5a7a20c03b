// 8-bit and UTF-16 conversions with the default and with named encodings.
#include <gtest/gtest.h>

#include <string>

#include "zshared/errors/exception.h"
#include "zshared/strings/text_conversion.h"

namespace orx {
namespace {

// Checks 8-bit text to UTF-16 and back, with the default encoding and named ones, then refused
// encodings and ownership of the result. Wide and Narrow copy a converter's result by its reported
// length, not up to a terminator, so an embedded zero or a wrong length shows in the comparison.
// They return copies, which outlive the temporary converters passed to them.
std::u16string Wide(StToUTF16 const& t) { return std::u16string(t.c_str(), static_cast<size_t>(t.length())); }
std::string Narrow(StFromUTF16 const& t) { return std::string(t.c_str(), static_cast<size_t>(t.length())); }

TEST(TextConversion, ToUtf16) {
    EXPECT_EQ(Wide(StToUTF16("plain")), u"plain");
    EXPECT_EQ(Wide(StToUTF16("plain", 3)), u"pla");
    EXPECT_EQ(Wide(StToUTF16("\xF0\x9F\x98\x80")), u"\U0001F600");
    // The literal is split because a hex escape takes every hex digit after it: unsplit, the b of
    // "byte" would join the escape.
    EXPECT_EQ(Wide(StToUTF16("bad\xFF" "byte")), u"bad\uFFFDbyte");
    EXPECT_EQ(Wide(StToUTF16("\xE9", 1, "ISO-8859-1")), u"\u00E9");
    EXPECT_EQ(Wide(StToUTF16("\x80", 1, "windows-1252")), u"\u20AC");
    EXPECT_EQ(Wide(StToUTF16("a\0b", 3)), std::u16string(u"a\0b", 3));
    // Null input still gives a readable, terminated empty text, but release() has no buffer to
    // hand over.
    StToUTF16 none(nullptr);
    EXPECT_EQ(none.length(), 0);
    EXPECT_EQ(none.c_str()[0], 0);
    EXPECT_EQ(none.release(), nullptr);
}

// UTF-8 by any of its names takes the same way, bad bytes substituted.
TEST(TextConversion, Utf8ByEachOfItsNames) {
    // Same characters at another address, so a name recognised by its pointer alone would not be
    // enough.
    std::string const copy = kDefaultEncoding;
    for (char const* name : {kDefaultEncoding, copy.c_str(), "UTF-8", "utf-8", "utf8", "UTF8"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Wide(StToUTF16("\xC3\xA9t\xFF", 4, name)), u"\u00E9t\uFFFD");
        EXPECT_EQ(Narrow(StFromUTF16(u"\u00E9\U0001F600", -1, name)), "\xC3\xA9\xF0\x9F\x98\x80");
    }
}

TEST(TextConversion, FromUtf16) {
    EXPECT_EQ(Narrow(StFromUTF16(u"plain")), "plain");
    EXPECT_EQ(Narrow(StFromUTF16(u"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Narrow(StFromUTF16(u"\u00E9t\u00E9", -1, "ISO-8859-1")), "\xE9t\xE9");
    EXPECT_EQ(Narrow(StFromUTF16(u"\u20AC", -1, "windows-1252")), "\x80");
    EXPECT_EQ(Narrow(StFromUTF16(u"\u4E2D", -1, "ISO-8859-1")), "\x1A");  // substitution byte
    EXPECT_EQ(Narrow(StFromUTF16(u"\xD800x")), "\xEF\xBF\xBDx");         // lone surrogate
    std::u16string longText(5000, u'\u4E2D');
    // Each of the 5000 characters takes two bytes in Shift_JIS, hence 10000. ISO-2022-JP adds
    // escape sequences around them, so its result must be longer still.
    EXPECT_EQ(StFromUTF16(longText.c_str(), -1, "Shift_JIS").length(), 10000);
    EXPECT_EQ(StFromUTF16(longText.c_str(), -1, "ISO-2022-JP").length() > 10000, true);
}

TEST(TextConversion, UnknownEncodingIsRefused) {
    try {
        StToUTF16 t("x", 1, "not-an-encoding");
        FAIL() << "no exception";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x0A000u);
        EXPECT_EQ(std::u16string(e.get_Arg(1)), u"not-an-encoding");
    }
    EXPECT_THROW(StFromUTF16(u"x", 1, "not-an-encoding"), xException);
}

TEST(TextConversion, ReleaseHandsOverTheBuffer) {
    StToUTF16 t("abc");
    // After release() the caller owns the array and frees it with delete[]; the converter is left
    // with length 0.
    char16_t* p = t.release();
    EXPECT_EQ(std::u16string(p), u"abc");
    delete[] p;
    EXPECT_EQ(t.length(), 0);
    char16_t fill[4] = {1, 1, 1, 1};
    // The count is in UTF-16 units, not bytes: 3 fills three elements and leaves the fourth at 1.
    EXPECT_EQ(zu_memset(fill, u'z', 3), fill);
    EXPECT_EQ(std::u16string(fill, 4), std::u16string(u"zzz\x01", 4));
}

}  // namespace
}  // namespace orx
