// Table: changing a field's type, flags or properties with its data. A new
// field of the new kind takes the old one's place, position, name and id
// and receives every record's value converted; the old field's files and
// schema element go. A copy that fails puts the old field back whole.
#include <vector>

#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "fields/array/array_variant_fields.h"
#include "fields/convert_data.h"
#include "fields/numeric/enum_fields.h"
#include "fields/text/string_field.h"
#include "fields/field_factory.h"
#include "fields/field_imp.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/process_settings.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "fields/i_fld_object_ptr.h"
#include "schema/i_constraint.h"
#include "schema/routines/i_method.h"
#include "tables/changes/change_log.h"
#include "tables/constraints/one_field_foreign_keys.h"
#include "tables/table.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"

namespace orx {

namespace {

bool IsStringType(std::uint32_t type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

}  // namespace

smart_ptr<BitSet> Table::GetConformRecords(I_FieldEx* field, I_Type_Enumerated* enumType, std::uint16_t count) const {
    smart_ptr<BitSet> all = SelectAllRecords();
    if (IsStringType(field->get_Type())) {
        // The empty text and every identifier of the type.
        ValueList values;
        smart_ptr<I_Value> empty = field->get_Value()->Clone(false);
        empty->put_String(String());
        values.push_back(smart_ptr<I_Value const>(empty.get()));
        for (std::uint16_t i = 1; i <= count; ++i) {
            smart_ptr<I_Value> v = field->get_Value()->Clone(false);
            v->put_String(enumType->get_IdentAsString(i));
            values.push_back(smart_ptr<I_Value const>(v.get()));
        }
        return field->FindValues(values, all);
    }
    smart_ptr<I_Value> low = field->get_Value()->Clone(false), high = field->get_Value()->Clone(false);
    low->put_Long(0);
    high->put_Long(count);
    smart_ptr<Range const> range(
        new Range(true, smart_ptr<I_Value const>(low.get()), smart_ptr<I_Value const>(high.get()), true));
    return field->FindRange(range, all);
}

void Table::Check_OnModifyStructureToEnum(I_FieldEx* field, I_Type_Enumerated* enumType) const {
    std::uint16_t n = enumType->get_IdentCount();
    if (n == 0) return;
    RecID records = get_RecordCount();
    smart_ptr<BitSet> nulls = field->FindNulls(SelectAllRecords());
    if (nulls && nulls->get_Count() >= records) return;
    smart_ptr<BitSet> conform = GetConformRecords(field, enumType, n);
    smart_ptr<BitSet> fitting(new BitSet(get_PhysicalRecordCount()));
    if (conform) fitting->Union(*conform);
    if (nulls) fitting->Union(*nulls);
    if (fitting->get_Count() >= records) return;
    smart_ptr<BitSet> misfits = field->FindNotNulls(SelectAllRecords());
    if (misfits && conform) misfits->Difference(*conform);
    RecID first = misfits ? misfits->FindFirst() : 0;
    smart_ptr<I_Value> v = field->get_Value()->Clone(false);
    if (first != 0) field->ReadValue(first, v.get());
    auto* type = static_cast<I_Type*>(enumType->QueryInterface(IID_I_Type));
    throw xValueError(0x62509, v->get_String(), type ? type->get_TypeName() : String());
}

void Table::OnModifyStructure(I_FieldEx* old, bool temporary) {
    for (std::size_t i = 0; i < mConstraints.size();) {
        smart_ptr<I_Constraint> c = mConstraints[i];
        if (!c->get_DependOn(old)) {
            ++i;
            continue;
        }
        if (c->get_Kind() == kConstraint_ForeignKey) {
            // A foreign key stays, on a link of values the new field can serve.
            smart_ptr<I_Link> link = c->get_Link();
            if (!link || c->get_IsTemporary() != temporary)
                throw xConstraintError(0x23001, String("foreign key '") << c->get_Name() << "' cannot follow the converted field");
            ++i;
            continue;
        }
        DropConstraint(static_cast<std::uint16_t>(i + 1), c);
    }
    DropDependedCompoundIndexes(old);
}

void Table::FinishConvert_Create(I_FieldEx* fresh, I_FieldEx* old) {
    smart_ptr<I_FldStorage> storage = fresh->get_Storage();
    if (storage) storage->Create();
    bool zeroPointers = gOnChangeTypeZeroedObjectPtr &&
                        (old->get_Type() == kTypeObjectPtr || fresh->get_Type() == kTypeObjectPtr);
    if (zeroPointers)
        FillByNull(fresh);
    else
        Convert_Data(fresh, old);
    if (smart_ptr<I_FldStorage> s = old->get_Storage()) s->OnDropField();
    I_Schema* schema = get_Schema();
    if (get_IsTemporary()) {
        if (schema) schema->IncreaseObjectsChangesCounter();
        return;
    }
    auto* newStorable = static_cast<I_SchemaStorable*>(fresh->QueryInterface(I_SchemaStorable::kIID));
    auto* oldStorable = static_cast<I_SchemaStorable*>(old->QueryInterface(I_SchemaStorable::kIID));
    if (!newStorable || !oldStorable) return;
    newStorable->put_ParentObject(oldStorable->get_ParentObject());
    if (!schema) return;
    if (!newStorable->get_Schema()) newStorable->put_Schema(schema);
    schema->DropElement(oldStorable->get_SchemaObjectID());
    newStorable->WriteToSchema(false, false);
}

smart_ptr<I_FieldEx> Table::ConvertField(smart_ptr<I_FieldEx> field, std::uint32_t type, std::uint16_t flags,
                                         smart_ptr<I_PropertyContainer> props) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    CheckEncryptionKey_();
    if (!field) return nullptr;
    if (field->get_TableEx() != this) throw xFieldError(0x8050B, field->get_Name());
    if (auto* imp = dynamic_cast<Field_Imp*>(field.get())) imp->CheckEncryptionKey_();
    if ((type & ~1u) == kTypeRecID) return field;

