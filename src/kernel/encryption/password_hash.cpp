/*
 * Derives scrypt keys through OpenSSL, writes them as text and checks passwords against such text.
 * Hashing draws a random salt, derives a key at the fixed cost and joins both in hex. Checking
 * reads cost, salt and key back from the text, derives again with those values and compares the
 * results. Hashing reports a failure by throwing, checking by returning false.
 */
#include "kernel/encryption/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

constexpr unsigned kLogCost = 15;  // N = 2^15 rounds of 128 * r bytes: 32 MiB
constexpr unsigned kBlockSize = 8;
constexpr unsigned kParallel = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;

std::string Hex(std::vector<unsigned char> const& bytes) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) out += digits[b >> 4], out += digits[b & 15];
    return out;
}

// Accepts only what Hex writes: lower-case digits, an even count, not empty. On false, bytes may
// already hold the pairs before the bad digit.
bool FromHex(std::string const& text, std::vector<unsigned char>& bytes) {
    if (text.empty() || text.size() % 2) return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        for (char c : {text[i], text[i + 1]}) {
            // The first digit moves to the high half: "3f" gives 3, then 3 * 16 + 15 = 63.
            value <<= 4;
            if (c >= '0' && c <= '9') value |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') value |= static_cast<unsigned>(c - 'a' + 10);
            else return false;
        }
        bytes.push_back(static_cast<unsigned char>(value));
    }
    return true;
}

bool Derive(std::string const& password, std::vector<unsigned char> const& salt, unsigned logCost, unsigned r,
            unsigned p, std::vector<unsigned char>& key) {
    std::uint64_t const n = std::uint64_t{1} << logCost;
    // OpenSSL refuses to derive when scrypt needs more than this limit. With r = 8, p = 1 and n =
    // 32768 it is 33,557,504 bytes plus 1 MiB of slack.
    std::uint64_t const memory = 128ull * r * (n + p + 2) + (1u << 20);
    return EVP_PBE_scrypt(password.data(), password.size(), salt.data(), salt.size(), n, r, p, memory, key.data(),
                          key.size()) == 1;
}

}  // namespace

String HashPassword(String const& password) {
    std::vector<unsigned char> salt(kSaltBytes);
    std::vector<unsigned char> key(kKeyBytes);
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !Derive(password.toUtf8(), salt, kLogCost, kBlockSize, kParallel, key))
        throw xInternalError(0x99000, "the password could not be hashed");
    char head[64];
    std::snprintf(head, sizeof head, "$scrypt$ln=%u,r=%u,p=%u$", kLogCost, kBlockSize, kParallel);
    return String::fromUtf8(std::string(head) + Hex(salt) + "$" + Hex(key));
}

bool VerifyPassword(String const& password, String const& hash) {
    std::string const text = hash.toUtf8();
    unsigned logCost = 0, r = 0, p = 0;
    int used = 0;
    // %n does not count towards the 3 and is reached only once the last '$' has matched, so used
    // stays 0 without it.
    if (std::sscanf(text.c_str(), "$scrypt$ln=%u,r=%u,p=%u$%n", &logCost, &r, &p, &used) != 3 || used <= 0)
        return false;
    // Bounds a stored text cannot push past: at most 2^20 rounds and 256 MiB.
    if (logCost < 1 || logCost > 20 || r < 1 || r > 16 || p < 1 || p > 4) return false;
    // With r = 8, a logCost of 18 gives exactly 256 MiB and passes; 19 is refused.
    if ((128ull * r) << logCost > (256ull << 20)) return false;
    std::string const rest = text.substr(static_cast<std::size_t>(used));
    std::size_t const dollar = rest.find('$');
    if (dollar == std::string::npos) return false;
    std::vector<unsigned char> salt, expected;
    if (!FromHex(rest.substr(0, dollar), salt) || !FromHex(rest.substr(dollar + 1), expected)) return false;
    // The stored key sets the length to derive, so both sides of the comparison have the same
    // size.
    std::vector<unsigned char> key(expected.size());
    if (!Derive(password.toUtf8(), salt, logCost, r, p, key)) return false;
    // The time this comparison takes does not depend on where the first differing byte lies.
    return CRYPTO_memcmp(key.data(), expected.data(), key.size()) == 0;
}

}  // namespace orx
