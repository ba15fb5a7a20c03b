// ENCODE, DECODE and MD5: the known digests of RFC 1321 and of non-ASCII
// texts (their UTF-8 bytes), both getters and every cut read; DECODE
// restores what ENCODE made for texts of every length around the block
// size, whatever units they hold; the weak key rule that encoded data
// relies on; NULL and empty passwords.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <random>

#include "expressions/functions/enode_func.h"
#include "functions/function_fixture.h"
#include "functions/strings/text_limits.h"

namespace orx {
namespace {

using namespace test;

TEST(MD5, DigestsOfTheStandardTextsInLowerCase) {
    RunTextCases({
        {"md5('')", Call("md5", Str("")), "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5('a')", Call("md5", Str("a")), "0cc175b9c0f1b6a831c399e269772661"},
        {"md5('abc')", Call("md5", Str("abc")), "900150983cd24fb0d6963f7d28e17f72"},
        {"md5('message digest')", Call("md5", Str("message digest")), "f96b697d7cb7938d525a2f31aaf161d0"},
        {"md5(a..z)", Call("md5", Str("abcdefghijklmnopqrstuvwxyz")), "c3fcd3d76192e4007dfb496cca67e13b"},
        {"md5(80 digits)",
         Call("md5", Str("12345678901234567890123456789012345678901234567890123456789012345678901234567890")),
         "57edf4a22be3c955ac49da2e2107b67a"},
        {"md5(123)", Call("md5", Int(123)), "202cb962ac59075b964b07152d234b70"},
        {"md5(NULL)", Call("md5", Null()), nullptr},
    });
}

// The digest of a text beyond ASCII is that of its UTF-8 bytes.
TEST(MD5, TextsBeyondAsciiDigestTheirUtf8Bytes) {
    for (char const* text : {"straße", "日本語", "\xF0\x9F\x98\x80 smile", "a\tb\nc"}) {
        SCOPED_TRACE(text);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        ASSERT_TRUE(EVP_Digest(text, std::strlen(text), digest, &n, EVP_md5(), nullptr));
        char hex[33];
        for (unsigned i = 0; i < n; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        ExpectText(*Call("md5", Str(text)), hex);
    }
    smart_ptr<I_ENode> node = Call("md5", Str("x"));
    EXPECT_EQ(node->max_length(0), 32u);
    EXPECT_EQ(node->GetLengthType(), 1u);
}

TEST(EncodeDecode, DecodeRestoresEveryTextWhateverUnitsItHolds) {
    std::mt19937 random(44);
    for (int length = 0; length <= 41; ++length) {
        for (char const* password : {"p", "secret", "a much longer password than eight"}) {
            std::u16string text;
            for (int i = 0; i < length; ++i) text += static_cast<char16_t>(random() % 3 == 0 ? 0 : random());
            SCOPED_TRACE(testing::Message() << "length " << length << " password " << password);
            smart_ptr<I_ENode> encoded = Call("encode", Str16(text), Str(password));
            std::u16string e = Units(*encoded);
            ASSERT_EQ(e.size(), text.size());
            // Only whole 8-byte blocks of the first `length` bytes change:
            // 4 units for every 8 units of text.
            std::size_t changed = static_cast<std::size_t>(length / 8) * 4;
            EXPECT_EQ(e.substr(changed), text.substr(changed));
            if (changed > 0) {
                EXPECT_NE(e.substr(0, changed), text.substr(0, changed));
            }
            EXPECT_EQ(Units(*Call("decode", Str16(e), Str(password))), text);
        }
    }
}

// The key is one byte per password unit: the low bytes of the first half
// of its units. Texts encoded earlier rely on it.
TEST(EncodeDecode, KeyIsTheFirstHalfOfThePasswordBytes) {
    std::u16string text = u"0123456789abcdef";
    std::u16string ab = Units(*Call("encode", Str16(text), Str("ab")));
    EXPECT_EQ(ab, Units(*Call("encode", Str16(text), Str("ac"))));
    EXPECT_NE(ab, Units(*Call("encode", Str16(text), Str("bb"))));
    EXPECT_NE(ab, Units(*Call("encode", Str16(text), Str("abcd"))));
}

TEST(EncodeDecode, NullTextNullOrEmptyPasswordGiveNull) {
    RunTextCases({
        {"encode(NULL, 'p')", Call("encode", Null(), Str("p")), nullptr},
        {"encode('t', NULL)", Call("encode", Str("text"), Null()), nullptr},
        {"encode('t', '')", Call("encode", Str("text"), Str("")), nullptr},
        {"decode(NULL, 'p')", Call("decode", Null(), Str("p")), nullptr},
        {"decode('t', '')", Call("decode", Str("text"), Str("")), nullptr},
        // Shorter than one block: nothing to encipher.
        {"encode('short', 'p')", Call("encode", Str("short"), Str("p")), "short"},
        {"encode('', 'p')", Call("encode", Str(""), Str("p")), ""},
    });
}

// The buffer form enciphers the text the buffer holds: a cut read is the
// encoding of the cut text (a reader that stops at the first zero unit
// sees less of it).
TEST(EncodeDecode, BufferFormEnciphersWhatFitsTheRoom) {
    std::u16string text = u"The quick brown fox jumps over it";
    for (int capacity : {1, 8, 9, 17, 40}) {
        SCOPED_TRACE(capacity);
        std::u16string cut = text.substr(0, static_cast<std::size_t>(capacity - 1));
        std::u16string whole = Units(*Call("encode", Str16(cut), Str("pw")));
        EXPECT_EQ(BufferUnits(*Call("encode", Str16(text), Str("pw")), capacity), whole);
    }
    smart_ptr<I_ENode> node = Call("encode", Str16(text), Str("pw"));
    EXPECT_EQ(node->max_length(0), text.size());
}

}  // namespace
}  // namespace orx
