#include "kernel/encryption/create_encryptor.h"

#include "kernel/encryption/blowfish.h"
#include "zshared/codecs/encryption_key.h"

namespace orx {

smart_ptr<I_Encryptor> CreateEncryptor(EncryptorTypes type, smart_ptr<EncryptionKey> const& key,
                                       I_Encryptor::EDirection direction) {
    if (type != kEncryptorBlowfish || !key || key->get_Length() == 0) return nullptr;
    return CreateBlowFish(key, direction);
}

}  // namespace orx
