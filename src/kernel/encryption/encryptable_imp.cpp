#include "kernel/encryption/encryptable_imp.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "kernel/process/client_context.h"
#include "kernel/encryption/create_encryptor.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/i_host_client.h"
#include "zshared/codecs/encryption_key.h"

namespace orx {

namespace {

constexpr std::uint32_t kErrNotEncrypted = 0x61501;
constexpr std::uint32_t kErrKeyOfAncestor = 0x61503;
constexpr std::uint32_t kErrNoKeyNeeded = 0x61504;

// An explicit check without a key is slowed down, so keys cannot be probed
// for an encrypted object at speed.
void WaitBeforeRefusingAMissingKey() { std::this_thread::sleep_for(std::chrono::seconds(1)); }

}  // namespace

std::string EncryptorExample(I_Encryptor const* encryptor) {
    if (!encryptor || !encryptor->GetExampleString()) return {};
    std::string s = encryptor->GetExampleString();
    std::uint32_t n = encryptor->GetExampleLength();
    if (n < s.size()) s.resize(n);
    return s;
}

bool HasKey(smart_ptr<EncryptionKey> const& key) { return key && key->get_Length() != 0; }

// ---- state -------------------------------------------------------------------------------

void Encryptable_Imp::StoreKeyPair_(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mEncryptor = std::move(encryptor);
    mDecryptor = std::move(decryptor);
}

void Encryptable_Imp::CreateEncryptorsFromKey(smart_ptr<EncryptionKey> const& key) {
    if (!HasKey(key)) {
        StoreKeyPair_(nullptr, nullptr);
        return;
    }
    StoreKeyPair_(CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt),
                  CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt));
}

bool Encryptable_Imp::IsAnyChild_RequiresEncryptionKey() const {
    for (Encryptable_Imp* child : EncryptableChildren_())
        if (child->RequiresEncryptionKey() || child->IsAnyChild_RequiresEncryptionKey()) return true;
    return false;
}

bool Encryptable_Imp::CanBeEncrypted() const {
    if (get_IsEncrypted()) return mRequiresKey;
    return !IsAnyChild_RequiresEncryptionKey();
}

// ---- children ------------------------------------------------------------------------------

std::uint32_t Encryptable_Imp::RegisterChildObject(I_Encryptable* child) {
    auto* imp = dynamic_cast<Encryptable_Imp*>(child);
    if (imp && std::find(mChildren.begin(), mChildren.end(), imp) == mChildren.end()) mChildren.push_back(imp);
    return static_cast<std::uint32_t>(mChildren.size());
}

std::uint32_t Encryptable_Imp::UnRegisterChildObject(I_Encryptable* child) {
    auto* imp = dynamic_cast<Encryptable_Imp*>(child);
    mChildren.erase(std::remove(mChildren.begin(), mChildren.end(), imp), mChildren.end());
    return static_cast<std::uint32_t>(mChildren.size());
}

void Encryptable_Imp::KeepEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    StoreKeyPair_(std::move(encryptor), std::move(decryptor));
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::SetEncryptionAttributes(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    StoreKeyPair_(std::move(encryptor), std::move(decryptor));
    ApplyEncryptionAttributes();
}

void Encryptable_Imp::ApplyEncryptionAttributes() {
    for (Encryptable_Imp* child : EncryptableChildren_()) child->SetEncryptionAttributes(mEncryptor, mDecryptor);
}

void Encryptable_Imp::PropagateEncryptionAttributes() {
    for (Encryptable_Imp* child : EncryptableChildren_()) child->KeepEncryptionAttributes(mEncryptor, mDecryptor);
}

// ---- keys ---------------------------------------------------------------------------------

void Encryptable_Imp::VerifyEncryptionKey(std::string const& example, I_Encryptor const* encryptor,
                                          I_Encryptor const* decryptor) {
    if (example.empty()) return;
    if (!encryptor && !decryptor) throw xEncryptionError(kErrWrongEncryptionKey);
    if (!encryptor || EncryptorExample(encryptor) != example.substr(0, encryptor->GetExampleLength()))
        throw xEncryptionError(kErrWrongEncryptionKey);
}

void Encryptable_Imp::VerifyEncryptionKey(smart_ptr<EncryptionKey> const& key) const {
    bool given = HasKey(key);
    if (!get_IsEncrypted()) {
        if (given) throw xEncryptionError(kErrNotEncrypted);
        return;
    }
    if (!given) {
        WaitBeforeRefusingAMissingKey();
        throw xEncryptionError(kErrWrongEncryptionKey);
    }
    smart_ptr<I_Encryptor> offered = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    VerifyEncryptionKey(EncryptorExample(offered.get()), mEncryptor.get(), mDecryptor.get());
}

