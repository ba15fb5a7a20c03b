// Field_Imp: the value buffer of the current record, per-record reads and
// writes through the storage master, undo and defaults.
#include <algorithm>
#include <string_view>

#include "database/i_schema.h"
#include "fields/field_imp.h"
#include "fields/join_column.h"
#include "fields/straight_cell_write.h"
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/objects/assign_to_value.h"
#include "kernel/process/client_context.h"
#include "kernel/objects/compile_expression.h"
#include "kernel/objects/set_dependency.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "schema/routines/i_method.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/convert_value.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/strings/type_names.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx {

void Field_Imp::MakeValue(std::uint32_t type, std::uint16_t flags, I_PropertyContainer const*) {
    mpValue = internal::CreateValue(type, (flags & kFieldNullable) ? internal::kValueNullable : 0);
    if (!mpValue) throw xFieldError(0x8050A, mName, TypeCode2String(type, "en_US"));
    mpPrevValue = mpValue->Clone(false);
    BindValueToColumn();
}

void Field_Imp::MakeNullableForOuterJoin() {
    auto flags = static_cast<std::uint16_t>((mpStorage ? mpStorage->get_FlagWord() : 0) | kFieldNullable);
    MakeValue(get_Type(), flags, get_Properties().get());
    MakeNewStorageMaster();
    put_NullableForOuterJoin(true);
}

void Field_Imp::AdoptValue() {
    smart_ptr<I_Value> oldDefault = mpDefaultValue;
    MakeValue(get_Type(), mpStorage ? mpStorage->get_FlagWord() : 0, get_Properties().get());
    MakeNewStorageMaster();
    if (oldDefault) {
        smart_ptr<I_Value> d = mpValue->Clone(false);
        mpDefaultValue = ConvertValue(*oldDefault, *d) ? d : nullptr;
    }
}

I_Value* Field_Imp::get_ValuePtr(EValueAccess access) {
    mGone.Check();
    if (access == kValueAccessUpdate) {
        if (!mIsDirty) mpPrevValue->Assign(*mpValue);
        mValueMode = kValueAccessUpdate;
    } else {
        mValueMode = kValueAccessNew;
    }
    // Asked of this class itself: the caller holds the serialisation, and
    // each value a statement hands a column comes here.
    Field_Imp::put_IsDirty(true);
    mNullRequested = false;
    return mpValue.get();
}

void Field_Imp::put_Value(I_Value const& value) { get_ValuePtr(kValueAccessUpdate)->Assign(value); }

void Field_Imp::put_IsNull(bool isNull, EValueAccess access) {
    mGone.Check();
    if (mpValue->get_IsNull() != isNull) get_ValuePtr(access)->put_IsNull(isNull);
    mNullRequested = isNull && !mpValue->get_IsNullable();
}

bool Field_Imp::get_IsDirty() const {
    // The flag first: a stored field's answer takes no calls through the
    // serialised interface (the cursor asks it of each column a run).
    if (Field_Imp::get_IsMethod() && IsCustomerMethod(this)) {
        smart_ptr<I_Method> m = get_Method();
        return m && m->get_IsDirty();
    }
    return mIsDirty;
}

void Field_Imp::put_IsDirty(bool dirty) {
    mGone.Check();
    mIsDirty = dirty;
    if (!dirty) {
        mValueMode = kValueAccessNone;
        mNullRequested = false;
    }
}

bool Field_Imp::CheckIfNewValueDiffer() const {
    // A collation takes texts as equal whose units differ ("a" U+0300 and
    // "à", a soft hyphen, case under a weak strength): the record still has
    // to store the new units, so texts differ by units.
    auto const* text = static_cast<Value_string const*>(mpValue->QueryInterface(IID_Value_string));
    auto const* prev = static_cast<Value_string const*>(mpPrevValue->QueryInterface(IID_Value_string));
    if (text && prev) {
        if (text->get_IsNull() || prev->get_IsNull()) return text->get_IsNull() != prev->get_IsNull();
        return std::u16string_view(text->get_Text(), text->get_Length()) !=
               std::u16string_view(prev->get_Text(), prev->get_Length());
    }
    return mpValue->Compare(*mpPrevValue, kCompareOwn) != 0;
}

