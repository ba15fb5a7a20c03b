/*
 * Keeps one text per record in cells of equal width and turns each cell into a value and back. A
 * read asks the null bit first, then fetches the cell, cuts the text at its zero unit and decodes
 * it through mStorageForm; a write encodes the text into a zeroed cell. Maximum length and
 * encoding together fix where a cell lies and how it reads, so a change of either on a stored
 * column goes through RewriteColumn_. mStorageForm describes the cells as they are now, and
 * MakeConvertValue moves it to the encoding of the current settings.
 */
#include "fields/text/string_field.h"

#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {
namespace {

constexpr std::uint32_t kVarCharMaxLength = 2044;

Value_string* AsString(I_Value* v) {
    return v ? static_cast<Value_string*>(v->QueryInterface(IID_Value_string)) : nullptr;
}

// The length the properties give a field of the type, or `current`.
std::uint32_t MaxLengthGiven(std::uint32_t type, I_PropertyContainer const* props, std::uint32_t current) {
    smart_ptr<I_Property> p = props ? props->get_Property(property_names::MaxLen()) : nullptr;
    if (!p) return current;
    long long const n = p->get_LongValue();
    // Only a VarChar is capped: 3000 becomes 2044 there, while another type keeps 3000. A negative
    // length gives 0 for both.
    if (n >= 2045 && type == kTypeVarChar) return kVarCharMaxLength;
    return n < 0 ? 0 : static_cast<std::uint32_t>(n);
}

}  // namespace

std::uint32_t ZString::MaxLengthMadeWith(std::uint32_t type, I_PropertyContainer const* props) {
    return MaxLengthGiven(type, props, type == kTypeVarChar ? kVarCharMaxLength : kDefaultMaxLength);
}

ZString::ZString(String name, std::uint32_t maxLength)
    : Field_Imp(std::move(name)), Localizable_Imp(false, true), mMaxLength(maxLength) {}

// Each pointer is converted to its own base before it becomes void*, because callers cast it
// straight back to that interface and the bases lie at different addresses.
void* ZString::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<ZString*>(this);
    if (iid == I_FldString::kIID) return static_cast<I_FldString*>(self);
    if (iid == IID_I_Localizable) return static_cast<I_Localizable*>(self);
    return FieldQueryInterface(this, iid);
}

// ---- creation ------------------------------------------------------------------

void ZString::FinishCreate(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                           smart_ptr<I_PropertyContainer> props) {
    Field_Imp::FinishCreate(table, type, flags, props);
    // Taken before the test below, so that a locale given in the properties counts as the field's
    // own.
    if (props) Localizable_Imp::ProcessProperties(smart_ptr<I_PropertyContainer const>(props.get()));
    // A new field without a locale of its own takes its database's rule as
    // its own, so that it keeps that rule whatever the database is given
    // later; a database without a locale leaves it comparing by units.
    if (!mReadingSchema && !get_HasOwnLocale() && table)
        if (I_DatabaseEx* db = table->get_DatabaseEx())
            if (auto* rule = static_cast<I_Localizable*>(db->QueryInterface(IID_I_Localizable)))
                TakeLocaleOf(*rule);
}

void ZString::FinishConvert(I_TableEx* table, std::uint32_t type, std::uint16_t flags,
                            smart_ptr<I_PropertyContainer> props) {
    // A converted field is linked to its table's settings, whereas FinishCreate takes the
    // database's rule as the field's own.
    if (table && !get_HasOwnLocale())
        if (auto* parent = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable)))
            put_Parent(smart_ptr<I_Localizable>(parent), true);
    Field_Imp::FinishConvert(table, type, flags, props);
    if (props) Localizable_Imp::ProcessProperties(smart_ptr<I_PropertyContainer const>(props.get()));
}

void ZString::ConnectToTable(I_TableEx* table) {
    // A clone keeps the settings of its source, whose files it reads.
    if (table && !mCloning && !get_HasOwnLocale())
        if (auto* parent = static_cast<I_Localizable*>(table->QueryInterface(IID_I_Localizable)))
            put_Parent(smart_ptr<I_Localizable>(parent), true);
    Field_Imp::ConnectToTable(table);
}

void ZString::InitCloned(I_FieldEx* source, I_TableEx* table) {
    auto* src = dynamic_cast<ZString*>(source);
    if (src) Localizable_Imp::InitCloned(src);
    // While this is set, ConnectToTable leaves the settings just copied from the source alone. The
    // catch clears it too, or a failed clone would go on ignoring its table's settings in later
    // connections.
    mCloning = src != nullptr;
    try {
        Field_Imp::InitCloned(source, table);
    } catch (...) {
        mCloning = false;
        throw;
    }
    mCloning = false;
    if (src) mMaxLength = src->mMaxLength;
    // The cloned values still name the source's settings.
    if (Value_string* v = AsString(mpValue.get())) v->put_Localizable(StringLocalizable_());
    if (Value_string* v = AsString(mpPrevValue.get())) v->put_Localizable(StringLocalizable_());
    MakeConvertValue();
}

