/*
 * Turns a column definition into a field of a table. Preparation settles the type code and refuses
 * clauses that the field could not keep; execution builds flags and properties, creates the field,
 * sets its default, fills the records already there and adds a check where NOT NULL needs one. The
 * type code and the default are working state: GetProperties can rewrite both, so it must run
 * before they are used to create the field and set its default. A default travels in one of two
 * forms, a constant value or an expression kept as text.
 */
#include "sql/definition/node_field_def.h"

#include "database/i_database_ex.h"
#include "expressions/constants/enode_text.h"
#include "expressions/dump_helpers.h"
#include "fields/field_default.h"
#include "fields/field_imp.h"
#include "fields/blob/binary_fields.h"
#include "fields/text/varchar_field.h"
#include "kernel/objects/assign_to_value.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/locale_icu.h"
#include "kernel/objects/name_checks.h"
#include "schema/i_sequence.h"
#include "schema/i_type.h"
#include "schema/sequence.h"
#include "sql/data_change/column_assignment.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/type_names.h"

namespace orx::zsql {

namespace {

// These two codes do not reach the field: GetProperties replaces them with kTypeLong and
// kTypeLLong and gives the column a sequence as its default.
constexpr std::uint32_t kTypeSerial32 = 35;
constexpr std::uint32_t kTypeSerial64 = 36;

bool IsTextType(std::uint32_t type) {
    return type == kTypeString || type == kTypeVarChar || type == kTypeText;
}

// Tells a default kept as expression text from a constant one; the two are prepared, checked and
// stored in different ways.
bool IsMethodText(ENode const* node) { return dynamic_cast<ENode_Method_Str const*>(node) != nullptr; }

// The records a table holds when a column is added take its default, as
// the new ones will (an expression, such as a sequence's next value, is
// evaluated for each).
void FillWithDefault(I_TableEx& table, I_FieldEx& field) {
    if (!HasDefault(field)) return;
    smart_ptr<BitSet> records = table.SelectAllRecords();
    // Record id 0 ends the walk. A null set starts with 0, so FindNext is not called on it.
    for (RecID id = records ? records->FindFirst() : 0; id != 0; id = records->FindNext(id)) {
        field.AssignDefault();
        field.WriteValue(id);
    }
}

}  // namespace

// The type and the default go through CopyNode because preparation works on them and can put
// another default in place; the copy needs nodes of its own. The custom type is not taken over, as
// preparation reads it from the type again.
Node_FieldDef::Node_FieldDef(Node_FieldDef const& other)
    : SqlNode(other),
      mName(other.mName),
      mType(CopyNode(other.mType.get())),
      mDefault(CopyNode(other.mDefault.get())),
      mAutoincrement(other.mAutoincrement),
      mCompressed(other.mCompressed),
      mMethod(other.mMethod),
      mNotNull(other.mNotNull),
      mTemporary(other.mTemporary),
      mWords(other.mWords),
      mHashed(other.mHashed),
      mCollation(other.mCollation),
      mCollationAt(other.mCollationAt),
      mOnUpdateAt(other.mOnUpdateAt),
      mTypeCode(other.mTypeCode) {}

Node_FieldDef::~Node_FieldDef() = default;

smart_ptr<I_Node> Node_FieldDef::Clone() { return smart_ptr<I_Node>(new Node_FieldDef(*this)); }

void Node_FieldDef::Dump(I_OStream& stream) {
    print(stream, "column_definition");
    stream.IndentRight();
    print(stream, mName);
    if (!mMethod.isEmpty()) print(stream, "Method");
    print(stream, smart_ptr<I_Node>(mType.get()));
    print(stream, smart_ptr<I_Node>(mDefault.get()));
    printIf(stream, mNotNull, String("mNotNull"));
    printIf(stream, mWords, String("mWords"));
    printIf(stream, mHashed, String("mHashed"));
    printIf(stream, mCompressed, String("mCompressed"));
    printIf(stream, mAutoincrement, String("mAutoincrement"));
    stream.IndentLeft();
}

void Node_FieldDef::PreprocessSql(SqlEnvironment& env) {
    if (mType) mType->Preprocess(&env);
    // The code is read afresh each time because an execution may have overwritten it: a column of
    // code 35 stands at kTypeLong afterwards, and a new preparation brings 35 back.
    mTypeCode = mType ? mType->mDataType : 0;
    mCustomType = mType ? mType->get_CustomType() : nullptr;
    if (!isWellFormedName(mName, false)) throw xFieldError(0x80502, mName);
    if (mTypeCode == 0) throw xFieldError(0x8050A, mName, TypeCode2String(mTypeCode, "en_US"));
    // This has to follow the setting of mTypeCode, since the collation check asks whether the
    // column holds text.
    CheckClausesKept();
    if (!mDefault) return;
    if (IsMethodText(mDefault.get())) {
        // The node returned is not used: an expression default stays as it is, because its text is
        // what the field will keep.
        mDefault->Preprocess(&env);
        RefuseBlobDefault(mTypeCode, mDefault.get(), mName);
        return;
    }
    // Only constants and expression text can be defaults; any other expression is refused before
    // it is prepared.
    if (!mDefault->is_const()) throw xFeatureError(0xA000, "Result of not-const expression as a default value");
    smart_ptr<I_ENode> prepared = mDefault->Preprocess(&env);
    // Preprocess may hand back a different node, which then replaces the default. If the result is
    // no ENode, the present one stays.
    if (auto* node = dynamic_cast<ENode*>(prepared.get())) mDefault = smart_ptr<ENode>(node);
    RefuseBlobDefault(mTypeCode, mDefault.get(), mName);
}

void Node_FieldDef::RefuseBlobDefault(std::uint32_t type, ENode* value, String const& column) {
    if (type != kTypeBLOB && type != kTypePicture) return;
    // Only a missing default or a constant NULL passes for a BLOB or picture column. DEFAULT NULL
    // is accepted, DEFAULT 'x' is refused, and expression text is refused without being evaluated,
    // whatever it would give.
    if (!value || (!IsMethodText(value) && value->is_const() && value->is_null())) return;
    throw xFeatureError(0xA000, String("DEFAULT of the BLOB column ") << column);
}

void Node_FieldDef::CheckClausesKept() const {
    // A value ON UPDATE gives has no place in a field: refused, not dropped.
    if (!mOnUpdateAt.isEmpty()) throw xFeatureError(0xA000, String("ON UPDATE at ") << mOnUpdateAt);
    if (mCollation.isEmpty()) return;
    // A text column keeps its collation as its locale; another keeps none.
    String const clause = String("COLLATE ") << mCollation << " at " << mCollationAt;
    if (!IsTextType(mTypeCode)) throw xFeatureError(0xA000, String(clause) << ": the column holds no text");
    // GetProperties makes the same lookup and stores its result as the field's locale, so an
    // unknown collation has to be stopped here.
    if (AvailableCollation(mCollation.toUtf8().c_str()).empty())
        throw xFeatureError(0xA000, String(clause) << ": no such collation");
}

std::uint16_t Node_FieldDef::GetFlags() const {
    std::uint16_t flags = 0;
    // Nullable is the one flag set by absence: a column with no options gets kFieldNullable alone,
    // and one that is NOT NULL and autoincrement gets kFieldIdentity alone. A column marked as the
    // sole key column loses it even if NOT NULL was not written.
    if (!mNotNull && !mSoleKeyColumn) flags |= kFieldNullable;
    if (mWords) flags |= kFieldIndexByWords;
    if (mCompressed) flags |= kFieldCompressed;
    if (!mMethod.isEmpty()) flags |= kFieldMethod;
    if (mAutoincrement) flags |= kFieldIdentity;
    if (mTemporary) flags |= kFieldTemporary;
    if (mHashed) flags |= kFieldIndexHashed;
    return flags;
}

// The field would take a longer length as its largest, and the values the
// column was declared to hold would be cut or refused later.
void Node_FieldDef::RefuseLongerThan(std::uint32_t longest, char const* type, char const* unitsAndOther) const {
    // The limit itself is allowed. mType is used without a test, so this may be called only where
    // a type is present.
    if (mType->mLength <= longest) return;
    throw xFeatureError(0xA000, String(type) << "(" << mType->mLength << ") for column '" << mName << "': a " << type
                                             << " holds at most " << longest << " " << unitsAndOther);
}

smart_ptr<PropertyContainer> Node_FieldDef::GetProperties(SqlEnvironment& env) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    std::uint32_t const items = mType ? mType->mArrayItemsCount : 0;
    // The settings of a single value are left out for an array, which gets an item type and a
    // count further down. The switch also sees the serial codes before they are rewritten, and
    // they fall to its default case.
    if (items == 0 && mTypeCode < ENode_TypeDef::kTypeByName) {
        switch (mTypeCode) {
            case kTypeFloat:
            case kTypeDouble:
            case kTypeDouble2:
                // A precision or scale of 0 adds no property, so the field is not told of one; the
                // same holds for a length of 0 on the text types below.
                if (mType->mPrecision != 0)
                    props->Add(new Prop_Simple(String("Precision"), static_cast<long long>(mType->mPrecision)));
                if (mType->mScale != 0)
                    props->Add(new Prop_Simple(String("Scale"), static_cast<long long>(mType->mScale)));
                break;
            case kTypeString:
            case kTypeVarChar:
                if (mTypeCode == kTypeVarChar)
                    RefuseLongerThan(ZVarChar::kMaxVarCharLength, "VARCHAR", "characters (TEXT holds any length)");
                if (mType->mLength != 0) props->Add(new Prop_MaxLen(mType->mLength));
                if (mWords) props->Add(new Prop_Simple(String("byWords"), 1LL));
                break;
            case kTypeVarBinary:
                RefuseLongerThan(ZVarBinary::kMaxVarBinaryLength, "VARBINARY", "bytes (BLOB holds any length)");
                props->Add(new Prop_MaxLen(mType->mLength));
                break;
            case kTypeFixedBinary: props->Add(new Prop_MaxLen(mType->mLength)); break;
            case kTypeBLOB:
            case kTypeText:
            case kTypePicture: props->Add(new Prop_SegmentSize(mType->mLength)); break;
            case kTypeEnum8:
            case kTypeEnum16: {
                // The custom type found in preparation is passed on only if it really is an
                // enumeration; otherwise the property carries null.
                auto* enumerated = mCustomType ? dynamic_cast<I_Type_Enumerated*>(mCustomType.get()) : nullptr;
                props->Add(new Prop_EnumType(smart_ptr<I_Unknown>(enumerated)));
                break;
            }
            default: break;
        }
    }
    if (mTypeCode == kTypeSerial32 || mTypeCode == kTypeSerial64) {
        // ExecuteSql passes mTypeCode to CreateField after this method returns, so the field is
        // made with the plain integer type.
        mTypeCode = mTypeCode == kTypeSerial32 ? kTypeLong : kTypeLLong;
        I_DatabaseEx* db = env.get_Database();
        // The sequence is created with an empty name, and the name it then reports goes into the
        // default. One named s gives the text nextval('s').
        smart_ptr<I_Sequence> sequence =
            db ? db->CreateSequence(String(), true, false, gSequenceDefaultMinValue, gSequenceDefaultMaxValue,
                                    gSequenceDefaultIncrementValue, false, gSequenceDefaultMinValue)
               : nullptr;
        if (!sequence) throw xFeatureError(0xA000, "SERIAL column in a database without sequences");
        mMadeSequence = sequence;
        String text("nextval('");
        text << sequence->get_Name() << "')";
        // This takes the place of any DEFAULT written for the column. As expression text it is
        // evaluated for each record, so each one draws its own value.
        mDefault = smart_ptr<ENode>(new ENode_Method_Str(text));
    }
    // A type still known only by its name at this point was not resolved, and no field can be made
    // of it.
    if (items == 0 && mTypeCode == ENode_TypeDef::kTypeByName) throw xFieldError(0x8050A, mName, mType->mName);
    if (items != 0) {
        // The item type must be stored before mTypeCode becomes kTypeArray. Five items of
        // kTypeLong give an item type of kTypeLong, a count of 5 and a field of type kTypeArray.
        props->Add(new Prop_ArrayItemType(mTypeCode));
        props->Add(new Prop_ArrayItemCount(items));
        mTypeCode = kTypeArray;
    }
    if (mTypeCode == kTypeObjectPtr && !mPointerTarget.isEmpty()) {
        I_DatabaseEx* db = env.get_Database();
        smart_ptr<I_TableEx> target;
        // The column's own table is tried first, by name without regard to case, so a pointer to
        // its own table does not depend on the database finding it.
        if (mTable && mTable->get_Name().caseCompare(mPointerTarget) == 0) target = smart_ptr<I_TableEx>(mTable);
        if (!target && db) target = db->get_Table(mPointerTarget);
        if (!target) throw xTableError(0x70503, mPointerTarget);
        props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(target.get())));
        props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mPointerOnDelete)));
    }
    if (!mMethod.isEmpty()) props->Add(new Prop_MethodSql(mMethod));
    if (!mCollation.isEmpty())
        props->Add(new Prop_Simple(property_names::LocaleName(),
                                   String::fromUtf8(AvailableCollation(mCollation.toUtf8().c_str()))));
    return props;
}

