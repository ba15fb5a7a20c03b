/*
 * Lets rows held in memory be walked, read and locked like stored records. A derived class calls
 * Populate, which sets the row count and has MakeFields build the columns through MakeColumn. From
 * then on each successful move ends in GoTo, which sets the position and has LoadRecord fill the
 * columns. Calls that take or give back locks first run MakeLockFile, whose size follows the row
 * count, so Populate must come before them.
 */
#include "tables/derived/table_on_values_imp.h"

#include "database/i_database_ex.h"
#include "fields/field_factory.h"
#include "kernel/errors/exceptions.h"
#include "storage/i_database_storage.h"
#include "storage/files/lock_file.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/file_ram.h"

namespace orx {

TableOnValues_imp::TableOnValues_imp(I_DatabaseEx* db, String name, smart_ptr<ColumnNames> names)
    : Localizable_Imp(false, false), mDatabase(db), mName(std::move(name)), mColumnNames(std::move(names)) {
    mRecord = CreateRecord(1, this);
    if (db)
        if (auto* parent = static_cast<I_Localizable*>(db->QueryInterface(IID_I_Localizable)))
            Localizable_Imp::put_Parent(smart_ptr<I_Localizable>(parent), true);
}

// Released here, while the other members are still whole; left to member destruction, the record
// would go after mSources and mLocker.
TableOnValues_imp::~TableOnValues_imp() { mRecord = nullptr; }

void* TableOnValues_imp::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<TableOnValues_imp*>(this);
    // The casts choose the base part the caller will use the void pointer as. Id 1 takes the
    // I_TableEx side, so it gives the same address at each call.
    if (iid == I_TableEx::kIID || iid == I_TableEx::kIID_Table || iid == 1) return static_cast<I_TableEx*>(self);
    if (iid == IID_I_Localizable) return static_cast<I_Localizable*>(self);
    return nullptr;
}

void TableOnValues_imp::put_Parent(smart_ptr<I_Localizable> parent, bool takeAll) {
    if (!parent) mDatabase = nullptr;
    Localizable_Imp::put_Parent(std::move(parent), takeAll);
}

bool TableOnValues_imp::get_NeedSwap() const {
    I_DatabaseStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr;
    smart_ptr<I_Volume> volume = storage ? storage->get_Volume(0) : nullptr;
    return volume && volume->get_NeedSwap();
}

// A list that is too short and a null entry both fall through to the made-up name: with two names,
// column 3 becomes "No_name3".
String TableOnValues_imp::ColumnName(std::uint32_t i) const {
    if (mColumnNames && i >= 1 && i <= mColumnNames->get_Count())
        if (String const* name = mColumnNames->get_ItemAt(i)) return *name;
    return String("No_name") << static_cast<unsigned long long>(i);
}

void TableOnValues_imp::Populate(std::uint32_t rowCount) {
    mRowCount = rowCount;
    // Row 1 is current but not loaded, so NextRecord from here would go to row 2; a walk has to
    // begin with FirstRecord.
    mCurrentRow = rowCount > 0 ? 1 : 0;
    // References taken on the table while its columns are made must not
    // destroy it when they are given back.
    mRefCount.Increment();
    try {
        // MakeFields is pure virtual in this class, so Populate cannot be called from this class's
        // own constructor.
        MakeFields();
    } catch (...) {
        mRefCount.Decrement();
        throw;
    }
    mRefCount.Decrement();
}

I_FieldEx* TableOnValues_imp::MakeColumn(std::uint32_t i, std::uint32_t type, smart_ptr<I_PropertyContainer> props) {
    smart_ptr<I_FieldEx> field =
        CreateFieldInstance(this, ColumnName(i), type, kFieldNullable | kFieldMethod, std::move(props));
    return field.get();  // the record buffer holds it
}

// ---- rows -------------------------------------------------------------------------

void TableOnValues_imp::CheckRecordExistsEx(RecID row) const {
    if (!get_RecordExists(row))
        throw xTableError(0x70504, String() << row, mName);
}

bool TableOnValues_imp::GoTo(RecID row) {
    // LoadRecord takes no row and reads the current one, so the position is set first. Callers
    // have already checked that the row is between 1 and mRowCount.
    mCurrentRow = row;
    mRecord->put_RecID(row);
    LoadRecord();
    return true;
}