smart_ptr<I_Value> ZString::NewValue_(std::uint32_t type, bool nullable) const {
    return smart_ptr<I_Value>(new Value_string(type, mMaxLength, StringLocalizable_(), nullable));
}

void ZString::MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const* props) {
    // The length must be settled first, since NewValue_ sizes the value by mMaxLength.
    // MakeConvertValue comes last because it sets the cell form on both values, which must exist
    // by then.
    InitValueProperties(type, props);
    mpValue = NewValue_(type, (flags & kFieldNullable) != 0);
    mpPrevValue = mpValue->Clone(false);
    BindValueToColumn();
    MakeConvertValue();
}

void ZString::InitValueProperties(std::uint32_t type, I_PropertyContainer const* props) {
    if (!props) return;
    mMaxLength = MaxLengthGiven(type, props, mMaxLength);
    if (smart_ptr<I_Property> p = props->get_Property(property_names::Encoding())) put_IOEncoding(p->get_StringValue());
}

void ZString::MakeConvertValue() {
    // Until this line runs, mStorageForm still describes the cells as they were written;
    // OnSetStorageEncoding relies on that to read the old texts after the setting has changed.
    mStorageForm.Reset(get_StorageConverter());
    // The value file is sized by the value's cell: the form's own width.
    bool bytes = mStorageForm.get_IsEightBit();
    if (Value_string* v = AsString(mpValue.get())) v->put_ByteCells(bytes);
    if (Value_string* v = AsString(mpPrevValue.get())) v->put_ByteCells(bytes);
}

// ---- settings --------------------------------------------------------------------

smart_ptr<I_PropertyContainer> ZString::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = Field_Imp::get_Properties();
    c->Add(smart_ptr<I_Property>(new Prop_MaxLen(get_MaxLength())));
    return c;
}

std::uint32_t ZString::DefineIndexType(bool ignoreUnique) const {
    // Uniqueness adds one to the type: a unique hashed field answers 7, or 6 when the caller
    // ignores uniqueness.
    bool unique = !ignoreUnique && get_Unique();
    if (CheckFlags(kFieldIndexHashed)) return unique ? 7 : 6;
    return unique ? 5 : 4;
}

void ZString::ClearAllIndexedFlags() {
    put_IndexByWords(false);
    Field_Imp::ClearAllIndexedFlags();
}

smart_ptr<I_Unknown> ZString::get_IndexStyle() const {
    auto* self = const_cast<ZString*>(this);
    self->PrepareIndexStyle(CheckFlags(kFieldIndexByWords));
    return smart_ptr<I_Unknown>(mIndexStyle.get());
}

void ZString::put_IndexStyle(smart_ptr<I_IndexStyle> style) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    mIndexStyle = std::move(style);
    // The by-words choice is the field's, whatever style it uses.
    if (mIndexStyle) PrepareIndexStyle(CheckFlags(kFieldIndexByWords));
    // When the schema cannot be written, the style changes in memory alone: no index is rebuilt
    // and no ID is stored.
    if (!IsSchemaWritable_()) return;
    Reindex();
    StoreIndexStyleID_();
}

void ZString::DetachIndexStyle(I_IndexStyle const* style) {
    // Compared by identity. The test for null keeps a field without a style from being reindexed
    // for nothing.
    if (style && mIndexStyle.get() == style) put_IndexStyle(nullptr);
}

void ZString::StoreIndexStyleID_() {
    // Zero stands for no style and also for a temporary one; ReadProperties looks nothing up when
    // it finds zero.
    long long id = mIndexStyle && !mIndexStyle->get_IsTemporary() ? mIndexStyle->get_ID() : 0;
    WriteLongProperty_(kProp_IndexStyleID, id);
}

bool ZString::put_MaxLength(std::uint32_t length) {
    mGone.Check();
    CheckSchemaNotReadOnly_();
    if (length == mMaxLength) return true;
    // The length may change only inside the callback, because it sets the cell width. Going from
    // 20 to 30 characters in UTF-16 widens cells from 42 to 62 bytes, which moves record 3 from
    // offset 84 to 124.
    RewriteColumn_([&] {
        mMaxLength = length;
        if (Value_string* v = AsString(mpValue.get())) v->Resize(length);
        mpPrevValue = mpValue->Clone(false);
    });
    Reindex();
    WriteLongProperty_(kProp_MaxLength, mMaxLength);
    return true;
}

