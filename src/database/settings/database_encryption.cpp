// The database's two keys. The data key encrypts its tables (and through
// them their fields); its check text lives in the database's item
// ("IsEncrypted", "EncryptedExample"). The structure key encrypts the two
// system tables; its check text lives in the database header. Keys
// themselves are never stored.
#include <chrono>
#include <cstring>
#include <thread>

#include "database/database_imp.h"
#include "kernel/encryption/create_encryptor.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_key_value_ex.h"
#include "zshared/codecs/encryption_key.h"

namespace orx {

// Deferred tables are read first, as one not yet in mTables would be missed by a key change. The
// system tables are not in this list, because they go by the structure key. The pointers are not
// held: they last only as long as mTables keeps the tables.
std::vector<Encryptable_Imp*> Database_imp::EncryptableChildren_() const {
    ReadAllDeferredTables();
    std::vector<Encryptable_Imp*> tables;
    tables.reserve(mTables.size());
    for (auto const& t : mTables)
        if (auto* e = dynamic_cast<Encryptable_Imp*>(t.get())) tables.push_back(e);
    return tables;
}

// The database's stores and those of its links keep their data under the
// database's pair; the tables see to their own.
void Database_imp::PutPairToKeyValues_(bool rewrite) {
    // A null store, or one that does not offer I_KeyValueEx, is skipped.
    auto put = [rewrite](I_KeyValue* store) {
        if (auto* kv = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr)
            kv->PutOwnerCipherPair(rewrite);
    };
    for (auto const& store : mKeyValues.Items()) put(store.get());
    // Store positions within a link are 1-based, and a null link counts as having none.
    for (auto const& link : mLinks)
        for (std::uint32_t i = 1, n = link ? link->get_KeyValueCount() : 0; i <= n; ++i) put(link->get_KeyValue(i));
}

// EncryptableChildren_ lists tables only, so the key-value stores get the pair here, after the
// base class has done its part. The rewrite flag is what sets this apart from
// PropagateEncryptionAttributes.
void Database_imp::ApplyEncryptionAttributes() {
    Encryptable_Imp::ApplyEncryptionAttributes();
    PutPairToKeyValues_(true);
}

void Database_imp::PropagateEncryptionAttributes() {
    Encryptable_Imp::PropagateEncryptionAttributes();
    PutPairToKeyValues_(false);
}

void Database_imp::CheckEncryptionChangeAllowed_() const {
    if (!mStorage->get_IsOpen()) throw xFeatureError(0xA000, String("Encrypt/Decrypt closed database"));
    CheckEncryptionSchemaWritable(mSchema.get());
}

// The item is marked encrypted only when a key is required and encryptors are present.
// ProcessEncryptedProperty reads the same two properties back.
void Database_imp::WriteEncryptionSchemaEntries() {
    WriteEncryptionEntries(mSchema.get(), mSchemaObjectID, kProp_DbIsEncrypted, kProp_DbEncryptedExample,
                           RequiresEncryptionKey() && get_IsEncrypted(), get_EncryptedExample());
}

// Only the two encryption codes have a database kind; any other throws, so that no wrong property
// is read or written.
SysItemKind Database_imp::ItemKindFromCode(std::uint32_t code) const {
    if (code == kItem_IsEncrypted) return kProp_DbIsEncrypted;
    if (code == kItem_EncryptedExample) return kProp_DbEncryptedExample;
    throw xInternalError(0x99000, String("Invalid enum value specified in Database::ItemKindFromCode()"));
}

void Database_imp::UseEncryptionKey(smart_ptr<EncryptionKey> const& key) {
    std::lock_guard lock(mMutex);
    if (mStorage->get_IsOpen()) {
        Encryptable_Imp::UseEncryptionKey(key);
        return;
    }
    // With the storage closed the check text cannot be read from the schema, so the key is taken
    // unchecked. ProcessEncryptedProperty tests it once the schema can be read.
    CreateEncryptorsFromKey(key);
}

// Compares the key supplied earlier with what the schema says. A key for plain data, a missing key
// and a wrong key all end in an exception. The required flag and the check text are set before any
// of these throws, so they follow the file even when the key is refused.
void Database_imp::ProcessEncryptedProperty() {
    I_Schema* schema = get_Schema();
    if (schema->GetPropertyAsLong(mSchemaObjectID, kProp_DbIsEncrypted) == 0) {
        put_RequiresEncryptionKey(false);
        put_EncryptedExample({});
        // A key for a database whose data is not encrypted.
        if (get_IsEncrypted()) throw xEncryptionError(0x61501);
        return;
    }
    put_RequiresEncryptionKey(true);
    put_EncryptedExample(schema->GetProperty(mSchemaObjectID, kProp_DbEncryptedExample).toUtf8());
    if (!get_IsEncrypted()) throw xEncryptionError(kErrWrongEncryptionKey);
    VerifyEncryptionKey(get_EncryptedExample(), get_Encryptor().get(), get_Decryptor().get());
}


// ---- the structure key ----------------------------------------------------------------------
// The schema lives in the two system tables; the structure key encrypts
// them (names and definitions of every object), apart from the data key.
// Its check text is kept in the database header, where the open finds it
// before it reads any item.

void Database_imp::PutSysTablesPair_(smart_ptr<I_Encryptor> const& encryptor, smart_ptr<I_Encryptor> const& decryptor,
                                     bool rewrite) {
    // The outer loop fixes the order: "sysItemDescription" gets the pair before "sysItem",
    // whatever their order in mSysTables.
    for (char const* name : {"sysItemDescription", "sysItem"}) {
        for (auto const& t : mSysTables) {
            auto* e = dynamic_cast<Encryptable_Imp*>(t.get());
            if (!e || t->get_Name() != String(name)) continue;
            if (rewrite)
                e->SetEncryptionAttributes(encryptor, decryptor);
            else
                e->KeepEncryptionAttributes(encryptor, decryptor);
        }
    }
}

// Sets how the system tables are to be read without rewriting them, and a missing key clears the
// pair. The key is not tested here; CheckStructureKeyAtOpen compares it with the header.
void Database_imp::UseStructureEncryptionKey(smart_ptr<EncryptionKey> const& key) {
    std::lock_guard lock(mMutex);
    if (HasKey(key)) {
        mStructEncryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
        mStructDecryptor = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kDecrypt);
    } else {
        mStructEncryptor = nullptr;
        mStructDecryptor = nullptr;
    }
    PutSysTablesPair_(mStructEncryptor, mStructDecryptor, false);
}

