/*
 * Stores each record's bytes in one of two forms: a short value lies in the record's VarChar cell,
 * while a longer one lies in a chain of the segment file and the cell holds the number of its
 * first segment. GetFirstSegmentNumber tells them apart, 0 meaning that the cell is the value
 * itself, and reading, writing and compression branch on it. Each chain has its own compressed
 * flag, so plain and compressed chains can lie side by side. The compressor, the storage flag
 * kFieldCompressed and the schema property describe one state, and PutCompressed changes them
 * together with the stored records.
 */
#include "fields/blob/binary_ex_field.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "fields/blob/blob_column.h"
#include "fields/explain_steps.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method.h"
#include "storage/fields/compressed_record.h"
#include "storage/fields/fld_storage_blob.h"
#include "storage/varchar/varchar_file.h"
#include "tables/i_table_ex.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

constexpr int kZipLevel = 9;
constexpr std::uint32_t kZipBuffer = 32768;
// A cell is at most one VarChar item.
constexpr std::uint32_t kCellBuffer = 4096;

RecID PhysicalCountOf(I_TableEx* table) { return table ? table->get_PhysicalRecordCount() : 0; }

}  // namespace

// Copied into a field when it is constructed, so a later change affects only fields made
// afterwards.
std::uint32_t FldBinaryEx_Imp::sSegmentSize = 1024;
// The longest value kept in a cell: 2048 bytes still fit, 2049 go to the segment file. It is
// looked at on each write, so a change moves no stored value. It must not exceed kCellBuffer, the
// room DoReadValue has for a cell.
std::uint32_t FldBinaryEx_Imp::sMaxBinaryValueSize = 2048;

// Looks inside variants and arrays for the type of what they hold, so a picture wrapped in a
// variant is still recognised as a picture and left uncompressed.
std::uint32_t get_RealType(I_Value const& value) {
    std::uint32_t type = value.get_Type();
    if (type == kTypeVariant)
        if (auto* v = static_cast<I_ValueVariant*>(value.QueryInterface(IID_I_ValueVariant))) return v->get_HeldType();
    if (type == kTypeArray)
        if (auto* a = static_cast<I_ValueArray*>(value.QueryInterface(IID_I_ValueArray))) return a->get_ItemsType();
    return type;
}

FldBinaryEx_Imp::FldBinaryEx_Imp(String name) : Field_Imp(std::move(name)), mSegmentSize(sSegmentSize) {}

// ---- storage -----------------------------------------------------------------------

void FldBinaryEx_Imp::MakeNewStorage(std::uint16_t flags) {
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new BinaryExStorage(this, ts.get(), flags, mSegmentSize);
}

BinaryExStorage* FldBinaryEx_Imp::BinaryStorage_() const { return dynamic_cast<BinaryExStorage*>(mpStorage.get()); }

void FldBinaryEx_Imp::MakeNewFiles(bool flag) {
    if (!mpStorage) return;
    mpStorage->MakeNewFile();
    mpStorage->MakeNewNullFile();
    (void)flag;
}

void FldBinaryEx_Imp::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                                   smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishCreate(table, type, flags, props);
    // A field that already has its compressor, such as a clone of a compressed one, does not
    // compress its records a second time.
    if (!CheckFlags(kFieldCompressed) || mpCompressor) return;
    mpCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kZipLevel, kZipBuffer));
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    // While the database is being opened only the compressor is needed, and the records are left
    // as they are stored. Later, a field that gets the flag has its existing records compressed.
    if (db && db->get_IsOpen() && !get_DbOpening()) CompressAllRecords();
}

void FldBinaryEx_Imp::InitCloned(I_FieldEx* source, I_TableEx* table) {
    Field_Imp::InitCloned(source, table);
    if (auto* src = dynamic_cast<FldBinaryEx_Imp*>(source)) {
        mSegmentSize = src->mSegmentSize;
        // The clone shares the compressor with its source; none is made anew.
        mpCompressor = src->mpCompressor;
    }
}

smart_ptr<I_PropertyContainer> FldBinaryEx_Imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return c;
}

// ---- cells -------------------------------------------------------------------------

std::uint32_t FldBinaryEx_Imp::GetFirstSegmentNumber(std::uint8_t const* bytes, std::uint32_t length) {
    return ::orx::GetFirstSegmentNumber(bytes, length);
}