// ---- language settings ---------------------------------------------------------------

bool ZString::get_NeedSwap() const {
    // Any missing link between the field and its first volume answers false, meaning no swap.
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    I_DatabaseStorage* storage = db ? db->get_Storage() : nullptr;
    smart_ptr<I_Volume> volume = storage ? storage->get_Volume(0) : nullptr;
    return volume && volume->get_NeedSwap();
}

bool ZString::ReindexOnSettingChange_() const {
    // A field without storage or a value has nothing to rebuild, and a database that is opening or
    // closed is left alone. A field that has no database yet passes the last test.
    if (!mpStorage || !mpValue) return false;
    I_TableEx* table = get_TableEx();
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    return !get_DbOpening() && (!db || db->get_IsOpen());
}

void ZString::OnSetLocaleName() {
    // Locale and strength decide how texts compare, so keys placed under the old setting may be
    // out of order under the new one.
    if (ReindexOnSettingChange_()) Reindex();
}

void ZString::OnSetStrength() {
    if (ReindexOnSettingChange_()) Reindex();
}

void ZString::OnSetStorageEncoding() {
    // Texts already stored are read in the encoding they were written in and
    // stored again in the new one, so that no record is read back garbled.
    I_Converter* now = get_StorageConverter();
    // The setting has already changed here, so the new encoding is worked out in a separate form
    // and compared with mStorageForm, which still holds the old one.
    StringStorageForm probe;
    probe.Reset(now);
    bool changed = probe.get_Encoding() != mStorageForm.get_Encoding();
    if (changed && mpStorage && mpStorage->get_File() && !get_IsMethod() && !get_DbOpening())
        RewriteColumn_([&] { MakeConvertValue(); });
    else
        MakeConvertValue();
    if (ReindexOnSettingChange_()) Reindex();
}

// ---- records ----------------------------------------------------------------------

void ZString::WriteNullBit_(RecID id, bool isNull) {
    if (FileOfBits* nf = mpStorage ? mpStorage->get_NullFile() : nullptr) nf->Set(id, isNull);
}

std::uint32_t ZString::ReadValue(RecID id) {
    mGone.Check();
    std::uint32_t n = ReadValue(id, mpValue.get());
    mValueMode = kValueAccessNone;
    return n;
}

std::uint32_t ZString::ReadValue(RecID id, I_Value* value) const {
    mGone.Check();
    // A null `value` means the field's own buffer, as it does in WriteValue.
    if (!value) value = mpValue.get();
    mStatistics.Increment(Field_Statistics::kReads);
    // The flags asked of this class itself: the read holds the serialisation.
    if (Field_Imp::get_IsMethod()) return mpStorageMaster ? mpStorageMaster->ReadValue(id, value) : 0;
    if (id == 0) {
        // No record: an empty text of 0 bytes, as an item past the file reads.
        value->put_IsNull(false);
        value->put_String(u"", u"");
        return 0;
    }
    // The null bit decides before the cell is read. A NULL record answers 0 bytes, although
    // WriteStored_ keeps a zeroed cell for it.
    if (Field_Imp::get_Nullable() && ReadNullBit_(id)) {
        value->put_IsNull(true);
        return 0;
    }
    return ReadStored_(id, value);
}

std::uint32_t ZString::ReadStored_(RecID id, I_Value* value) const {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (!file) throw xInternalError(0x99000, String("no value file of field '") << mName << "' for record " << id);
    std::uint32_t w = mStorageForm.CellWidth(mMaxLength);
    // The buffer belongs to the field, serves reads and writes alike and never shrinks, so calls
    // that use it must not overlap, even const ones.
    std::vector<char>& cell = mScratch;
    if (cell.size() < w) cell.resize(w);
    // Records count from 1: with a width of 42 bytes, record 3 starts at offset 84.
    std::uint32_t got = file->Read(cell.data(), std::uint64_t(w) * (id - 1), w);
    // A cell past the end of the file reads as empty.
    if (got < w) std::memset(cell.data() + got, 0, w - got);
    // The text ends at its zero unit; a cell without one ends at its end.
    std::uint32_t n = 0;
    if (mStorageForm.get_IsEightBit()) {
        while (n < w && cell[n] != 0) ++n;
    } else {
        if (file->get_NeedByteSwap()) SwapUnits(cell.data(), w);
        auto const* u = reinterpret_cast<char16_t const*>(cell.data());
        while (n < w / 2 && u[n] != 0) ++n;
        // Decode takes a length in bytes, so 5 units become 10.
        n *= 2;
    }
    std::u16string const& text = mStorageForm.Decode(cell.data(), n);
    value->put_String(text.data(), text.data() + text.size());
    // The answer is the width of the whole cell, however short the text is.
    return w;
}