bool TableOnValues_imp::put_RecID(RecID row) {
    // A refused row leaves the position and the loaded values as they were.
    if (row == 0 || row > mRowCount) return false;
    return GoTo(row);
}

bool TableOnValues_imp::FirstRecord() {
    if (mRowCount == 0) {
        mCurrentRow = 0;
        return false;
    }
    return GoTo(1);
}

bool TableOnValues_imp::LastRecord() {
    if (mRowCount == 0) {
        mCurrentRow = 0;
        return false;
    }
    return GoTo(mRowCount);
}

// At the last row this answers false and stays there with its values loaded. With 3 rows,
// FirstRecord is followed by two true answers, then false.
bool TableOnValues_imp::NextRecord() { return mCurrentRow < mRowCount && GoTo(mCurrentRow + 1); }

bool TableOnValues_imp::PrevRecord() { return mCurrentRow > 1 && GoTo(mCurrentRow - 1); }

// ---- refused ----------------------------------------------------------------------

void TableOnValues_imp::Truncate() { throw xFeatureError(0xA000, String("Truncate for table-on-values")); }

smart_ptr<I_KeyValue> TableOnValues_imp::CreateKeyValue(String const&, std::uint64_t) {
    throw xFeatureError(0xA000, String("KeyValue_ForTable for table_on_values"));
}

void TableOnValues_imp::DropKeyValue(I_KeyValue*) {
    throw xFeatureError(0xA000, String("KeyValue_ForTable for table_on_values"));
}

// ---- locks ------------------------------------------------------------------------

void TableOnValues_imp::MakeLockFile() {
    if (mLocker.get_LockFile()) return;
    smart_ptr<Lock_File> file(new Lock_File(smart_ptr<I_File>(new File_RAM)));
    file->Create();
    // Four bytes a row, so 1000 rows take 4000 bytes; widening before the multiplication keeps
    // large counts from wrapping at 32 bits.
    std::uint64_t length = static_cast<std::uint64_t>(mRowCount) * 4;
    file->put_Length(length, true);
    file->FillBy(0, length, 0);
    // Handed over only once sized and zeroed: if a step above throws, the locker still has no file
    // and the next call starts again.
    mLocker.put_LockFile(file);
    mLocker.put_Table(this);
}

LockResult TableOnValues_imp::LockRecord(RecID row, std::uint8_t kind, std::uint16_t owner) {
    MakeLockFile();
    return mLocker.LockRecord(row, kind, owner);
}

bool TableOnValues_imp::UnlockRecord(RecID row, std::uint16_t owner) {
    MakeLockFile();
    return mLocker.UnlockRecord(row, owner);
}

LockResult TableOnValues_imp::LockSet(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner, bool) {
    MakeLockFile();
    if (!set) set = SelectAllRecords();
    if (!set) return MakeLockFailure(this, 0);
    return mLocker.LockSet(*set, kind, owner);
}

bool TableOnValues_imp::UnlockSet(smart_ptr<Set> set, std::uint16_t owner, bool) {
    MakeLockFile();
    if (!set) set = SelectAllRecords();
    return mLocker.UnlockSet(set.get(), owner);
}

smart_ptr<Set> TableOnValues_imp::get_Locked_Set(smart_ptr<Set> set, std::uint8_t kind, std::uint16_t owner) {
    // Without a lock file no row was ever locked, so the answer is null and no file is made just
    // to ask.
    if (!mLocker.get_LockFile()) return nullptr;
    return mLocker.get_Locked_Set(set.get(), kind, owner);
}

std::uint8_t TableOnValues_imp::get_LockType(RecID row) {
    return mLocker.get_LockFile() ? mLocker.get_LockType(row) : 0;
}

bool TableOnValues_imp::CanModifyRecord(RecID row) {
    MakeLockFile();
    return mLocker.CanModifyRecord(row, false);
}

bool TableOnValues_imp::HasLockedRecords() {
    return mLocker.get_LockFile() && mLocker.get_LockFile()->HasLockedRecords();
}

}  // namespace orx