std::uint32_t FldBinaryEx_Imp::ReadFirstSegmentNumber(RecID id) const {
    BinaryExStorage* storage = BinaryStorage_();
    // Without a storage the answer is 0, the same as for a value kept in its cell.
    return storage ? storage->ReadFirstSegmentNumber(id) : 0;
}

void FldBinaryEx_Imp::WriteFirstSegmentNumber(RecID id, std::uint32_t first) {
    BinaryExStorage* storage = BinaryStorage_();
    VarCharFile* cells = storage ? storage->get_VarCharFile() : nullptr;
    if (!cells) throw xInternalError(0x99517, TableDotFieldName(this));
    std::uint8_t cell[16];
    std::uint32_t n = PutFirstSegmentNumber(cell, first);
    cells->WriteRecord(id, reinterpret_cast<char const*>(cell), n);
}

// ---- reading -----------------------------------------------------------------------

std::uint32_t FldBinaryEx_Imp::DoReadValue(RecID id, I_Value& value) const {
    auto* binary = static_cast<I_ValueBinary*>(value.QueryInterface(IID_I_ValueBinary));
    if (!binary) throw xFeatureError(0xA000, "Reading BinaryEx-field into not BinaryEx-type value ");
    BinaryExStorage* storage = BinaryStorage_();
    VarCharFile* cells = storage ? storage->get_VarCharFile() : nullptr;
    if (id == 0) ThrowNoRecord_(0);
    if (!cells) throw xInternalError(0x99517, TableDotFieldName(this));
    std::vector<char> cell(kCellBuffer);
    std::uint32_t n = cells->ReadRecord(id, cell.data(), kCellBuffer);
    std::uint32_t first = GetFirstSegmentNumber(reinterpret_cast<std::uint8_t const*>(cell.data()), n);
    mStatistics.Increment(Field_Statistics::kReads);
    // The cell holds the value itself. Zero can serve as this sign because DoWriteValue never
    // leaves in a cell a value that looks like a reference.
    if (first == 0) {
        binary->put_Data(reinterpret_cast<std::uint8_t const*>(cell.data()), n);
        return n;
    }
    SegmentFile* segments = storage->get_SegmentFile();
    if (!segments) throw xInternalError(0x99517, TableDotFieldName(this));
    std::vector<char> bytes;
    // The chain's own flag decides, not the compressor alone: a compressed field also holds plain
    // chains, those of pictures for example. The buffer is sized by the uncompressed size in one
    // case and by the stored size in the other.
    if (mpCompressor && segments->get_IsCompressed(first)) {
        bytes.resize(CheckedUncompressedSize(*segments, first));
        ReadCompressedData(*segments, *mpCompressor, first, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    } else {
        bytes.resize(CheckedRecordSize(*segments, first));
        if (!bytes.empty()) segments->ReadRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size()), first);
    }
    binary->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    return static_cast<std::uint32_t>(bytes.size());
}

std::uint32_t FldBinaryEx_Imp::ReadValue(RecID id, I_Value* value) const {
    mGone.Check();
    if (!value) value = mpValue.get();
    // The order matters: a method's value is computed and has no cell, and a record marked null is
    // answered from its null bit without reading the cell.
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> m = get_Method()) m->Evaluate(id, value);
        return value->get_Length();
    }
    if (get_Nullable() && ReadNullBit_(id)) {
        value->put_IsNull(true);
        return 0;
    }
    return DoReadValue(id, *value);
}

std::uint32_t FldBinaryEx_Imp::ReadValue(RecID id) {
    mGone.Check();
    mValueMode = kValueAccessNone;
    return ReadValue(id, mpValue.get());
}

// ---- writing -----------------------------------------------------------------------

