// I_Encryptable (502) and I_EncryptableEx (554): objects (databases, tables,
// fields) whose data may be kept encrypted, and that take a key from a client.
#pragma once

#include "kernel/encryption/i_encryptor.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class EncryptionKey;

class I_Encryptable {
public:
    static constexpr unsigned int kIID = 502;
    // Checks the key against the object's stored check text and takes the
    // cipher pair made from it; xEncryptionError 0x61502 when it does not fit.
    virtual void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) = 0;

protected:
    ~I_Encryptable() = default;
};

class I_EncryptableEx : public I_Encryptable {
public:
    static constexpr unsigned int kIID = 554;
    virtual bool get_IsEncrypted() const = 0;

protected:
    ~I_EncryptableEx() = default;
};

}  // namespace orx
