// ZBlob: the value life cycle of BLOB data, its per-record reads and writes,
// import and export, the segment size and the schema properties.
#include "fields/blob_field.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "kernel/exceptions.h"
#include "kernel/log_modes.h"
#include "kernel/logs.h"
#include "storage/compressed_record.h"
#include "storage/fld_storage_blob.h"
#include "storage/i_encryptable_file.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "zshared/disk_location.h"
#include "zshared/file_disk.h"
#include "zshared/property_container.h"
#include "zshared/type_names.h"
#include "zshared/value_factory.h"

namespace orx {

namespace {

// Also the distance between neighbouring cells, from which ReadCell computes a record's position.
constexpr std::uint32_t kCellWidth = 4;

// The file closes on every way out.
class StClose : noncopyable {
public:
    // Keeps only a reference, so the file must outlive this object. The users declare it after
    // their smart pointer, and locals are destroyed in reverse order, so the close comes before
    // the release.
    explicit StClose(I_File& file) : mFile(file) {}
    ~StClose() {
        try {
            mFile.Close();
        } catch (...) {
            // A failing close must not hide the error that ended the work.
        }
    }

private:
    I_File& mFile;
};

// Builds the file object only; the caller still has to create or open it.
smart_ptr<File_Disk> DiskFileAt(I_Location const& location) {
    smart_ptr<I_Location> where(CreateDiskLocation(location.get_String()).get());
    return smart_ptr<File_Disk>(new File_Disk(where));
}

}  // namespace

// A segment size below the minimum is raised to it.
ZBlob::ZBlob(String name, std::uint32_t segmentSize)
    : Field_Imp(std::move(name)), mSegmentSize(std::max(segmentSize, kMinSegmentSize)) {}

// An unsaved chain is in no cell, so nobody could find it once this field is gone. It is logged
// before it is deleted, since deleting clears the number.
ZBlob::~ZBlob() {
    if (mpRecord && mOwnsChain) {
        try {
            LogOrphan();
            DeleteCurrentBLOB();
        } catch (...) {
            // Nothing may leave a destructor.
        }
    }
}

void* ZBlob::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<ZBlob*>(this);
    // Each interface has its own address inside the object, so the cast to the exact interface
    // must happen before the pointer becomes void.
    if (iid == I_FldBlob::kIID) return static_cast<I_FldBlob*>(static_cast<I_FldBlobEx*>(self));
    if (iid == I_FldBlobEx::kIID) return static_cast<I_FldBlobEx*>(self);
    return FieldQueryInterface(this, iid);
}

String ZBlob::get_TypeString(char const* locale) const { return TypeCode2String(get_Type(), locale); }

// ---- creation -----------------------------------------------------------------

void ZBlob::MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) {
    mpValue = internal::CreateValue(kTypeBLOB, internal::kValueNullable);
    if (!mpValue) throw xFieldError(0x8050A, mName, TypeCode2String(kTypeBLOB, "en_US"));
    mpPrevValue = mpValue->Clone(false);
}

void ZBlob::InitClonedValues(I_FieldEx*, I_TableEx*) {
    mpValue = internal::CreateValue(kTypeBLOB, internal::kValueNullable);
    mpPrevValue = mpValue->Clone(false);
}

// An existing storage is kept, which makes a second call harmless. A field without a table gets a
// storage with a null table storage.
void ZBlob::MakeNewStorage(std::uint16_t flags) {
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new BLOBStorage(this, ts.get(), flags);
}

void ZBlob::MakeNewFiles(bool flag) {
    Field_Imp::MakeNewFiles(flag);
    // A borrowed pointer to the storage's second file, fetched once the base has made the files.
    // It is null without a storage or when that file is of another kind, which is why the methods
    // below test it.
    mSegmentFile = mpStorage ? dynamic_cast<SegmentFile*>(mpStorage->get_File2()) : nullptr;
}

void ZBlob::ProcessProperties(I_PropertyContainer const* props) {
    if (!props) return;
    // The value is clamped before it is narrowed, as the cast alone would wrap: 4294967296 would
    // turn into 0. A negative value becomes 0, which put_SegmentSize then raises to the minimum.
    if (smart_ptr<I_Property> p = props->get_Property(String("segmentSize")))
        put_SegmentSize(static_cast<std::uint32_t>(std::clamp<long long>(p->get_LongValue(), 0, 0xFFFFFFFF)));
}

