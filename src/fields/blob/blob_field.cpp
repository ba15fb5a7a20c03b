// ZBlob: the value life cycle of BLOB data, its per-record reads and writes,
// import and export, and the schema properties.
#include "fields/blob/blob_field.h"

#include <algorithm>
#include <vector>

#include "database/i_schema.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "storage/fields/fld_storage_blob.h"
#include "tables/i_record.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_file_io.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

// ReadValue reports this width when it hands out a chain's number, since the four bytes of the
// cell are all it read.
constexpr std::uint32_t kCellWidth = 4;

// The byte face of a value that is no chain number: such a value reads and
// writes a record's bytes. A statement's undo keeps a record's BLOB so,
// since the chain a record held is freed once the record is stored anew.
I_ValueBinary* BytesOf(I_Value const* value) {
    // A null value and a value holding a chain's number both give a null pointer, so callers need
    // one test to tell whether they deal in bytes.
    if (!value || value->get_Type() == kTypeBLOB) return nullptr;
    return static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary));
}

}  // namespace

// The column base raises too small a size: 100 becomes 128.
ZBlob::ZBlob(String name, std::uint32_t segmentSize) : Column_Base(segmentSize, std::move(name)) {}

// Only a chain that this edit wrote and no cell holds is freed here; a stored chain belongs to its
// record and stays. LogOrphan comes first because DeleteCurrentBLOB clears the number it reports.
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

// A void pointer must be the address of the very interface asked for, so I_FldBlob is reached by
// way of I_FldBlobEx before the type is lost. Other ids go to the general field lookup.
void* ZBlob::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<ZBlob*>(this);
    if (iid == I_FldBlob::kIID) return static_cast<I_FldBlob*>(static_cast<I_FldBlobEx*>(self));
    if (iid == I_FldBlobEx::kIID) return static_cast<I_FldBlobEx*>(self);
    return FieldQueryInterface(this, iid);
}

String ZBlob::get_TypeString(char const* locale) const { return TypeCode2String(get_Type(), locale); }

// ---- creation -----------------------------------------------------------------

void ZBlob::MakeValue(std::uint32_t, std::uint16_t, I_PropertyContainer const*) {
    // Whatever the field's type code, its value is the chain's number.
    mpValue = internal::CreateValue(kTypeBLOB, internal::kValueNullable);
    if (!mpValue) throw xFieldError(0x8050A, mName, TypeCode2String(kTypeBLOB, "en_US"));
    // Cloned from the current value so that both are of the same kind, which the Assign in
    // CopyValueIntoPrev and ReadValue relies on.
    mpPrevValue = mpValue->Clone(false);
}

void ZBlob::InitClonedValues(I_FieldEx*, I_TableEx*) {
    mpValue = internal::CreateValue(kTypeBLOB, internal::kValueNullable);
    mpPrevValue = mpValue->Clone(false);
}

// The base goes first, so that compression is set up on a field that is already created. The true
// asks that records already in an open database be compressed as well.
void ZBlob::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                         smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishCreate(table, type, flags, props);
    SetUpCompression_(table, true);
}

void ZBlob::FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                          smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishConvert(table, type, flags, props);
    // Here the false leaves existing records alone; the field only gets its compressor.
    SetUpCompression_(table, false);
}

void ZBlob::InitCloned(I_FieldEx* source, I_TableEx* table) {
    Field_Imp::InitCloned(source, table);
    CopyBlobSettings_(source);
}

smart_ptr<I_PropertyContainer> ZBlob::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return c;
}

// Without a schema there is nowhere to write. A field of a temporary table only notes the change,
// and its settings never reach the schema from here.
void ZBlob::WriteProperties() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Field_Imp::WriteProperties();
    WriteBlobProperties_();
}

void ZBlob::ReadProperties() {
    if (!mSchema) return;
    // Segment size and compression must be known before the files open, so they are read ahead of
    // the base's properties.
    ReadBlobProperties_();
    Field_Imp::ReadProperties();
    if (ReadFlagProperty_(kProp_Compressed)) {
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
        if (!mpCompressor) MakeCompressor();
    }
}