std::uint32_t FldBinaryEx_Imp::DoWriteValue(RecID id, I_Value const& value) {
    // Refuses a value of the wrong kind before anything is changed.
    CheckBeforeDoWriteValue(value);
    BinaryExStorage* storage = BinaryStorage_();
    VarCharFile* cells = storage ? storage->get_VarCharFile() : nullptr;
    SegmentFile* segments = storage ? storage->get_SegmentFile() : nullptr;
    if (!cells || !segments || id == 0) throw xInternalError(0x99517, TableDotFieldName(this));
    // A null is written as 0 bytes. OnDeleteRecord and UndoInsert rely on this to empty the cell
    // and free a long value.
    std::uint32_t n = value.get_IsNull() ? 0 : value.get_ByteLength();
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(value.begin());
    // Read before the cell is overwritten, since the cell is the only place that names the old
    // chain.
    std::uint32_t old = ReadFirstSegmentNumber(id);
    // An image that would read back as a reference is kept in the segment
    // file, so that the cell's two forms never meet.
    bool inlineForm = n <= sMaxBinaryValueSize && GetFirstSegmentNumber(bytes, n) == 0;
    if (inlineForm) {
        // The cell is written first and the old chain deleted after it. If the write fails, the
        // cell still refers to a chain that exists.
        cells->WriteRecord(id, reinterpret_cast<char const*>(bytes), n);
        // A long value the record had before goes with it.
        if (old != 0) segments->DeleteRecord(old);
    } else {
        // An existing chain is handed on to be reused, and 0 asks for a new one. The number that
        // comes back is what goes into the cell.
        std::uint32_t first = old;
        // Pictures are left uncompressed, also inside a variant or an array.
        bool compress = mpCompressor && get_RealType(value) != kTypePicture;
        if (compress)
            WriteCompressedData(*segments, *mpCompressor, reinterpret_cast<char const*>(bytes), n, first);
        else
            first = segments->WriteRecord(reinterpret_cast<char const*>(bytes), n, first);
        // Set on every write, since a reused chain may carry the flag of its former content. The
        // cell is written last, so a new chain is referred to only when its flag is in place.
        segments->put_IsCompressed(first, compress);
        if (!compress) segments->put_UncompressedSize(first, n);
        WriteFirstSegmentNumber(id, first);
    }
    mStatistics.Increment(Field_Statistics::kWrites);
    return n;
}

std::uint32_t FldBinaryEx_Imp::WriteValue(RecID id, I_Value const* value) {
    mGone.Check();
    if (!value) value = mpValue.get();
    // The checks come before the null bit and the cell are touched, so a refused write leaves the
    // record as it was.
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    StCellWrite const write(*this, id, value);
    // The null bit is kept apart from the cell and is set first; ReadValue trusts it before it
    // looks at the cell.
    if (FileOfBits* nf = mpStorage ? mpStorage->get_NullFile() : nullptr; nf && get_Nullable())
        nf->Set(id, value->get_IsNull());
    if (get_IsMethod()) return 0;
    return DoWriteValue(id, *value);
}

std::uint32_t FldBinaryEx_Imp::WriteValue(RecID id) {
    mGone.Check();
    mValueMode = kValueAccessNone;
    return WriteValue(id, mpValue.get());
}

void FldBinaryEx_Imp::OnDeleteRecord(RecID id) {
    mGone.Check();
    // The field's working value itself becomes null here, so what it held before is lost.
    mpValue->put_IsNull(true);
    if (!get_IsMethod()) DoWriteValue(id, *mpValue);
}

void FldBinaryEx_Imp::UndoInsert(RecID id) {
    mGone.Check();
    if (get_IsMethod()) return;
    RecID physical = PhysicalCountOf(get_TableEx());
    // If the record already has its place in the table, its cell is emptied and its chain freed.
    // Otherwise the storage is cut back to the table's count: with 7 physical records and id 8 it
    // returns to 7.
    if (physical >= id) {
        // A separate null value is used, so the field's working value survives the undo, and the
        // mode below marks it again as that of a new record.
        smart_ptr<I_Value> empty = mpPrevValue->Clone(false);
        empty->put_IsNull(true);
        DoWriteValue(id, *empty);
    } else if (mpStorage) {
        mpStorage->SetRecordCount(physical);
    }
    mValueMode = kValueAccessNew;
}

// ---- compression -------------------------------------------------------------------