// Works on a plain structure only: with no old key to offer, an encrypted one is refused as a
// wrong key.
void Database_imp::EncryptStructure(smart_ptr<EncryptionKey> const& key) { ChangeStructureEncryptionKey(nullptr, key); }

void Database_imp::DecryptStructure(smart_ptr<EncryptionKey> const& key) {
    // Without a key an encrypted structure is refused, not kept in silence.
    if (!HasKey(key) && get_IsStructureEncrypted()) {
        CheckEncryptionChangeAllowed_();
        // With no key this throws. Otherwise ChangeStructureEncryptionKey would see two missing
        // keys and simply return.
        VerifyStructureEncryptionKey(key);
    }
    ChangeStructureEncryptionKey(key, nullptr);
}

void Database_imp::DoStructureEncrypt(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    mStructEncryptor = std::move(encryptor);
    // Read under the present decryptor (none for a plain structure),
    // written under the new encryptor.
    PutSysTablesPair_(mStructEncryptor, mStructDecryptor, true);
    // Replaced only after the rewrite, which still needs the former decryptor to read the records.
    // Until RecordStructureEncryption runs, the tables hold the new encryptor beside the old
    // decryptor.
    mStructDecryptor = std::move(decryptor);
}

// A null encryptor with the present decryptor makes the rewrite read encrypted records and write
// plain ones, so the decryptor must be dropped last.
void Database_imp::DoStructureDecrypt() {
    mStructEncryptor = nullptr;
    PutSysTablesPair_(nullptr, mStructDecryptor, true);
    mStructDecryptor = nullptr;
}

// Runs after the rewrite and brings the header into line with the pair now in use, so that the
// next open asks for the right key.
void Database_imp::RecordStructureEncryption() {
    DatabaseHeader& header = mStorage->get_Header();
    if (get_IsStructureEncrypted()) {
        char const* example = mStructEncryptor->GetExampleString();
        header.put_IsStructureEncrypted(1);
        // The stored length leaves out the terminating zero, so a reader has to go by the length.
        header.put_EncryptionString(reinterpret_cast<unsigned char const*>(example),
                                    static_cast<std::uint32_t>(std::strlen(example)));
    } else {
        header.put_IsStructureEncrypted(0);
        header.put_EncryptionString(nullptr, 0);
    }
    // The rewrite left the tables with a mixed pair; this hands them the final one without
    // rewriting again.
    PutSysTablesPair_(mStructEncryptor, mStructDecryptor, false);
    mStorage->ClearFreeSegments();
}

