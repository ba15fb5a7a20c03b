// Encryptable_Imp: the encryption state shared by databases, tables and
// fields: the cipher pair (null when not encrypted), whether the object is
// an encryption root with a key of its own, and the stored check text that
// a supplied key must reproduce. It encrypts, decrypts and re-keys an
// object with everything below it; the owner decides what "applying" a
// pair to its files means and where its check text is kept.
//
// Re-keying is a full decryption followed by a full encryption. While data
// is rewritten the object holds the new encryptor and still the previous
// decryptor, so what is read comes out under the old key and goes back
// under the new one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/encryption/i_encryptable.h"

namespace orx {

class Encryptable_Imp : public I_EncryptableEx {
public:
    enum ItemCode : std::uint32_t { kItem_IsEncrypted = 0, kItem_EncryptedExample = 1 };
    // Asked through QueryInterface by code that needs the key holder itself
    // (its key check): cheaper than a cross-cast from another interface.
    static constexpr unsigned int kIID_Imp = 90001;

    Encryptable_Imp() = default;
    virtual ~Encryptable_Imp() = default;

    // ---- state ----
    // Both ciphers are in place.
    bool get_IsEncrypted() const override { return mEncryptor != nullptr && mDecryptor != nullptr; }
    virtual bool get_IsStructureEncrypted() const { return false; }
    // The object has a key of its own (an encryption root); set back from
    // the schema when the object is read.
    bool RequiresEncryptionKey() const { return mRequiresKey; }
    bool get_EncryptionRoot() const { return mRequiresKey; }
    void put_RequiresEncryptionKey(bool required) { mRequiresKey = required; }
    smart_ptr<I_Encryptor> const& get_Encryptor() const { return mEncryptor; }
    smart_ptr<I_Encryptor> const& get_Decryptor() const { return mDecryptor; }
    // The check text kept with the object (the schema's "EncryptedExample").
    std::string const& get_EncryptedExample() const { return mExample; }
    void put_EncryptedExample(std::string example) { mExample = std::move(example); }

    // ---- keys ----
    // A root may be re-keyed; an object encrypted through an ancestor may
    // not; a plain object may be unless something below it has a key.
    bool CanBeEncrypted() const;
    void Encrypt(smart_ptr<EncryptionKey> const& key);
    void Decrypt(smart_ptr<EncryptionKey> const& key);
    // Encrypts (no old key), decrypts (no new key) or re-keys the object
    // with all below it, then writes its schema entries. Refusals change
    // nothing.
    void ChangeEncryptionKey(smart_ptr<EncryptionKey> const& oldKey, smart_ptr<EncryptionKey> const& newKey);
    // Checks a key against the present ciphers without changing anything;
    // a missing key for an encrypted object is refused after a second.
    void VerifyEncryptionKey(smart_ptr<EncryptionKey> const& key) const;
    // Supplies the key of an opened root and checks it against the stored
    // check text; a refused key leaves the object without ciphers.
    void UseEncryptionKey(smart_ptr<EncryptionKey> const& key) override;
    // Raises xEncryptionError 0x61502 while the object requires a key that
    // it does not hold; under a host server the server decides for the
    // calling client.
    void CheckEncryptionKey_() const;
    void CheckEncryptionKey() const { CheckEncryptionKey_(); }
    // Makes the object a root with ready-made ciphers.
    void EncryptEx(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);

    // The structure key is the database's; other objects have none.
    virtual void UseStructureEncryptionKey(smart_ptr<EncryptionKey> const&) {}
    virtual void EncryptStructure(smart_ptr<EncryptionKey> const&) {}
    virtual void DecryptStructure(smart_ptr<EncryptionKey> const&) {}
    virtual void ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> const&, smart_ptr<EncryptionKey> const&) {}
    virtual void VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> const&) const {}
    virtual void EncryptStructureEx(smart_ptr<I_Encryptor>, smart_ptr<I_Encryptor>) {}
    virtual smart_ptr<I_Encryptor> get_StructureEncryptor() const { return nullptr; }
    virtual smart_ptr<I_Encryptor> get_StructureDecryptor() const { return nullptr; }

    // ---- children ----
    // The objects below this one that take its ciphers. A child is listed
    // once; the list does not own them.
    std::uint32_t RegisterChildObject(I_Encryptable* child);
    std::uint32_t UnRegisterChildObject(I_Encryptable* child);
    void ClearEncryptableChildArray() { mChildren.clear(); }
    std::vector<Encryptable_Imp*> const& get_Childs() const { return mChildren; }

    // Takes the pair, then passes it down without rewriting data.
    virtual void KeepEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // Takes the pair, then rewrites the data under it.
    virtual void SetEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    // Rewrites: each child gets SetEncryptionAttributes with this pair.
    virtual void ApplyEncryptionAttributes();
    // Passes down: each child gets KeepEncryptionAttributes with this pair.
    virtual void PropagateEncryptionAttributes();

protected:
    // The children to walk; the registered ones unless the owner keeps
    // them in lists of its own.
    virtual std::vector<Encryptable_Imp*> EncryptableChildren_() const { return mChildren; }
    // Refuses a change of encryption: xFeatureError 0xA000 while the
    // owner's schema is closed, xDBError 0x51503 while it is read-only.
    virtual void CheckEncryptionChangeAllowed_() const {}
    // Writes "IsEncrypted" and "EncryptedExample" for the object: 1 and the
    // check text for a root, 0 and an empty text otherwise.
    virtual void WriteEncryptionSchemaEntries() {}
    // After the object's data was rewritten under a new pair: what the
    // files held before must not stay in their free room.
    virtual void OnDataRewritten_() {}

    void StoreKeyPair_(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor);
    void CreateEncryptorsFromKey(smart_ptr<EncryptionKey> const& key);
    bool IsAnyChild_RequiresEncryptionKey() const;
    // The check text against a cipher pair: an empty text passes, no
    // encryptor or another text is refused with 0x61502.
    static void VerifyEncryptionKey(std::string const& example, I_Encryptor const* encryptor,
                                    I_Encryptor const* decryptor);

private:
    void DoEncrypt(smart_ptr<EncryptionKey> const& key);
    void DoDecrypt();

    smart_ptr<I_Encryptor> mEncryptor;
    smart_ptr<I_Encryptor> mDecryptor;
    bool mRequiresKey = false;
    mutable bool mKeyCheckPending = true;
    std::string mExample;
    std::vector<Encryptable_Imp*> mChildren;
};

// The check text of an encrypting cipher, as much of it as is compared.
std::string EncryptorExample(I_Encryptor const* encryptor);
// A key of length 0 counts as none.
bool HasKey(smart_ptr<EncryptionKey> const& key);

}  // namespace orx
