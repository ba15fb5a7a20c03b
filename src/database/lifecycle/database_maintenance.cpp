// Database_imp: the maintenance operations: reindex (also on a thread of
// its own while the host's yield function runs), compact, defragment and
// repair (refused).
#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "kernel/process/client_context.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "tables/i_table_ex.h"
#include "tasks/threaded_db_operation.h"
#include "zshared/system/kernel_mode.h"

namespace orx {

namespace {

// A table or field with a key of its own that was not supplied cannot be
// read: its indexes cannot be built again from its values.
bool AwaitsKey(I_Unknown* object) {
    auto const* e = dynamic_cast<Encryptable_Imp const*>(object);
    return e && e->RequiresEncryptionKey() && !e->get_IsEncrypted();
}

}  // namespace

void Database_imp::Reindex() {
    if (!pYieldFunction) {
        Reindex_imp();
        return;
    }
    RunForCaller([this] { Reindex_imp(); });
}

void Database_imp::Reindex_imp() {
    std::lock_guard lock(mMutex);
    if (!mStorage->get_IsOpen()) {
        LogWarning("Can not reindex closed database", get_Name());
        throw xOSFileError(0x59505, get_Name());
    }
    Reindex_plain_imp(true);
    Flush();
}

void Database_imp::Reindex_plain_imp(bool refuseWithoutKeys) {
    ReadAllDeferredTables();
    // Checked before the first index is thrown out: one that cannot be
    // built again would be lost (a compound index with its schema item).
    auto awaits = [](I_TableEx& t) {
        bool missing = AwaitsKey(&t);
        for (std::uint16_t i = 1, n = t.get_FieldCount(); i <= n && !missing; ++i) missing = AwaitsKey(t.get_FieldEx(i));
        return missing;
    };
    if (refuseWithoutKeys)
        for (auto const& t : mTables)
            if (awaits(*t)) throw xEncryptionError(kErrWrongEncryptionKey, t->get_Name());
    for (auto const* list : {&mSysTables, &mTables})
        for (auto const& t : *list) {
            if (awaits(*t)) continue;
            for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
                if (I_FieldEx* f = t->get_FieldEx(i); f && f->get_Indexed()) f->Reindex();
            t->ReindexCompoundIndexes();
        }
}

void Database_imp::Compact() {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!mStorage->get_IsOpen()) throw xOSFileError(0x59505, get_Name());
    RefuseInTransaction("COMPACT");
    Flush();
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (I_FieldEx* f = t->get_FieldEx(i)) f->Compact();
    mStorage->Compact();
    Flush();
}

void Database_imp::Defragment() {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    if (!mStorage->get_IsOpen()) throw xOSFileError(0x59505, get_Name());
    RefuseInTransaction("DEFRAGMENT");
    for (auto const& t : mTables)
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (I_FieldEx* f = t->get_FieldEx(i)) f->Defragment();
    mStorage->Defragment();
}

void Database_imp::Repair() { throw xFeatureError(0xA000, String("Repair")); }

}  // namespace orx
