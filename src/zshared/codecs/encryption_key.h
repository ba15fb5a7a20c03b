// EncryptionKey: the secret bytes from which ciphers are made, shared by
// reference count between the objects that hold a key (a database, its
// tables, an SQL call). The bytes are copied in and wiped when it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "zshared/system/i_unknown.h"

namespace orx {

class String;

class EncryptionKey : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // A copy of `length` bytes from `data` (null data gives an empty key).
    EncryptionKey(void const* data, std::uint32_t length);
    // The bytes of a zero-terminated 8-bit text (null: empty).
    explicit EncryptionKey(char const* text);
    // The UTF-8 bytes of a text.
    explicit EncryptionKey(String const& text);
    ~EncryptionKey() override;

    EncryptionKey(EncryptionKey const&) = delete;
    EncryptionKey& operator=(EncryptionKey const&) = delete;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::uint32_t get_Length() const noexcept { return mLength; }
    // The key's bytes; null for an empty key.
    std::uint8_t const* get_Data() const noexcept { return mData.get(); }

    bool operator==(EncryptionKey const& other) const noexcept;

private:
    void Assign(void const* data, std::uint32_t length);

    std::unique_ptr<std::uint8_t[]> mData;
    std::uint32_t mLength = 0;
};

}  // namespace orx
