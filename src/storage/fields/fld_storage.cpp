/*
 * Keeps the files behind one table field: up to three value files, the NULL bits and the index,
 * and carries them through creation, opening, renaming and deletion. The files may be deferred: a
 * state then records whether they wait to be made or also opened, and the first use does that work
 * under the database's serial. The index is derived from the values, so a damaged or missing one
 * is thrown out and built again, while failures of the value files reach the caller. Flags say
 * what the field should have, and the makers check them, so a flag is set before its file is made.
 */
#include "storage/fields/fld_storage.h"

#include <algorithm>
#include <atomic>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/objects/database_serial.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/gone_mark.h"
#include "kernel/encryption/i_encryptable.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "storage/fields/index_maker.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/i_index_style.h"
#include "zshared/strings/i_localizable.h"
#include "storage/files/i_numerically_named_file.h"
#include "storage/files/logical_file.h"
#include "storage/volume/page_cache.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"

namespace orx {

FldStorage::FldStorage(I_FieldEx* field, I_TableStorage* tableStorage, std::uint16_t flags)
    : mTableStorage(tableStorage), mField(field), mFlags(flags) {}

// The database was given a bare pointer to this object along with the deferred index name, so it
// has to be taken back before the object goes.
FldStorage::~FldStorage() { ForgetDeferredIndex_(); }

void* FldStorage::QueryInterface(unsigned int iid) const {
    if (iid == I_FldStorage::kIID) return static_cast<I_FldStorage*>(const_cast<FldStorage*>(this));
    return nullptr;
}

bool FldStorage::get_IsReadOnly() const {
    OpenFilesNow();
    if (!mFile) throw xFeatureError(0xA000, "get_IsReadOnly() for not-inited field-storage");
    return mFile->get_IsReadOnly();
}

// A field without a value file, or with a closed one, passes: only an open read-only file is
// refused.
void FldStorage::CheckWritable() const {
    OpenFilesNow();
    if (mFile && mFile->get_IsOpen() && mFile->get_IsReadOnly()) throw xDBError(0x51503);
}

void FldStorage::put_IsReadOnly(bool) { throw xFeatureError(0xA000, "Read-only access for particular field"); }

std::uint64_t FldStorage::get_Size() const {
    OpenFilesNow();
    std::uint64_t n = 0;
    if (mFile) n += mFile->get_Size();
    if (mFile2) n += mFile2->get_Size();
    if (mFile3) n += mFile3->get_Size();
    if (mNullFile) n += mNullFile->get_Size();
    if (mIndex) n += mIndex->get_Size();
    return n;
}

// A field outside any record also answers 0, so 0 alone does not prove that the field was found.
std::uint16_t FldStorage::get_Index() const {
    if (!mField || !mField->get_Record()) return 0;
    return mField->get_Record()->FindField(mField);
}

namespace {

// A unique index over stored values that hold a key twice.
constexpr std::uint32_t kErrDuplicateKey = 0x83504;

// Answers null for no index and for an index that is not itself a logical file; callers test for
// both at once.
I_LogicalFile* IndexLogicalFile(I_Index* index) {
    return index ? static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID)) : nullptr;
}

// Runs over the files that exist, the index last, after the values it is derived from.
template <class Op>
void ForEachFileDo(FldStorage& s, I_Index* index, Op op) {
    if (s.get_File()) op(s.get_File());
    if (s.get_File2()) op(s.get_File2());
    if (s.get_File3()) op(s.get_File3());
    if (s.get_NullFile()) op(static_cast<I_LogicalFile*>(s.get_NullFile()));
    if (I_LogicalFile* f = IndexLogicalFile(index)) op(f);
}

}  // namespace

// The value cells are sized before the index is built, because the build reads a value for each
// record.
void FldStorage::Create() {
    // Files never made are made here for a new table: nothing waits.
    DropDeferral();
    if (mField) mField->MakeNewFiles(true);
    ForEachFileDo(*this, mIndex.get(), [](I_LogicalFile* f) { f->Create(); });
    RecID n = mTableStorage ? mTableStorage->get_PhysicalRecordCount() : 0;
    // A field added to a table with records gets cells for all of them,
    // and its index a pair for each.
    if (n != 0 && mFile) SetRecordCount(n);
    if (n != 0 && mIndex && (mFile || mMethod)) BuildIndexOfNewField_();
}

