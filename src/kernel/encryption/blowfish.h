// The Blowfish block cipher (64-bit blocks, 16 rounds, keys of 1 to 72
// bytes used) and its two directions. The key schedule runs once in the
// constructor; afterwards the tables are only read, so a cipher may serve
// several threads at once.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/encryption/encryptor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class EncryptionKey;

class Blowfish : public Encryptor {
public:
    static constexpr int kSubkeys = 18;
    static constexpr int kBoxWords = 4 * 256;
    static constexpr std::uint32_t kBlockSize = 8;

    // The published initial values: the hexadecimal digits of pi.
    static std::uint32_t const p_init[kSubkeys];
    static std::uint32_t const s_init[kBoxWords];

    bool IsEqual(I_Encryptor const* other) const override;
    // Whole blocks without a virtual call per block.
    void ProcessBlock(unsigned char* buffer, unsigned int length) const override;

    void DoProcessBlock(unsigned char* block) const override { DoProcessBlock(block, block); }
    void DoProcessBlock(unsigned char const* in, unsigned char* out) const override;
    std::uint32_t BlockSize() const override { return kBlockSize; }

    // The word-level block function; decryption is the same function over
    // the reversed subkeys.
    void Crypt_block(std::uint32_t& left, std::uint32_t& right) const noexcept;

protected:
    // An empty key leaves the initial tables unkeyed; CreateBlowFish never
    // makes such a cipher.
    Blowfish(EncryptionKey const& key, EDirection direction);

private:
    std::uint32_t F(std::uint32_t x) const noexcept {
        return ((mS[x >> 24] + mS[256 + ((x >> 16) & 0xFF)]) ^ mS[512 + ((x >> 8) & 0xFF)]) +
               mS[768 + (x & 0xFF)];
    }
    void ScheduleKey(EncryptionKey const& key);
    // Crypt_block on four independent blocks at once.
    void Crypt_blocks4(std::uint32_t* left, std::uint32_t* right) const noexcept;

    std::array<std::uint32_t, kSubkeys> mP;
    std::array<std::uint32_t, kBoxWords> mS;
};

class BlowfishEncryptor : public Blowfish {
public:
    explicit BlowfishEncryptor(EncryptionKey const& key) : Blowfish(key, kEncrypt) {}
};

class BlowfishDecryptor : public Blowfish {
public:
    explicit BlowfishDecryptor(EncryptionKey const& key) : Blowfish(key, kDecrypt) {}
};

// A Blowfish cipher for the key: direction 0 encrypts, any other decrypts.
// Null when the key is absent or empty.
smart_ptr<I_Encryptor> CreateBlowFish(smart_ptr<EncryptionKey> const& key,
                                      I_Encryptor::EDirection direction);

}  // namespace orx