void ZBlob::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                         smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishCreate(table, type, flags, props);
    // ReadProperties may have made the compressor already, and then neither it nor the records are
    // touched again.
    if (CheckFlags(kFieldCompressed) && !mpCompressor) {
        MakeCompressor();
        I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
        // Existing records are packed only in a database that is already open; while one is being
        // opened, its records stay as they are.
        if (db && db->get_IsOpen() && !get_DbOpening()) CompressAllRecords();
    }
}

void ZBlob::FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                          smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishConvert(table, type, flags, props);
    // The pointer is fetched again, because it must match the storage the field has after the
    // conversion.
    mSegmentFile = mpStorage ? dynamic_cast<SegmentFile*>(mpStorage->get_File2()) : nullptr;
    if (CheckFlags(kFieldCompressed) && !mpCompressor) MakeCompressor();
}

void ZBlob::InitCloned(I_FieldEx* source, I_TableEx* table) {
    Field_Imp::InitCloned(source, table);
    // The clone shares the compressor and the segment file with its source. It does not take over
    // mOwnsChain, so an unsaved chain is still freed by the source alone.
    if (auto* src = dynamic_cast<ZBlob*>(source)) {
        mSegmentSize = src->mSegmentSize;
        mpCompressor = src->mpCompressor;
        mWriteDataAsBlob = src->mWriteDataAsBlob;
        mSegmentFile = src->mSegmentFile;
    }
}

// With the pointer and the ownership cleared first, neither the base's work nor the destructor
// will try to delete a chain in the segment file.
void ZBlob::OnDatabaseDestroy() {
    mSegmentFile = nullptr;
    mOwnsChain = false;
    put_IsDirty(false);
    Field_Imp::OnDatabaseDestroy();
}

smart_ptr<I_PropertyContainer> ZBlob::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return c;
}

void ZBlob::put_SegmentSize(std::uint32_t size) {
    CheckSchemaNotReadOnly_();
    // Once the file exists its segments have their size, so a new value is refused with a warning
    // and the schema keeps the old one.
    if (mSegmentFile) {
        LogWarning("ZBlob::put_SegmentSize", "Do not have affect because SegmentFile already exists", true);
        return;
    }
    mSegmentSize = std::max(size, kMinSegmentSize);
    // The schema receives the size after it was raised, so what is stored is what the field uses.
    WriteLongProperty_(kProp_Segment, mSegmentSize);
}

// ---- schema -------------------------------------------------------------------

void ZBlob::WriteProperties() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        mSchema->IncreaseObjectsChangesCounter();
        return;
    }
    Field_Imp::WriteProperties();
    mSchema->SetProperty(mSchemaObjectID, kProp_Segment, static_cast<long long>(mSegmentSize), true);
    // Written as 0 as well as 1, so that a flag switched off replaces an earlier 1.
    mSchema->SetProperty(mSchemaObjectID, kProp_Compressed, CheckFlags(kFieldCompressed) ? 1LL : 0LL, true);
}

void ZBlob::ReadProperties() {
    if (!mSchema) return;
    // The segment size is the stored one: the segment file is made with it.
    long long size = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Segment);
    // A stored size of 0 or less, or one beyond 32 bits, is ignored and the field keeps the size
    // it had.
    if (size > 0 && size <= 0xFFFFFFFF) mSegmentSize = static_cast<std::uint32_t>(size);
    Field_Imp::ReadProperties();
    if (ReadFlagProperty_(kProp_Compressed)) {
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
        // Without the compressor, readData would hand out the packed bytes as if they were the
        // data.
        if (!mpCompressor) MakeCompressor();
    }
}

// ---- the value life cycle -------------------------------------------------------

void ZBlob::CopyValueIntoPrev() {
    // A dirty field has saved its stored value already, and its current one may be a chain of the
    // edit. So callers set mIsDirty only after this call. With record number 0 there is no stored
    // value to keep.
    if (mIsDirty) return;
    mPrevRecID = get_RecID();
    if (mPrevRecID != 0) mpPrevValue->Assign(*mpValue);
}

