/*
 * Stores a column's long texts as chains of segments, with the first segment's number in the
 * record's cell and 0 there for NULL. WriteStored_ encodes a value, writes a new chain, points the
 * cell to it and then deletes the old chain; ReadStored_ goes the other way. WriteData, DeleteData
 * and FromFile change only the field's value through ValueForChange_, while the methods that
 * ignore compression when reading go to the stored chain. The remaining methods extend the base
 * classes' setup, encryption and schema work with the segment size, compression and index
 * settings.
 */
#include "fields/text/text_field.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "fields/text/stored_text_scan.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "storage/fields/fld_storage_blob.h"
#include "storage/files/i_encryptable_file.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_file_io.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_string.h"

namespace orx {

namespace {

Value_string const* AsText(I_Value const* v) {
    return v ? static_cast<Value_string const*>(v->QueryInterface(IID_Value_string)) : nullptr;
}

}  // namespace

ZText::ZText(String name, std::uint32_t segmentSize) : Column_Base(segmentSize, std::move(name), internal::kTextMaxChars) {}

void* ZText::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<ZText*>(this);
    // The result leaves as a void pointer, so it must already point to the very interface asked
    // for; the step through I_FldBlobEx settles which I_FldBlob base that is.
    if (iid == I_FldBlob::kIID) return static_cast<I_FldBlob*>(static_cast<I_FldBlobEx*>(self));
    if (iid == I_FldBlobEx::kIID) return static_cast<I_FldBlobEx*>(self);
    return ZString::QueryInterface(iid);
}

// ---- creation and settings -------------------------------------------------------

void ZText::InitValueProperties(std::uint32_t type, I_PropertyContainer const* props) {
    // A text has no length limit: a "maxlen" of the properties (those of a
    // field being converted, say) is no length of its own.
    mMaxLength = internal::kTextMaxChars;
    if (!props) return;
    if (smart_ptr<I_Property> p = props->get_Property(property_names::Encoding())) put_IOEncoding(p->get_StringValue());
    (void)type;
}

void ZText::ProcessProperties(I_PropertyContainer const* props) {
    Field_Imp::ProcessProperties(props);
    ProcessSegmentSize_(props);
}

void ZText::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                         smart_ptr<I_PropertyContainer> props) {
    ZString::FinishCreate(table, type, flags, props);
    SetUpCompression_(table, true);
}

void ZText::FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                          smart_ptr<I_PropertyContainer> props) {
    // A length given with a conversion sizes the segments.
    if (props)
        if (smart_ptr<I_Property> p = props->get_Property(property_names::MaxLen()))
            put_SegmentSize(static_cast<std::uint32_t>(std::clamp<long long>(p->get_LongValue(), 0, 0xFFFFFFFF)));
    // The segment size is put before this call, so the base class finishes the conversion with it
    // in place. The clamp keeps the length within 32 bits: -1 becomes 0, and 5000000000 becomes
    // 4294967295.
    ZString::FinishConvert(table, type, flags, props);
    SetUpCompression_(table, false);
}

void ZText::InitCloned(I_FieldEx* source, I_TableEx* table) {
    ZString::InitCloned(source, table);
    CopyBlobSettings_(source);
}

smart_ptr<I_PropertyContainer> ZText::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_SegmentSize(mSegmentSize)));
    return c;
}

std::uint32_t ZText::DefineIndexType(bool ignoreUnique) const { return !ignoreUnique && get_Unique() ? 5 : 4; }

// ---- the stored form --------------------------------------------------------------

std::vector<char> ZText::Encode_(I_Value const& value) {
    std::string const& encoded = ConvertToStorageEncoding(value, StoredBytes_());
    // The encoded string is only borrowed, and the swap below works in place, so it needs a copy.
    std::vector<char> bytes(encoded.begin(), encoded.end());
    I_LogicalFile* cells = mpStorage ? mpStorage->get_File() : nullptr;
    // Only UTF-16 units have a byte order; swapping code page bytes would mix up characters. The
    // file of cells decides the order for the text in the segments too, and Decode_ must ask the
    // same file.
    if (!mStorageForm.get_IsEightBit() && cells && cells->get_NeedByteSwap()) SwapUnits(bytes.data(), bytes.size());
    return bytes;
}

