/*
 * Reaches a file's encryption interface through QueryInterface and sets, compares or applies the
 * encryptor, decryptor and required flag there; a null file or one without that interface is left
 * as it is.
 */
#include "storage/files/file_cipher_pair.h"

#include "storage/files/i_encryptable_file.h"
#include "zshared/streams/i_file.h"

namespace orx {

namespace {

I_EncryptableFile* CipherOf(I_File* file) {
    return file ? static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID)) : nullptr;
}

}  // namespace

void PutCipherPair(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool required, bool applied) {
    I_EncryptableFile* ef = CipherOf(file);
    if (!ef) return;
    ef->SetEncryptorRequired(required);
    ef->SetEncryptor(encryptor, 0);
    ef->SetEncryptor(decryptor, 1);
    if (applied) ef->put_EncryptionAttributesApplied(true);
}

bool HasCipherPair(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool required) {
    I_EncryptableFile* ef = CipherOf(file);
    // A file without the interface counts as having the pair, since there is nothing to put on it.
    // Slot 0 is the encryptor, slot 1 the decryptor.
    return !ef || (ef->get_EncryptionAttributesApplied() && ef->GetEncryptor(0) == encryptor &&
                   ef->GetEncryptor(1) == decryptor && ef->GetEncryptorRequired() == required);
}

bool LacksRequiredKey(I_File* file) {
    I_EncryptableFile* ef = CipherOf(file);
    return ef && ef->GetEncryptorRequired() && !ef->GetEncryptor(0) && !ef->GetEncryptor(1);
}

void RewriteUnderCipherPair(I_File* file, I_Encryptor* encryptor, I_Encryptor* decryptor, bool required) {
    I_EncryptableFile* ef = CipherOf(file);
    if (!ef) return;
    // Passed as not applied, so the pages are not marked as kept under the pair before they are
    // rewritten.
    PutCipherPair(file, encryptor, decryptor, required, false);
    ef->ApplyEncryptionAttributes();
}

}  // namespace orx
