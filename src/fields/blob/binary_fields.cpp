/*
 * Implements two binary field kinds that differ in storage: one reads and checks cells of one
 * fixed size, the other keeps items of varying length in a VarChar file, with nulls marked in a
 * separate null file. For both, MakeValue must run before values are read or written, since it
 * sets the maximum length and builds the held value and its previous-value twin. Reads and writes
 * of the variable kind go through the two-argument ReadValue and WriteValue; the short forms pass
 * the held value, and undoing an insert writes a null through the same path. The maximum length
 * lives both in the object and in the schema, so the property methods write it out, collect it and
 * compare the two. Each kind also has its own conversion from format 24 files to format 25.
 */
#include "fields/blob/binary_fields.h"

#include <algorithm>
#include <vector>

#include "database/i_schema.h"
#include "fields/explain_steps.h"
#include "kernel/errors/exceptions.h"
#include "schema/routines/i_method.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/files/logical_file.h"
#include "storage/varchar/varchar_file.h"
#include "zshared/strings/type_names.h"
#include "storage/volume/file_aspect_byte_swapped.h"
#include "tables/i_table_ex.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

// The "maxLen" of a field's properties, or `fallback`; below 0 counts as 0.
long long MaxLenOf(I_PropertyContainer const* props, long long fallback) {
    if (!props) return fallback;
    smart_ptr<I_Property> p = props->get_Property(String("maxLen"));
    if (!p) return fallback;
    return std::max(0LL, p->get_LongValue());
}

String Title(Field_Imp const& f) {
    String title("Field: ");
    title << f.get_Name() << " , type " << f.get_TypeString("en_US");
    return title;
}

}  // namespace

// ---- ZFixedBinary ------------------------------------------------------------------

void ZFixedBinary::MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const* props) {
    long long n = MaxLenOf(props, kDefaultMaxLength);
    // A longer cell would not keep its length in 2 bytes: refused, not cut.
    if (n > kMaxCreateLength) throw xFieldError(0x80511, mName);
    // The limit is tested on the 64-bit number before this cast; 4294967297 would otherwise pass
    // as 1.
    mMaxLength = static_cast<std::uint32_t>(n);
    mpValue = internal::CreateValue_Raw(kTypeFixedBinary, (flags & kFieldNullable) ? internal::kValueNullable : 0,
                                        mMaxLength);
    if (!mpValue) throw xFieldError(0x8050A, mName, TypeCode2String(get_Type(), "en_US"));
    // Cloned after the null test above, because a refused creation leaves no value to clone.
    mpPrevValue = mpValue->Clone(false);
}

smart_ptr<I_PropertyContainer> ZFixedBinary::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return c;
}

bool ZFixedBinary::put_MaxLength(std::uint32_t length) {
    mGone.Check();
    if (length > kMaxCreateLength) throw xFieldError(0x80511, mName);
    // The base works while mMaxLength still holds the old length; if it throws, the old length
    // stays.
    bool accepted = Field_Imp::put_MaxLength(length);
    mMaxLength = length;
    return accepted;
}

void ZFixedBinary::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    Field_Imp::CollectProperties(flags, container);
    if (ReadFlagProperty_(kProp_IndexHashed)) flags |= kFieldIndexHashed;
    // The length is taken from the schema and not from mMaxLength, so the container shows what is
    // stored even where the object differs.
    container.Add(smart_ptr<I_Property>(new Prop_MaxLen(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_MaxLength))));
}

// Compares the stored length with the live one and throws on a difference, after the base has
// checked its own flags.
void ZFixedBinary::Check_AllFlags_Presented_In_Schema() {
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    if (mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_MaxLength) != get_MaxLength())
        throw xFieldError(0x8050F, mName, String("MaxLength"));
}

void ZFixedBinary::WriteProperties() {
    if (!mSchema) return;
    // A change to a temporary table is noted and leaves the schema unwritten.
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Field_Imp::WriteProperties();
    mSchema->SetProperty(mSchemaObjectID, kProp_MaxLength, static_cast<long long>(mMaxLength), true);
}

void ZFixedBinary::ReadProperties() {
    if (mSchema) Field_Imp::ReadProperties();
}

