// Encryptable_Imp: the encryption state shared by databases, tables and
// fields: the cipher pair (null when not encrypted), whether a key is
// required, and the stored check text that a supplied key must reproduce.
// The owner decides what "applying" the pair to its files means.
#pragma once

#include <cstdint>
#include <string>

#include "kernel/i_encryptable.h"

namespace orx {

class Encryptable_Imp : public I_EncryptableEx {
public:
    Encryptable_Imp() = default;
    virtual ~Encryptable_Imp() = default;

    bool get_IsEncrypted() const override { return mEncryptor != nullptr || mRequiresKey; }
    bool RequiresEncryptionKey() const { return mRequiresKey; }
    void put_RequiresEncryptionKey(bool required) { mRequiresKey = required; }
    smart_ptr<I_Encryptor> const& get_Encryptor() const { return mEncryptor; }
    smart_ptr<I_Encryptor> const& get_Decryptor() const { return mDecryptor; }

    // The check text kept with the object (the schema's "EncryptedExample").
    std::string const& get_EncryptedExample() const { return mExample; }
    void put_EncryptedExample(std::string example) { mExample = std::move(example); }

    void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) override;
    // Raises xEncryptionError 0x61502 while the object requires a key that
    // it does not hold; values must not be written in the clear or under no key.
    void CheckEncryptionKey_() const;
    void KeepEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // Encrypts the object with the pair: it then requires a key.
    void EncryptEx(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);

    virtual void ApplyEncryptionAttributes() = 0;
    virtual void PropagateEncryptionAttributes() = 0;

protected:
    void StoreKeyPair_(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);

private:
    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    bool mRequiresKey = false;
    std::string mExample;
};

// The check text of an encrypting cipher, as much of it as is compared.
std::string EncryptorExample(I_Encryptor const* encryptor);

}  // namespace orx