void Encryptable_Imp::UseEncryptionKey(smart_ptr<EncryptionKey> const& key) {
    bool given = HasKey(key);
    if (!mRequiresKey) {
        // An object that is not a root takes no key of its own.
        if (given) throw xEncryptionError(kErrNoKeyNeeded);
        return;
    }
    if (!given) throw xEncryptionError(kErrWrongEncryptionKey);
    CreateEncryptorsFromKey(key);
    try {
        VerifyEncryptionKey(mExample, mEncryptor.get(), mDecryptor.get());
    } catch (...) {
        StoreKeyPair_(nullptr, nullptr);
        throw;
    }
    mKeyCheckPending = false;
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::CheckEncryptionKey_() const {
    if (mRequiresKey) {
        if (I_ClientHandler* client = GetCurrentClientHandler()) {
            client->CheckEncryptionKey(this);
            return;
        }
    }
    if (!mKeyCheckPending && !mRequiresKey) return;
    if (mRequiresKey && !get_IsEncrypted()) throw xEncryptionError(kErrWrongEncryptionKey);
    if (!mRequiresKey) mKeyCheckPending = false;
}

void Encryptable_Imp::DoEncrypt(smart_ptr<EncryptionKey> const& key) {
    mRequiresKey = true;
    mEncryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    // Data is read with the previous decryptor (none for plain data) and
    // written under the new encryptor.
    ApplyEncryptionAttributes();
    mDecryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt);
    mExample = EncryptorExample(mEncryptor.get());
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::DoDecrypt() {
    mRequiresKey = false;
    mEncryptor = nullptr;
    ApplyEncryptionAttributes();
    mDecryptor = nullptr;
    mExample.clear();
    PropagateEncryptionAttributes();
}

void Encryptable_Imp::ChangeEncryptionKey(smart_ptr<EncryptionKey> const& oldKey,
                                          smart_ptr<EncryptionKey> const& newKey) {
    CheckEncryptionChangeAllowed_();
    bool hasOld = HasKey(oldKey), hasNew = HasKey(newKey);
    if (!hasOld && !hasNew) return;
    // A root whose key was never supplied has data that nothing here can
    // read: rewriting it "from plain" would destroy it.
    if (mRequiresKey && !get_IsEncrypted()) throw xEncryptionError(kErrWrongEncryptionKey);
    if (hasNew) {
        if (get_IsEncrypted()) {
            if (!mRequiresKey) throw xEncryptionError(kErrKeyOfAncestor);
            VerifyEncryptionKey(oldKey);
            DoDecrypt();
        } else {
            if (hasOld) throw xEncryptionError(kErrWrongEncryptionKey);
            if (IsAnyChild_RequiresEncryptionKey()) throw xEncryptionError(kErrKeyOfAncestor);
        }
        DoEncrypt(newKey);
    } else {
        if (!mRequiresKey) throw xEncryptionError(kErrKeyOfAncestor);
        VerifyEncryptionKey(oldKey);
        DoDecrypt();
    }
    mKeyCheckPending = false;
    WriteEncryptionSchemaEntries();
    OnDataRewritten_();
}

void Encryptable_Imp::Encrypt(smart_ptr<EncryptionKey> const& key) { ChangeEncryptionKey(nullptr, key); }

void Encryptable_Imp::Decrypt(smart_ptr<EncryptionKey> const& key) {
    // Without a key an encrypted root is refused, not left encrypted in
    // silence as a change without keys would.
    if (!HasKey(key) && mRequiresKey) {
        CheckEncryptionChangeAllowed_();
        VerifyEncryptionKey(key);
    }
    ChangeEncryptionKey(key, nullptr);
}

void Encryptable_Imp::EncryptEx(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    CheckEncryptionChangeAllowed_();
    if (!encryptor || !decryptor || get_IsEncrypted()) return;
    if (IsAnyChild_RequiresEncryptionKey()) throw xEncryptionError(kErrKeyOfAncestor);
    mRequiresKey = true;
    mEncryptor = std::move(encryptor);
    ApplyEncryptionAttributes();
    mDecryptor = std::move(decryptor);
    mExample = EncryptorExample(mEncryptor.get());
    PropagateEncryptionAttributes();
    mKeyCheckPending = false;
    WriteEncryptionSchemaEntries();
    OnDataRewritten_();
}

}  // namespace orx
