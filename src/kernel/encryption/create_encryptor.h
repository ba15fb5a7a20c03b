// CreateEncryptor: the one place that turns a cipher type and a key into a
// cipher. A null result means that no encryption applies.
#pragma once

#include "kernel/encryption/i_encryptor.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class EncryptionKey;

enum EncryptorTypes : int {
    kEncryptorBlowfish = 1,
};

// A new cipher (reference count taken by the result) when `type` is
// Blowfish and the key is present and not empty; null otherwise.
smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes type, smart_ptr<EncryptionKey> const& key,
                                       I_Encryptor::EDirection direction);

}  // namespace orx