// ---- the value life cycle -------------------------------------------------------

void ZBlob::CopyValueIntoPrev() {
    // Only the first change of an edit may save the value. Say record 7 holds chain 40: the first
    // change saves 40, and later ones return here, or they would replace 40 with a chain of the
    // edit itself. Callers must therefore set mIsDirty after this call, not before.
    if (mIsDirty) return;
    mPrevRecID = get_RecID();
    if (mPrevRecID != 0) mpPrevValue->Assign(*mpValue);
}

// The number is taken before the value is cleared, and ownership ends before the chain is deleted.
// If the deletion throws, the destructor will not try to free the same chain again.
void ZBlob::DeleteCurrentBLOB() {
    std::uint32_t first = mpValue->get_ULong();
    mOwnsChain = false;
    mpValue->put_IsNull(true);
    Column().Delete(first);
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
    first = 0;
}

// With stored chain 40 current, 40 is kept as the previous value and a new chain, say 52, becomes
// the value, owned by the edit. A second write drops 52 and takes another; 40 stays until
// WriteValue replaces it in the cell. If the write throws, a stored value is still current, but an
// earlier chain of this edit is already gone and the value is NULL.
void ZBlob::TakeNewChain(char const* data, std::uint32_t length, bool ignoreCompression) {
    // The chain is written at once, before its record is.
    CheckWritable_();
    std::uint32_t first = mpValue->get_ULong();
    PreWriteData(first);
    first = Column().Write(data, length, ignoreCompression);
    mpValue->put_ULong(first);
    mOwnsChain = true;
    mValueMode = kValueAccessUpdate;
    mIsDirty = true;
}

std::uint32_t ZBlob::WriteData(char const* data, std::uint32_t size) {
    mGone.Check();
    // A null pointer is accepted only together with size 0, which means empty data.
    if (!data && size != 0) throw xExternalError(0x54501, "1");
    CheckEncryptionKey_();
    TakeNewChain(data, size, false);
    return size;
}

std::uint32_t ZBlob::WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                                 std::uint32_t uncompressedSize) {
    mGone.Check();
    if (!data && size != 0) throw xExternalError(0x54501, "1");
    CheckEncryptionKey_();
    TakeNewChain(data, size, true);
    // The bytes went in as they came, so their unpacked length has to be recorded with the chain.
    // This must follow TakeNewChain, because only then does the value hold the new chain's number.
    if (SegmentFile* segments = get_SegmentFile()) segments->put_UncompressedSize(mpValue->get_ULong(), uncompressedSize);
    return size;
}

void ZBlob::DeleteData() {
    mGone.Check();
    // On the first change the stored chain is saved and not freed, since the record still holds it
    // until it is written. A chain of this edit is in no cell and can go at once.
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
    mGone.Check();
    if (mpValue->get_IsNull() == isNull || !isNull) {
        // A NULL value cannot become a value without data.
        mValueMode = access;
        return;
    }
    // This must run before mIsDirty is set, or CopyValueIntoPrev would return without saving
    // anything. With an access other than update, the previous value is left as it is.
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
    mGone.Check();
    smart_ptr<I_Value> v = other.get_Value();
    if (!v) return;
    WriteData(v->begin(), v->get_ByteLength());
}

void ZBlob::put_DataSize(std::uint32_t size) {
    mGone.Check();
    CheckWritable_();
    std::uint32_t first = mpValue->get_ULong();
    // Number 0 means there is no chain, so a NULL value passes without any effect.
    if (SegmentFile* segments = get_SegmentFile(); segments && first != 0) segments->put_RecordSize(first, size);
}

// The false asks for the length of the data as a reader gets it; the variant below passes true for
// the length as stored, which differs once a record is compressed.
std::uint32_t ZBlob::get_DataSize() const {
    mGone.Check();
    return Column().Size(mpValue->get_ULong(), false);
}