void FldBinaryEx_Imp::CompressRecord(RecID id, I_Value& scratch) {
    std::uint32_t first = ReadFirstSegmentNumber(id);
    SegmentFile* segments = BinaryStorage_()->get_SegmentFile();
    // Short values are never compressed, nor a record already compressed.
    if (first == 0 || segments->get_IsCompressed(first)) return;
    std::vector<char> bytes(CheckedRecordSize(*segments, first));
    if (!bytes.empty()) segments->ReadRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size()), first);
    // The bytes go into the scratch value so that get_RealType can see what a variant or an array
    // holds; the stored bytes alone are not asked.
    if (auto* binary = static_cast<I_ValueBinary*>(scratch.QueryInterface(IID_I_ValueBinary)))
        binary->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    // Pictures stay as they are.
    if (get_RealType(scratch) == kTypePicture || bytes.empty()) return;
    // Starting from 0 makes a second chain instead of overwriting the first. The plain chain stays
    // whole until the cell refers to the new one, so a failure loses no data.
    std::uint32_t fresh = 0;
    try {
        WriteCompressedData(*segments, *mpCompressor, bytes.data(), static_cast<std::uint32_t>(bytes.size()), fresh);
        segments->put_IsCompressed(fresh, true);
        WriteFirstSegmentNumber(id, fresh);
    } catch (...) {
        // The new chain is removed only if the cell does not refer to it yet; deleting it after
        // the switch would leave the cell pointing at nothing.
        if (fresh != 0 && ReadFirstSegmentNumber(id) != fresh) segments->DeleteRecord(fresh);
        throw;
    }
    // Nothing refers to the plain chain any more.
    segments->DeleteRecord(first);
}

void FldBinaryEx_Imp::DeCompressRecord(RecID id) {
    std::uint32_t first = ReadFirstSegmentNumber(id);
    SegmentFile* segments = BinaryStorage_()->get_SegmentFile();
    // Values kept in their cell and plain chains need no work, so the call can be repeated on a
    // record without harm.
    if (first == 0 || !segments->get_IsCompressed(first)) return;
    std::vector<char> bytes(CheckedUncompressedSize(*segments, first));
    ReadCompressedData(*segments, *mpCompressor, first, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // As in CompressRecord, the value is first written to a second chain, then the cell is
    // switched, and the old chain goes last.
    std::uint32_t fresh = 0;
    try {
        fresh = segments->WriteRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size()), 0);
        segments->put_UncompressedSize(fresh, 0);
        segments->put_IsCompressed(fresh, false);
        WriteFirstSegmentNumber(id, fresh);
    } catch (...) {
        if (fresh != 0 && ReadFirstSegmentNumber(id) != fresh) segments->DeleteRecord(fresh);
        throw;
    }
    segments->DeleteRecord(first);
}

void FldBinaryEx_Imp::WriteCompressedProperty(bool on) {
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    // Nothing is written while the database is closed or still being opened, or when the field has
    // no schema.
    if (!db || !db->get_IsOpen() || get_DbOpening() || !mSchema) return;
    if (IsTableTemporary_())
        NoteTemporaryChange_();
    else
        mSchema->SetProperty(mSchemaObjectID, kProp_Compressed, on ? 1LL : 0LL, true);
}

void FldBinaryEx_Imp::CompressAllRecords() {
    if (!BinaryStorage_() || !BinaryStorage_()->get_SegmentFile() || !mpCompressor) return;
    smart_ptr<I_Value> scratch = mpValue->Clone(false);
    // The record number is declared outside the try block because the handler needs it to know how
    // far the loop came.
    RecID n = PhysicalCountOf(get_TableEx()), r = 1;
    try {
        for (; r <= n; ++r) CompressRecord(r, *scratch);
    } catch (...) {
        // The failing record kept its plain chain; the ones done go back.
        for (RecID k = r; k-- > 1;) {
            // Each record has its own try block, so one that cannot be put back does not stop the
            // others.
            try {
                DeCompressRecord(k);
            } catch (...) {
                // The rest are still put back.
            }
        }
        // The compressor is dropped only after the records have been put back, since
        // DeCompressRecord needs it. The flag and the schema property follow, so that all three
        // say uncompressed before the failure is passed on.
        mpCompressor = nullptr;
        if (mpStorage) mpStorage->ClearFlags(kFieldCompressed);
        WriteCompressedProperty(false);
        if (mpStorage) mpStorage->Flush();
        throw;
    }
    if (mpStorage) mpStorage->Flush();
}

void FldBinaryEx_Imp::DecompressAllRecords() {
    if (!BinaryStorage_() || !BinaryStorage_()->get_SegmentFile() || !mpCompressor) return;
    smart_ptr<I_Value> scratch = mpValue->Clone(false);
    RecID n = PhysicalCountOf(get_TableEx()), r = 1;
    try {
        for (; r <= n; ++r) DeCompressRecord(r);
    } catch (...) {
        // Goes back over the finished records only: if record 5 failed, k takes the values 4, 3, 2
        // and 1. If the first one failed, the loop does not run.
        for (RecID k = r; k-- > 1;) {
            try {
                CompressRecord(k, *scratch);
            } catch (...) {
                // The rest are still put back.
            }
        }
        // The compressor is still there, as PutCompressed drops it only after this method has
        // returned. So the flag and the property are set to match it again.
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
        WriteCompressedProperty(true);
        if (mpStorage) mpStorage->Flush();
        throw;
    }
    if (mpStorage) mpStorage->Flush();
}