// Uses the installed builder for this case, else the ordinary build. Either way a failure throws
// the index out before it is passed on, so no half-filled index stays behind.
void FldStorage::BuildIndexOfNewField_() {
    IndexOnCreateFn builder = get_IndexOnCreateBuilder();
    if (!builder) {
        BuildIndex_();
        return;
    }
    try {
        builder(mField, mIndex);
        mIndex->Flush();
    } catch (...) {
        ThrowOutIndexFile();
        throw;
    }
}

// Only notes that the files are still to be made; a field that is already deferred keeps its
// state, so a waiting open is not lost.
void FldStorage::DeferFiles() {
    if (get_FilesDeferred()) return;
    mFilesState.store(EFilesState::kMakeLater, std::memory_order_release);
    RegisterDeferredIndex_();
}

// Ends the waiting without making any file. While the opener is at work the state belongs to it
// and is left alone.
void FldStorage::DropDeferral() {
    if (!get_FilesDeferred() || mFilesState.load(std::memory_order_acquire) == EFilesState::kOpening) return;
    ForgetDeferredIndex_();
    mFilesState.store(EFilesState::kReady, std::memory_order_release);
}

// Tells the database of an index that has a name but no file yet. A non-null mDeferredIn marks the
// registration as made, so a second call does nothing.
void FldStorage::RegisterDeferredIndex_() {
    if (!(mFlags & kFieldIndexed) || !mField || !mTableStorage || mDeferredIn) return;
    I_DatabaseEx* db = Database_();
    if (!db) return;
    // Named now, as an index made at once would be: the names the read
    // gives stay those of an eager open.
    int id = 0;
    PrepareIndexName(id, IsTemporary_());
    mDeferredIndexName = mField->get_IndexName();
    if (mDeferredIndexName.isEmpty()) return;
    mDeferredIn = db;
    db->OnDeferIndex(mDeferredIndexName, this);
}

// The name is cleared only after the call, since the database needs the same name and pointer it
// was given.
void FldStorage::ForgetDeferredIndex_() {
    if (!mDeferredIn) return;
    I_DatabaseEx* db = mDeferredIn;
    mDeferredIn = nullptr;
    db->OnForgetDeferredIndex(mDeferredIndexName, this);
    mDeferredIndexName = String();
}

// Makes the waiting files on first use, and opens them too if Open was called meanwhile. Const
// methods reach it as well, hence the cast.
void FldStorage::OpenFilesLate_() const {
    auto& self = const_cast<FldStorage&>(*this);
    I_DatabaseEx* db = Database_();
    // The serial makes one thread the opener; the others wait and find
    // the files made. A diagnose task takes the diagnose lock through it.
    StDatabaseSerial serial(db && db->get_Mutex() ? db->get_Mutex() : &DatabaseSerial::Any());
    EFilesState state = mFilesState.load(std::memory_order_relaxed);
    // kOpening: a call of this thread from inside the opener.
    if (state == EFilesState::kReady || state == EFilesState::kOpening) return;
    // Set before the work starts: making and opening the files calls methods of this object that
    // ask for the files again, and they must return at the check above instead of starting over.
    mFilesState.store(EFilesState::kOpening, std::memory_order_relaxed);
    try {
        self.ForgetDeferredIndex_();
        if (mField) mField->MakeNewFiles(false);
        if (state == EFilesState::kOpenLater) self.OpenFiles_();
    } catch (...) {
        // Nothing half-made stays: the next use tries again and meets the
        // same fault, and a close has nothing to write.
        mFilesState.store(EFilesState::kReady, std::memory_order_relaxed);
        try {
            self.Close();
        } catch (...) {
            // The open's failure is the one to report.
        }
        // The waiting state returns only after Close. Under it Close would take its short way out
        // and leave the half-made files in place.
        mFilesState.store(state, std::memory_order_release);
        self.RegisterDeferredIndex_();
        throw;
    }
    // The release store comes last, so a thread that reads kReady with acquire also sees the file
    // pointers set before it.
    mFilesState.store(EFilesState::kReady, std::memory_order_release);
}