    // Every refusal comes before anything changes.
    if (props) {
        bool method = props->get_Property(String("METHOD_TREE")) || props->get_Property(String("METHOD_TEXT"));
        if (!field->get_IsMethod() && method) throw xFieldError(0x8050D, field->get_Name());
        if (smart_ptr<I_Type_Enumerated> e = EnumTypeOf(props.get()); e && get_RecordCount() != 0)
            Check_OnModifyStructureToEnum(field.get(), e.get());
    }
    if (type == kTypeArray) {
        smart_ptr<I_Property> itemType = props ? props->get_Property(String("arrayitemtype")) : nullptr;
        if (!itemType) throw xTypeError(0x96501, String());
        CheckSuportedArrayTypes(static_cast<std::uint32_t>(itemType->get_LongValue()));
        smart_ptr<I_Property> count = props->get_Property(String("arrayitemcount"));
        if (!count) throw xFeatureError(0xA000, "Zero ArrayItemCount");
        CheckSuportedArraySize(static_cast<std::uint32_t>(itemType->get_LongValue()), count->get_LongValue());
    }
    CheckReadOnlyForFieldChange();
    RefuseChangeOfReferredKey(*field);
    RefuseChangeOfSeveralFieldsLink(*field, "converting");

    // A foreign key over the field alone goes on over the new one, which
    // its link searches by an index as it did the old one: without it the
    // link's checks of the rows written would be passed over.
    std::vector<I_LinkOnValues*> const pointing = OneFieldForeignKeysOver(*this, *field);
    if (!pointing.empty()) flags |= kFieldIndexed;
    CheckForeignKeysFollowType(pointing, *field, type);
    if (!props || props->get_Count() == 0) props = field->get_Properties();
    // A text shorter than its key would cut the keys written into it.
    if (type == kTypeString || type == kTypeVarChar)
        CheckForeignKeysFitLength(pointing, *field, ZString::MaxLengthMadeWith(type, props.get()));

    OnModifyStructure(field.get(), (flags & kFieldTemporary) != 0);
    smart_ptr<I_FieldEx> fresh = MakeNewField(field->get_Name(), type);
    if (!fresh) return nullptr;
    fresh->FinishConvert(this, type, flags, props);
    auto* freshImp = dynamic_cast<Field_Imp*>(fresh.get());
    auto* oldImp = dynamic_cast<Field_Imp*>(field.get());
    // The new field reads and writes with the old one's keys.
    if (freshImp && oldImp) freshImp->SetEncryptionAttributes(oldImp->get_Encryptor(), oldImp->get_Decryptor());
    // What the open scopes kept of the table's records holds the old
    // field's cells, which no image of the new field's can be read from:
    // let go, as past the log's room (a conversion has no undo in place;
    // the rollback reads the database anew).
    if (ChangeLog* log = OpenChangeLogOf(*this)) log->ForgetTable(*this);
    if (mRecord) mRecord->ReplaceField(field.get(), fresh.get());
    if (mDatabase && mDatabase->get_IsOpen()) {
        try {
            FinishConvert_Create(fresh.get(), field.get());
        } catch (...) {
            // The old field goes back in its place with its files; the new
            // one's files go.
            if (mRecord) mRecord->ReplaceField(fresh.get(), field.get());
            if (smart_ptr<I_FldStorage> s = fresh->get_Storage()) s->ThrowOut();
            throw;
        }
    }
    if (freshImp) freshImp->put_ID_Ex(field->get_ID());
    // A pointer field is also a link of its tables and the database: the
    // old field's link goes with it, and a new pointer field joins them
    // under the old link's name, if there was one.
    String linkName;
    if (auto* old = static_cast<I_Link*>(field->QueryInterface(I_Link::kIID)); old && mDatabase) {
        linkName = old->get_LinkName();
        mDatabase->DropLink(smart_ptr<I_Link>(old));
    }
    if (auto* pointer = static_cast<I_FldObjectPtr*>(fresh->QueryInterface(I_FldObjectPtr::kIID));
        pointer && mDatabase && mDatabase->get_IsOpen()) {
        pointer->RegisterAsLink(true);
        auto* link = static_cast<I_Link*>(fresh->QueryInterface(I_Link::kIID));
        if (link && !linkName.isEmpty()) link->put_LinkName(linkName);
    }
    for (I_LinkOnValues* link : pointing) link->ReplacePointerField(field.get(), fresh.get());
    for (auto const& c : mConstraints) c->ReplaceField(field.get(), fresh.get());
    for (auto& m : mMethods)
        if (m.get() == field.get()) m = fresh;
    RefreshConstraintDependencies();
    // The old field's files went to the new one; a host holding the old
    // object finds it dropped.
    LetDroppedFieldGo(*field);
    return fresh;
}

}  // namespace orx
