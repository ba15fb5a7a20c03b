// Field nodes: loading, the typed accessors, assignment, the factory.
#include "expressions/field_nodes/enode_field.h"

#include <vector>

#include "expressions/dump_helpers.h"
#include "expressions/enode_array.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/environment.h"
#include "expressions/field_nodes/field_cell_run.h"
#include "fields/i_fld_array.h"
#include "fields/blob/blob_bytes.h"
#include "kernel/text/collator_units.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/i_trigger.h"
#include "tables/i_table_ex.h"
#include "tables/trigger_row.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/containers/node_registry.h"
#include "zshared/values/value_string.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_factory.h"

namespace orx {

// Dates, times and date-times get kinds of their own although Factory reads their buffers as plain
// integers: code 16 answers kDate here and is stored as int. A code not listed gives kNull. Array
// fields ask the same table for the kind of their items, so a new code belongs both here and in
// Factory.
std::uint32_t FieldResultType(std::uint32_t code) {
    switch (code) {
        case 2: case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11:
        case 28: case 29: case 30: case 33: case 34:
            return I_ENode::kInt;
        case 12: case 13: case 15: return I_ENode::kDouble;
        case 16: return I_ENode::kDate;
        case 17: return I_ENode::kTime;
        case 18: return I_ENode::kDateTime;
        case 19: case 20: case 21: case 22: case 24: return I_ENode::kString;
        case 37: return I_ENode::kMoney;
        case 38: return I_ENode::kVariant;
        case 39: return I_ENode::kArray;
        default: return I_ENode::kNull;
    }
}

// ---- construction ----------------------------------------------------------------

ENode_Field::ENode_Field(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field, ETriggerReferencing referencing)
    : ENode(kNodeField), mTriggerReferencing(referencing), mDescription(std::move(description)) {
    mLengthType = 1;
    // Bind sets the current field and the value buffer. The home field is kept apart, because
    // put_Field may later bind the node elsewhere and CleanUp and the copy constructor go back to
    // the home field.
    Bind(field);
    mHomeField = field;
    mHomeFieldHeld = smart_ptr<I_FieldEx>(field);
    if (field) {
        mResultType = FieldResultType(field->get_Type());
        // The length is taken from the field's own value, not from the node's buffer, which for a
        // BLOB is a binary value of another type.
        if (smart_ptr<I_Value> v = field->get_Value()) mMaxLength = v->get_MaxChars();
    }
}

// Delegates the whole set-up to the other constructor; the table name is kept for showing and
// takes no part in binding or reading.
ENode_Field::ENode_Field(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field, String const& tableName,
                         ETriggerReferencing referencing)
    : ENode_Field(std::move(description), field, referencing) {
    // Qualified and unqualified references are one kind of node, so that
    // comparisons of trees and type tests treat them alike.
    mShownTableName = tableName;
}

ENode_Field::ENode_Field(ENode_Field const& other)
    : ENode(other),
      mJoinColumnIndex(other.mJoinColumnIndex),
      mShownTableName(other.mShownTableName),
      mTriggerReferencing(other.mTriggerReferencing),
      mOwnValue(false),
      mRollupIndex(other.mRollupIndex),
      mOfNoType(other.mOfNoType) {
    // The copy binds to the home field, so a copy of a node that put_Field moved to a join result
    // starts at the original column. Position, previous-values mode, the no-record mark and any
    // cell run are not taken over and start at their defaults.
    Bind(other.mHomeField);
    mHomeField = other.mHomeField;
    mHomeFieldHeld = other.mHomeFieldHeld;
    if (other.mDescription) {
        ENode_Field_Desc* source = other.mDescription.get();
        smart_ptr<I_ENode> copy = CopyThroughRegistry<I_ENode>(static_cast<I_ENode*>(source),
                                                              [source] { return source->CloneORX(); });
        // The cast leaves the description null if the registry answers a node of another class.
        // The local copy holds its reference until the member has taken its own.
        mDescription = dynamic_cast<ENode_Field_Desc*>(copy.get());
    }
}

// Defined here because the header only forward declares FieldCellRun, and destroying the
// unique_ptr to it needs the complete type.
ENode_Field::~ENode_Field() = default;

bool ENode_Field::get_ReadsStoredCells() const {
    // Trigger references and values of its own read no records.
    if (!mField || !mValue || mOwnValue || mUsePrevValues || mTriggerReferencing != kTriggerRefNone) return false;
    smart_ptr<I_Value> own = mField->get_Value();
    // Stored cells can be taken as they are only when buffer and field value have the same width;
    // a BLOB's byte buffer, for one, has nothing to do with the width of the chain number in the
    // cell.
    return own && mValue->get_StorageSize() == own->get_StorageSize();
}

bool ENode_Field::BeginCellRun() {
    if (mRun) return true;
    if (!get_ReadsStoredCells()) return false;
    // Make may answer null for a field it cannot run over. mRun is set only after that test, so a
    // refusal leaves the node reading record by record.
    std::unique_ptr<FieldCellRun> run = FieldCellRun::Make(mField);
    if (!run) return false;
    mRun = std::move(run);
    return true;
}

void ENode_Field::EndCellRun() { mRun.reset(); }

bool ENode_Field::TextInRun(RecID id, std::u16string_view& text) {
    if (!mRun || id == 0 || mLoading || !mRun->get_HoldsTexts()) return false;
    // The position and the null flag move as in a normal load, but the value buffer still holds
    // what an earlier read put there. Until the next load, take the value from text and not from
    // the buffer.
    mCurrentRecID = id;
    mIsNull = mRun->ReadText(id, text);
    return true;
}

// Replaces field, held reference, byte mode and buffer together, since a load relies on the
// buffer's type fitting the field. Without a field the buffer is null too, and loads then answer
// NULL.
void ENode_Field::Bind(I_FieldEx* field) {
    mField = field;
    mFieldHeld = smart_ptr<I_FieldEx>(field);
    mBytes = field && IsBlobOrPicture(*field);
    if (mBytes) {
        // The field's value is its chain's number; the node reads the bytes.
        mValue = internal::CreateValue_Raw(kTypeVarBinary, internal::kValueNullable, 0);
        return;
    }
    smart_ptr<I_Value> v = field ? field->get_Value() : nullptr;
    // The node needs a buffer of its own: loads and own-value assignments write into mValue and
    // must not change the field's record buffer.
    mValue = v ? v->Clone(false) : nullptr;
}

void ENode_Field::LoadCurrentBytes() {
    std::string bytes;
    // A failed read passes null, which stores NULL. A successful read of no bytes passes a pointer
    // to an empty string and stores a value of length 0, so the two stay apart.
    PutBytes(ReadBlobBytes(*mField, bytes) ? &bytes : nullptr);
}

void ENode_Field::PutBytes(std::string const* bytes) {
    if (!bytes) {
        mValue->put_IsNull(true);
        return;
    }
    // The interface pointer is used untested, so this may be called only in byte mode, where Bind
    // has created a binary buffer. The callers test mBytes first.
    static_cast<I_ValueBinary*>(mValue->QueryInterface(IID_I_ValueBinary))
        ->put_Data(reinterpret_cast<std::uint8_t const*>(bytes->data()), static_cast<std::uint32_t>(bytes->size()));
}

smart_ptr<ENode_Field> ENode_Field::Factory(smart_ptr<ENode_Field_Desc> d, I_FieldEx* f, ETriggerReferencing r) {
    if (!f) return nullptr;
    // The template argument must match the field's stored form, because StoredAs copies sizeof(T)
    // bytes from the start of the buffer. Choosing long long for a field stored as int would read
    // past its value.
    switch (f->get_Type()) {
        case 2: return new ENode_TypeField<bool>(d, f, r);
        case 3: case 33: return new ENode_TypeField<unsigned char>(d, f, r);
        case 4: return new ENode_TypeField<short>(d, f, r);
        case 5: case 34: return new ENode_TypeField<unsigned short>(d, f, r);
        case 6: case 8: case 16: return new ENode_TypeField<int>(d, f, r);
        case 7: case 9: case 17: case 28: case 30: return new ENode_TypeField<unsigned int>(d, f, r);
        case 10: case 18: return new ENode_TypeField<long long>(d, f, r);
        case 12: return new ENode_TypeField<float>(d, f, r);
        case 13: case 15: return new ENode_TypeField<double>(d, f, r);
        // These have their own class because a stored value above the signed range has to be
        // turned back to unsigned before it becomes a double.
        case 11: case 29: return new ENode_ULLongField(d, f, r);
        case 19: case 20: case 21: case 22: return new ENode_StringField(d, f, r);
        case 24: return new ENode_TextField(d, f, r);
        case kTypeBLOB:
        case kTypePicture:
            if (r == kTriggerRefOld) throw xFeatureError(kErrFeatureNotSupported, "Using OLD alias against BLOB field");
            return new ENode_BlobField(d, f, r);
        case 37: return new ENode_MoneyField(d, f, r);
        case 39: return new ENode_ArrayField(d, f, r);
        default:
            if (r == kTriggerRefOld) throw xFeatureError(kErrFeatureNotSupported, "Using OLD alias against BLOB field");
            return new ENode_Field(d, f, r);
    }
}

// CopySelf is virtual, so the copy has the class of the node and keeps its typed accessors;
// subclasses override that and not Clone.
smart_ptr<I_Node> ENode_Field::Clone() { return smart_ptr<I_Node>(CopySelf()); }

// ---- loading ------------------------------------------------------------------------

void ENode_Field::LoadValueFromField(RecID id) {
    if (mLoading) {
        mLoading = false;
        return;
    }
    if (!mField || !mValue) {
        // Only an unresolved reference has no field; it reads as NULL.
        mIsNull = true;
        return;
    }
    if (mRun && id != 0) {
        // Set up by BeginCellRun only for plain reads of a record.
        mCurrentRecID = id;
        mIsNull = mRun->Read(id, *mValue);
        return;
    }
    mLoading = true;
    mCurrentRecID = id;
    try {
        // The order of the cases decides which row is read: previous values first, then the NEW
        // row of the fired trigger, then a BLOB's current bytes, then the record buffer, and last
        // the record named by id.
        if (mUsePrevValues || mTriggerReferencing == kTriggerRefOld) {
            std::uint32_t type = mField->get_Type();
            if (id == 0 && mTriggerReferencing == kTriggerRefOld && (type == kTypeRecID || type == kTypeOID)) {
                if (smart_ptr<I_Value> v = mField->get_Value()) mValue->Assign(*v);
            } else if (mTriggerReferencing == kTriggerRefOld) {
                // The table read the old row before it fired the trigger; the
                // record a statement of the body walks is no row of its, and
                // one it changes takes the previous values over.
                if (I_Value const* row = StTriggerRow::OldValueOf(mField))
                    mValue->Assign(*row);
                else if (smart_ptr<I_Value> v = mField->LoadOldValue(0))
                    mValue->Assign(*v);
            } else {
                if (smart_ptr<I_Value> v = mField->LoadOldValue(id)) mValue->Assign(*v);
            }
        } else if (I_Value const* row = mTriggerReferencing == kTriggerRefNew ? StTriggerRow::NewValueOf(mField)
                                                                                 : nullptr) {
            mValue->Assign(*row);
        } else if (std::string const* kept = nullptr;
                   mBytes && mTriggerReferencing == kTriggerRefNew && StTriggerRow::NewBytesOf(mField, kept)) {
            // A null pointer in kept stores NULL.
            PutBytes(kept);
        } else if (mBytes && (id == 0 ? !mOwnValue : mTriggerReferencing == kTriggerRefNew)) {
            // Reached for a BLOB at id 0 outside own-value mode, and for a NEW reference at any
            // id. At id 0 in own-value mode a BLOB falls through to the next case, which leaves
            // its buffer alone.
            LoadCurrentBytes();
        } else if (id == 0) {
            // In own-value mode an id of 0 keeps the buffer. After put_CurrentRecID(7), which
            // loads record 7 and sets the mode, long_val(0) answers the value of record 7 and not
            // the one in the table's record buffer.
            if (!mOwnValue)
                if (smart_ptr<I_Value> v = mField->get_Value()) mValue->Assign(*v);
        } else if (mTriggerReferencing == kTriggerRefNew) {
            if (smart_ptr<I_Value> v = mField->get_Value()) mValue->Assign(*v);
        } else if (mReadsRecord) {
            mField->ReadRecordValue(id, mValue.get());
        } else {
            mField->ReadValue(id, mValue.get());
        }
    } catch (...) {
        // Without this a throwing read would leave the flag set, and the next load would return at
        // once with the old buffer and null flag.
        mLoading = false;
        throw;
    }
    // The no-record mark counts only at id 0 in own-value mode; a read that names a record takes
    // the null flag from the value alone.
    mIsNull = mValue->get_IsNull() || (id == 0 && mOwnValue && mNoRecord);
    mLoading = false;
}

I_Value* ENode_Field::GetRealValue() const {
    if (!mValue) return nullptr;
    if (auto* variant = static_cast<I_ValueVariant*>(mValue->QueryInterface(IID_I_ValueVariant))) {
        // The held value lives in the variant, which the buffer keeps.
        smart_ptr<I_Value> held = variant->get_HeldValue();
        // An empty variant answers the buffer itself. The caller gets no reference, so the pointer
        // should not be kept across the next load.
        return held ? held.get() : mValue.get();
    }
    return mValue.get();
}

// ---- texts and values ----------------------------------------------------------------

char16_t* ENode_Field::str_val(RecID id, char16_t* buffer, int length) {
    // Loads before looking at the buffer, so a call without one still moves the node to the record
    // and sets the null flag.
    LoadValueFromField(id);
    if (buffer == nullptr || length < 1) return buffer;
    I_Value* v = mIsNull ? nullptr : GetRealValue();
    if (!v) {
        buffer[0] = 0;
        return buffer;
    }
    // One unit is kept back for the terminator: a length of 1 asks for no characters. The result
    // points to the end of the text, so NULL and a failed conversion, which answer buffer itself,
    // read as a text of length 0.
    char16_t* end = v->get_String(buffer, length - 1);
    if (end == nullptr) {
        buffer[0] = 0;
        return buffer;
    }
    return end;
}

std::unique_ptr<String> ENode_Field::str_val(RecID id, int limit) {
    LoadValueFromField(id);
    I_Value* v = mIsNull ? nullptr : GetRealValue();
    if (!v) return nullptr;
    return std::make_unique<String>(v->get_String(limit));
}

smart_ptr<I_ValueVariant> ENode_Field::variant_val(RecID id) {
    LoadValueFromField(id);
    if (mIsNull || !mValue) return nullptr;
    // Null when the buffer is no variant. Otherwise the result refers to the node's own buffer,
    // and the next load changes what the caller sees.
    return static_cast<I_ValueVariant*>(mValue->QueryInterface(IID_I_ValueVariant));
}

smart_ptr<I_Value> ENode_Field::toValue() {
    LoadValueFromField(mCurrentRecID);
    // Hands out the node's buffer and not a copy. A NULL comes back as a value whose null flag is
    // set, unlike str_val and variant_val, which answer null pointers.
    return mValue;
}

void ENode_Field::put_CurrentRecID(RecID id) {
    mNoRecord = false;
    // An id of 0 means the position already in mCurrentRecID, which is how the join code calls
    // this. Own-value mode is set after the load: were it set before and both ids 0, the load
    // would keep the old buffer instead of taking the current record's value.
    LoadValueFromField(id != 0 ? id : mCurrentRecID);
    mOwnValue = true;
}

void ENode_Field::Assign(smart_ptr<I_ENode> expression) {
    // The expression is evaluated before the target is chosen. A missing expression and one
    // without a value both assign NULL, to the node's buffer in own-value mode and otherwise to
    // the field, opened for update.
    smart_ptr<I_Value> value = expression ? expression->toValue() : nullptr;
    if (mOwnValue) {
        if (!mValue) return;
        if (value)
            mValue->Assign(*value);
        else
            mValue->put_IsNull(true);
        return;
    }
    if (!mField) return;
    if (value) {
        if (smart_ptr<I_Value> target = mField->get_Value(kValueAccessUpdate)) target->Assign(*value);
    } else {
        mField->put_IsNull(true, kValueAccessUpdate);
    }
}

// ---- what the node reads ---------------------------------------------------------------

smart_ptr<I_TableEx> ENode_Field::get_BaseTable() const {
    return mField ? smart_ptr<I_TableEx>(mField->get_TableEx()) : nullptr;
}

bool ENode_Field::get_IsDirty() const { return mField && mField->get_IsDirty(); }

bool ENode_Field::DependOnAny(smart_ptr<FieldList> fields) const {
    if (!fields || !mField) return false;
    for (std::uint32_t i = 1; i <= fields->get_Count(); ++i)
        if (fields->get_ItemAt(i).get() == mField) return true;
    return false;
}

void ENode_Field::AddParticipatedFields(smart_ptr<FieldList> fields) {
    if (!fields || !mField) return;
    // Lists count from 1 and fields are compared by identity, so several references to one column
    // add it once.
    for (std::uint32_t i = 1; i <= fields->get_Count(); ++i)
        if (fields->get_ItemAt(i).get() == mField) return;
    fields->AddItem(smart_ptr<I_FieldEx>(mField));
}

std::uint32_t ENode_Field::DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const {
    // Set even without a field. In that case maxLength keeps the caller's value and the type
    // answered is 0.
    flags = 1;
    if (!mField) return 0;
    maxLength = mField->get_MaxLength();
    return mField->get_Type();
}

// The bound is that of the value buffer, which limits what a read can return. Other types, and a
// buffer that offers no string interface, answer kNoTextBound.
std::uint32_t ENode_Field::get_TextBound() {
    if (!mField || !mValue) return kNoTextBound;
    std::uint32_t const type = mField->get_Type();
    if (type != kTypeString && type != kTypeVarChar && type != kTypeText) return kNoTextBound;
    auto const* text = static_cast<Value_string const*>(mValue->QueryInterface(IID_Value_string));
    return text ? text->get_MaxChars() : kNoTextBound;
}

String ENode_Field::get_Name() const { return mField ? mField->get_Name() : String(); }

smart_ptr<I_ENode> ENode_Field::get_ArrayIndex() const {
    return mDescription ? mDescription->get_IndexExpression() : nullptr;
}

// ---- preparation and join rows -----------------------------------------------------------

smart_ptr<I_ENode> ENode_Field::Preprocess(Environment* env) {
    // A prepared tree prepared again resolves its columns afresh.
    if (mDescription) return mDescription->Preprocess(env);
    return nullptr;
}

void ENode_Field::CleanUp() {
    // Undoes put_Field for the field pointers; the value buffer remains the one made by the last
    // Bind.
    mField = mHomeField;
    mFieldHeld = mHomeFieldHeld;
}

void ENode_Field::put_Field(I_FieldEx* field) { Bind(field); }

// A join row is an array of record ids, and the join column index counts from 1. With the row 5,
// 0, 9, index 3 positions the node on record 9, while index 2 finds 0 and makes the node NULL. OLD
// and NEW keep to the trigger's row and ignore it.
void ENode_Field::Set_JoinMixedFields_Values(MemPtr<unsigned int>* row) {
    if (mTriggerReferencing == kTriggerRefNew || mTriggerReferencing == kTriggerRefOld) return;
    if (mJoinColumnIndex == 0 || row == nullptr || row->get() == nullptr) return;
    if (mJoinColumnIndex > row->count()) return;
    mCurrentRecID = row->get()[mJoinColumnIndex - 1];
    if (mCurrentRecID != 0) {
        // The row names a record of the column's own table, where a join
        // table's field counts by the join's rows.
        struct ByRecord {
            // Set and cleared by scope, so a read that throws does not leave later loads going
            // through ReadRecordValue.
            bool& flag;
            explicit ByRecord(bool& f) : flag(f) { flag = true; }
            ~ByRecord() { flag = false; }
        } byRecord(mReadsRecord);
        // Loads the id just stored in mCurrentRecID, and clears the no-record mark that an
        // unmatched row before this one may have left.
        put_CurrentRecID(0);
        return;
    }
    if (mValue) mValue->put_IsNull(true);
    mIsNull = true;
    // Both flags are needed: own-value mode stops a read at id 0 from fetching the field's current
    // value, and mNoRecord makes that read NULL even if the buffer cannot hold a NULL.
    mOwnValue = true;
    mNoRecord = true;
}

// ---- assignment in trigger bodies ------------------------------------------------------------

void ENode_Field::Check_Assign_Semantic(Environment* env) const {
    I_Trigger* trigger = env ? env->get_Trigger() : nullptr;
    if (!trigger) throw xFeatureError(kErrFeatureNotSupported, "Assign expression to field outside trigger body");
    switch (trigger->get_TriggerTime()) {
        case kTriggerInsteadOf: throw xTriggerError(0x91504, trigger->get_Name(), String("INSTEAD OF"));
        case kTriggerAfter: throw xTriggerError(0x91504, trigger->get_Name(), String("AFTER"));
        case kTriggerTimeNone: throw xTriggerError(0x91504, trigger->get_Name(), String("NONE"));
        default: break;
    }
    // Trigger times refused above never get here. Of the references, NEW alone passes; OLD and a
    // column written without an alias are both turned down.
    if (mTriggerReferencing != kTriggerRefNew)
        throw xTriggerError(0x91507, trigger->get_Name(), String("OLD"), String("assignment"));
    // The events are a bit mask, so a trigger on insert and delete together is refused as well.
    if (trigger->get_TriggerEvents() & kTriggerDelete)
        throw xTriggerError(0x91507, trigger->get_Name(), String("NEW"), String("on delete"));
}

void ENode_Field::Dump(I_OStream& stream) {
    String line("ENode_Field( ");
    line << get_Name() << " )";
    print(stream, line);
}

// ---- the typed classes -------------------------------------------------------------------------

int ENode_ULLongField::long_val(RecID id) { return static_cast<int>(llong_val(id)); }

long long ENode_ULLongField::llong_val(RecID id) {
    LoadValueFromField(id);
    if (mIsNull) return 0;
    I_Value* v = GetRealValue();
    std::uint64_t bits = 0;
    // Copies the eight stored bytes, which needs no alignment of the buffer. The largest unsigned
    // value thus comes back as -1.
    if (v) std::memcpy(&bits, v->begin(), sizeof(bits));
    return static_cast<long long>(bits);
}

double ENode_ULLongField::double_val(RecID id) {
    long long v = llong_val(id);
    // The cast back to unsigned restores large values: the bits read as -1 give about 1.8e19 and
    // not -1.0.
    return mIsNull ? 0.0 : static_cast<double>(static_cast<unsigned long long>(v));
}

namespace {

// Does not load: the caller runs LoadValueFromField first and passes the null flag that load has
// set. NULL and a missing value give zero.
template <class R, class F>
R ThroughValue(ENode_Field& node, bool isNull, F read) {
    if (isNull) return R{};
    I_Value* v = node.GetRealValue();
    return v ? read(*v) : R{};
}

}  // namespace

int ENode_StringField::long_val(RecID id) {
    LoadValueFromField(id);
    return ThroughValue<int>(*this, mIsNull, [](I_Value& v) { return v.get_Long(); });
}

long long ENode_StringField::llong_val(RecID id) {
    LoadValueFromField(id);
    return ThroughValue<long long>(*this, mIsNull, [](I_Value& v) { return v.get_LLong(); });
}

double ENode_StringField::double_val(RecID id) {
    LoadValueFromField(id);
    return ThroughValue<double>(*this, mIsNull, [](I_Value& v) { return v.get_Double(); });
}

I_Collator* TextValueCollator(I_Value* value) {
    auto* s = dynamic_cast<Value_string*>(value);
    if (!s) return nullptr;
    I_Localizable* localizable = s->get_Localizable();
    I_Collator* collator = localizable ? localizable->get_Collator() : nullptr;
    return collator ? collator : UnitsCollator();
}

I_Collator* ENode_StringField::DefineUsedCollator() {
    // A collator once found is kept for the node's life; a null result is not remembered and is
    // looked up again at the next call.
    if (!mCollator) mCollator = TextValueCollator(mValue.get());
    return mCollator;
}

std::uint32_t ENode_TextField::define_length(RecID id) {
    mCurrentRecID = id;
    if (!mField || !mValue) return 0;
    mField->ReadValue(id, mValue.get());
    // Sets the null flag as a load would, since this reads the record into the buffer without
    // going through LoadValueFromField.
    mIsNull = mValue->get_IsNull();
    return mValue->get_Length();
}

ENode_BlobField::ENode_BlobField(smart_ptr<ENode_Field_Desc> description, I_FieldEx* field,
                                 ETriggerReferencing referencing)
    : ENode_Field(std::move(description), field, referencing) {
    mResultType = kString;
    // A BLOB's length is its record's.
    mLengthType = 2;
    // Drops the length the base constructor took from the field's own value, which is a chain
    // number and says nothing about the size of the bytes.
    mMaxLength = 0;
}

bool ENode_BlobField::ReadBytes(RecID id, std::string& bytes) {
    LoadValueFromField(id);
    // For NULL the caller's string is left as it was; an empty BLOB returns true with an empty
    // string.
    if (mIsNull || !mValue) return false;
    bytes.assign(mValue->begin(), mValue->get_Length());
    return true;
}

// NULL and an empty BLOB both give an empty string, so callers that must tell them apart look at
// mIsNull afterwards.
std::string ENode_BlobField::Text(RecID id) {
    std::string bytes;
    ReadBytes(id, bytes);
    return bytes;
}

long long ENode_BlobField::llong_val(RecID id) {
    std::string const bytes = Text(id);
    // Reads a leading number and ignores the rest: 12abc gives 12, abc gives 0. Numbers out of
    // range stop at the ends of long long, and a zero byte ends the text.
    return mIsNull ? 0 : std::strtoll(bytes.c_str(), nullptr, 10);
}

double ENode_BlobField::double_val(RecID id) {
    std::string const bytes = Text(id);
    return mIsNull ? 0.0 : std::strtod(bytes.c_str(), nullptr);
}

char16_t* ENode_BlobField::str_val(RecID id, char16_t* buffer, int length) {
    std::string const bytes = Text(id);
    if (buffer == nullptr || length < 1) return buffer;
    String const text = String::fromUtf8(bytes);
    // With a length of 4, abcdef gives n = 3: abc and the terminator are written and buffer + 3 is
    // returned. NULL gives n = 0, an empty text.
    int const n = std::min(text.length(), length - 1);
    std::copy(text.c_str(), text.c_str() + n, buffer);
    buffer[n] = 0;
    return buffer + n;
}

std::unique_ptr<String> ENode_BlobField::str_val(RecID id, int limit) {
    std::string const bytes = Text(id);
    if (mIsNull) return nullptr;
    auto text = std::make_unique<String>(String::fromUtf8(bytes));
    // A negative limit means no limit, while 0 gives an empty string and not null.
    if (limit >= 0 && text->length() > limit) text->truncate(limit);
    return text;
}

std::uint32_t ENode_BlobField::define_length(RecID id) {
    std::string const bytes = Text(id);
    // Counts UTF-16 units of the decoded text and not bytes: a letter stored as two UTF-8 bytes
    // counts as 1. This matches the length of the text str_val gives.
    return static_cast<std::uint32_t>(String::fromUtf8(bytes).length());
}

int ENode_MoneyField::long_val(RecID id) {
    LoadValueFromField(id);
    return ThroughValue<int>(*this, mIsNull, [](I_Value& v) { return v.get_Long(); });
}

long long ENode_MoneyField::llong_val(RecID id) {
    LoadValueFromField(id);
    return ThroughValue<long long>(*this, mIsNull, [](I_Value& v) { return v.get_LLong(); });
}

double ENode_MoneyField::double_val(RecID id) {
    LoadValueFromField(id);
    return ThroughValue<double>(*this, mIsNull, [](I_Value& v) { return v.get_Double(); });
}

namespace {

// Null for no field or one without the array interface; the callers turn that into 0.
I_FldArray* ArrayFace(I_FieldEx* field) {
    return field ? static_cast<I_FldArray*>(field->QueryInterface(I_FldArray::kIID)) : nullptr;
}

}  // namespace

std::uint32_t ENode_ArrayField::get_ArrayResultType() const {
    I_FldArray* a = ArrayFace(mField);
    return a ? FieldResultType(a->get_ItemsType()) : 0;
}

std::uint32_t ENode_ArrayField::get_ArrayItemsCount() const {
    I_FldArray* a = ArrayFace(mField);
    return a ? a->get_DimSize() : 0;
}

std::unique_ptr<String> ENode_ArrayField::str_val(RecID id, int limit) {
    LoadValueFromField(id);
    if (mIsNull || !mValue) return nullptr;
    String text = mValue->get_String();
    if (limit >= 0 && text.length() > limit) text.truncate(limit);
    return std::make_unique<String>(text);
}

char16_t* ENode_ArrayField::str_val(RecID id, char16_t* buffer, int length) {
    // The limit of -1 asks for the whole text, and this call also does the load, so it comes
    // before the buffer test.
    std::unique_ptr<String> text = str_val(id, -1);
    if (buffer == nullptr || length < 1) return buffer;
    if (!text) {
        buffer[0] = 0;
        return buffer;
    }
    return CopyTextToBuffer(text->c_str(), static_cast<std::uint32_t>(text->length()), buffer, length);
}

smart_ptr<I_ENode> ENode_ArrayField::array_val(RecID id) {
    LoadValueFromField(id);
    if (mIsNull || !mValue) return nullptr;
    // The array is built from the real value, so an array held in a variant is unwrapped first.
    // The new reference is taken while the temporary result still holds the node.
    return smart_ptr<I_ENode>(ArrayValue_To_ENodeArray(smart_ptr<I_Value>(GetRealValue())).get());
}

// ---- field lists and token texts -------------------------------------------------------------

void Replace_ENodeField_Item(smart_ptr<ENode_Field> node, std::uint32_t position,
                             smart_ptr<ENode_Field::FieldNodeList> items,
                             smart_ptr<ENode_Field::PlainFieldList> fields) {
    if (!node || !items || !fields || position == 0) return;
    I_FieldEx* field = node->get_Field();
    // The search is finished before either list is touched, which keeps both unchanged when the
    // field is refused.
    for (std::uint32_t i = 1; i <= fields->get_Count(); ++i)
        if (fields->get_ItemAt(i).get() == field)
            throw xInterruptError(0x57502, field ? field->get_Name() : String());
    // Growing leaves the positions in between empty until their own call. Fields are appended in
    // call order: placing a at 3 and then b at 1 gives the items b, empty, a but the fields a, b.
    if (position > items->get_Count()) items->SetItemsCount(position);
    fields->AddItem(smart_ptr<I_FieldEx>(field));
    items->get_ItemAt(position) = node;
}

String toString(std::string const& text) { return String::fromUtf8(text); }

// The caller owns the new string; toStringArray hands it to a list created with kOwnItems.
String* toNewString(std::string const& text) { return new String(String::fromUtf8(text)); }

smart_ptr<ArrayOfPtrs<String*>> toStringArray(smart_ptr<ArrayOfClasses<std::string>> texts) {
    // A missing list gives an empty array and not null.
    std::uint32_t n = texts ? texts->get_Count() : 0;
    smart_ptr<ArrayOfPtrs<String*>> result(new ArrayOfPtrs<String*>(n, kOwnItems));
    for (std::uint32_t i = 1; i <= n; ++i) result->AddItem(toNewString(texts->get_ItemAt(i)));
    return result;
}

}  // namespace orx