// For a deferred field this only turns "make later" into "open later"; a fault in the files then
// shows at first use, not here.
void FldStorage::Open() {
    EFilesState state = mFilesState.load(std::memory_order_acquire);
    if (state == EFilesState::kMakeLater || state == EFilesState::kOpenLater) {
        mFilesState.store(EFilesState::kOpenLater, std::memory_order_release);
        return;
    }
    OpenFiles_();
}

// Close drops the file objects, so they are made again here before opening. The value files open
// before the index, whose rebuild reads them.
void FldStorage::OpenFiles_() {
    if (mField) mField->MakeNewFiles(false);
    if (mFile) mFile->Open();
    if (mFile2) mFile2->Open();
    if (mFile3) mFile3->Open();
    if (mNullFile) mNullFile->Open();
    if (mIndex) {
        I_LogicalFile* f = IndexLogicalFile(mIndex.get());
        if (f && f->get_Exists()) {
            try {
                if (!f->get_IsOpen()) {
                    f->Open();
                    // Only a file opened here needs its index opened over it; one found open goes
                    // straight to the checks below.
                    mIndex->OpenIndex2(mField);
                }
                if (!IndexCountsMatch()) throw xIndexError(0x83502, "the index is out of step with its table");
                // Made under rules that no longer hold (an older hashing, another
                // collation): it would answer wrongly, so it is made again.
                if (!mIndex->get_IsGood()) throw xIndexError(0x83502, "the index was made under other rules");
            } catch (xEncryptionError const&) {
                // Its key was not supplied yet: the index is checked when the
                // field opens with it, not thrown out for being unreadable.
            } catch (...) {
                // A damaged index is dropped; the field still opens, keeps
                // its flags and builds the index again on its next use.
                LogWarning("Damaged index dropped on open of", mField ? mField->get_Name() : String(), true);
                ThrowOutIndexFile();
            }
        } else {
            // No index file exists, so it is built from the stored values. Reindex turns a failed
            // build into a warning, and the field opens without its index.
            Reindex();
        }
    }
}

// Compares index entries with table records: 99 entries for 100 records is a mismatch. An index by
// words does not hold one entry per record, so it is not compared. Where nothing is compared the
// answer is true and the out-parameters stay untouched.
bool FldStorage::IndexCountsMatch(std::uint32_t* indexed, std::uint32_t* records) const {
    OpenFilesNow();
    if (!mIndex || !mTableStorage || (mFlags & kFieldIndexByWords)) return true;
    std::uint32_t inIndex = mIndex->get_RecordCount();
    std::uint32_t inTable = mTableStorage->get_RecordCount();
    if (indexed) *indexed = inIndex;
    if (records) *records = inTable;
    return inIndex == inTable;
}

void FldStorage::Close() {
    if (get_FilesDeferred() && mFilesState.load(std::memory_order_acquire) != EFilesState::kOpening) {
        // Never made, so nothing to close or write; a later Open makes them.
        DropDeferral();
        return;
    }
    // The object is dropped as well as closed, so a later Open starts from new file objects.
    auto closeOne = [](auto& p) {
        if (p && p->get_IsOpen()) p->Close();
        p = nullptr;
    };
    closeOne(mFile);
    closeOne(mFile2);
    closeOne(mFile3);
    closeOne(mNullFile);
    if (mIndex) {
        if (I_LogicalFile* f = IndexLogicalFile(mIndex.get()); f && f->get_IsOpen()) f->Close();
        I_DatabaseEx* db = Database_();
        if (db) db->OnDropIndex(mIndex.get());
        // A host may still hold the index object. It is told why the index went: the database's
        // own reason, or a fixed error when the field has no database.
        GoneMark closed;
        if (db)
            closed = db->get_WhyObjectsGo();
        else
            closed.Set(xOSFileError(0x59505, String()));
        mIndex->OnLeaveOwner(closed);
        mIndex = nullptr;
    }
}

