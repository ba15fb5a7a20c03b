// ENCODE, DECODE and MD5.
#include "functions/encoding/encode_decode_md5.h"

#include <algorithm>
#include <vector>

#include "expressions/functions/func_factory.h"
#include "functions/strings/arg_text.h"
#include "kernel/encryption/create_encryptor.h"
#include "zshared/codecs/encryption_key.h"
#include "zshared/codecs/md5.h"

namespace orx {
namespace {

// The little-endian bytes of the units.
void ToBytes(char16_t const* units, int count, std::uint8_t* bytes) {
    // Writes two bytes per unit, so bytes must have room for 2 * count. Shifting instead of
    // copying memory gives the same order on every platform.
    for (int i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(units[i] >> 8);
    }
}

// The inverse of ToBytes; it reads 2 * count bytes.
void FromBytes(std::uint8_t const* bytes, int count, char16_t* units) {
    for (int i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(bytes[2 * i] | (static_cast<unsigned>(bytes[2 * i + 1]) << 8));
}

}  // namespace

// ---- ENCODE and DECODE --------------------------------------------------------------

bool ENode_Func_Cipher::Transform(RecID id, char16_t* units, int count) {
    std::unique_ptr<String> password = Arg(2)->str_val(id, -1);
    // A NULL or empty password makes the whole result NULL, since both str_val forms turn false
    // into NULL.
    if (Arg(2)->is_null() || !password || password->isEmpty()) return false;
    int n = password->length();
    // The key is the first half of the password's bytes: one byte per unit.
    std::vector<std::uint8_t> keyBytes(2 * static_cast<std::size_t>(n));
    ToBytes(password->c_str(), n, keyBytes.data());
    smart_ptr<EncryptionKey> key(new EncryptionKey(keyBytes.data(), static_cast<std::uint32_t>(n)));
    std::fill(keyBytes.begin(), keyBytes.end(), 0);
    smart_ptr<I_Encryptor> cipher = CreateEncryptor(kEncryptorBlowfish, key, mDirection);
    if (!cipher) return false;
    std::vector<std::uint8_t> bytes(2 * static_cast<std::size_t>(count));
    ToBytes(units, count, bytes.data());
    cipher->ProcessBlock(bytes.data(), static_cast<unsigned int>(count));
    // Written back over the same units, so the text keeps its length and the callers can go on
    // using the count they passed in.
    FromBytes(bytes.data(), count, units);
    return true;
}

std::unique_ptr<String> ENode_Func_Cipher::str_val(RecID id, int limit) {
    // Set up front and cleared only on success, so each early return already means NULL.
    mIsNull = true;
    std::unique_ptr<String> text = Arg(1)->str_val(id, limit);
    if (Arg(1)->is_null() || !text) return nullptr;
    // The limit cuts the text before it is transformed; as Transform keeps the length, the result
    // respects the limit too.
    if (limit >= 0 && text->length() > limit) text->truncate(limit);
    int n = text->length();
    char16_t* units = text->getBuffer(n);
    bool done = Transform(id, units, n);
    // Called before done is tested, so the buffer is also released on failure. The length is given
    // explicitly because transformed units may be zero.
    text->releaseBuffer(n);
    if (!done) return nullptr;
    mIsNull = false;
    return text;
}

// Works in the caller's buffer without a second string. The text ends at the returned pointer; a
// zero unit may occur before it, so the terminator alone does not tell the length. NULL leaves an
// empty string and returns buffer.
char16_t* ENode_Func_Cipher::str_val(RecID id, char16_t* buffer, int length) {
    if (!buffer || length < 1) return NoRoom(id, buffer);
    mIsNull = true;
    *buffer = 0;
    char16_t* end = Arg(1)->str_val(id, buffer, length);
    // The end may be at most buffer + length - 1, which leaves room for the terminator: with
    // length 10, at most 9 units.
    if (Arg(1)->is_null() || !end || end < buffer || end > buffer + length - 1) {
        *buffer = 0;
        return buffer;
    }
    if (!Transform(id, buffer, static_cast<int>(end - buffer))) {
        *buffer = 0;
        return buffer;
    }
    *end = 0;
    mIsNull = false;
    return end;
}

std::uint32_t ENode_Func_Cipher::setup_length_type() {
    return mLengthType = Arg(1)->GetLengthType() == 2 ? 2 : 1;
}

// The direction passed here is the only difference in processing between ENCODE and DECODE; the
// rest is shared in ENode_Func_Cipher.
ENode_Func_Encode::ENode_Func_Encode() : Cloneable(I_Encryptor::kEncrypt) {
    put_Name("ENCODE");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, Password", "Returns Str encoded with Password using BlowFish algorithm.");
}

ENode_Func_Decode::ENode_Func_Decode() : Cloneable(I_Encryptor::kDecrypt) {
    put_Name("DECODE");
    put_ArgLimits(2, 2);
    put_Descriptions("Str, Password", "Returns decoded Str with Password.");
}

// ---- MD5 --------------------------------------------------------------------------

ENode_Func_MD5::ENode_Func_MD5() {
    put_Name("MD5");
    put_ArgLimits(1, 1);
    put_Descriptions("Str", "Returns MD-hash of Str.");
}

// Fills out with 32 lower-case hex digits and no terminator. For a NULL argument it sets mIsNull,
// returns false and leaves out untouched.
bool ENode_Func_MD5::Digest(RecID id, char16_t out[32]) {
    std::unique_ptr<String> text = Arg(1)->str_val(id, -1);
    mIsNull = Arg(1)->is_null() || !text;
    if (mIsNull) return false;
    char digits[32];
    GetMD5(*text, digits);
    for (int i = 0; i < 32; ++i)
        out[i] = static_cast<char16_t>(digits[i] >= 'A' && digits[i] <= 'F' ? digits[i] - 'A' + 'a' : digits[i]);
    return true;
}

std::unique_ptr<String> ENode_Func_MD5::str_val(RecID id, int limit) {
    char16_t digits[32];
    if (!Digest(id, digits)) return nullptr;
    // A limit from 0 to 31 cuts the digest, so 10 gives its first 10 digits; a negative limit
    // means no limit.
    int n = limit >= 0 && limit < 32 ? limit : 32;
    return std::make_unique<String>(digits, n);
}

char16_t* ENode_Func_MD5::str_val(RecID id, char16_t* buffer, int length) {
    if (!buffer || length < 1) return NoRoom(id, buffer);
    char16_t digits[32];
    bool has = Digest(id, digits);
    // One place is kept for the terminator: a length of 20 gives 19 digits, and all 32 need a
    // length of 33. For NULL, n is 0, so the unfilled digits are not read.
    int n = has ? std::min(length - 1, 32) : 0;
    std::copy(digits, digits + n, buffer);
    buffer[n] = 0;
    return buffer + n;
}

namespace {
ENode_Func* make_encode() { return new ENode_Func_Encode; }
ENode_Func* make_decode() { return new ENode_Func_Decode; }
ENode_Func* make_md5() { return new ENode_Func_MD5; }
}  // namespace

ORX_REGISTER_FUNC("encode", make_encode);
ORX_REGISTER_FUNC("decode", make_decode);
ORX_REGISTER_FUNC("md5", make_md5);

}  // namespace orx
