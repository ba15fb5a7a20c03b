// The Blowfish cipher, its check text and the encryptor factory.
#include "kernel/encryption/blowfish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kernel/encryption/create_encryptor.h"
#include "zshared/codecs/encryption_key.h"

namespace orx {
namespace {

// Two digits make one byte, so "0A1B" gives {0x0A, 0x1B}. The bound i + 1 < size drops an odd last
// digit, and an empty string gives no bytes.
std::vector<unsigned char> FromHex(std::string const& hex) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// High nibble first and in capitals, so 0x4E becomes "4E". The case matters because the result is
// compared as text with the cipher and plain strings below.
std::string ToHex(unsigned char const* p, size_t n) {
    static char const digits[] = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 0xF];
    }
    return s;
}

// Passes the length along with the bytes, so zero bytes can be part of a key; the all-zero test
// vector needs this, since a text pointer alone could not say how long such a key is.
smart_ptr<EncryptionKey> Key(std::vector<unsigned char> const& bytes) {
    return smart_ptr<EncryptionKey>(
        new EncryptionKey(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

smart_ptr<EncryptionKey> Key(char const* text) { return smart_ptr<EncryptionKey>(new EncryptionKey(text)); }

smart_ptr<I_Encryptor> Make(smart_ptr<EncryptionKey> const& key, I_Encryptor::EDirection d) {
    return CreateEncryptor(kEncryptorBlowfish, key, d);
}

// Checks both ends of each table: 18 subkeys and 1024 substitution words, held as one flat array.
// A table that is shifted or cut short shows at one of its ends; the test vectors exercise the
// words in between.
TEST(Blowfish, InitialTablesAreTheDigitsOfPi) {
    EXPECT_EQ(Blowfish::p_init[0], 0x243F6A88u);
    EXPECT_EQ(Blowfish::p_init[17], 0x8979FB1Bu);
    EXPECT_EQ(Blowfish::s_init[0], 0xD1310BA6u);
    EXPECT_EQ(Blowfish::s_init[1023], 0x3AC372E6u);
}

struct Vector {
    char const* key;
    char const* plain;
    char const* cipher;
};

// Published test vectors; keys and blocks are big-endian byte strings.
Vector const kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

TEST(Blowfish, ReproducesThePublishedVectorsBothWays) {
    for (Vector const& v : kVectors) {
        SCOPED_TRACE(v.key);
        auto key = Key(FromHex(v.key));
        auto enc = Make(key, I_Encryptor::kEncrypt);
        auto dec = Make(key, I_Encryptor::kDecrypt);
        ASSERT_TRUE(enc && dec);

        std::vector<unsigned char> block = FromHex(v.plain);
        // Works in place, so the decryptor below starts from this output and not from a fresh
        // copy. Both checks therefore depend on this call.
        enc->ProcessBlock(block.data(), 8);
        EXPECT_EQ(ToHex(block.data(), 8), v.cipher);
        dec->ProcessBlock(block.data(), 8);
        EXPECT_EQ(ToHex(block.data(), 8), v.plain);
    }
}

TEST(Blowfish, CopyingFormMatchesInPlaceForm) {
    auto enc = Make(Key("secret"), I_Encryptor::kEncrypt);
    // DoProcessBlock is called on the concrete class, so the interface pointer from the factory is
    // cast first. A null here means the factory built some other type.
    auto* fish = dynamic_cast<Blowfish*>(enc.get());
    ASSERT_NE(fish, nullptr);
    unsigned char in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    unsigned char out[8];
    // The copying form has to run first, while the input still holds the plain bytes; the in-place
    // call overwrites them with the result.
    fish->DoProcessBlock(in, out);
    fish->DoProcessBlock(in);
    EXPECT_EQ(std::memcmp(in, out, 8), 0);
}

TEST(Blowfish, ShortKeysRepeatAndOnlySeventyTwoBytesCount) {
    // The key bytes are used in a circle to fill 72 bytes of subkeys (18 words of 4), so one "A"
    // and forty of them lead to the same tables.
    auto one = Make(Key("A"), I_Encryptor::kEncrypt);
    auto many = Make(Key(std::string(40, 'A').c_str()), I_Encryptor::kEncrypt);
    EXPECT_TRUE(one->IsEqual(many.get()));

    // The two texts agree in bytes 0 to 71 and differ from byte 72 on, which is past the last byte
    // that counts.
    std::string a72(72, 'k'), b72(72, 'k');
    a72 += "tail one";
    b72 += "another tail";
    EXPECT_TRUE(Make(Key(a72.c_str()), I_Encryptor::kEncrypt)
                    ->IsEqual(Make(Key(b72.c_str()), I_Encryptor::kEncrypt).get()));

    // With 71 equal bytes in front, the differing letter sits at index 71, the last one that still
    // counts. Together with the case above this pins the limit from both sides.
    std::string c71(71, 'k');
    EXPECT_FALSE(Make(Key((c71 + "x").c_str()), I_Encryptor::kEncrypt)
                     ->IsEqual(Make(Key((c71 + "y").c_str()), I_Encryptor::kEncrypt).get()));
}

TEST(Blowfish, IsEqualComparesSubkeysNotDirection) {
    auto key = Key("pass");
    auto enc1 = Make(key, I_Encryptor::kEncrypt);
    // A key object of its own with the same text: equality must come from the bytes, not from
    // sharing one key.
    auto enc2 = Make(Key("pass"), I_Encryptor::kEncrypt);
    auto dec = Make(key, I_Encryptor::kDecrypt);
    auto other = Make(Key("Pass"), I_Encryptor::kEncrypt);
    EXPECT_TRUE(enc1->IsEqual(enc2.get()));
    // One key in the two directions compares unequal, so IsEqual cannot be used to ask whether an
    // encryptor and a decryptor belong together.
    EXPECT_FALSE(enc1->IsEqual(dec.get()));
    EXPECT_FALSE(enc1->IsEqual(other.get()));
    EXPECT_FALSE(enc1->IsEqual(nullptr));
    EXPECT_TRUE(dec->IsEqual(Make(key, I_Encryptor::kDecrypt).get()));
}

TEST(Blowfish, ProcessBlockTouchesOnlyWholeBlocks) {
    auto key = Key("k3y");
    auto enc = Make(key, I_Encryptor::kEncrypt);
    auto dec = Make(key, I_Encryptor::kDecrypt);

    std::vector<unsigned char> const original = {10, 11, 12, 13, 14, 15, 16, 17, 18,
                                                 19, 20, 21, 22, 23, 24, 25, 26, 27};
    // The changed prefix is the length rounded down to a multiple of 8: 7 gives 0, 13 gives 8 and
    // 18 gives 16. The bytes after it must stay as they were.
    struct Case {
        unsigned int length;
        unsigned int changedPrefix;
    } const cases[] = {{0, 0}, {7, 0}, {8, 8}, {13, 8}, {16, 16}, {18, 16}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<unsigned char> buf = original;
        enc->ProcessBlock(buf.data(), c.length);
        // Comparing zero bytes always reports equality, so the check would fail for the lengths 0
        // and 7.
        if (c.changedPrefix) {
            EXPECT_NE(std::memcmp(buf.data(), original.data(), c.changedPrefix), 0);
        }
        EXPECT_TRUE(std::equal(buf.begin() + c.changedPrefix, buf.end(),
                               original.begin() + c.changedPrefix));
        dec->ProcessBlock(buf.data(), c.length);
        EXPECT_EQ(buf, original);
    }
}

TEST(Blowfish, BlocksAreIndependent) {
    auto enc = Make(Key("ecb"), I_Encryptor::kEncrypt);
    std::vector<unsigned char> buf(24, 0x5A);
    enc->ProcessBlock(buf.data(), 24);
    // Three equal plain blocks give three equal results, so neither the position nor the block
    // before enters the transform.
    EXPECT_EQ(std::memcmp(buf.data(), buf.data() + 8, 8), 0);
    EXPECT_EQ(std::memcmp(buf.data(), buf.data() + 16, 8), 0);
}

TEST(Blowfish, LongBuffersEqualBlockByBlockTransforms) {
    auto key = Key("pages");
    for (auto dir : {I_Encryptor::kEncrypt, I_Encryptor::kDecrypt}) {
        auto cipher = Make(key, dir);
        auto* fish = dynamic_cast<Blowfish*>(cipher.get());
        ASSERT_NE(fish, nullptr);
        // 32 is four whole blocks, 61 is seven blocks and a tail of five bytes, and 4096 is 512
        // blocks.
        for (unsigned length : {32u, 61u, 4096u}) {
            SCOPED_TRACE(length);
            std::vector<unsigned char> whole(length), byBlock;
            // 37 is odd, so the pattern repeats only after 256 bytes. The 32 blocks in such a
            // stretch differ, and a swapped pair would be noticed.
            for (unsigned i = 0; i < length; ++i) whole[i] = static_cast<unsigned char>(i * 37 + 1);
            byBlock = whole;
            cipher->ProcessBlock(whole.data(), length);
            for (unsigned off = 0; off + 8 <= length; off += 8) fish->DoProcessBlock(byBlock.data() + off);
            EXPECT_EQ(whole, byBlock);
        }
    }
}

TEST(Blowfish, ExampleStringIsSixteenHexDigitsForEncryptorsOnly) {
    auto key = Key("example");
    auto enc = Make(key, I_Encryptor::kEncrypt);
    auto dec = Make(key, I_Encryptor::kDecrypt);
    EXPECT_EQ(dec->GetExampleString(), nullptr);
    // Counts the bytes of the block, not the digits of the text: 8 bytes are written as 16 digits.
    EXPECT_EQ(enc->GetExampleLength(), 8u);
    EXPECT_EQ(dec->GetExampleLength(), 8u);

    char const* text = enc->GetExampleString();
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(std::strlen(text), 16u);
    EXPECT_EQ(std::strspn(text, "0123456789ABCDEF"), 16u);
    // Compares the two addresses, unlike the STREQ checks below, which compare characters.
    EXPECT_EQ(text, enc->GetExampleString());  // built once, kept

    EXPECT_STREQ(Make(Key("example"), I_Encryptor::kEncrypt)->GetExampleString(), text);
    EXPECT_STRNE(Make(Key("Example"), I_Encryptor::kEncrypt)->GetExampleString(), text);

    // The check text is the encrypted check block: decrypting gives it back.
    std::vector<unsigned char> block = FromHex(text);
    dec->ProcessBlock(block.data(), 8);
    EXPECT_EQ(std::string(block.begin(), block.end()), "ZkCheck1");
}

TEST(Blowfish, ExampleStringBuiltOnceUnderConcurrentFirstRequests) {
    auto enc = Make(Key("race"), I_Encryptor::kEncrypt);
    char const* seen[8] = {};
    std::vector<std::thread> threads;
    // The index is captured by value, so each thread fills its own slot; the slots are read only
    // after the joins.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = enc->GetExampleString(); });
    for (auto& t : threads) t.join();
    for (char const* s : seen) EXPECT_EQ(s, seen[0]);
}

TEST(CreateEncryptor, RefusesUnknownTypesAndMissingKeys) {
    auto key = Key("x");
    EXPECT_EQ(CreateEncryptor(static_cast<EncryptorTypes>(0), key, I_Encryptor::kEncrypt), nullptr);
    EXPECT_EQ(CreateEncryptor(static_cast<EncryptorTypes>(2), key, I_Encryptor::kEncrypt), nullptr);
    EXPECT_EQ(CreateEncryptor(kEncryptorBlowfish, nullptr, I_Encryptor::kEncrypt), nullptr);
    // An empty key is refused just like a missing one, as there would be no bytes to repeat.
    EXPECT_EQ(CreateEncryptor(kEncryptorBlowfish, Key(""), I_Encryptor::kEncrypt), nullptr);
    EXPECT_EQ(CreateBlowFish(Key(std::vector<unsigned char>{}), I_Encryptor::kDecrypt), nullptr);
    EXPECT_NE(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt), nullptr);
}

TEST(CreateEncryptor, DirectionAndInterfaceAnswers) {
    auto key = Key("dir");
    auto enc = CreateBlowFish(key, I_Encryptor::kEncrypt);
    // A value outside the two named directions yields a decryptor, not a null result.
    auto dec = CreateBlowFish(key, static_cast<I_Encryptor::EDirection>(7));
    EXPECT_NE(dynamic_cast<BlowfishEncryptor*>(enc.get()), nullptr);
    EXPECT_NE(dynamic_cast<BlowfishDecryptor*>(dec.get()), nullptr);
    EXPECT_EQ(enc->QueryInterface(IID_I_Encryptor), static_cast<void*>(enc.get()));
    EXPECT_EQ(enc->QueryInterface(1), nullptr);
    // The factory's result holds the only reference.
    EXPECT_EQ(enc->AddRef(), 2u);
    // Takes back the reference added above, leaving the one that the smart pointer will release.
    EXPECT_EQ(enc->Release(), 1u);
}

TEST(EncryptionKey, CopiesItsBytes) {
    char text[] = "abc";
    EncryptionKey key(text);
    // Changing the caller's buffer after construction must not reach the key.
    text[0] = 'z';
    ASSERT_EQ(key.get_Length(), 3u);
    EXPECT_EQ(key.get_Data()[0], 'a');
    EXPECT_TRUE(key == EncryptionKey("abc", 3));
    EXPECT_FALSE(key == EncryptionKey("abd", 3));
    EXPECT_EQ(EncryptionKey(nullptr).get_Length(), 0u);
    // A null pointer keeps its null data even when a length is given with it.
    EXPECT_EQ(EncryptionKey(nullptr, 5).get_Data(), nullptr);
}

}  // namespace
}  // namespace orx