bool ZFixedBinary::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    mGone.Check();
    Node_Explain* child = StartExplainChild(node, "Field.FixedBinary", mName);
    bool ok;
    {
        DiagnoseReporter frame(stream, level, kObject_Field, Title(*this));
        ok = DiagnoseCommon(stream, level, child);
        I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
        if (file) {
            Node_Explain* fileChild = StartExplainChild(child, "Field.FixedBinary.File", mName);
            DiagnoseReporter fileFrame(stream, level, kObject_File, String("FixedBinaryFile"));
            bool fileOk = true;
            // w is the size of one cell and n the number of records. With w = 42 and n = 10, a
            // length of 425 leaves 5 bytes over, so the report says it must be 420.
            std::uint64_t w = mpValue->get_StorageSize(), length = file->get_Length();
            RecID n = get_TableEx() ? get_TableEx()->get_PhysicalRecordCount() : 0;
            auto line = [&](String const& text) {
                if (fileFrame.IsWriteAllowed()) stream->put(text.c_str(), static_cast<int>(text.length()));
            };
            if (w != 0 && length % w != 0) {
                line(String("The file length is ") << static_cast<unsigned long long>(length) << ". Must be "
                                                   << static_cast<unsigned long long>(w * n) << "\n");
                fileOk = false;
            }
            // Records are read into a clone so that the scan leaves the field's held value alone.
            // The try stands inside the loop: a bad record is reported and marks the file as
            // failed, and the scan goes on with the next.
            smart_ptr<I_Value> v = mpValue->Clone(false);
            for (RecID r = 1; r <= n; ++r) {
                try {
                    ReadValue(r, v.get());
                } catch (xException const& e) {
                    line(String(e.what()) << " Must be " << mMaxLength << ".\n");
                    fileOk = false;
                }
            }
            fileFrame.put_Result(fileOk);
            // Folded in before the outer frame gets its result, so a bad file fails the whole
            // field.
            ok = ok && fileOk;
            EndExplainChild(fileChild, "Diagnose");
        }
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

void ZFixedBinary::Convert_24_25() {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    I_TableEx* table = get_TableEx();
    if (!file || !table) return;
    std::uint64_t length = file->get_Length();
    std::uint64_t want = std::uint64_t(table->get_PhysicalRecordCount()) * (mMaxLength + 2);
    // Drops the two bytes that follow the last cell in the old format. With a maximum length of 40
    // and 10 records the cells take 420 bytes, so a file of 422 is cut to 420. Any other length is
    // left alone, which makes a second run harmless: 420 is not 418. Testing length >= 2 first
    // keeps the unsigned subtraction from wrapping.
    if (length >= 2 && want == length - 2) file->put_Length(want, true);
}

// ---- ZVarBinary --------------------------------------------------------------------

void ZVarBinary::MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const* props) {
    // Items hold at most 2044 bytes: a larger creation length is capped.
    mMaxLength = static_cast<std::uint32_t>(std::min<long long>(MaxLenOf(props, 40), kMaxVarBinaryLength));
    // The held value is of the fixed binary type here too; it has room for mMaxLength bytes, and
    // its byte length is set anew by each read from the file.
    mpValue = internal::CreateValue_Raw(kTypeFixedBinary, (flags & kFieldNullable) ? internal::kValueNullable : 0,
                                        mMaxLength);
    if (!mpValue) throw xFieldError(0x8050A, mName, TypeCode2String(get_Type(), "en_US"));
    mpPrevValue = mpValue->Clone(false);
}

void ZVarBinary::MakeNewStorage(std::uint16_t flags) {
    // Storage that already exists is kept, so a repeated call does not replace it.
    if (mpStorage) return;
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    mpStorage = new VarCharStorage(this, ts.get(), flags);
}

void ZVarBinary::InitCloned(I_FieldEx* source, I_TableEx* table) {
    Field_Imp::InitCloned(source, table);
    // A source of another class leaves mMaxLength as it was.
    if (auto* src = dynamic_cast<ZVarBinary*>(source)) mMaxLength = src->mMaxLength;
}

VarCharFile* ZVarBinary::VarChar_() const {
    // Looked up on each use: closing or converting the storage replaces it.
    auto* s = dynamic_cast<VarCharStorage*>(mpStorage.get());
    return s ? s->get_VarCharFile() : nullptr;
}

smart_ptr<I_PropertyContainer> ZVarBinary::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return c;
}

bool ZVarBinary::put_MaxLength(std::uint32_t length) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    // Creation caps a length that is too large, but a later change to one is refused, and this
    // happens before the storage is touched.
    if (length > kMaxVarBinaryLength) throw xFieldError(0x80511, mName);
    // The storage is converted first, while mMaxLength still holds the old length. The held value,
    // its twin and mMaxLength follow, so that Reindex runs with all of them at the new length, and
    // the schema property is written last.
    ConvertStorage(length);
    bool accepted = mpValue->put_Allocated(length) != 0;
    mpPrevValue = mpValue->Clone(false);
    mMaxLength = length;
    Reindex();
    WriteLongProperty_(kProp_MaxLength, length);
    return accepted;
}