// Deferred files hold nothing to write, and flushing must not be what makes them.
void FldStorage::Flush() {
    if (get_FilesDeferred()) return;
    ForEachFileDo(*this, mIndex.get(), [](I_LogicalFile* f) {
        if (f->get_IsOpen()) f->Flush();
    });
}

// Deferred files are made first, since only a file object can delete what is on disk. The index
// goes while the value files are still there.
void FldStorage::ThrowOut() {
    OpenFilesNow();
    ThrowOutIndexFile();
    auto throwOne = [](I_LogicalFile* f) {
        if (!f) return;
        if (f->get_IsOpen()) f->Close();
        f->ThrowOut();
    };
    throwOne(mFile.get());
    throwOne(mFile2.get());
    throwOne(mFile3.get());
    throwOne(mNullFile.get());
}

// Plain cells take width * count. Encrypted ones are padded: width 4 becomes 8, width 12 becomes
// 16 * 1 + 8 = 24, so three cells of 12 bytes take 72. Width 8 is a multiple of 8 and stays 8.
std::uint64_t FldStorage::ValueFileLength(std::uint32_t width, std::uint32_t count, bool encrypted) {
    if (!encrypted) return std::uint64_t(width) * count;
    // Cells are placed at the unrounded width, so the padded width may never
    // fall below it: a cell wider than one cipher page keeps all its bytes.
    std::uint32_t padded = width % 8 == 0 ? width : 16 * (width / 8) + 8;
    padded = std::max(width, std::min<std::uint32_t>(padded, 4096));
    std::uint64_t length = std::uint64_t(padded) * count;
    // Rounds up to whole 8-byte blocks. It matters for wide cells that kept an odd width: one cell
    // of 5001 bytes gives 5008.
    return (length + 7) / 8 * 8;
}

// Checks the value file's length against the table's physical record count. The out-parameters are
// set only when there is something to compare, so callers give them starting values.
bool FldStorage::CellsMatchRecordSlots(std::uint64_t* length, std::uint64_t* wanted) const {
    OpenFilesNow();
    if (!mFile || !mField || !mTableStorage || (mFlags & kFieldMethod)) return true;
    std::uint32_t const width = mField->get_Value()->get_StorageSize(), slots = mTableStorage->get_PhysicalRecordCount();
    *wanted = ValueFileLength(width, slots, false);
    *length = mFile->get_Length();
    auto* enc = static_cast<I_EncryptableEx*>(mField->QueryInterface(I_EncryptableEx::kIID));
    // A plain file must fit exactly; any slack or shortfall is a mismatch.
    if (!enc || !enc->get_IsEncrypted()) return *length == *wanted;
    // An encrypted file's length follows the way its pages were written: its
    // cells alone, its last page padded to whole cipher blocks, or every cell
    // padded as records were added. It holds every slot's cell and no more
    // than the widest of these.
    std::uint32_t const tail = static_cast<std::uint32_t>(*wanted % kPageSize);
    // Only the part of the last page that is in use gets padded; when the cells end on a page
    // boundary the tail is 0 and nothing is added.
    std::uint64_t const lastPagePadded = *wanted - tail + (tail ? PaddedEncryptedLength(tail) : 0);
    return *length >= *wanted && *length <= std::max(lastPagePadded, ValueFileLength(width, slots, true));
}

// Cuts a file that is longer than its cells may explain. Once the field no longer counts as
// encrypted, ten 4-byte cells padded to 80 bytes are cut to 40. A file that is too short is left
// alone.
void FldStorage::DropCipherPadding() {
    std::uint64_t length = 0, wanted = 0;
    if (!CellsMatchRecordSlots(&length, &wanted) && length > wanted) mFile->put_Length(wanted, true);
}