void ZBlob::DeleteCurrentBLOB() {
    std::uint32_t first = mpValue->get_ULong();
    // Ownership ends before the deletion, so an exception from it cannot lead the destructor to
    // delete the chain a second time.
    mOwnsChain = false;
    if (first != 0 && mSegmentFile) mSegmentFile->DeleteRecord(first);
    mpValue->put_IsNull(true);
}

void ZBlob::PreWriteData(std::uint32_t& first) {
    if (first != 0) {
        // A chain this edit wrote is its own to drop; a stored one stays as
        // the previous value until the record is written.
        if (mOwnsChain)
            DeleteCurrentBLOB();
        else
            CopyValueIntoPrev();
    }
    // With 0 the next write starts a new chain and leaves the old one as it is.
    first = 0;
}

// On entry first names the chain to write to, 0 for a new one, and on return the chain written.
// Empty data skips the compressor but is still written as a record, which keeps it apart from
// NULL.
std::uint32_t ZBlob::writeData(char const* data, std::uint32_t length, std::uint32_t& first, bool ignoreCompression) {
    if (!mSegmentFile) throw xInternalError(0x99517, TableDotFieldName(this));
    if (length != 0 && mpCompressor && !ignoreCompression)
        return WriteCompressedData(*mSegmentFile, *mpCompressor, data, length, first);
    first = mSegmentFile->WriteRecord(data, length, first);
    return length;
}

void ZBlob::TakeNewChain(std::uint32_t first) {
    mpValue->put_ULong(first);
    // Number 0 stands for no chain, so there is nothing to own.
    mOwnsChain = first != 0;
    mValueMode = kValueAccessUpdate;
    mIsDirty = true;
}

// Say the value is stored chain 40. PreWriteData saves 40 and sets first to 0, writeData puts a
// new chain, say 52, into first, and TakeNewChain makes it the value. Chain 40 is freed only when
// WriteValue replaces it in the cell. If writeData throws, TakeNewChain does not run and 40 is
// still the value.
std::uint32_t ZBlob::WriteData(char const* data, std::uint32_t size) {
    if (!data && size != 0) throw xExternalError(0x54501, "1");
    CheckEncryptionKey_();
    std::uint32_t first = mpValue->get_ULong();
    PreWriteData(first);
    writeData(data, size, first, false);
    TakeNewChain(first);
    return size;
}

std::uint32_t ZBlob::WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                                 std::uint32_t uncompressedSize) {
    if (!data && size != 0) throw xExternalError(0x54501, "1");
    CheckEncryptionKey_();
    std::uint32_t first = mpValue->get_ULong();
    PreWriteData(first);
    writeData(data, size, first, true);
    // These bytes bypass the compressor, so the file cannot know their unpacked length; reading
    // them through the compressor later depends on this number.
    if (first != 0) mSegmentFile->put_UncompressedSize(first, uncompressedSize);
    TakeNewChain(first);
    return size;
}

void ZBlob::DeleteData() {
    // The first change saves the stored chain for the record that still holds it. After that only
    // a chain written by this edit may be deleted directly.
    if (!mIsDirty) {
        CopyValueIntoPrev();
        mIsDirty = true;
    } else if (mOwnsChain) {
        DeleteCurrentBLOB();
    }
    mOwnsChain = false;
    mpValue->put_IsNull(true);
    mValueMode = kValueAccessUpdate;
}

void ZBlob::put_IsNull(bool isNull, EValueAccess access) {
    if (mpValue->get_IsNull() == isNull || !isNull) {
        // A NULL value cannot become a value without data.
        mValueMode = access;
        return;
    }
    // An owned chain has no other holder and goes at once, while a stored one is saved as the
    // previous value when the access is an update. Both must happen before mIsDirty is set.
    if (mOwnsChain)
        DeleteCurrentBLOB();
    else if (access == kValueAccessUpdate)
        CopyValueIntoPrev();
    mOwnsChain = false;
    mpValue->put_IsNull(true);
    mIsDirty = true;
    mValueMode = access;
}

void ZBlob::Assign(I_FieldEx const& other) {
    smart_ptr<I_Value> v = other.get_Value();
    // A source without a value object leaves this field unchanged.
    if (!v) return;
    WriteData(v->begin(), v->get_ByteLength());
}

