// ENCODE, DECODE and MD5.
//
// ENCODE(Str, Password) enciphers Str with Blowfish under Password and
// DECODE(Str, Password) reverses it. The key and the part of the text that
// is enciphered follow a fixed rule that texts encoded earlier rely on, so
// it stays as it is although it is weak: the key is the first half of the
// password's UTF-16 little-endian bytes (as many bytes as the password has
// units), and of the text's bytes only whole 8-byte blocks within the first
// (units) bytes are enciphered, each block by itself; the rest of the text
// keeps its units. The length never changes, and any unit (zero included)
// may come out, so the buffer form's reader sees a text cut at its first
// zero unit while the String form keeps every unit.
//
// An empty password makes no cipher: ENCODE and DECODE then give NULL.
//
// MD5(Str): the MD5 digest of Str's UTF-8 bytes as 32 lower-case
// hexadecimal digits.
#pragma once

#include "expressions/cloneable.h"
#include "functions/strings/enode_func_string.h"
#include "kernel/encryption/i_encryptor.h"

namespace orx {

class ENode_Func_Cipher : public ENode_Func_String {
public:
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t setup_length_type() override;

protected:
    explicit ENode_Func_Cipher(I_Encryptor::EDirection direction) : mDirection(direction) {}
    ENode_Func_Cipher(ENode_Func_Cipher const& other) = default;

private:
    // Transforms the units in place; false (units untouched) when the
    // password is NULL or empty.
    bool Transform(RecID id, char16_t* units, int count);

    I_Encryptor::EDirection mDirection;
};

class ENode_Func_Encode : public Cloneable<ENode_Func_Encode, ENode_Func_Cipher> {
public:
    ENode_Func_Encode();
};

class ENode_Func_Decode : public Cloneable<ENode_Func_Decode, ENode_Func_Cipher> {
public:
    ENode_Func_Decode();
};

class ENode_Func_MD5 : public Cloneable<ENode_Func_MD5, ENode_Func_String> {
public:
    ENode_Func_MD5();
    char16_t* str_val(RecID id, char16_t* buffer, int length) override;
    std::unique_ptr<String> str_val(RecID id, int limit) override;
    std::uint32_t define_length(RecID) override { return 32; }
    std::uint32_t setup_length_type() override { return mLengthType = 1; }

private:
    // The 32 lower-case digits of the argument's digest; false for NULL.
    bool Digest(RecID id, char16_t out[32]);
};

}  // namespace orx