// Brings the value file and the NULL bits to count records. New cells are zero: going from 10 to
// 12 cells of 4 bytes fills 8 bytes from offset 40. A smaller count cuts the file.
void FldStorage::SetRecordCount(std::uint32_t count) {
    OpenFilesNow();
    if (mFile && mField) {
        std::uint64_t current = mFile->get_Length();
        std::uint32_t width = mField->get_Value()->get_StorageSize();
        auto* enc = static_cast<I_EncryptableEx*>(mField->QueryInterface(I_EncryptableEx::kIID));
        std::uint64_t wanted = ValueFileLength(width, count, enc && enc->get_IsEncrypted());
        if (wanted < current)
            mFile->put_Length(wanted, true);
        else if (wanted > current)
            mFile->FillBy(current, wanted - current, 0);
    }
    if (mNullFile) mNullFile->SetItemsCount(count, true);
}

// Answers null when the field or its table storage is missing; the makers below then leave their
// file unset.
smart_ptr<I_File> FldStorage::MakeEmbeddedFile_(EmbededType kind, bool b1) {
    if (!mTableStorage || !mField) return nullptr;
    return mTableStorage->MakeNewFile(kind, mField->get_ID(), kStorage_Default, b1, IsTemporary_());
}

// Does nothing for a method field, which stores no values, or when the file is already there, so
// it may be called again.
void FldStorage::MakeNewFile() {
    OpenFilesNow();
    if ((mFlags & kFieldMethod) || mFile || !mTableStorage) return;
    smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Values, false);
    if (!file) return;
    // The field sees the raw file before the logical file is laid over it.
    mField->OnAfterMakeNewFileStorage(file);
    mFile = CreateLogicalFile(file, 1);
}

void FldStorage::MakeNewNullFile() {
    OpenFilesNow();
    if (!(mFlags & kFieldNullable) || mNullFile || !mTableStorage) return;
    smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Nulls, false);
    if (!file) return;
    mNullFile = new FileOfBits(file, 1, 0);
}

// Null for a field outside a table or a table outside a database; callers go on without the
// database then.
I_DatabaseEx* FldStorage::Database_() const {
    I_TableEx* table = mField ? mField->get_TableEx() : nullptr;
    return table ? table->get_DatabaseEx() : nullptr;
}

// Fills in a name only when the field has none: field "f" of table "t" gets "t_f_idx". The id is
// passed by reference, so that one drawn here for the name also becomes the index's id.
void FldStorage::PrepareIndexName(int& indexID, bool temporary) {
    if (!mField || !mField->get_IndexName().isEmpty()) return;
    String name;
    if (I_TableEx* table = mField->get_TableEx()) name << table->get_Name();
    name << "_" << mField->get_Name() << "_idx";
    // Index names are unique in the database: a taken one gives way to
    // one made from the index's id.
    if (I_DatabaseEx* db = Database_()) {
        // The lookup normally finds nothing, which is the good case, so warnings are off while it
        // runs.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (db->get_Index(name)) {
            if (indexID == 0) indexID = static_cast<int>(db->GetNextIndexID(temporary));
            name = ChooseUniqueIndexName(db, static_cast<std::uint32_t>(indexID));
        }
    }
    mField->put_IndexName(name);
}

// Builds the index object over a file. Style and converter are optional and stay null when the
// field offers none; a temporary index is made without the field's style.
smart_ptr<I_Index> FldStorage::MakeIndexOver_(smart_ptr<I_File> file, int indexID, String const& name,
                                              bool withStyle) {
    smart_ptr<I_IndexStyle> style;
    if (withStyle) {
        if (smart_ptr<I_Unknown> s = mField->get_IndexStyle())
            style = static_cast<I_IndexStyle*>(s->QueryInterface(I_IndexStyle::kIID));
    }
    auto* localizable = static_cast<I_Localizable*>(mField->QueryInterface(IID_I_Localizable));
    I_Converter* converter = localizable ? localizable->get_StorageConverter() : nullptr;
    std::uint32_t kind = mField->DefineIndexType(false);
    return MakeIndexThroughHook(kind, smart_ptr<I_FieldEx>(mField), mField->get_Value(), std::move(file), indexID,
                                name, style, converter);
}