void ZBlob::put_DataSize(std::uint32_t size) {
    std::uint32_t first = mpValue->get_ULong();
    if (first != 0 && mSegmentFile) mSegmentFile->put_RecordSize(first, size);
}

// For 1000 bytes packed into 300, the plain call answers 1000 and the one that ignores compression
// 300. Without a compressor both give the stored length. NULL answers 0.
std::uint32_t ZBlob::get_BLOBSize(std::uint32_t first, bool ignoreCompression) const {
    if (first == 0 || !mSegmentFile) return 0;
    if (mpCompressor && !ignoreCompression) return CheckedUncompressedSize(*mSegmentFile, first);
    return CheckedRecordSize(*mSegmentFile, first);
}

std::uint32_t ZBlob::get_DataSize() const { return get_BLOBSize(mpValue->get_ULong(), false); }

std::uint32_t ZBlob::get_DataSize_IgnoreCompression() const { return get_BLOBSize(mpValue->get_ULong(), true); }

std::uint32_t ZBlob::readData(std::uint32_t first, char* buffer, std::uint32_t length, bool ignoreCompression) const {
    // NULL answers 0; any other early exit answers the length asked for, though nothing was
    // copied.
    if (first == 0 || !mSegmentFile || !buffer || length == 0) return first == 0 ? 0 : length;
    if (mpCompressor && !ignoreCompression) {
        std::uint32_t size = CheckedUncompressedSize(*mSegmentFile, first);
        // With 1000 unpacked bytes, a request for 1200 fills the first 1000 and leaves the rest of
        // the buffer alone, yet answers 1200. A request for 100 takes the other branch, since the
        // target cannot hold the whole stream.
        if (length >= size) {
            ReadCompressedData(*mSegmentFile, *mpCompressor, first, buffer, size);
        } else {
            // The whole stream decompresses; the caller takes its head.
            std::vector<char> whole(size);
            ReadCompressedData(*mSegmentFile, *mpCompressor, first, whole.data(), size);
            std::memcpy(buffer, whole.data(), length);
        }
        return length;
    }
    std::uint32_t stored = CheckedRecordSize(*mSegmentFile, first);
    // Never asks for more than the chain holds, even if the buffer is larger.
    mSegmentFile->ReadRecord(buffer, std::min(stored, length), first);
    return length;
}

std::uint32_t ZBlob::ReadData(char* buffer, std::uint32_t size) const {
    return readData(mpValue->get_ULong(), buffer, size, false);
}

std::uint32_t ZBlob::ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const {
    return readData(mpValue->get_ULong(), buffer, size, true);
}

// Copies the stored bytes as they are, packed or not, so nothing is unpacked on the way. The chain
// number must not be 0.
std::uint32_t ZBlob::CloneBlobData(std::uint32_t first) {
    std::uint32_t size = CheckedRecordSize(*mSegmentFile, first);
    // An empty chain copies as an empty chain: empty is not NULL.
    if (size == 0) return mSegmentFile->WriteRecord(nullptr, 0, 0);
    std::vector<char> buffer(mSegmentSize);
    std::uint32_t fresh = 0;
    try {
        // Works in pieces of one segment size: 2500 bytes at a size of 1024 go as 1024, 1024 and
        // 452. The first write gets 0 and starts the chain; the later ones pass its number on and
        // add to it at the offset.
        for (std::uint32_t offset = 0; offset < size;) {
            std::uint32_t n = std::min<std::uint32_t>(size - offset, mSegmentSize);
            mSegmentFile->ReadRecord(buffer.data(), n, first, offset);
            fresh = mSegmentFile->WriteRecord(buffer.data(), n, fresh, offset);
            offset += n;
        }
        // The copied bytes may be packed, and their unpacked length is kept apart from them, so it
        // has to be carried over too.
        mSegmentFile->put_UncompressedSize(fresh, mSegmentFile->get_UncompressedSize(first));
    } catch (...) {
        // A half-written copy is in no cell and would otherwise stay in the file for good.
        if (fresh != 0) mSegmentFile->DeleteRecord(fresh);
        throw;
    }
    return fresh;
}