void ZText::Decode_(std::vector<char>& bytes, I_Value* value) const {
    I_LogicalFile* cells = mpStorage ? mpStorage->get_File() : nullptr;
    // Undoes the swap of Encode_ in place, so the caller's bytes are changed afterwards.
    if (!mStorageForm.get_IsEightBit() && cells && cells->get_NeedByteSwap()) SwapUnits(bytes.data(), bytes.size());
    std::u16string const& text = mStorageForm.Decode(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    // Null is cleared for zero bytes as well: they decode to an empty text, not to NULL.
    value->put_IsNull(false);
    value->put_String(text.data(), text.data() + text.size());
}

std::uint32_t ZText::ReadStored_(RecID id, I_Value* value) const {
    BlobColumn column = Column();
    std::uint32_t first = column.ReadCell(id);
    // A ULong value asks for the cell itself, the number of the first segment, and gets 0 rather
    // than null when there is no text.
    if (value->get_Type() == kTypeULong) {
        value->put_ULong(first);
        return 4;
    }
    if (first == 0) {
        value->put_IsNull(true);
        return 0;
    }
    // Size and Read must get the same last argument, or the buffer would be sized for one form of
    // the data and filled with the other.
    std::vector<char> bytes(column.Size(first, false));
    column.Read(first, bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    Decode_(bytes, value);
    return static_cast<std::uint32_t>(bytes.size());
}

std::uint32_t ZText::WriteStored_(RecID id, I_Value const* value) {
    BlobColumn column = Column();
    // The old chain is found through the cell, so its start is read before the cell is
    // overwritten. Writing NULL over a text puts 0 in the cell and then deletes the chain; NULL
    // over NULL deletes nothing.
    std::uint32_t old = column.ReadCell(id);
    std::uint32_t first = 0, size = 0;
    if (!value->get_IsNull()) {
        std::vector<char> bytes = Encode_(*value);
        size = static_cast<std::uint32_t>(bytes.size());
        first = column.Write(bytes.data(), size, false);
        KeepStoredText_(value, bytes.data(), bytes.size());
    }
    column.WriteCell(id, first);
    // The old chain goes only once the new one is in its cell.
    if (old != first) column.Delete(old);
    // Counts the encoded bytes handed to the column; 0 for NULL.
    return size;
}

void ZText::ClearStored_() {
    // Segments and cells are emptied together, since a cell left behind would name a segment that
    // is gone.
    if (SegmentFile* segments = get_SegmentFile()) segments->DeleteAllRecords();
    if (I_LogicalFile* cells = mpStorage ? mpStorage->get_File() : nullptr) cells->put_Length(0, true);
}

void ZText::OnDeleteRecord(RecID id) {
    mGone.Check();
    // The value in memory is cleared before the early returns, so the current record reads as NULL
    // even when nothing is stored for it.
    if (id == get_RecID()) mpValue->put_IsNull(true);
    if (get_IsMethod() || !get_SegmentFile() || id == 0) return;
    BlobColumn column = Column();
    std::uint32_t old = column.ReadCell(id);
    if (old == 0) return;
    // The cell is set to 0 before its chain is deleted, so it does not point to deleted segments.
    // A second call for the same record finds 0 and stops.
    column.WriteCell(id, 0);
    column.Delete(old);
}

void ZText::UndoInsert(RecID id) {
    mGone.Check();
    if (get_IsMethod()) return;
    I_TableEx* table = get_TableEx();
    RecID count = table ? table->get_PhysicalRecordCount() : 0;
    // With 10 physical records, undoing record 7 clears its text, while undoing record 11 cuts the
    // storage back to 10 records.
    if (id <= count)
        OnDeleteRecord(id);
    else if (mpStorage)
        mpStorage->SetRecordCount(count);
    mValueMode = kValueAccessNew;
}

// ---- I_FldBlob ------------------------------------------------------------------------

I_Value* ZText::ValueForChange_() { return get_ValuePtr(kValueAccessUpdate); }

std::uint32_t ZText::get_DataSize() const {
    mGone.Check();
    if (mpValue->get_IsNull()) return 0;
    // Two bytes a unit and two for a closing zero unit: a length of 5 gives 12, an empty text 2.
    return 2 * mpValue->get_Length() + 2;
}

std::uint32_t ZText::get_FirstSegment() const { return Column().ReadCell(get_RecID()); }

void ZText::DeleteData() {
    mGone.Check();
    if (get_IsMethod()) return;
    // Changes go through ValueForChange_, which asks for the value with update access, and not
    // straight to mpValue.
    ValueForChange_()->put_IsNull(true);
}

std::uint32_t ZText::ReadData(char* buffer, std::uint32_t size) const {
    mGone.Check();
    if (!buffer || size == 0 || mpValue->get_IsNull()) return 0;
    Value_string const* text = AsText(mpValue.get());
    std::uint32_t whole = 2 * mpValue->get_Length() + 2;
    // If the buffer is the value's own memory, there is nothing to copy and the whole size is
    // returned, even if it is above the size passed in.
    if (!text || buffer == mpValue->begin()) return whole;
    std::uint32_t n = std::min(size, whole);
    // Here units counts bytes of text without the closing zero. For 3 characters whole is 8: a
    // size of 7 copies 6 bytes and adds one zero byte, a size of 5 copies 5 and adds none.
    std::uint32_t units = std::min(n, whole - 2);
    std::memcpy(buffer, text->get_Text(), units);
    if (n > units) std::memset(buffer + units, 0, n - units);
    return n;
}

std::uint32_t ZText::WriteData(char const* data, std::uint32_t size) {
    mGone.Check();
    // Null data is accepted with size 0 and makes an empty text, not NULL.
    if (!data && size != 0) throw xExternalError(0x54501, "1");
    CheckEncryptionKey_();
    if (get_IsMethod()) return 0;
    auto const* units = reinterpret_cast<char16_t const*>(data);
    // An odd last byte is dropped: 7 bytes give 3 units. The loop below then removes every zero
    // unit at the end, not just one.
    std::uint32_t n = size / 2;
    // A terminator the bytes end with is no part of the text.
    while (n > 0 && units[n - 1] == 0) --n;
    I_Value* v = ValueForChange_();
    v->put_IsNull(false);
    v->put_String(units, units + n);
    return size;
}

std::vector<char> ZText::StoredBytes_(bool ignoreCompression) const {
    BlobColumn column = Column();
    std::uint32_t first = column.ReadCell(get_RecID());
    std::vector<char> bytes(column.Size(first, ignoreCompression));
    column.Read(first, bytes.data(), static_cast<std::uint32_t>(bytes.size()), ignoreCompression);
    return bytes;
}

std::uint32_t ZText::get_DataSize_IgnoreCompression() const {
    mGone.Check();
    return Column().Size(get_FirstSegment(), true);
}

std::uint32_t ZText::ReadData_IgnoreCompression(char* buffer, std::uint32_t size) const {
    mGone.Check();
    if (!buffer) return 0;
    // Reads the chain on disk for the current record, so a change still held only in the value
    // does not show here.
    std::vector<char> bytes = StoredBytes_(true);
    std::uint32_t n = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(bytes.size()));
    std::memcpy(buffer, bytes.data(), n);
    return size;
}

std::uint32_t ZText::WriteData_IgnoreCompression(char const* data, std::uint32_t size,
                                                 std::uint32_t uncompressedSize) {
    mGone.Check();
    if (!data && size != 0) throw xExternalError(0x54501, "1");
    CheckEncryptionKey_();
    std::vector<char> bytes(data, data + size);
    // Compressed bytes of a compressed field are expanded first.
    if (mpCompressor && uncompressedSize != 0 && size != 0) {
        // Expansion happens only with a compressor and a known expanded size; otherwise the data
        // is taken as plain stored bytes.
        std::vector<char> plain(uncompressedSize);
        StCompressor guard(*mpCompressor, plain.data(), uncompressedSize, false);
        // The input goes through the compressor's own buffer in pieces: 2500 bytes with a buffer
        // of 1000 go as 1000, 1000 and 500.
        for (std::uint32_t at = 0; at < size;) {
            std::uint32_t n = std::min(size - at, mpCompressor->get_ChunkBufferSize());
            std::memcpy(mpCompressor->get_ChunkBuffer(), data + at, n);
            mpCompressor->DecompressChunk(n);
            at += n;
        }
        // Checked before the value is touched, so input that ends too early throws and leaves the
        // field's value as it was.
        if (!mpCompressor->get_DecompressionComplete())
            throw xInternalError(0x9952E, String("damaged compressed text for ") << TableDotFieldName(this));
        bytes.swap(plain);
    }
    // The bytes must be in the field's storage encoding and byte order, as Encode_ makes them,
    // since Decode_ undoes both.
    Decode_(bytes, ValueForChange_());
    return size;
}

void ZText::ToFile(I_Location const& location) {
    mGone.Check();
    std::vector<char> bytes;
    // The file gets the storage encoding without a closing zero, the form FromFile expects. NULL
    // writes no bytes, and FromFile reads no bytes as an empty text.
    if (!mpValue->get_IsNull()) bytes = Encode_(*mpValue);
    WriteWholeDiskFile(location, bytes);
}

void ZText::FromFile(I_Location const& location) {
    mGone.Check();
    CheckEncryptionKey_();
    std::vector<char> bytes = ReadWholeDiskFile(location);
    Decode_(bytes, ValueForChange_());
}

std::uint32_t ZText::ReadStartSegmentValue(std::uint32_t recID) {
    // Loads the record's text into the field first; the number returned is then read from the
    // cell, not from that value.
    ReadValue(recID);
    return Column().ReadCell(recID);
}

// ---- encryption ---------------------------------------------------------

void ZText::ApplyEncryptionAttributes() {
    Column_Base::ApplyEncryptionAttributes();
    if (!mpStorage) return;
    // An index not made yet takes the attributes when it is made. Building
    // it here would make its file before the field's own are made (a field
    // being converted), which then makes it once more and loses the first.
    if (smart_ptr<I_Index> index = mpStorage->get_IndexFile(false)) {
        // An index that offers no logical file is left alone. For the others the attributes are
        // assigned to the file before it is told to apply them.
        if (auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID))) {
            smart_ptr<I_File> file = lf->get_FileStorage();
            AssignEncryptionAttributes(file, false);
            if (auto* ef = file ? static_cast<I_EncryptableFile*>(file->QueryInterface(I_EncryptableFile::kIID)) : nullptr)
                ef->ApplyEncryptionAttributes();
        }
    }
}