// With both keys an encrypted structure is rewritten twice: from key A to plain, then from plain
// to key B. With only a new key on a plain structure there is one rewrite. The header is recorded
// once, at the end.
void Database_imp::ChangeStructureEncryptionKey(smart_ptr<EncryptionKey> const& oldKey,
                                                smart_ptr<EncryptionKey> const& newKey) {
    std::lock_guard lock(mMutex);
    CheckEncryptionChangeAllowed_();
    bool hasOld = HasKey(oldKey), hasNew = HasKey(newKey);
    if (!hasOld && !hasNew) return;
    if (get_IsStructureEncrypted()) {
        // The old key must be the one in use; checked before anything changes.
        smart_ptr<I_Encryptor> offered =
            hasOld ? CreateEncryptor(kEncryptorBlowfish, oldKey, I_Encryptor::kEncrypt) : nullptr;
        // The keys are compared through their check texts, because the key in use is not kept. A
        // missing old key fails in the same way as a wrong one.
        if (!offered || std::strcmp(offered->GetExampleString(), mStructEncryptor->GetExampleString()) != 0)
            throw xEncryptionError(kErrWrongEncryptionKey);
        DoStructureDecrypt();
    }
    if (hasNew)
        DoStructureEncrypt(CreateEncryptor(kEncryptorBlowfish, newKey, I_Encryptor::kEncrypt),
                           CreateEncryptor(kEncryptorBlowfish, newKey, I_Encryptor::kDecrypt));
    RecordStructureEncryption();
}

// A plain structure accepts only a missing key, and an encrypted one only a key that matches the
// pair in use. A missing key gives the same error as a wrong one, after holding the calling thread
// for a second.
void Database_imp::VerifyStructureEncryptionKey(smart_ptr<EncryptionKey> const& key) const {
    bool given = HasKey(key);
    if (!get_IsStructureEncrypted()) {
        if (given) throw xEncryptionError(0x61501);
        return;
    }
    if (!given) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        throw xEncryptionError(kErrWrongEncryptionKey);
    }
    smart_ptr<I_Encryptor> offered = CreateEncryptor(kEncryptorBlowfish, key, I_Encryptor::kEncrypt);
    VerifyEncryptionKey(EncryptorExample(offered.get()), mStructEncryptor.get(), mStructDecryptor.get());
}

// Takes a ready-made pair instead of a key. Both halves are needed, since records written by the
// encryptor are read back through the decryptor. If one is missing, or the structure is already
// encrypted, it returns without a change or an error.
void Database_imp::EncryptStructureEx(smart_ptr<I_Encryptor> encryptor, smart_ptr<I_Encryptor> decryptor) {
    std::lock_guard lock(mMutex);
    CheckEncryptionChangeAllowed_();
    if (!encryptor || !decryptor || get_IsStructureEncrypted()) return;
    DoStructureEncrypt(std::move(encryptor), std::move(decryptor));
    RecordStructureEncryption();
}

void Database_imp::CheckStructureKeyAtOpen() {
    DatabaseHeader const& header = mStorage->get_Header();
    if (header.get_IsStructureEncrypted()) {
        // The header text need not end in a zero, so the search for its end is bounded by the
        // stored length.
        std::string stored(reinterpret_cast<char const*>(header.get_EncryptionString()),
                           strnlen(reinterpret_cast<char const*>(header.get_EncryptionString()),
                                   header.get_EncryptionStringLength()));
        // The test for a key comes first because the comparison uses mStructEncryptor. The stored
        // text is cut to the encryptor's example length, so anything after that is ignored.
        if (!get_IsStructureEncrypted() ||
            EncryptorExample(mStructEncryptor.get()) != stored.substr(0, mStructEncryptor->GetExampleLength()))
            throw xEncryptionError(kErrWrongEncryptionKey);
    } else if (get_IsStructureEncrypted()) {
        // The header says the structure is plain, yet a structure key was given; reading plain
        // records through a decryptor would garble them.
        throw xEncryptionError(0x61501);
    }
}

}  // namespace orx
