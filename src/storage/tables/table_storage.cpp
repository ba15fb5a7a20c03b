// TableStorage_Imp and TableStorage_Solid: volume choice, file naming, the
// storage steps that pass on to the field storages, and the factory.
#include "storage/tables/table_storage.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "schema/i_key_value.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/i_database_storage.h"
#include "storage/files/lock_file.h"
#include "storage/tables/table_storage_indirect.h"
#include "storage/tables/table_storage_separate.h"
#include "storage/volume/i_volume.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/file_ram.h"

namespace orx {

void I_TableStorage::OnDeleteRecords(BitSet const& records) {
    // Goes from the highest number down because an array selection closes the gap a deletion
    // leaves. With 2 and 5 to delete, taking 2 first would move row 5 to position 4, and the
    // second deletion would hit the wrong row.
    for (RecID r = records.FindLast(); r != 0; r = records.FindPrev(r))
        if (get_RecordExists(r)) OnDeleteRecord(r);
}

void I_TableStorage::KeepExisting(BitSet& records) const {
    // The walk continues from the number r, so it does not matter that r may just have been taken
    // out of the set.
    for (RecID r = records.FindFirst(); r != 0; r = records.FindNext(r))
        if (!get_RecordExists(r)) records.Exclude(r);
}

// A storage that does not override this refuses the undo with an exception, so a caller never
// takes the record for restored.
void I_TableStorage::ReviveRecord(RecID) { throw xFeatureError(0xA000, "Undo of a deletion"); }

TableStorage_Imp::TableStorage_Imp(I_TableEx* table, ETableKind kind, EStorageType type)
    : mTable(table), mTableKind(kind), mStorageType(type) {
    // A default type is settled from the database storage if the table can already reach one.
    // Otherwise it stays default and get_StorageType tries again later.
    if (mStorageType == kStorage_Default) {
        if (I_DatabaseStorage* storage = GetDbStorage()) mStorageType = storage->get_StorageType();
    }
}

void* TableStorage_Imp::QueryInterface(unsigned int iid) const {
    if (iid == I_TableStorage::kIID) return static_cast<I_TableStorage*>(const_cast<TableStorage_Imp*>(this));
    return nullptr;
}

I_DatabaseStorage* TableStorage_Imp::GetDbStorage() const {
    I_DatabaseEx* database = mTable ? mTable->get_DatabaseEx() : nullptr;
    return database ? database->get_Storage() : nullptr;
}

EStorageType TableStorage_Imp::get_StorageType() const {
    // The answer is kept in the mutable member, so once a definite type is found the database
    // storage is not asked again.
    if (mStorageType == kStorage_Default) {
        if (I_DatabaseStorage* storage = GetDbStorage()) mStorageType = storage->get_StorageType();
    }
    return mStorageType;
}


std::uint64_t TableStorage_Imp::ForEachFieldStorage(EFieldWalk what, RecID value) {
    if (!mTable) return 0;
    std::uint64_t size = 0;
    // The storage closes and goes after its table may have gone.
    std::uint16_t count = mTable->get_FieldCount_Internal();
    for (std::uint16_t i = 1; i <= count; ++i) {
        I_FieldEx* field = mTable->get_FieldEx_Internal(i);
        if (!field) continue;
        // Deletion and size are asked of the field itself, ahead of the storage lookup below, so
        // they also reach a field that has no storage. The value is a record id here, a count for
        // kSetRecordCount, and unused by the other steps.
        if (what == EFieldWalk::kDeleteRecord) {
            field->OnDeleteRecord(value);
            continue;
        }
        if (what == EFieldWalk::kSize) {
            size += field->get_Size();
            continue;
        }
        // The counted pointer holds the storage for the length of the step, even if the step makes
        // the field let go of it.
        smart_ptr<I_FldStorage> storage = field->get_Storage();
        if (!storage) continue;
        switch (what) {
            case EFieldWalk::kCreate: storage->Create(); break;
            case EFieldWalk::kOpen: storage->Open(); break;
            case EFieldWalk::kClose: storage->Close(); break;
            case EFieldWalk::kFlush: storage->Flush(); break;
            case EFieldWalk::kThrowOut: storage->ThrowOut(); break;
            case EFieldWalk::kSetRecordCount: storage->SetRecordCount(value); break;
            default: break;
        }
    }
    return size;
}

void TableStorage_Imp::Create() {
    // The storage's own files are created before those of the fields; Open keeps the same order,
    // and Close runs the other way round, with the own files after the fields and key-value
    // stores.
    OnCreate();
    ForEachFieldStorage(EFieldWalk::kCreate, 0);
}

void TableStorage_Imp::Open() {
    OnOpen();
    ForEachFieldStorage(EFieldWalk::kOpen, 0);
}

void TableStorage_Imp::Close() {
    // The table pointer is not counted and may be null by now. This call and the walks below then
    // do nothing, while the storage's own files are still closed.
    if (mTable) mTable->CloseAllCompoundIndexes();
    ForEachFieldStorage(EFieldWalk::kClose, 0);
    ForEachKeyValue([](I_Storage& kv) { kv.Close(); });
    OnClose();
    // Lock files never outlive an open table.
    if (smart_ptr<Lock_File> lock = get_LockFile(false)) lock->End();
}

void TableStorage_Imp::Flush() {
    // Nothing is caught here: an exception from one step leaves the later ones unflushed.
    OnFlush();
    ForEachFieldStorage(EFieldWalk::kFlush, 0);
    ForEachKeyValue([](I_Storage& kv) { kv.Flush(); });
    ForEachCompoundIndex([](I_Storage& index) { index.Flush(); });
}

void TableStorage_Imp::ForEachKeyValue(std::function<void(I_Storage&)> const& step) const {
    if (!mTable) return;
    std::uint32_t count = mTable->get_KeyValueCount_Internal();
    // Items count from 1, and an empty slot is passed over, so the step always gets a real store.
    for (std::uint32_t i = 1; i <= count; ++i)
        if (I_KeyValue* kv = mTable->get_KeyValue_Internal(i)) step(*kv);
}

void TableStorage_Imp::ForEachCompoundIndex(std::function<void(I_Storage&)> const& step) const {
    if (!mTable) return;
    std::uint32_t count = mTable->get_CompoundIndexCount_Internal();
    for (std::uint32_t i = 1; i <= count; ++i)
        if (I_Index* index = mTable->get_CompoundIndex_Internal(i)) step(*index);
}

void TableStorage_Imp::ThrowOut() {
    ForEachFieldStorage(EFieldWalk::kThrowOut, 0);
    OnThrowOut();
}

// The order of the tests decides: lock files first, then anything temporary, then system tables,
// and only then the kind of file. A blob of a system table therefore goes to the description slot,
// not the blob slot. The flag b1 reaches the volume lookup for the index kinds alone, and b2
// forces the temporary slot.
smart_ptr<I_Volume> TableStorage_Imp::ChooseVolume(EmbededType kind, bool b1, bool b2) const {
    I_DatabaseStorage* storage = GetDbStorage();
    if (!storage) return nullptr;
    bool indexKind = kind == kEmbeded_Index || kind == kEmbeded_SortMap || kind == kEmbeded_CompoundIndex;
    // Table ids with the top bit set mark temporary tables: 0xFFFFFFFF reads as -1 and counts as
    // temporary, 5 does not.
    bool temporaryTable = mTable && static_cast<std::int32_t>(mTable->get_ID()) < 0;
    if (kind == kEmbeded_Lock) return storage->get_Volume(kSlotTemporary, false);
    // A temporary field's files go with the session whatever its table:
    // no item of the schema names them, so on a kept volume (a system
    // table's) they would stay behind as files no table owns.
    if (temporaryTable || b2) return storage->get_Volume(kSlotTemporary, false);
    if (get_IsSystem()) return indexKind ? storage->get_Volume(kSlotIndexes, b1) : storage->get_Volume(kSlotDescription, false);
    if (indexKind) return storage->get_Volume(kSlotIndexes, b1);
    if (kind == kEmbeded_Blob) return storage->get_Volume(kSlotBlobs, false);
    return storage->get_Volume(kSlotData, false);
}

// Answers null when no open volume can take the file, so callers must be ready to go without one.
// A RAM file needs neither a volume nor a name.
smart_ptr<I_File> TableStorage_Imp::MakeNewFile(EmbededType kind, std::uint16_t id, EStorageType type, bool b1,
                                                bool b2) {
    // Without a database storage the type may still be default after this. The code then takes the
    // volume branch, where ChooseVolume answers null.
    if (type == kStorage_Default) type = get_StorageType();
    smart_ptr<I_File> file;
    if (type == kStorage_RAM) {
        file = new File_RAM;
    } else {
        smart_ptr<I_Volume> volume = ChooseVolume(kind, b1, b2);
        // A closed volume is one an open that failed left behind: the Create
        // or Open that follows makes volumes of its own, and the file with
        // them, as for an object declared before any open.
        if (!volume || !volume->get_IsOpen()) return nullptr;
        std::uint32_t tableID = mTable ? mTable->get_ID() : 0;
        // The name packs table id, kind and id into 64 bits: table 5, kind 2, id 3 gives
        // 0x0003000200000005. The parts do not overlap, so different triples give different names.
        file = volume->MakeNewEmbeddedFile(TableFileName(tableID, kind, id));
    }
    // Only files derived from File can carry a tally; for others, and for null, the cast gives
    // null and the file is returned as it is.
    if (auto* tallied = dynamic_cast<File*>(file.get())) {
        // A statement's own result tables change nothing a reader of the
        // database's rows kept.
        bool const result = static_cast<std::uint32_t>(mTableKind) == kTableKindInternalTemporary;
        I_DatabaseStorage* db = result ? nullptr : GetDbStorage();
        // The first tally is shared by the files of this storage and is what get_ChangeCount
        // reads. The second is the database's own, left null for result tables so that their
        // writes do not count as database changes.
        tallied->put_Tally(mTally, db ? db->get_ChangeTally() : nullptr);
    }
    return file;
}

// ---- TableStorage_Solid -----------------------------------------------------

void TableStorage_Solid::put_IsReadOnly(bool) {
    // Throws whatever value is passed, so even asking for write access is refused.
    throw xFeatureError(0xA000, String("Read-only access for particular table"));
}

void TableStorage_Solid::OnCreate() {
    // With no file attached, this step and the four after it do nothing.
    if (mFile) mFile->Create();
}
void TableStorage_Solid::OnOpen() {
    if (mFile) mFile->Open();
}
void TableStorage_Solid::OnClose() {
    if (mFile) mFile->Close();
}
void TableStorage_Solid::OnFlush() {
    if (mFile) mFile->Flush();
}
void TableStorage_Solid::OnThrowOut() {
    if (mFile) mFile->ThrowOut();
}

// ---- factory ----------------------------------------------------------------

smart_ptr<I_TableStorage> CreateTableStorage(I_TableEx* table, ETableKind kind, EStorageType type,
                                             std::uint32_t storageKind) {
    switch (storageKind) {
        case 1: return smart_ptr<I_TableStorage>(new TableStorage_Separate(table, kind, type));
        // The caller's kind and type are not used here: a solid storage is made with the defaults
        // and takes its type from the database storage when there is one.
        case 2: return smart_ptr<I_TableStorage>(new TableStorage_Solid(table, kTableKind_Default, kStorage_Default));
        case 3: return smart_ptr<I_TableStorage>(new TableStorage_BitSet(table));
        case 4: return smart_ptr<I_TableStorage>(new TableStorage_ArraySet(table));
        // An unknown storage kind gives null, not an exception, so the caller has to check the
        // result.
        default: return nullptr;
    }
}

}  // namespace orx