std::uint32_t ZString::WriteValue(RecID id) {
    mGone.Check();
    std::uint32_t n = WriteValue(id, mpValue.get());
    mValueMode = kValueAccessNone;
    return n;
}

std::uint32_t ZString::WriteValue(RecID id, I_Value const* value) {
    mGone.Check();
    if (!value) value = mpValue.get();
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    // Made after the checks, so a write they refuse by throwing never reaches it, and kept until
    // the return, so it spans both the null bit and the text.
    StCellWrite const write(*this, id, value);
    mStatistics.Increment(Field_Statistics::kWrites);
    // The flags asked of this class itself: the write holds the serialisation.
    if (Field_Imp::get_IsMethod()) return value->get_StorageSize();
    // A write to record 0 is refused, while a read of it gives an empty text.
    if (id == 0) ThrowNoRecord_(0);
    // Written for texts as well as NULLs, so that a text stored over a NULL clears the old bit.
    if (Field_Imp::get_Nullable()) WriteNullBit_(id, value->get_IsNull());
    return WriteStored_(id, value);
}

std::uint32_t ZString::WriteStored_(RecID id, I_Value const* value) {
    I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr;
    if (!file) throw xInternalError(0x99000, String("no value file of field '") << mName << "' for record " << id);
    std::uint32_t w = mStorageForm.CellWidth(mMaxLength);
    bool const swap = !mStorageForm.get_IsEightBit() && file->get_NeedByteSwap();
    std::vector<char>& cell = mScratch;
    if (cell.size() < w) cell.resize(w);
    // Zeroing the whole cell wipes the rest of a longer earlier text and supplies the closing zero
    // unit. For a NULL it is all that gets written.
    std::memset(cell.data(), 0, w);
    if (!value->get_IsNull()) {
        std::string const& bytes = ConvertToStorageEncoding(*value, StoredBytes_());
        // The copy relies on the conversion keeping to StoredBytes_, which leaves room for the
        // closing zero: for 20 characters, 40 of 42 bytes in UTF-16 or 20 of 21 in a code page.
        std::memcpy(cell.data(), bytes.data(), bytes.size());
        if (swap) SwapUnits(cell.data(), bytes.size());
        // Handed the converted bytes and not the cell, whose units may just have been swapped for
        // the file.
        KeepStoredText_(value, bytes.data(), bytes.size());
    }
    file->Write(cell.data(), std::uint64_t(w) * (id - 1), w);
    return w;
}

namespace {

// The value takes the text `bytes` decode to, unless it holds it already.
void PutDecoded(StringStorageForm& form, Value_string& value, char const* bytes, std::size_t length) {
    std::u16string const& text = form.Decode(bytes, static_cast<std::uint32_t>(length));
    if (std::u16string_view(text) == std::u16string_view(value.get_Text(), value.get_Length())) return;
    value.put_String(text.data(), text.data() + text.size());
}

}  // namespace

void ZString::KeepStoredText_(I_Value const* written, char const* bytes, std::size_t length) {
    // A code page may lack a character (it stores its substitute) and a text
    // may not fit the field's bytes (it is cut). The index keys and whatever
    // reads the buffer next must see the record as stored, not as written:
    // a key placed by the written text would sit out of order among keys
    // read back from the records.
    if (written != mpValue.get() || !mStorageForm.get_IsEightBit()) return;
    if (Value_string* s = AsString(mpValue.get())) PutDecoded(mStorageForm, *s, bytes, length);
}

void ZString::TakeStoredText(I_Value& value) {
    mGone.Check();
    if (!mStorageForm.get_IsEightBit() || value.get_IsNull()) return;
    Value_string* s = AsString(&value);
    if (!s) return;
    // The same round trip a write and a read would make, done without touching the file. UTF-16
    // fields and NULLs have already left above.
    std::string const& bytes = ConvertToStorageEncoding(value, StoredBytes_());
    PutDecoded(mStorageForm, *s, bytes.data(), bytes.size());
}

void ZString::ClearStored_() {
    // Cells of the old width would be misread at the new offsets, so the file is emptied. The null
    // bits are in a file of their own and are set again as each record is written.
    if (I_LogicalFile* file = mpStorage ? mpStorage->get_File() : nullptr) file->put_Length(0, true);
}