std::uint32_t ZVarBinary::ReadValue(RecID id) {
    mGone.Check();
    mValueMode = kValueAccessNone;
    return ReadValue(id, mpValue.get());
}

std::uint32_t ZVarBinary::ReadValue(RecID id, I_Value* value) const {
    mGone.Check();
    if (!value) value = mpValue.get();
    // A method field computes its value: no item is read and the read is not counted.
    if (get_IsMethod()) {
        if (smart_ptr<I_Method> m = get_Method()) m->Evaluate(id, value);
        return value->get_Length();
    }
    // The null bit decides before the file is asked, because a null is stored as an empty item and
    // could not be told from a value of 0 bytes.
    if (get_Nullable() && ReadNullBit_(id)) {
        value->put_IsNull(true);
        return 0;
    }
    VarCharFile* file = VarChar_();
    if (id == 0) ThrowNoRecord_(0);
    if (!file) throw xInternalError(0x99000, String("no VarChar file of field '") << mName << "' for record " << id);
    // The value's length is set before the bytes come: a longer length
    // zero-fills what lies past the old one.
    std::uint32_t capacity = value->get_Allocated();
    value->put_ByteLength(capacity);
    std::uint32_t n = file->ReadRecord(id, value->begin(), capacity);
    // Cuts the length back to what was read. With room for 40, an old length of 3 and an item of 5
    // bytes, the length goes to 40, 5 bytes arrive, and it drops to 5. Had it stayed at 3 during
    // the read, growing it here would zero the last two bytes.
    value->put_ByteLength(n);
    mStatistics.Increment(Field_Statistics::kReads);
    return n;
}

std::uint32_t ZVarBinary::WriteValue(RecID id) {
    mGone.Check();
    mValueMode = kValueAccessNone;
    return WriteValue(id, mpValue.get());
}

std::uint32_t ZVarBinary::WriteValue(RecID id, I_Value const* value) {
    mGone.Check();
    if (!value) value = mpValue.get();
    // These checks come before the null bit and the item change, so a refused write leaves both as
    // they were.
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    // Lives until the method returns or throws, and so spans the change of the null bit as well as
    // that of the item.
    StCellWrite const write(*this, id, value);
    // Set for values that are not null as well, which clears the bit left by an earlier null.
    if (FileOfBits* nf = mpStorage ? mpStorage->get_NullFile() : nullptr; nf && get_Nullable())
        nf->Set(id, value->get_IsNull());
    if (get_IsMethod()) return 0;
    VarCharFile* file = VarChar_();
    if (id == 0) ThrowNoRecord_(0);
    if (!file) throw xInternalError(0x99000, String("no VarChar file of field '") << mName << "' for record " << id);
    // A null stores an empty item, and a longer value is cut: 50 bytes under a maximum of 40 store
    // 40, and 40 is returned.
    std::uint32_t n = value->get_IsNull() ? 0 : std::min(value->get_ByteLength(), mMaxLength);
    file->WriteRecord(id, value->begin(), n);
    mStatistics.Increment(Field_Statistics::kWrites);
    return n;
}

void ZVarBinary::OnDeleteRecord(RecID id) {
    mGone.Check();
    // The held value becomes null as well, so what it held before the deletion is lost.
    mpValue->put_IsNull(true);
    // The item keeps no bytes of a deleted record; its null bit stays.
    if (!get_IsMethod())
        if (VarCharFile* file = VarChar_()) file->WriteRecord(id, nullptr, 0);
}

void ZVarBinary::UndoInsert(RecID id) {
    mGone.Check();
    if (get_IsMethod()) return;
    I_TableEx* table = get_TableEx();
    RecID count = table ? table->get_PhysicalRecordCount() : 0;
    // If the table still counts the record, its item is emptied and marked null through
    // WriteValue. If not, the storage shrinks to the table's count: undoing record 11 of a table
    // that counts 10 sets 10.
    if (id <= count) {
        // A clone is made null, so that mpPrevValue keeps its content.
        smart_ptr<I_Value> empty = mpPrevValue->Clone(false);
        empty->put_IsNull(true);
        WriteValue(id, empty.get());
    } else if (mpStorage) {
        mpStorage->SetRecordCount(count);
    }
    mValueMode = kValueAccessNew;
}

