// Table: adding, updating and deleting one record: the constraints are
// asked first, then the record's values, the storage, the lock words and
// the indexes change; and the last RecID each client added.
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "kernel/client_context.h"
#include "kernel/exceptions.h"
#include "tables/record_values.h"
#include "tables/schema_storable_index.h"
#include "tables/table.h"

namespace orx {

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
    // A refusal comes before anything is allocated.
    Check_OnAddRecord();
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
    AddRecordToIndex(r, nullptr);
    RebuildDamagedCompoundIndexes();
    SetCurrentClientData();
    mCurrentClient->mRecID = r;
    Count(0);
    return r;
}

void Table::UpdateRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    if (!mStorage || !mRecord) return;
    id = CheckRecordChange(id);
    // The buffer's old values are those of the current record: for another
    // record every dirty field counts as changed.
    smart_ptr<BitSet> changed = GetDirtyFields(*this, id != get_RecID());
    if (!changed) {
        Count(12);
        return;
    }
    smart_ptr<BitSet> deps = get_DependentConstraints(changed.get());
    if (deps) {
        Check_OnUpdateRecord(id, deps.get(), changed.get());
        UpdateConstraints(id, *deps, mConstraints);
    }
    // The index entries under the stored values go first.
    changed->ForEach([&](RecID i) {
        I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
        if (f && !f->get_IsMethod()) f->ReadPrevValue(id);
    });
    DeleteRecordFromIndex(id, changed.get(), true);
    try {
        WriteValues(id, *this, *changed);
    } catch (...) {
        // The indexes follow what was stored after all.
        changed->ForEach([&](RecID i) {
            I_FieldEx* f = PublicField(static_cast<std::uint16_t>(i));
            if (!f) return;
            f->ReadValue(id);
            f->put_IsDirty(false);
        });
        AddRecordToIndex(id, changed.get());
        RebuildDamagedCompoundIndexes();
        throw;
    }
    AddRecordToIndex(id, changed.get());
    RebuildDamagedCompoundIndexes();
    Count(12);
}

void Table::DeleteRecord(RecID id) {
    StDatabaseSerial serial(mSerial);
    if (!mStorage || !mRecord) return;
    id = CheckRecordChange(id);
    Check_OnDeleteRecord(id);
    // The record leaves the indexes under the values it holds.
    put_RecID(id);
    DeleteRecordFromIndex(id, nullptr, false);
    RecID next = mStorage->OnDeleteRecord(id);
    if (HasCurrentLockFile()) mLocker.OnDeleteRecord(get_PhysicalRecordCount());
    RebuildDamagedCompoundIndexes();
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