thread_local Field_Imp const* Field_Imp::tRecordReadOf = nullptr;

bool Field_Imp::JoinRowToRecord(RecID& id) const {
    if (mJoinColumnIndex == 0 || id == 0) return true;
    JoinColumn column = JoinColumn::Of(*this);
    if (!column) return true;
    id = column.RecordOf(id);
    return id != 0;
}

std::uint32_t Field_Imp::ReadValue(RecID id) {
    mGone.Check();
    std::uint32_t n = mpStorageMaster ? mpStorageMaster->ReadValue(id, mpValue.get()) : 0;
    mValueMode = kValueAccessNone;
    mStatistics.Increment(Field_Statistics::kReads);
    return n;
}

std::uint32_t Field_Imp::ReadValue(RecID id, I_Value* value) const {
    mGone.Check();
    mStatistics.Increment(Field_Statistics::kReads);
    return mpStorageMaster ? mpStorageMaster->ReadValue(id, value) : 0;
}

bool Field_Imp::PrefetchNullBit_(RecID id) const noexcept {
    // Files still waiting for their first use are not opened by a hint.
    if (id == 0 || mJoinColumnIndex != 0 || mGone.get_IsGone() || !mpStorage || mpStorage->get_FilesDeferred())
        return false;
    if (FileOfBits* nf = mpStorage->get_NullFile()) nf->Prefetch(nf->get_HeaderSize() + (id - 1) / 8);
    return true;
}

void Field_Imp::PrefetchCell(RecID id) const noexcept {
    if (PrefetchNullBit_(id) && mpStorageMaster && mpValue) mpStorageMaster->PrefetchCell(id, mpValue->get_StorageSize());
}

void Field_Imp::CheckCellToWrite_(RecID id) const {
    // A calculated field stores nothing; a field of no table has no records to check.
    // Asked of this class itself: a write holds the serialisation already,
    // and every cell written asks.
    if (Field_Imp::get_IsMethod()) return;
    I_TableEx const* table = Field_Imp::get_TableEx();
    if (!table || StRecordCounted::Covers(table, id) || (id != 0 && id <= table->get_PhysicalRecordCount())) return;
    ThrowNoRecord_(id);
}

void Field_Imp::ThrowNoRecord_(RecID id) const {
    I_TableEx const* table = get_TableEx();
    throw xTableError(0x70504, String() << static_cast<unsigned int>(id), table ? table->get_Name() : String());
}

std::uint32_t Field_Imp::WriteValue(RecID id) {
    mGone.Check();
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    StCellWrite const write(*this, id, mpValue.get());
    std::uint32_t n = mpStorageMaster ? mpStorageMaster->WriteValue(id, mpValue.get()) : 0;
    mValueMode = kValueAccessNone;
    mStatistics.Increment(Field_Statistics::kWrites);
    return n;
}

std::uint32_t Field_Imp::WriteValue(RecID id, I_Value const* value) {
    mGone.Check();
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(id);
    StCellWrite const write(*this, id, value);
    std::uint32_t n = mpStorageMaster ? mpStorageMaster->WriteValue(id, value) : 0;
    mStatistics.Increment(Field_Statistics::kWrites);
    return n;
}

bool Field_Imp::get_WritesCellBytes() const {
    // Only a table's own record operation writes without a word to the
    // table each cell (see StCellWrite).
    return StTableWritesCells::get_IsActive() && !Field_Imp::get_IsMethod() && ValueBytesFile_();
}

bool Field_Imp::WriteCellBytes(std::uint32_t const* ids, char const* cells, std::uint8_t const* nulls,
                               std::size_t count) {
    mGone.Check();
    if (count == 0 || !get_WritesCellBytes()) return false;
    CheckEncryptionKey_();
    CheckWritable_();
    CheckCellToWrite_(*std::max_element(ids, ids + count));
    if (!mpStorageMaster->WriteCellBytes(ids, cells, nulls, count, mpValue->get_StorageSize())) return false;
    mStatistics.counters[Field_Statistics::kWrites] += count;
    return true;
}

std::uint32_t Field_Imp::ReadPrevValue(RecID id) {
    mGone.Check();
    std::uint32_t n = ReadValue(id, mpPrevValue.get());
    mStatistics.Increment(Field_Statistics::kReads);
    return n;
}