void ZBlob::LogOrphan() const {
    std::uint32_t n = mpValue ? mpValue->get_ULong() : 0;
    if (gWarningsMode.get_value() == 0 || n == 0) return;
    String text(mName);
    text << " First segment in chain: " << n;
    LogWarning("Delete orphan BLOB data ", text, true);
}

// ---- cells ----------------------------------------------------------------------

std::uint32_t ZBlob::ReadCell(RecID id) const {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    // Record numbers start at 1; for 0 the subtraction below would go wrong.
    if (!file || id == 0) return 0;
    // Record 1 is at byte 0 and record 3 at byte 8. The number is widened before it is multiplied,
    // because record 2000000000 lies at 7999999996, beyond 32 bits.
    std::uint64_t at = std::uint64_t(id - 1) * kCellWidth;
    // A record whose cell lies past the end of the file has none yet and counts as NULL.
    if (at + kCellWidth > file->get_Length()) return 0;
    return file->Read_ulong(at);
}

void ZBlob::WriteCell(RecID id, std::uint32_t first) {
    // A clone carries the number to the storage, so writing a cell does not disturb the field's
    // current value.
    smart_ptr<I_Value> v = mpValue->Clone(false);
    v->put_ULong(first);
    if (first == 0) v->put_IsNull(true);
    if (mpStorageMaster) mpStorageMaster->WriteValue(id, v.get());
}

// ---- records --------------------------------------------------------------------

std::uint32_t ZBlob::ReadValue(RecID id) {
    // The value holds the only reference to an unsaved chain, and the read below overwrites it, so
    // the chain has to be dropped first.
    if (mOwnsChain) {
        // An unsaved chain of this edit is left behind: it belongs nowhere.
        LogOrphan();
        DeleteCurrentBLOB();
    }
    if (mpStorageMaster) mpStorageMaster->ReadValue(id, mpValue.get());
    mValueMode = kValueAccessNone;
    mpPrevValue->Assign(*mpValue);
    mPrevRecID = id;
    mStatistics.Increment(Field_Statistics::kReads);
    return kCellWidth;
}

std::uint32_t ZBlob::ReadValue(RecID id, I_Value* value) const {
    if (!value) value = mpValue.get();
    std::uint32_t n = mpStorageMaster ? mpStorageMaster->ReadValue(id, value) : 0;
    // Number 0 means no chain, so it is shown to the caller as NULL.
    if (value->get_ULong() == 0) value->put_IsNull(true);
    mStatistics.Increment(Field_Statistics::kReads);
    return n;
}

std::uint32_t ZBlob::ReadStartSegmentValue(std::uint32_t recID) {
    ReadValue(recID);
    return mpValue->get_ULong();
}

std::uint32_t ZBlob::WriteValue(RecID id) {
    CheckEncryptionKey_();
    // Read before the cell is overwritten, since it tells both whether the value must be copied
    // and which chain to free.
    std::uint32_t old = ReadCell(id);
    std::uint32_t first = mpValue->get_ULong();
    // A chain that is stored in another cell is copied: no chain may stand
    // in two cells. The record's own chain stays where it is.
    if (!mOwnsChain && first != 0 && first != old) {
        first = CloneBlobData(first);
        mpValue->put_ULong(first);
        mOwnsChain = true;
    }
    // The cell is written before the old chain is freed, so it does not name a deleted chain in
    // between. Ownership ends only after the write, and a failure here leaves the new chain with
    // the edit.
    WriteCell(id, first);
    mOwnsChain = false;
    // The chain the cell held before is replaced.
    if (old != 0 && old != first && mSegmentFile) mSegmentFile->DeleteRecord(old);
    mpPrevValue->put_IsNull(true);
    mPrevRecID = 0;
    mValueMode = kValueAccessNone;
    mStatistics.Increment(Field_Statistics::kWrites);
    return get_BLOBSize(first, false);
}

std::uint32_t ZBlob::WriteValue(RecID, I_Value const*) {
    CheckEncryptionKey_();
    return 0;
}

