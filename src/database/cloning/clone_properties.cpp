// The settings a clone carries from each database, table and field to its
// copy besides the creation arguments: the language settings and the
// encryption. Both are given before anything of the copy's own exists
// below it, so what follows (fields, records) takes them on.
#include "database/cloning/database_clone.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/encryption/i_encryptable.h"
#include "zshared/strings/i_localizable.h"

namespace orx {

namespace {

I_Localizable* LocalizableOf(I_Unknown* object) {
    return object ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable)) : nullptr;
}

Encryptable_Imp* EncryptableOf(I_Unknown* object) {
    auto* e = object ? static_cast<I_EncryptableEx*>(object->QueryInterface(I_EncryptableEx::kIID)) : nullptr;
    return e ? dynamic_cast<Encryptable_Imp*>(e) : nullptr;
}

}  // namespace

void CloneLocalizableProperties(I_Unknown* source, I_Unknown* target) {
    I_Localizable* from = LocalizableOf(source);
    I_Localizable* to = LocalizableOf(target);
    if (!from || !to || !from->get_HasOwnSettings()) return;
    if (from->get_HasOwnLocale()) to->put_LocaleName(from->get_LocaleName());
    // All of them, also those the source only inherits: the copy's parent
    // may be set otherwise.
    if (from->get_HasOwnCollationAttributes())
        for (int attr = 0; attr < 8; ++attr)
            to->put_CollationAttribute(static_cast<UColAttribute>(attr),
                                       from->get_CollationAttribute(static_cast<UColAttribute>(attr)));
    to->put_IOEncoding(from->get_IOEncoding());
}

void CloneEncryptedProperties(I_Unknown* source, I_Unknown* target) {
    Encryptable_Imp* from = EncryptableOf(source);
    Encryptable_Imp* to = EncryptableOf(target);
    if (!from || !to) return;
    if (from->get_IsStructureEncrypted())
        to->EncryptStructureEx(from->get_StructureEncryptor(), from->get_StructureDecryptor());
    if (!from->get_EncryptionRoot()) return;
    // A root whose key was not supplied cannot hand its ciphers on; its
    // copy would be left in the clear.
    from->CheckEncryptionKey();
    to->EncryptEx(from->get_Encryptor(), from->get_Decryptor());
}

}  // namespace orx