smart_ptr<I_Value> Field_Imp::LoadOldValue(RecID id) {
    mGone.Check();
    I_TableEx* table = get_TableEx();
    smart_ptr<I_TableStorage> ts = table ? table->get_Storage() : nullptr;
    if (mIsDirty || id == 0 || !ts || !ts->get_RecordExists(id)) return mpPrevValue;
    if (get_IsMethod()) {
        smart_ptr<I_Method> m = get_Method();
        if (m) {
            m->UsePrevValues(true);
            try {
                m->Evaluate(id, mpPrevValue.get());
            } catch (...) {
                // The previous value keeps what it held.
            }
            m->UsePrevValues(false);
        }
    } else {
        ReadValue(id, mpPrevValue.get());
    }
    return mpPrevValue;
}

void Field_Imp::OnDeleteRecord(RecID) {
    mGone.Check();
    mpValue->put_IsNull(true);
}

void Field_Imp::OnDeleteRecords(BitSet const& records) {
    mGone.Check();
    if (!records.get_IsEmpty()) mpValue->put_IsNull(true);
}

bool Field_Imp::ReadNullBit_(RecID id) const {
    FileOfBits* nf = mpStorage ? mpStorage->get_NullFile() : nullptr;
    if (!nf || id == 0) return false;
    std::uint64_t length = nf->get_Length();
    std::uint64_t bits = length > nf->get_HeaderSize() ? (length - nf->get_HeaderSize()) * 8 : 0;
    if (id > bits) return false;
    return (nf->Read_uchar(nf->get_HeaderSize() + (id - 1) / 8) >> ((id - 1) % 8)) & 1;
}

void Field_Imp::UndoInsert(RecID) {
    mGone.Check();
    if (get_IsMethod()) return;
    I_TableEx* table = get_TableEx();
    if (mpStorage && table) mpStorage->SetRecordCount(table->get_PhysicalRecordCount());
    mValueMode = kValueAccessNew;
}

void Field_Imp::UndoUpdate(RecID id) {
    mGone.Check();
    WriteValue(id, mpPrevValue.get());
    mValueMode = kValueAccessUpdate;
}

// ---- defaults ---------------------------------------------------------------

void Field_Imp::SetBlank(EValueAccess access) {
    mGone.Check();
    EValueAccess a = access == kValueAccessNew ? kValueAccessNew : kValueAccessUpdate;
    if (mpDefaultValue) {
        get_ValuePtr(a)->Assign(*mpDefaultValue);
    } else if (!mDefaultExpression.isEmpty()) {
        EvaluateDefaultExpr(get_ValuePtr(a));
    } else {
        put_IsNull(true, a);
    }
}

void Field_Imp::AssignDefault() {
    mGone.Check();
    if (mpDefaultValue)
        put_Value(*mpDefaultValue);
    else if (!mDefaultExpression.isEmpty())
        EvaluateDefaultExpr(get_ValuePtr(kValueAccessUpdate));
}

void Field_Imp::put_DefaultValue(I_Value const* value) {
    mGone.Check();
    if (!mDefaultExpression.isEmpty()) {
        mDefaultExpression = String();
        if (mSchema) {
            if (IsTableTemporary_())
                NoteTemporaryChange_();
            else
                WriteDefaultExprProperty();
        }
    }
    mpDefaultValue = value ? value->Clone(true) : nullptr;
    if (mSchema) {
        if (IsTableTemporary_())
            NoteTemporaryChange_();
        else
            WriteDefaultValueProperty();
    }
}

void Field_Imp::put_DefaultExpression(String const& text) {
    mGone.Check();
    if (mpDefaultValue) {
        mpDefaultValue = nullptr;
        if (mSchema) {
            if (IsTableTemporary_())
                NoteTemporaryChange_();
            else
                WriteDefaultValueProperty();
        }
    }
    mDefaultExpression = text;
    mpDefaultExprTree = nullptr;
    if (!text.isEmpty()) CompileDefaultExpr();
    if (mSchema) {
        if (IsTableTemporary_())
            NoteTemporaryChange_();
        else
            WriteDefaultExprProperty();
    }
}