std::uint32_t ZBlob::get_DataSize_IgnoreCompression() const {
    mGone.Check();
    return Column().Size(mpValue->get_ULong(), true);
}

// The answer is the size asked for, not a count of bytes found, and 0 for a NULL value. Callers
// should take the size from get_DataSize first.
std::uint32_t ZBlob::ReadData(char* buffer, std::uint32_t size) const {
    mGone.Check();
    std::uint32_t first = mpValue->get_ULong();
    if (first == 0) return 0;
    Column().Read(first, buffer, size, false);
    return size;
}

std::uint32_t ZBlob::ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const {
    mGone.Check();
    std::uint32_t first = mpValue->get_ULong();
    if (first == 0) return 0;
    Column().Read(first, buffer, size, true);
    return size;
}

void ZBlob::LogOrphan() const {
    std::uint32_t n = mpValue ? mpValue->get_ULong() : 0;
    if (gWarningsMode.get_value() == 0 || n == 0) return;
    String text(mName);
    text << " First segment in chain: " << n;
    LogWarning("Delete orphan BLOB data ", text, true);
}

// ---- records --------------------------------------------------------------------

std::uint32_t ZBlob::ReadValue(RecID id) {
    mGone.Check();
    if (mOwnsChain) {
        // An unsaved chain of this edit is left behind: it belongs nowhere.
        LogOrphan();
        DeleteCurrentBLOB();
    }
    // The current value may be overwritten only after an owned chain is dropped, since it holds
    // the only reference to that chain. Just the number is loaded; the data waits for ReadData.
    mpValue->put_ULong(Column().ReadCell(id));
    mValueMode = kValueAccessNone;
    mpPrevValue->Assign(*mpValue);
    mPrevRecID = id;
    mStatistics.Increment(Field_Statistics::kReads);
    return kCellWidth;
}

// The kind of value decides what is read. For a cell holding 40 whose chain has 300 bytes, a
// binary value receives the 300 bytes and the answer is 300, while a BLOB value receives the
// number 40 and the answer is 4. A null pointer reads into the field's own value.
std::uint32_t ZBlob::ReadValue(RecID id, I_Value* value) const {
    mGone.Check();
    if (!value) value = mpValue.get();
    BlobColumn column = Column();
    std::uint32_t first = column.ReadCell(id);
    if (I_ValueBinary* bytes = BytesOf(value)) {
        mStatistics.Increment(Field_Statistics::kReads);
        if (first == 0) {
            value->put_IsNull(true);
            return 0;
        }
        std::vector<char> data(column.Size(first, false));
        column.Read(first, data.data(), static_cast<std::uint32_t>(data.size()), false);
        bytes->put_Data(reinterpret_cast<std::uint8_t const*>(data.data()), static_cast<std::uint32_t>(data.size()));
        return static_cast<std::uint32_t>(data.size());
    }
    value->put_ULong(first);
    if (first == 0) value->put_IsNull(true);
    mStatistics.Increment(Field_Statistics::kReads);
    return kCellWidth;
}

std::uint32_t ZBlob::ReadStartSegmentValue(std::uint32_t recID) {
    ReadValue(recID);
    return mpValue->get_ULong();
}

// Suppose the cell holds 40. An edit's chain 52 goes into the cell and 40 is freed; an unchanged
// 40 is neither copied nor freed. If the value 40 was loaded from another record, it is cloned,
// and the other record keeps its chain.
std::uint32_t ZBlob::WriteValue(RecID id) {
    mGone.Check();
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    StCellWrite const write(*this, id, mpValue.get());
    BlobColumn column = Column();
    std::uint32_t old = column.ReadCell(id);
    std::uint32_t first = mpValue->get_ULong();
    // A chain that is stored in another cell is copied: no chain may stand
    // in two cells. The record's own chain stays where it is.
    if (!mOwnsChain && first != 0 && first != old) {
        first = column.Clone(first);
        mpValue->put_ULong(first);
        // The copy is owned until its cell is written, so a failure of WriteCell leaves it to be
        // freed later by the edit.
        mOwnsChain = true;
    }
    // The cell changes before the old chain is deleted; the other order could leave a cell naming
    // a freed chain.
    column.WriteCell(id, first);
    mOwnsChain = false;
    // The chain the cell held before is replaced.
    if (old != first) column.Delete(old);
    mpPrevValue->put_IsNull(true);
    mPrevRecID = 0;
    mValueMode = kValueAccessNone;
    mStatistics.Increment(Field_Statistics::kWrites);
    return column.Size(first, false);
}

