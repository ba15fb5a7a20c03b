/*
 * Copies key bytes from raw data, 8-bit text or a String's UTF-8 form into an owned buffer through
 * Assign, and overwrites that buffer with zeros on destruction.
 */
#include "zshared/codecs/encryption_key.h"

#include <cstring>
#include <string>

#include "zshared/strings/string.h"

namespace orx {

EncryptionKey::EncryptionKey(void const* data, std::uint32_t length) { Assign(data, length); }

EncryptionKey::EncryptionKey(char const* text) {
    if (text) Assign(text, static_cast<std::uint32_t>(std::strlen(text)));
}

EncryptionKey::EncryptionKey(String const& text) {
    std::string utf8 = text.toUtf8();
    Assign(utf8.data(), static_cast<std::uint32_t>(utf8.size()));
}

EncryptionKey::~EncryptionKey() {
    // Keys are secrets: do not leave them in freed memory. The volatile
    // pointer keeps the compiler from dropping the stores.
    if (mData) {
        volatile std::uint8_t* p = mData.get();
        for (std::uint32_t i = 0; i < mLength; ++i) p[i] = 0;
    }
}

// Only the constructors call this, so there is no earlier buffer to wipe. Null or zero-length
// input leaves mData null and mLength 0, the empty key.
void EncryptionKey::Assign(void const* data, std::uint32_t length) {
    if (!data || length == 0) return;
    mData = std::make_unique<std::uint8_t[]>(length);
    std::memcpy(mData.get(), data, length);
    mLength = length;
}

bool EncryptionKey::operator==(EncryptionKey const& other) const noexcept {
    if (mLength != other.mLength) return false;
    // Two empty keys are equal; the length test keeps their null pointers from reaching memcmp.
    return mLength == 0 || std::memcmp(mData.get(), other.mData.get(), mLength) == 0;
}

}  // namespace orx