void ZText::PropagateEncryptionAttributes() {
    // Without storage nothing happens here, the base class's part included, whereas
    // ApplyEncryptionAttributes calls the base class first.
    if (!mpStorage) return;
    Column_Base::PropagateEncryptionAttributes();
    if (smart_ptr<I_Index> index = mpStorage->get_IndexFile(false))
        if (auto* lf = static_cast<I_LogicalFile*>(index->QueryInterface(I_LogicalFile::kIID)))
            AssignEncryptionAttributes(lf->get_FileStorage(), true);
}

// ---- schema ------------------------------------------------------------------------

void ZText::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    Field_Imp::CollectProperties(flags, container);
    if (ReadFlagProperty_(kProp_ByWords)) flags |= kFieldIndexByWords;
    long long segment = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_Segment);
    // A segment size of 0 or less in the schema counts as not set and is left out of the
    // properties.
    if (segment > 0) container.Add(smart_ptr<I_Property>(new Prop_SegmentSize(segment)));
}

void ZText::Check_AllFlags_Presented_In_Schema() {
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    // A difference either way is an error: a flag in the schema that the field lacks, or one on
    // the field that the schema lacks.
    if (ReadFlagProperty_(kProp_ByWords) != CheckFlags(kFieldIndexByWords))
        throw xFieldError(0x8050F, mName, String("IndexByWords"));
}