smart_ptr<I_Value> Node_FieldDef::DefaultValueFor(I_FieldEx const& field) const {
    // Null means that there is no constant value to give: no default, an expression, or a field
    // without a value object.
    if (!mDefault || IsMethodText(mDefault.get())) return nullptr;
    smart_ptr<I_Value> current = field.get_Value();
    if (!current) return nullptr;
    // The clone has the field's own value type and leaves the field's current value untouched; the
    // default is converted into it by the assignment.
    smart_ptr<I_Value> value = current->Clone();
    AssignToColumn(*value, *mDefault, field);
    // The value is NULL when the default is, and only then: an empty text
    // is a value of its own.
    value->put_IsNull(mDefault->is_null());
    return value;
}

void Node_FieldDef::SetDefaultValue(I_FieldEx& field) {
    if (!mDefault) return;
    if (IsMethodText(mDefault.get())) {
        // Expression text is stored as text and not evaluated here. Storing it needs the Field_Imp
        // side of the field.
        std::unique_ptr<String> text = mDefault->str_val(0, -1);
        if (auto* imp = dynamic_cast<Field_Imp*>(&field)) imp->put_DefaultExpression(text ? *text : String());
        return;
    }
    smart_ptr<I_Value> value = DefaultValueFor(field);
    if (!value) return;
    // The schema keeps a default as its text, and no text as no default:
    // an empty text is kept as the expression that gives it, which lasts.
    if (!value->get_IsNull() && value->get_String().isEmpty() && IsTextType(field.get_Type())) {
        if (auto* imp = dynamic_cast<Field_Imp*>(&field)) {
            imp->put_DefaultExpression(String("''"));
            return;
        }
    }
    field.put_DefaultValue(value.get());
}

