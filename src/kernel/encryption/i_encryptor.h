// I_Encryptor: a block cipher for one direction that works on buffers in
// place. Encrypted databases, tables and fields hold a pair (one per
// direction) and hand it to the files that keep their pages.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx {

inline constexpr unsigned int IID_I_Encryptor = 551;

class I_Encryptor : public I_Unknown {
public:
    enum EDirection : std::int32_t {
        kEncrypt = 0,
        kDecrypt = 1,
    };

    // True when `other` is the same cipher with the same subkeys; an
    // encryptor and a decryptor of one key differ. False for null.
    virtual bool IsEqual(I_Encryptor const* other) const = 0;

    // Transforms the buffer in place in whole blocks (no chaining, no
    // padding); a trailing part shorter than a block is left unchanged.
    // Safe to call from several threads at once.
    virtual void ProcessBlock(unsigned char* buffer, unsigned int length) const = 0;

    // An encrypting cipher's check text: the hexadecimal digits of a fixed
    // block encrypted under its key, zero-terminated; null for a decrypting
    // cipher. Lives as long as the cipher.
    virtual char const* GetExampleString() const = 0;
    // How many leading characters of the check text are stored and compared.
    virtual std::uint32_t GetExampleLength() const = 0;
};

}  // namespace orx
