// MD5 through libcrypto's digest interface.
#include "zshared/codecs/md5.h"

#include <openssl/evp.h>

#include <string>

#include "zshared/strings/string.h"

namespace orx {

void GetMD5(String const& text, char out[32]) {
    static char const kDigits[] = "0123456789ABCDEF";
    std::string bytes = text.toUtf8();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // EVP_Digest fails only when the library cannot allocate; the digits are
    // then zeros rather than whatever the stack held.
    if (!EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) || length != 16) {
        for (int i = 0; i < 32; ++i) out[i] = '0';
        return;
    }
    for (int i = 0; i < 16; ++i) {
        out[2 * i] = kDigits[digest[i] >> 4];
        out[2 * i + 1] = kDigits[digest[i] & 0xF];
    }
}

}  // namespace orx
