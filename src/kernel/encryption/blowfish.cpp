#include "kernel/encryption/blowfish.h"

#include <algorithm>
#include <cstddef>

#include "zshared/codecs/encryption_key.h"

namespace orx {

namespace {

std::uint32_t LoadBigEndian(unsigned char const* p) noexcept {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
           (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
}

void StoreBigEndian(std::uint32_t v, unsigned char* p) noexcept {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace

Blowfish::Blowfish(EncryptionKey const& key, EDirection direction) : Encryptor(direction) {
    std::copy(std::begin(p_init), std::end(p_init), mP.begin());
    std::copy(std::begin(s_init), std::end(s_init), mS.begin());
    ScheduleKey(key);
    if (direction != kEncrypt) std::reverse(mP.begin(), mP.end());
}

void Blowfish::ScheduleKey(EncryptionKey const& key) {
    std::uint32_t const n = key.get_Length();
    std::uint8_t const* bytes = key.get_Data();
    if (n != 0 && bytes) {
        // The key repeats cyclically; bytes past the 72nd never take part.
        for (std::uint32_t i = 0; i < kSubkeys; ++i) {
            std::uint32_t word = 0;
            for (std::uint32_t k = 0; k < 4; ++k) word = (word << 8) | bytes[(4 * i + k) % n];
            mP[i] ^= word;
        }
    }
    std::uint32_t left = 0, right = 0;
    for (int i = 0; i < kSubkeys; i += 2) {
        Crypt_block(left, right);
        mP[i] = left;
        mP[i + 1] = right;
    }
    for (int i = 0; i < kBoxWords; i += 2) {
        Crypt_block(left, right);
        mS[i] = left;
        mS[i + 1] = right;
    }
}

void Blowfish::Crypt_block(std::uint32_t& left, std::uint32_t& right) const noexcept {
    std::uint32_t l = left ^ mP[0];
    std::uint32_t r = right;
    for (int j = 0; j < 8; ++j) {
        r ^= mP[2 * j + 1] ^ F(l);
        l ^= mP[2 * j + 2] ^ F(r);
    }
    left = r ^ mP[17];
    right = l;
}

void Blowfish::DoProcessBlock(unsigned char const* in, unsigned char* out) const {
    std::uint32_t left = LoadBigEndian(in);
    std::uint32_t right = LoadBigEndian(in + 4);
    Crypt_block(left, right);
    StoreBigEndian(left, out);
    StoreBigEndian(right, out + 4);
}

void Blowfish::Crypt_blocks4(std::uint32_t* left, std::uint32_t* right) const noexcept {
    std::uint32_t l[4], r[4];
    for (int b = 0; b < 4; ++b) {
        l[b] = left[b] ^ mP[0];
        r[b] = right[b];
    }
    for (int j = 0; j < 8; ++j) {
        for (int b = 0; b < 4; ++b) r[b] ^= mP[2 * j + 1] ^ F(l[b]);
        for (int b = 0; b < 4; ++b) l[b] ^= mP[2 * j + 2] ^ F(r[b]);
    }
    for (int b = 0; b < 4; ++b) {
        left[b] = r[b] ^ mP[17];
        right[b] = l[b];
    }
}

void Blowfish::ProcessBlock(unsigned char* buffer, unsigned int length) const {
    if (!buffer || length < kBlockSize) return;
    unsigned char* const end = buffer + (length / kBlockSize) * kBlockSize;
    unsigned char* p = buffer;
    // Blocks are independent, so four at a time overlap their table lookups.
    for (; end - p >= 4 * static_cast<std::ptrdiff_t>(kBlockSize); p += 4 * kBlockSize) {
        std::uint32_t left[4], right[4];
        for (int b = 0; b < 4; ++b) {
            left[b] = LoadBigEndian(p + 8 * b);
            right[b] = LoadBigEndian(p + 8 * b + 4);
        }
        Crypt_blocks4(left, right);
        for (int b = 0; b < 4; ++b) {
            StoreBigEndian(left[b], p + 8 * b);
            StoreBigEndian(right[b], p + 8 * b + 4);
        }
    }
    for (; p != end; p += kBlockSize) Blowfish::DoProcessBlock(p, p);
}

bool Blowfish::IsEqual(I_Encryptor const* other) const {
    auto const* fish = dynamic_cast<Blowfish const*>(other);
    return fish && fish->mP == mP;
}

smart_ptr<I_Encryptor> CreateBlowFish(smart_ptr<EncryptionKey> const& key,
                                      I_Encryptor::EDirection direction) {
    if (!key || key->get_Length() == 0) return nullptr;
    if (direction == I_Encryptor::kEncrypt) return smart_ptr<I_Encryptor>(new BlowfishEncryptor(*key));
    return smart_ptr<I_Encryptor>(new BlowfishDecryptor(*key));
}

}  // namespace orx