void ZString::RewriteColumn_(std::function<void()> const& change) {
    I_TableEx* table = get_TableEx();
    RecID count = table ? table->get_PhysicalRecordCount() : 0;
    bool stored = mpStorage && mpStorage->get_File() && !get_IsMethod();
    // An empty optional marks a NULL, which must stay distinct from an empty text. The whole
    // column is held in memory until it is written back.
    std::vector<std::optional<std::u16string>> texts;
    if (stored) {
        texts.reserve(count);
        // A separate value, so that the walk leaves the field's own buffer untouched.
        smart_ptr<I_Value> v = mpValue->Clone(false);
        for (RecID id = 1; id <= count; ++id) {
            ReadValue(id, v.get());
            Value_string* s = AsString(v.get());
            if (v->get_IsNull() || !s)
                texts.emplace_back();
            else
                texts.emplace_back(std::u16string(s->get_Text(), s->get_Length()));
        }
    }
    // Must stand between the two loops: the reads need the old width and encoding, the writes the
    // new ones. With nothing stored, this is the only step.
    change();
    if (!stored) return;
    ClearStored_();
    // Cloned again because `change` may have resized the field's value.
    smart_ptr<I_Value> v = mpValue->Clone(false);
    for (RecID id = 1; id <= count; ++id) {
        auto const& t = texts[id - 1];
        if (t) {
            v->put_IsNull(false);
            v->put_String(t->data(), t->data() + t->size());
        } else {
            v->put_IsNull(true);
        }
        WriteValue(id, v.get());
    }
}

// ---- schema ------------------------------------------------------------------------

void ZString::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    Field_Imp::CollectProperties(flags, container);
    if (ReadFlagProperty_(kProp_ByWords)) flags |= kFieldIndexByWords;
    if (ReadFlagProperty_(kProp_IndexHashed)) flags |= kFieldIndexHashed;
    // The length comes from the schema record, not from mMaxLength, which may not have been set
    // from it yet.
    container.Add(smart_ptr<I_Property>(new Prop_MaxLen(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_MaxLength))));
}

void ZString::Check_AllFlags_Presented_In_Schema() {
    Field_Imp::Check_AllFlags_Presented_In_Schema();
    if (ReadFlagProperty_(kProp_ByWords) != CheckFlags(kFieldIndexByWords))
        throw xFieldError(0x8050F, mName, String("IndexByWords"));
    if (mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_MaxLength) != get_MaxLength())
        throw xFieldError(0x8050F, mName, String("MaxLength"));
}

void ZString::ReadProperties() {
    if (!mSchema) return;
    // Keeps FinishCreate from giving the field its database's locale while the schema is being
    // read; it is cleared on failure as well, so that later creation steps behave normally.
    mReadingSchema = true;
    try {
        Field_Imp::ReadProperties();
    } catch (...) {
        mReadingSchema = false;
        throw;
    }
    mReadingSchema = false;
    bool ownSettings = Localizable_Imp::ReadProperties(smart_ptr<I_Schema>(mSchema));
    MakeConvertValue();
    // The index was made with the settings the field had before; only a
    // locale, encoding or collation of its own calls for another. One that
    // waits for its first use is made with the settings read.
    if (ownSettings && mpStorage && !mpStorage->get_FilesDeferred() && mpStorage->get_IndexFile(false))
        mpStorage->RemakeIndexInstance();
    long long styleID = mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_IndexStyleID);
    if (get_Indexed() && styleID != 0) {
        I_TableEx* table = get_TableEx();
        I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
        if (db) put_IndexStyle(db->get_IndexStyle(static_cast<std::uint32_t>(styleID)));
    }
}

void ZString::WriteProperties() {
    if (!mSchema) return;
    // For a temporary table the change is only noted, and no property reaches the schema.
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Localizable_Imp::WriteProperties(smart_ptr<I_Schema>(mSchema));
    Field_Imp::WriteProperties();
    mSchema->SetProperty(mSchemaObjectID, kProp_MaxLength, static_cast<long long>(mMaxLength), true);
    // The same rule as in StoreIndexStyleID_: a temporary style is stored as 0.
    long long id = mIndexStyle && !mIndexStyle->get_IsTemporary() ? mIndexStyle->get_ID() : 0;
    mSchema->SetProperty(mSchemaObjectID, kProp_IndexStyleID, id, true);
}

void ZString::WriteProperties_Flags() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    Field_Imp::WriteProperties_Flags();
    mSchema->SetProperty(mSchemaObjectID, kProp_ByWords, CheckFlags(kFieldIndexByWords) ? 1LL : 0LL, true);
}

}  // namespace orx