// Makes the index object and announces it to the database, but puts no keys in it: the caller
// builds it or opens it over existing contents.
void FldStorage::MakeNewIndexFile(bool b1, int indexID) {
    OpenFilesNow();
    if (!(mFlags & kFieldIndexed) || mIndex || !mField || !mTableStorage) return;
    smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Index, b1);
    if (!file) return;
    mField->OnAfterMakeNewFileStorage(file);
    PrepareIndexName(indexID, IsTemporary_());
    mIndex = MakeIndexOver_(file, indexID, mField->get_IndexName(), true);
    if (mIndex)
        if (I_DatabaseEx* db = Database_()) db->OnCreateIndex(mIndex.get());
}

// Makes a temporary index that is neither announced to the database nor named in the field.
// DropTmpIndexed is its counterpart and leaves both alone too.
void FldStorage::MakeNewIndexFileLight() {
    OpenFilesNow();
    if (!(mFlags & kFieldIndexed) || mIndex || !mField || !mTableStorage) return;
    smart_ptr<I_File> file = mTableStorage->MakeNewFile(kEmbeded_Index, mField->get_ID(), kStorage_Default, true, true);
    if (!file) return;
    mField->OnAfterMakeNewFileStorage(file);
    // Temporary ids count down from the database; without one they are
    // only this process's.
    static std::atomic<std::uint32_t> sLastTemporaryID{0};
    I_DatabaseEx* db = Database_();
    std::uint32_t id = db ? db->GetNextIndexID(true) : ++sLastTemporaryID;
    String name("tmp_index_");
    name << id;
    mIndex = MakeIndexOver_(file, static_cast<int>(id), name, false);
}

// After a failure mIndex is null, so no partly filled index can answer a search.
void FldStorage::BuildIndex_() {
    if (!mIndex) return;
    try {
        BuildIndexThroughHook(mField, mIndex, nullptr);
    } catch (...) {
        ThrowOutIndexFile();
        throw;
    }
}

// Lets a unique field with repeated stored keys go on without an index. The duplicate-key error is
// noted in mKeysRepeat, which keeps get_IndexFile from trying the same build at every use; other
// errors pass through.
void FldStorage::BuildIndexNotingRepeats_() {
    mKeysRepeat = false;
    try {
        BuildIndex_();
    } catch (xException const& e) {
        if (e.get_ErrorCode() != kErrDuplicateKey || !(mFlags & kFieldUnique)) throw;
        mKeysRepeat = true;
        String where;
        if (I_TableEx* table = mField ? mField->get_TableEx() : nullptr) where << table->get_Name() << ".";
        if (mField) where << mField->get_Name();
        LogWarning("Unique index holds a duplicate key: the field works without its index", where, true);
    }
}

// The id is read before the old index goes, so the new one keeps it. The name stays too, because
// the field still holds it.
void FldStorage::ChangeIndexType() {
    OpenFilesNow();
    std::uint32_t id = mIndex ? mIndex->get_ID() : 0;
    ThrowOutIndexFile();
    MakeNewIndexFile(false, static_cast<int>(id));
    BuildIndex_();
}

// Replaces the index object only: its file is not thrown out and no keys are built. The new object
// is opened if the old one was.
void FldStorage::RemakeIndexInstance() {
    OpenFilesNow();
    if (!mIndex) return;
    bool wasOpen = mIndex->get_IsOpen();
    if (wasOpen) mIndex->Close();
    if (I_DatabaseEx* db = Database_()) db->OnDropIndex(mIndex.get());
    LetIndexGo_();
    MakeNewIndexFile(false, 0);
    if (wasOpen && mIndex) mIndex->Open();
}