void ZText::ReadProperties() {
    if (!mSchema) return;
    ReadBlobProperties_();
    ZString::ReadProperties();
    if (ReadFlagProperty_(kProp_Compressed)) {
        if (mpStorage) mpStorage->put_Flags(kFieldCompressed);
        // A compressor already there is kept, so reading the properties again does not make
        // another.
        if (!mpCompressor) MakeCompressor();
    }
}

void ZText::WriteProperties() {
    if (!mSchema) return;
    // A temporary table's settings are not written to the schema; the change is only noted.
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Localizable_Imp::WriteProperties(smart_ptr<I_Schema>(mSchema));
    Field_Imp::WriteProperties();
    WriteBlobProperties_();
    // A missing or temporary index style is written as 0, so the schema does not keep the ID of a
    // style that is itself temporary.
    long long id = mIndexStyle && !mIndexStyle->get_IsTemporary() ? mIndexStyle->get_ID() : 0;
    mSchema->SetProperty(mSchemaObjectID, kProp_IndexStyleID, id, true);
}

// The cells hold segment numbers, which the inherited cell scan would take for characters. With
// null, ScanTexts_ and ReadStoredTexts return false and OpenStoredTextRun returns null, so callers
// have to read the texts another way.
std::unique_ptr<StoredTexts> ZText::StoredTexts_(BitSet const*) const { return nullptr; }

}  // namespace orx
