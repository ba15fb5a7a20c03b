/*
 * Keeps each text as a chain in a segment file, and the number of the chain's first segment in a
 * 4-byte cell per record. A read goes from the cell to the chain, then swaps the bytes if needed
 * and decodes them; a write stores a new chain, points the cell at it and frees the old chain
 * last. Cells count from record 1, so reading, writing and deleting turn record 0 away before
 * ReadCell_ and WriteCell_ are reached.
 */
#include "fields/text_field.h"

#include <vector>

#include "kernel/exceptions.h"
#include "storage/fld_storage_blob.h"
#include "storage/segment_file.h"
#include "tables/i_table_ex.h"
#include "zshared/field_types.h"
#include "zshared/property_container.h"

namespace orx {

namespace {

// The value's room: a text field has no length limit of its own.
constexpr std::uint32_t kTextValueMaxChars = 0x7FFFFFFE;

}  // namespace

ZText::ZText(String name, std::uint32_t segmentSize)
    : ZString(std::move(name), kTextValueMaxChars),
      mSegmentSize(segmentSize < kMinSegmentSize ? kMinSegmentSize : segmentSize) {}

void* ZText::QueryInterface(unsigned int iid) const {
    // Answered here because I_FldBlob is a second base at its own address: the cast must adjust
    // the pointer before it becomes a void*.
    if (iid == I_FldBlob::kIID) return static_cast<I_FldBlob*>(const_cast<ZText*>(this));
    return ZString::QueryInterface(iid);
}

void ZText::put_SegmentSize(std::uint32_t size) {
    CheckSchemaNotReadOnly_();
    // The chains already stored keep the size their file was made with.
    if (Segments_()) return;
    mSegmentSize = size < kMinSegmentSize ? kMinSegmentSize : size;
    WriteLongProperty_(kProp_Segment, mSegmentSize);
}

void ZText::ProcessProperties(I_PropertyContainer const* props) {
    Field_Imp::ProcessProperties(props);
    if (!props) return;
    if (smart_ptr<I_Property> p = props->get_Property(String("segmentSize"))) {
        // Compared as a 64-bit number before it is narrowed, so -1 gives the minimum of 128 and
        // not a huge size.
        long long n = p->get_LongValue();
        mSegmentSize = n < kMinSegmentSize ? kMinSegmentSize : static_cast<std::uint32_t>(n);
    }
}

void ZText::MakeNewStorage(std::uint16_t flags) {
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new BLOBStorage(this, ts.get(), flags);
}

SegmentFile* ZText::Segments_() const {
    auto* s = dynamic_cast<BLOBStorage*>(mpStorage.get());
    return s ? s->get_SegmentFile() : nullptr;
}

I_LogicalFile* ZText::Cells_() const { return mpStorage ? mpStorage->get_File() : nullptr; }

// Record 3's cell is bytes 8 to 11. `id` must be at least 1.
std::uint32_t ZText::ReadCell_(RecID id) const {
    I_LogicalFile* cells = Cells_();
    if (!cells) throw xInternalError(0x99000, mName, String("no cell for record ") << id);
    std::uint64_t at = std::uint64_t(id - 1) * 4;
    // A cell past the end of the file is an empty one.
    if (at + 4 > cells->get_Length()) return 0;
    return cells->Read_ulong(at);
}

void ZText::WriteCell_(RecID id, std::uint32_t first) {
    I_LogicalFile* cells = Cells_();
    if (!cells) throw xInternalError(0x99000, mName, String("no cell for record ") << id);
    std::uint64_t at = std::uint64_t(id - 1) * 4;
    // Records skipped over get cells of 0 and so read as NULL: in a file of 4 bytes, writing
    // record 4 first clears bytes 4 to 11.
    if (cells->get_Length() < at) cells->FillBy(cells->get_Length(), at - cells->get_Length(), 0);
    cells->Write_ulong(at, first);
}

std::uint32_t ZText::ReadValue(RecID id, I_Value* value) const {
    if (!value) value = mpValue.get();
    mStatistics.Increment(Field_Statistics::kReads);
    if (id == 0) {
        value->put_IsNull(true);
        return 0;
    }
    std::uint32_t first = ReadCell_(id);
    SegmentFile* segments = Segments_();
    if (first == 0 || !segments) {
        value->put_IsNull(true);
        return 0;
    }
    std::uint32_t size = segments->get_RecordSize(first);
    std::vector<char>& bytes = mScratch;
    if (bytes.size() < size) bytes.resize(size);
    // A chain of size 0 is an empty text, not a NULL: there is nothing to read, but the value is
    // still set below.
    if (size) segments->ReadRecord(bytes.data(), size, first);
    if (!mStorageForm.get_IsEightBit() && Cells_()->get_NeedByteSwap()) SwapUnits(bytes.data(), size);
    std::u16string const& text = mStorageForm.Decode(bytes.data(), size);
    value->put_IsNull(false);
    value->put_String(text.data(), text.data() + text.size());
    return size;
}

std::uint32_t ZText::WriteValue(RecID id, I_Value const* value) {
    if (!value) value = mpValue.get();
    CheckEncryptionKey_();
    mStatistics.Increment(Field_Statistics::kWrites);
    if (id == 0) throw xInternalError(0x99000, mName, String("no cell for record 0"));
    SegmentFile* segments = Segments_();
    if (!segments) throw xInternalError(0x99000, mName, String("no segment file for record ") << id);
    std::uint32_t old = ReadCell_(id);
    std::uint32_t first = 0, size = 0;
    if (!value->get_IsNull()) {
        std::string const& encoded = ConvertToStorageEncoding(*value, 0xFFFFFFFF);
        std::vector<char> bytes(encoded.begin(), encoded.end());
        if (!mStorageForm.get_IsEightBit() && Cells_()->get_NeedByteSwap()) SwapUnits(bytes.data(), bytes.size());
        size = static_cast<std::uint32_t>(bytes.size());
        // If storing the new chain throws, the cell still names the old one and the record keeps
        // its text.
        first = segments->WriteRecord(bytes.data(), size, 0);
    }
    WriteCell_(id, first);
    // Freed only now that the cell no longer names it; 0 means the record was NULL and had no
    // chain.
    if (old != 0 && old != first) segments->DeleteRecord(old);
    return size;
}

// The field's value becomes NULL even if nothing is stored. As in WriteValue, the cell is changed
// before its chain is freed.
void ZText::OnDeleteRecord(RecID id) {
    mpValue->put_IsNull(true);
    if (!Segments_() || id == 0) return;
    std::uint32_t old = ReadCell_(id);
    if (old == 0) return;
    WriteCell_(id, 0);
    Segments_()->DeleteRecord(old);
}

// With a physical count of 5, undoing record 5 clears its cell and frees its chain, while undoing
// record 6 cuts the storage back to 5 records.
void ZText::UndoInsert(RecID id) {
    I_TableEx* table = get_TableEx();
    RecID count = table ? table->get_PhysicalRecordCount() : 0;
    if (id <= count) {
        OnDeleteRecord(id);
    } else if (mpStorage) {
        mpStorage->SetRecordCount(count);
    }
    mValueMode = kValueAccessNew;
}

// Both files are emptied together: cells left behind would name chains that are gone.
void ZText::ClearStored_() {
    if (SegmentFile* segments = Segments_()) segments->DeleteAllRecords();
    if (I_LogicalFile* cells = Cells_()) cells->put_Length(0, true);
}

void ZText::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    Field_Imp::CollectProperties(flags, container);
    long long segment = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Segment);
    if (segment > 0) container.Add(smart_ptr<I_Property>(new Prop_Simple(String("segmentSize"), segment)));
}

void ZText::ReadProperties() {
    if (!mSchema) return;
    long long segment = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Segment);
    // A segment file already present keeps its own size, so the schema's number is taken only
    // without one.
    if (segment > 0 && !Segments_()) mSegmentSize = static_cast<std::uint32_t>(segment);
    ZString::ReadProperties();
}

void ZText::WriteProperties() {
    if (!mSchema) return;
    // For a temporary table only the change is counted; no property is written to the schema.
    if (IsTableTemporary_()) {
        mSchema->IncreaseObjectsChangesCounter();
        return;
    }
    Localizable_Imp::WriteProperties(smart_ptr<I_Schema>(mSchema));
    Field_Imp::WriteProperties();
    mSchema->SetProperty(mSchemaObjectID, kProp_Segment, static_cast<long long>(mSegmentSize), true);
    mSchema->SetProperty(mSchemaObjectID, kProp_Compressed, 0LL, true);
}

}  // namespace orx