void Field_Imp::CompileDefaultExpr() {
    mpDefaultExprTree = nullptr;
    String warning("Default expression compilation failed - ");
    warning << mDefaultExpression;
    smart_ptr<ArrayOfPtrs<I_Goods*>> goods;
    smart_ptr<I_ENode> tree;
    try {
        tree = CompileExpression(get_TableEx(), mDefaultExpression, goods);
    } catch (xException const&) {
        LogWarning("Default expression", warning, true);
        throw;
    }
    // A default may use constants, functions and sequences, no field of
    // the record it fills.
    if (!tree || tree->is_fieldDependent()) {
        LogWarning("Default expression", warning, true);
        throw xFieldError(0x80514, mName, warning);
    }
    RemoveAllGoods(kObjectKind_Sequence);
    if (goods && goods->get_Count() > 0) SetDependency(this, goods.get());
    mpDefaultExprTree = tree;
}

bool Field_Imp::get_IsDefaultExpressionCorrect() {
    mGone.Check();
    if (mpDefaultExprTree) return true;
    if (mDefaultExpression.isEmpty()) return false;
    try {
        CompileDefaultExpr();
    } catch (...) {
        // Only the answer tells.
    }
    return mpDefaultExprTree != nullptr;
}

void Field_Imp::EraseDefaultExprTree() {
    mpDefaultExprTree = nullptr;
    RemoveAllGoods(kObjectKind_Sequence);
}

void Field_Imp::NotifyAllGoods() {
    if (!mpDefaultExprTree && !mDefaultExpression.isEmpty()) {
        try {
            CompileDefaultExpr();
        } catch (xException const&) {
            // The notice goes on: a goods must hear of the change either way.
        }
    }
    Consumer_Imp::NotifyAllGoods();
}

void Field_Imp::EvaluateDefaultExpr(I_Value* value) {
    if (!mpDefaultExprTree) CompileDefaultExpr();
    if (I_TableEx* table = get_TableEx())
        if (I_DatabaseEx* db = table->get_DatabaseEx())
            SetCurrentDb(static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)));
    // The value's null flag is the expression's, whatever the value held
    // before: putting an empty text leaves a NULL value NULL.
    value->put_IsNull(false);
    AssignToValue(value, mpDefaultExprTree.get(), 0, false);
    if (mpDefaultExprTree && mpDefaultExprTree->is_null()) value->put_IsNull(true);
}

smart_ptr<I_Value> Field_Imp::get_DefaultValueEx() {
    if (mpDefaultValue) return mpDefaultValue;
    if (mDefaultExpression.isEmpty()) return nullptr;
    smart_ptr<I_Value> v = mpValue->Clone(false);
    EvaluateDefaultExpr(v.get());
    return v;
}

void Field_Imp::WriteDefaultValueProperty() {
    if (!mSchema) return;
    // A long text's whole default: a plain property would keep its head.
    SetTextProperty_(kProp_DefaultValue, mpDefaultValue ? mpDefaultValue->get_String(-1) : String());
}

void Field_Imp::WriteDefaultExprProperty() {
    if (!mSchema) return;
    SetTextProperty_(kProp_DefaultExpr, mDefaultExpression);
}

void Field_Imp::ReadDefaultValueProperty() {
    if (!mSchema) return;
    String text = ReadTextProperty_(kProp_DefaultValue);
    if (text.isEmpty()) return;
    if (!mpDefaultValue) mpDefaultValue = mpValue->Clone(false);
    // Bytes are kept as the hex text their value gives: putting that text
    // would store its characters as the bytes.
    if (mpDefaultValue->get_Category() == vcBinaryType) {
        if (auto* binary = static_cast<I_ValueBinary*>(mpDefaultValue->QueryInterface(IID_I_ValueBinary))) {
            std::vector<std::uint8_t> const bytes = DataFromHexString(text.toUtf8());
            binary->put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            return;
        }
    }
    mpDefaultValue->put_String(text);
}

void Field_Imp::ReadDefaultExprProperty() {
    if (!mSchema) return;
    mDefaultExpression = ReadTextProperty_(kProp_DefaultExpr);
}

}  // namespace orx