void FldStorage::Rename_(I_LogicalFile* file, EmbededType kind) {
    if (!file || !mTableStorage || !mField || !mField->get_TableEx()) return;
    smart_ptr<I_File> storage = file->get_FileStorage();
    auto* named = storage ? static_cast<I_NumericallyNamedFile*>(storage->QueryInterface(I_NumericallyNamedFile::kIID))
                          : nullptr;
    // Only files that live in a volume carry a numeric name.
    if (!named) return;
    // Packs the table's id into the low 32 bits, the kind from bit 32 and the field's id from bit
    // 48. Table 5, kind 2 and field 3 would give 0x0003000200000005.
    std::uint64_t name = std::uint64_t(mField->get_TableEx()->get_ID()) | (std::uint64_t(kind) << 32) |
                         (std::uint64_t(mField->get_ID()) << 48);
    // Renamed where it stands: a VarChar file closed and opened again over
    // its reference file would come back without its records.
    named->put_NumericName(name);
}

void FldStorage::RenameFile() {
    OpenFilesNow();
    if (!(mFlags & kFieldMethod)) Rename_(mFile.get(), kEmbeded_Values);
}

void FldStorage::RenameNullFile() {
    OpenFilesNow();
    if (mFlags & kFieldNullable) Rename_(mNullFile.get(), kEmbeded_Nulls);
}

// Takes over the files of another storage, whose index is built first if need be. What this
// storage held is only let go of, neither closed nor thrown out here.
void FldStorage::put_ConvertedFiles(FldStorage* other) {
    OpenFilesNow();
    if (!other) return;
    other->OpenFilesNow();
    mFile = other->mFile;
    mFile2 = other->mFile2;
    mFile3 = other->mFile3;
    mNullFile = other->mNullFile;
    mIndex = other->get_IndexFile(true);
    // The files still carry the other field's id in their names and must be found under this
    // field's from now on.
    RenameFile();
    RenameNullFile();
}

void FldStorage::MakeNullable() {
    OpenFilesNow();
    // MakeNewNullFile checks this flag, so it has to be set first.
    put_Flags(kFieldNullable);
    MakeNewNullFile();
    if (!mNullFile) return;
    if (mTableStorage && mTableStorage->get_Exists()) mNullFile->Create();
    RecID n = mTableStorage ? mTableStorage->get_PhysicalRecordCount() : 0;
    // Existing records are not NULL.
    if (n != 0) mNullFile->Truncate(n);
}

void FldStorage::DropNullable() {
    OpenFilesNow();
    ClearFlags(kFieldNullable);
    if (mNullFile) {
        if (mNullFile->get_IsOpen()) mNullFile->Close();
        mNullFile->ThrowOut();
        mNullFile = nullptr;
        // The index was built while the field could hold NULL. It goes with the bits, and since
        // the indexed flag stays, get_IndexFile can build it again.
        ThrowOutIndexFile();
    }
}

// Builds a missing index on request, provided the field is flagged as indexed, its table allows
// index changes and no repeated key was found before. The answer may be null even with build set.
smart_ptr<I_Index> FldStorage::get_IndexFile(bool build) {
    OpenFilesNow();
    if (!mIndex && build && !mKeysRepeat && (mFlags & kFieldIndexed) && mField && mField->get_TableEx() &&
        mField->get_TableEx()->get_IndexChanges())
    {
        MakeNewIndexFile(false, 0);
        BuildIndexNotingRepeats_();
    }
    return mIndex;
}

void FldStorage::MakeIndexed() {
    OpenFilesNow();
    if (mIndex) {
        // The index may have been made under a name the field does not know, as a temporary one
        // is; the field now takes that name.
        if (mField) mField->put_IndexName(mIndex->get_Name());
        return;
    }
    try {
        put_Flags(kFieldIndexed);
        MakeNewIndexFile(true, 0);
        BuildIndex_();
    } catch (...) {
        // Takes back the flag and the name too, or the field would claim an index that was never
        // built.
        DropIndexed();
        throw;
    }
}

void FldStorage::MakeTmpIndexed() {
    OpenFilesNow();
    if (mIndex) return;
    try {
        put_Flags(kFieldIndexed);
        MakeNewIndexFileLight();
        BuildIndex_();
    } catch (...) {
        DropIndexed();
        throw;
    }
}

void FldStorage::DropIndexed() {
    OpenFilesNow();
    if (mField) mField->put_IndexName(String());
    ClearFlags(kFieldIndexed);
    ThrowOutIndexFile();
}