bool ZVarBinary::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level, Node_Explain* node) {
    mGone.Check();
    Node_Explain* child = StartExplainChild(node, "Field.VarBinary", mName);
    bool ok;
    {
        DiagnoseReporter frame(stream, level, kObject_Field, Title(*this));
        ok = DiagnoseCommon(stream, level, child);
        if (VarCharFile* file = VarChar_()) {
            Node_Explain* fileChild = StartExplainChild(child, "Field", mName);
            // The file check stands left of the && so that it runs and reports even when the
            // common checks have failed.
            ok = file->DiagnoseVarCharFile(stream, level, get_TableEx(), static_cast<std::uint16_t>(mMaxLength)) && ok;
            EndExplainChild(fileChild, "Diagnose");
        }
        frame.put_Result(ok);
    }
    EndExplainChild(child, "Diagnose");
    return ok;
}

void ZVarBinary::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    Field_Imp::CollectProperties(flags, container);
    if (ReadFlagProperty_(kProp_IndexHashed)) flags |= kFieldIndexHashed;
    container.Add(smart_ptr<I_Property>(new Prop_MaxLen(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_MaxLength))));
}

void ZVarBinary::Check_AllFlags_Presented_In_Schema() {
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    if (mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_MaxLength) != get_MaxLength())
        throw xFieldError(0x8050F, mName, String("MaxLength"));
}

void ZVarBinary::WriteProperties() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Field_Imp::WriteProperties();
    // The mask loses nothing, as lengths here stop at 2044.
    mSchema->SetProperty(mSchemaObjectID, kProp_MaxLength, static_cast<long long>(mMaxLength & 0xFFFF), true);
}

void ZVarBinary::ReadProperties() {
    if (mSchema) Field_Imp::ReadProperties();
}

// Works in two passes. The first walks the old cells and notes where the bytes of each one lie,
// the second copies them into a new VarChar file; a bad length is thus found before the new file
// is begun.
void ZVarBinary::Convert_24_25() {
    auto* storage = dynamic_cast<VarCharStorage*>(mpStorage.get());
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    I_LogicalFile* old = storage ? storage->get_File() : nullptr;
    smart_ptr<I_File> oldFile = old ? old->get_FileStorage() : nullptr;
    if (!storage || !ts || !oldFile) throw xFieldError(0x80511, mName);
    // The old cells are read raw: a length, then the maximum length of bytes.
    std::uint64_t length = oldFile->get_Length();
    // The bytes are read below the logical file, so the byte order of the lengths has to be
    // handled here.
    bool swap = old->get_NeedByteSwap();
    std::uint32_t cell = mMaxLength + 2;
    std::vector<std::pair<std::uint64_t, std::uint16_t>> items;
    // The strict comparison stops before the two bytes that follow the last cell. With a maximum
    // length of 40 a cell takes 42 bytes, and three cells make a file of 128: the loop visits 0,
    // 42 and 84, and ends at 126 because 128 is not below 128.
    for (std::uint64_t at = 0; at + 2 < length; at += cell) {
        std::uint8_t two[2] = {0, 0};
        if (oldFile->Read(reinterpret_cast<char*>(two), at, 2) != 2)
            throw xFieldError(0x80514, mName, String("damaged cells of format 24"));
        // The bytes 1 and 2 give 258 when swapped and 513 otherwise.
        std::uint16_t n = static_cast<std::uint16_t>(swap ? (two[0] << 8) | two[1] : (two[1] << 8) | two[0]);
        // A length past the cell, or bytes past the file, are damage.
        if (n > mMaxLength || at + 2 + n > length)
            throw xFieldError(0x80514, mName, String("damaged cells of format 24"));
        items.emplace_back(at + 2, n);
    }
    ConvertIntoNewVarCharFile(*storage, *ts, mMaxLength, [&](VarCharFile& fresh) {
        // One buffer serves all items, since the first pass refused lengths above mMaxLength.
        std::vector<char> buffer(mMaxLength);
        // Record numbers start at 1, so the cell at offset 0 becomes record 1. Empty cells are
        // written too; skipping one would shift the records after it.
        RecID next = 1;
        for (auto const& [at, n] : items) {
            if (n != 0 && oldFile->Read(buffer.data(), at, n) != n)
                throw xFieldError(0x80514, mName, String("damaged cells of format 24"));
            fresh.WriteRecord(next++, buffer.data(), n);
        }
    });
}

}  // namespace orx
