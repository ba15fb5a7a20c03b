// The database's data key: the key its tables (and through them their
// fields) are encrypted with. The check text lives in the database's item
// ("IsEncrypted", "EncryptedExample"); the key itself is never stored.
#include "database/database_imp.h"
#include "kernel/error_codes.h"
#include "kernel/exceptions.h"
#include "zshared/encryption_key.h"

namespace orx {

std::vector<Encryptable_Imp*> Database_imp::EncryptableChildren_() const {
    std::vector<Encryptable_Imp*> tables;
    tables.reserve(mTables.size());
    for (auto const& t : mTables)
        if (auto* e = dynamic_cast<Encryptable_Imp*>(t.get())) tables.push_back(e);
    return tables;
}

void Database_imp::CheckEncryptionChangeAllowed_() const {
    if (!mStorage->get_IsOpen()) throw xFeatureError(0xA000, String("Encrypt/Decrypt closed database"));
    CheckEncryptionSchemaWritable(mSchema.get());
}

void Database_imp::WriteEncryptionSchemaEntries() {
    WriteEncryptionEntries(mSchema.get(), mSchemaObjectID, kProp_DbIsEncrypted, kProp_DbEncryptedExample,
                           RequiresEncryptionKey() && get_IsEncrypted(), get_EncryptedExample());
}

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
    CreateEncryptorsFromKey(key);
}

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

}  // namespace orx