// Unlike DropIndexed it leaves the field's index name as it is and does not notify the database,
// which was not told of the light index.
void FldStorage::DropTmpIndexed() {
    OpenFilesNow();
    ClearFlags(kFieldIndexed);
    if (!mIndex) return;
    mIndex->ThrowOutIndex2(mField);
    if (I_LogicalFile* f = IndexLogicalFile(mIndex.get())) {
        if (f->get_IsOpen()) f->Close();
        f->ThrowOut();
    }
    LetIndexGo_();
}

// The database hears of it first, while the index object is still whole; then the contents, the
// file and the object go. With no index it does nothing, so it can follow another cleanup.
void FldStorage::ThrowOutIndexFile() {
    OpenFilesNow();
    if (!mIndex) return;
    if (I_DatabaseEx* db = Database_()) db->OnDropIndex(mIndex.get());
    mIndex->ThrowOutIndex2(mField);
    if (I_LogicalFile* f = IndexLogicalFile(mIndex.get())) {
        if (f->get_IsOpen()) f->Close();
        // A file that is gone (its volume made anew) has nothing to delete.
        if (f->get_Exists()) f->ThrowOut();
    }
    LetIndexGo_();
}

void FldStorage::LetIndexGo_() {
    // A host may hold the index object: it answers that it went.
    GoneMark gone;
    // The message takes the name from the index, so mIndex must not be null here and is cleared
    // only at the end.
    gone.Set(xIndexError(0x83500, String("index '") << mIndex->get_Name() << "' was dropped or made anew"));
    mIndex->OnLeaveOwner(gone);
    mIndex = nullptr;
}

// Builds the index anew under its old id. A build that fails is logged and leaves the field
// without an index instead of reaching the caller.
void FldStorage::Reindex() {
    OpenFilesNow();
    if (!(mFlags & kFieldIndexed)) return;
    String name = mField ? mField->get_Name() : String();
    try {
        LogWarning("Reindex of", name, false);
        std::uint32_t id = mIndex ? mIndex->get_ID() : 0;
        {
            // The lock covers only the exchange of the index object; the long build runs outside
            // it.
            StDiagnoseMTLock lock;
            ThrowOutIndexFile();
            MakeNewIndexFile(false, static_cast<int>(id));
        }
        BuildIndexNotingRepeats_();
    } catch (...) {
        {
            StDiagnoseMTLock lock;
            ThrowOutIndexFile();
        }
        LogWarning("Unexpected Exception on Reindex of", name, true);
    }
}

// Repeated keys make this fail: ChangeIndexType passes the duplicate-key error on, where Reindex
// would only note it. An index that is already unique is kept.
void FldStorage::MakeUnique() {
    OpenFilesNow();
    put_Flags(kFieldIndexed | kFieldUnique);
    if (!(mIndex && mIndex->get_IsUnique())) ChangeIndexType();
}

void FldStorage::DropUnique() {
    OpenFilesNow();
    // Cleared before the index is remade, so that the new one is made under the changed flags.
    ClearFlags(kFieldUnique);
    if (mIndex && mIndex->get_IsUnique()) ChangeIndexType();
}

// Differs from the general version only in the file laid over the storage: the values are kept as
// bits.
void FldStorage_Bool::MakeNewFile() {
    OpenFilesNow();
    if ((mFlags & kFieldMethod) || mFile || !mTableStorage) return;
    smart_ptr<I_File> file = MakeEmbeddedFile_(kEmbeded_Values, false);
    if (!file) return;
    mField->OnAfterMakeNewFileStorage(file);
    mFile = smart_ptr<I_LogicalFile>(new FileOfBits(file, 1, 0));
}

// Only the name is settled and mIndex stays null, so a build that follows returns at once and
// get_IndexFile answers null.
void FldStorage_Bool::MakeNewIndexFile(bool, int indexID) {
    OpenFilesNow();
    // The bit file answers the searches: a boolean field keeps no index file.
    PrepareIndexName(indexID, IsTemporary_());
}

}  // namespace orx