void Node_FieldDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    if (!mTable) throw xInternalError(0x99000, "column definition without a table");
    std::uint16_t const flags = GetFlags();
    // The properties are built before CreateField reads mTypeCode, which this call may change
    // along with mDefault. The flags do not depend on either.
    smart_ptr<PropertyContainer> props = GetProperties(env);
    smart_ptr<I_FieldEx> field =
        mTable->CreateField(String(mName), mTypeCode, flags, smart_ptr<I_PropertyContainer>(props.get()));
    if (field) {
        // A DEFAULT its column refuses leaves no column behind. The records
        // the table holds (a column added by ALTER) take it before a NOT
        // NULL check is made over them.
        try {
            SetDefaultValue(*field);
            // A new table has no records and skips this; a column added to a filled table writes
            // its default into each record.
            if (mTable->get_RecordCount() != 0) FillWithDefault(*mTable, *field);
        } catch (...) {
            // The field exists already when the default fails, so it is dropped before the error
            // goes on to the caller.
            mTable->DropField(field.get());
            throw;
        }
        // A BLOB-like field keeps NULL whatever its flags: NOT NULL is a
        // check of its own on it, so that it holds.
        if (mNotNull && field->get_Nullable()) {
            // The check is built only if the field still reports itself nullable despite NOT NULL.
            // For a column named photo its text is "photo" IS NOT NULL, with the name in quotes,
            // and it is temporary exactly when the table is.
            smart_ptr<PropertyContainer> check(new PropertyContainer);
            String text("\"");
            text << mName << "\" IS NOT NULL";
            check->Add(new Prop_MethodSql(text));
            mTable->CreateConstraint(String(), kConstraint_Check, mTable->get_IsTemporary(),
                                     smart_ptr<I_PropertyContainer const>(check.get()));
        }
    }
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