std::uint32_t ZBlob::WriteValue(RecID id, I_Value const* value) {
    mGone.Check();
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    StCellWrite const write(*this, id, value);
    // A chain's number is stored nowhere: no chain may stand in two cells.
    if (!BytesOf(value)) return 0;
    BlobColumn column = Column();
    std::uint32_t const old = column.ReadCell(id);
    std::uint32_t const size = value->get_IsNull() ? 0 : value->get_Length();
    // NULL puts 0 into the cell without writing a chain, while a value of length 0 still goes
    // through Write.
    std::uint32_t const first = value->get_IsNull() ? 0 : column.Write(value->begin(), size, false);
    column.WriteCell(id, first);
    if (old != first) column.Delete(old);
    // The field may still hold the number of the chain just freed, so its value has to follow the
    // cell, and an unsaved chain of its own is dropped.
    if (id == get_RecID()) {
        // The record's value now is what its cell holds.
        if (mOwnsChain) DeleteCurrentBLOB();
        if (first == 0)
            mpValue->put_IsNull(true);
        else
            mpValue->put_ULong(first);
        mpPrevValue->put_IsNull(true);
        mPrevRecID = 0;
    }
    mStatistics.Increment(Field_Statistics::kWrites);
    return size;
}

void ZBlob::OnDeleteRecord(RecID id) {
    mGone.Check();
    BlobColumn column = Column();
    std::uint32_t stored = column.ReadCell(id);
    column.Delete(stored);
    if (id == get_RecID()) {
        std::uint32_t current = mpValue->get_ULong();
        // The comparison keeps one chain from being freed twice. With 40 stored and an unsaved 52
        // current, both go.
        if (mOwnsChain && current != stored) column.Delete(current);
        mOwnsChain = false;
        mpValue->put_IsNull(true);
        mpPrevValue->put_IsNull(true);
        mPrevRecID = 0;
    }
    column.WriteCell(id, 0);
}

void ZBlob::UndoInsert(RecID id) {
    mGone.Check();
    if (get_IsMethod()) return;
    // The record goes: the chain its insert stored goes with it.
    BlobColumn column = Column();
    std::uint32_t stored = column.ReadCell(id);
    column.Delete(stored);
    // The value must not go on naming a chain that was just freed.
    if (mpValue->get_ULong() == stored) mpValue->put_IsNull(true);
    column.WriteCell(id, 0);
    mValueMode = kValueAccessUpdate;
}

void ZBlob::UndoDelete(RecID id) {
    mGone.Check();
    if (get_IsMethod()) return;
    // The chain went with the record; the cell is left empty.
    mpValue->put_IsNull(true);
    mOwnsChain = false;
    // A later read of the record then finds NULL. Data that was kept as bytes can be stored again
    // through the WriteValue that takes a value.
    Column().WriteCell(id, 0);
    mValueMode = kValueAccessUpdate;
}

// ---- files ----------------------------------------------------------------------

void ZBlob::ToFile(I_Location const& location) {
    mGone.Check();
    std::uint32_t first = mpValue->get_ULong();
    BlobColumn column = Column();
    std::vector<char> bytes(column.Size(first, false));
    column.Read(first, bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    WriteWholeDiskFile(location, bytes);
}

void ZBlob::FromFile(I_Location const& location) {
    mGone.Check();
    CheckEncryptionKey_();
    std::vector<char> bytes = ReadWholeDiskFile(location);
    // The import counts as an edit like WriteData: the record's cell keeps its old chain until
    // WriteValue stores the new one.
    TakeNewChain(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
}

}  // namespace orx
