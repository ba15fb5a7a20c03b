/*
 * Keeps an object's encryptor and decryptor together with an example string that later identifies
 * the right key. EncryptEx records the example when it is given an encryptor, and UseEncryptionKey
 * compares a newly supplied key against it before storing the pair.
 */
#include "kernel/encryptable_imp.h"

#include "kernel/create_encryptor.h"
#include "kernel/error_codes.h"
#include "kernel/exceptions.h"

namespace orx {

// The text is copied up to its terminator and then cut: "ABCDEF" with length 4 gives "ABCD", with
// length 10 all six characters.
std::string EncryptorExample(I_Encryptor const* encryptor) {
    if (!encryptor || !encryptor->GetExampleString()) return {};
    std::string s = encryptor->GetExampleString();
    std::uint32_t n = encryptor->GetExampleLength();
    if (n < s.size()) s.resize(n);
    return s;
}

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> const& key) {
    smart_ptr<I_Encryptor> enc = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    smart_ptr<I_Encryptor> dec = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt);
    if (!mRequiresKey) {
        // An object that is not encrypted takes no key.
        if (enc) throw xEncryptionError(0x61501);
        return;
    }
    if (!enc || !dec) throw xEncryptionError(kErrWrongEncryptionKey);
    // The check comes before the store, so a refused key leaves the current pair in place.
    if (!mExample.empty() && EncryptorExample(enc.get()) != mExample)
        throw xEncryptionError(kErrWrongEncryptionKey);
    StoreKeyPair_(enc, dec);
}

void Encryptable_Imp::CheckEncryptionKey_() const {
    if (mRequiresKey && (!mEncryptor || !mDecryptor)) throw xEncryptionError(kErrWrongEncryptionKey);
}

void Encryptable_Imp::StoreKeyPair_(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mEncryptor = std::move(encryptor);
    mDecryptor = std::move(decryptor);
}

void Encryptable_Imp::KeepEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    StoreKeyPair_(std::move(encryptor), std::move(decryptor));
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::EncryptEx(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    if (encryptor) {
        mRequiresKey = true;
        // Must run before the move below, which empties the pointer.
        mExample = EncryptorExample(encryptor.get());
    }
    mEncryptor = std::move(encryptor);
    // During this call the new encryptor is already set while mDecryptor is still the previous
    // one; swapping the order would lose that old decryptor.
    ApplyEncryptionAttributes();
    mDecryptor = std::move(decryptor);
    PropagateEncryptionAttributes();
}

}  // namespace orx