void FldBinaryEx_Imp::PutCompressed(bool on) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    // Asking for the state the field already has changes nothing and writes nothing.
    if (on == static_cast<bool>(mpCompressor)) return;
    if (on) {
        // Has to be set before the call below, which returns at once without a compressor.
        mpCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kZipLevel, kZipBuffer));
        CompressAllRecords();
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
    } else {
        // The compressor must outlive this call, which uses it to read the records. If the call
        // throws, the lines below are skipped and the field stays compressed.
        DecompressAllRecords();
        mpCompressor = nullptr;
        if (mpStorage) mpStorage->ClearFlags(kFieldCompressed);
    }
    // Written only when all records have been converted; after a failure the handlers in the two
    // methods above have already set the property back.
    WriteLongProperty_(kProp_Compressed, on ? 1 : 0);
}

// ---- diagnosis and schema ------------------------------------------------------------------

bool FldBinaryEx_Imp::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    mGone.Check();
    Node_Explain* child = StartExplainChild(node, "Field.BinaryEx", mName);
    String title("Field: ");
    title << mName << " , type " << get_TypeString("en_US");
    bool ok;
    {
        // The frame lives in a block of its own, so the report on the field is closed before the
        // explain step ends.
        DiagnoseReporter frame(stream, level, kObject_Field, title);
        ok = DiagnoseCommon(stream, level, child);
        BinaryExStorage* storage = BinaryStorage_();
        VarCharFile* cells = storage ? storage->get_VarCharFile() : nullptr;
        if (cells) {
            Node_Explain* cellsChild = StartExplainChild(child, "Field", mName);
            bool cellsOk = cells->DiagnoseVarCharFile(stream, level, get_TableEx(),
                                                      static_cast<std::uint16_t>(sMaxBinaryValueSize));
            EndExplainChild(cellsChild, "Diagnose");
            ok = ok && cellsOk;
            SegmentFile* segments = storage->get_SegmentFile();
            I_TableEx* table = get_TableEx();
            smart_ptr<BitSet> all = table ? table->SelectAllRecords() : nullptr;
            // The numbers of the first segments are read out of the cells, so the chains are
            // examined only if the cells themselves passed.
            if (cellsOk && segments && all && !all->get_IsEmpty()) {
                Node_Explain* segChild = StartExplainChild(child, "Field.SegmentFile", mName);
                // The call stands to the left of the && so that it runs, and reports, even if an
                // earlier check has failed.
                ok = DiagnoseFirstSegments(*segments, stream, level, *all,
                                           [&](RecID r) { return ReadFirstSegmentNumber(r); }) &&
                     ok;
                EndExplainChild(segChild, "Diagnose");
            }
        }
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

void FldBinaryEx_Imp::ReadProperties() {
    if (!mSchema) return;
    long long size = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Segment);
    // The size is taken only while there is no storage, because MakeNewStorage hands it over when
    // it makes one; changed later, the member would no longer match the files. Zero, negative
    // numbers and those beyond 32 bits keep the size set by the constructor.
    if (size > 0 && size <= 0xFFFFFFFF && !mpStorage) mSegmentSize = static_cast<std::uint32_t>(size);
    Field_Imp::ReadProperties();
    // The schema says that the chains are already compressed, so the flag and the compressor are
    // set up without going through the records.
    if (ReadFlagProperty_(kProp_Compressed)) {
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
        if (!mpCompressor) mpCompressor = smart_ptr<I_Compressor>(new ZipCompressor(kZipLevel, kZipBuffer));
    }
}

void FldBinaryEx_Imp::WriteProperties() {
    if (!mSchema || IsTableTemporary_()) {
        // A temporary table only notes that something changed; without a schema not even that is
        // done.
        if (mSchema) NoteTemporaryChange_();
        return;
    }
    Field_Imp::WriteProperties();
    mSchema->SetProperty(mSchemaObjectID, kProp_Segment, static_cast<long long>(mSegmentSize), true);
    mSchema->SetProperty(mSchemaObjectID, kProp_Compressed, CheckFlags(kFieldCompressed) ? 1LL : 0LL, true);
}

}  // namespace orx