void ZBlob::OnDeleteRecord(RecID id) {
    std::uint32_t stored = ReadCell(id);
    if (stored != 0 && mSegmentFile) mSegmentFile->DeleteRecord(stored);
    if (id == get_RecID()) {
        std::uint32_t current = mpValue->get_ULong();
        // An unsaved chain of the deleted record goes too, unless it is the stored one, which was
        // freed above and must not be freed twice.
        if (mOwnsChain && current != 0 && current != stored && mSegmentFile) mSegmentFile->DeleteRecord(current);
        mOwnsChain = false;
        mpValue->put_IsNull(true);
        mpPrevValue->put_IsNull(true);
        mPrevRecID = 0;
    }
    // The cell must stop naming the freed chain, or reading this record number later would follow
    // it.
    WriteCell(id, 0);
}

void ZBlob::UndoInsert(RecID id) {
    if (get_IsMethod()) return;
    // The record goes: the chain its insert stored goes with it.
    std::uint32_t stored = ReadCell(id);
    if (stored != 0 && mSegmentFile) mSegmentFile->DeleteRecord(stored);
    // If the field still shows the chain just freed, it turns NULL; a different chain is left
    // alone.
    if (mpValue->get_ULong() == stored) mpValue->put_IsNull(true);
    WriteCell(id, 0);
    mValueMode = kValueAccessUpdate;
}

void ZBlob::UndoDelete(RecID id) {
    if (get_IsMethod()) return;
    // The chain went with the record; the cell is left empty.
    mpValue->put_IsNull(true);
    mOwnsChain = false;
    WriteCell(id, 0);
    mValueMode = kValueAccessUpdate;
}

// ---- files ----------------------------------------------------------------------

void ZBlob::ToFile(I_Location const& location) {
    std::uint32_t first = mpValue->get_ULong();
    smart_ptr<File_Disk> file = DiskFileAt(location);
    file->Create();
    // Placed after Create, so that only a file that was really created gets closed.
    StClose closer(*file);
    std::uint32_t size = get_BLOBSize(first, false);
    // A NULL or empty value leaves the new file empty.
    if (size != 0) {
        std::vector<char> buffer(size);
        readData(first, buffer.data(), size, false);
        if (file->Write(buffer.data(), 0, size) != size)
            throw xOSFileError(0x59506, location.get_String());
    }
}

void ZBlob::FromFile(I_Location const& location) {
    CheckEncryptionKey_();
    // The file is read whole before anything of the field changes.
    std::vector<char> buffer;
    {
        smart_ptr<File_Disk> file = DiskFileAt(location);
        file->put_IsReadOnly(true);
        file->Open();
        StClose closer(*file);
        std::uint64_t length = file->get_Length();
        // Sizes and lengths of a BLOB are 32-bit here, so 4294967295 bytes is the limit, checked
        // before the length is narrowed.
        if (length > 0xFFFFFFFFull)
            throw xOSFileError(0x59501, String(location.get_String()) << " is larger than a BLOB can hold");
        buffer.resize(static_cast<std::size_t>(length));
        // A short read counts as an error, so a partial file is never stored. An empty file skips
        // the read and is stored as empty data.
        if (!buffer.empty() && file->Read(buffer.data(), 0, static_cast<std::uint32_t>(length)) != length)
            throw xOSFileError(0x59501, location.get_String());
    }
    // The file is closed by now, as its block has ended, and the steps match those of WriteData:
    // the record changes only when WriteValue runs.
    std::uint32_t first = mpValue->get_ULong();
    PreWriteData(first);
    writeData(buffer.data(), static_cast<std::uint32_t>(buffer.size()), first, false);
    TakeNewChain(first);
}

// ---- encryption -----------------------------------------------------------------

// The cells stay in the clear; the data in the segment file is encrypted.
void ZBlob::ApplyEncryptionAttributes() {
    if (!mSegmentFile) return;
    smart_ptr<I_File> file = mSegmentFile->get_FileStorage();
    AssignEncryptionAttributes(file, false);
    // The attributes are assigned first and applied after that, and only to a file that offers the
    // encryption interface.
    if (auto* ef = file ? static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID)) : nullptr)
        ef->ApplyEncryptionAttributes();
}

void ZBlob::PropagateEncryptionAttributes() {
    if (mpStorage && mSegmentFile) AssignEncryptionAttributes(mSegmentFile->get_FileStorage(), true);
}

}  // namespace orx
