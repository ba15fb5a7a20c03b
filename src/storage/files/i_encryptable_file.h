// I_EncryptableFile: the cipher settings of a file whose pages the page
// cache encrypts. Fields hand their cipher pair to their value and index
// files through it; embedded files of a volume answer it beside I_File_Embedded.
#pragma once

#include "kernel/encryption/i_encryptor.h"

namespace orx {

class I_EncryptableFile {
public:
    // A private id: asked with QueryInterface.
    static constexpr unsigned int kIID = 0x7FFF0102;

    virtual void SetEncryptorRequired(bool required) = 0;
    // direction 0 encrypts, 1 decrypts; clears the applied mark.
    virtual void SetEncryptor(I_Encryptor* encryptor, int direction) = 0;
    virtual void put_EncryptionAttributesApplied(bool applied) = 0;
    virtual bool get_EncryptionAttributesApplied() const = 0;
    virtual bool GetEncryptorRequired() const = 0;
    virtual I_Encryptor* GetEncryptor(int direction) const = 0;
    // Re-writes every page of the file under the current pair.
    virtual void ApplyEncryptionAttributes() = 0;

protected:
    ~I_EncryptableFile() = default;
};

}  // namespace orx
