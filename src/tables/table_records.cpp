// Table: adding, updating and deleting one record on the plain path (the
// record's values, the storage, the lock words and the field indexes), and
// the last RecID each client added.
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/client_context.h"
#include "kernel/exceptions.h"
#include "tables/table.h"

namespace orx {

namespace {

// Whether the record's change reaches the field's index: with the table's
// index upkeep off, only unique indexes are kept.
bool KeepsIndex(I_FieldEx const& f, bool indexChanges) { return f.get_Indexed() && (indexChanges || f.get_Unique()); }

}  // namespace

RecID Table::CheckRecordChange(RecID id) const {
    CheckEncryptionKey_();
    if (mStorage->get_IsReadOnly()) throw xDBError(0x51503);
    if (id == 0) id = get_RecID();
    CheckRecordExistsEx(id);
    return id;
}

RecID Table::AddRecord() {
    StDatabaseSerial serial(mSerial);
    if (!mStorage || !mRecord || !mStorage->get_IsOpen()) throw xOSFileError(0x59505);
    CheckEncryptionKey_();
    if (mStorage->get_IsReadOnly()) throw xDBError(0x51503);
    RecID r = mStorage->AllocateFreeRecord();
    mStorage->OnAddRecord(r);
    mRecord->put_RecID(r);
    mCursorMoved = true;
    try {
        mRecord->WriteRecord();
    } catch (...) {
        mStorage->OnDeleteRecord(r);
        mRecord->put_RecID(0);
        throw;
    }
    if (HasCurrentLockFile()) mLocker.OnAddRecord(r);
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = mRecord->get_FieldEx(static_cast<std::uint16_t>(mInternalFieldCount + i));
        if (f && KeepsIndex(*f, mIndexChanges)) f->AddToIndex(r);
    }
    SetCurrentClientData();
    mCurrentClient->mRecID = r;
    Count(0);
    return r;
}

void Table::UpdateRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    if (!mStorage || !mRecord) return;
    id = CheckRecordChange(id);
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = mRecord->get_FieldEx(static_cast<std::uint16_t>(mInternalFieldCount + i));
        if (!f || !f->get_IsDirty()) continue;
        bool indexed = KeepsIndex(*f, mIndexChanges);
        if (indexed) {
            f->ReadPrevValue(id);
            f->DeleteFromIndex(id, true);
        }
        f->WriteValue(id);
        f->put_IsDirty(false);
        if (indexed) f->AddToIndex(id);
    }
    Count(12);
}

void Table::DeleteRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    if (!mStorage || !mRecord) return;
    id = CheckRecordChange(id);
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* f = mRecord->get_FieldEx(static_cast<std::uint16_t>(mInternalFieldCount + i));
        if (!f || !KeepsIndex(*f, mIndexChanges)) continue;
        f->ReadPrevValue(id);
        f->DeleteFromIndex(id, true);
    }
    RecID next = mStorage->OnDeleteRecord(id);
    if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
    mCursorMoved = true;
    mRecord->put_RecID(next);
    if (next) ReadRecord(nullptr);
    Count(3);
}

void Table::SetCurrentClientData() {
    std::uintptr_t key = GetClientContext()->mClientKey;
    if (key == 0 || key == mLastClientKey) return;
    mLastClientKey = key;
    auto it = mClients.find(key);
    if (it != mClients.end()) {
        mCurrentClient = it->second;
        return;
    }
    mCurrentClient = new REC_ID_Value;
    mClients.emplace(key, mCurrentClient);
}

RecID Table::get_LastInserted_RecID() {
    StDatabaseSerial serial(mSerial);
    SetCurrentClientData();
    return mCurrentClient->mRecID;
}

void Table::OnClientDestroy(std::uintptr_t clientKey) {
    StDatabaseSerial serial(mSerial);
    mClients.erase(clientKey);
    mLastClientKey = 0;
}

}  // namespace orx
