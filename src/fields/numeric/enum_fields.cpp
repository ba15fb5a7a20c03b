/*
 * Binds a field to its enumeration type and carries that binding through creation, cloning,
 * opening and saving. RegisterType and UnRegisterType are where mpEnumType changes, and they keep
 * the type's list of consumers in step with it. On opening, the stored type ID becomes an
 * "EnumType" property, which MakeValue turns into the binding and the field's value. The casts
 * then bring search values into the bound type.
 */
#include "fields/numeric/enum_fields.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "tables/i_table_ex.h"
#include "values/value_enum.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

I_Type* TypeView(I_Type_Enumerated* type) {
    return type ? static_cast<I_Type*>(type->QueryInterface(IID_I_Type)) : nullptr;
}

}  // namespace

smart_ptr<I_Type_Enumerated> EnumTypeOf(I_PropertyContainer const* props) {
    smart_ptr<I_Property> p = props ? props->get_Property(String("EnumType")) : nullptr;
    smart_ptr<I_Unknown> o = p ? p->get_Object() : nullptr;
    return smart_ptr<I_Type_Enumerated>(
        o ? static_cast<I_Type_Enumerated*>(o->QueryInterface(IID_I_Type_Enumerated)) : nullptr);
}

// Takes the field off the type's consumers, so that the type does not keep a pointer to a
// destroyed field.
ZEnum_imp::~ZEnum_imp() { UnRegisterType(); }

// The old type is unregistered before the assignment, because UnRegisterType finds it through
// mpEnumType. Passing the present type changes nothing, and passing null just unbinds the field.
void ZEnum_imp::RegisterType(smart_ptr<I_Type_Enumerated> type) {
    if (type == mpEnumType) return;
    UnRegisterType();
    mpEnumType = std::move(type);
    if (I_Type* t = TypeView(mpEnumType.get())) t->RegisterConsumer(static_cast<I_FieldEx*>(this));
}

void ZEnum_imp::UnRegisterType() {
    if (I_Type* t = TypeView(mpEnumType.get())) t->UnRegisterConsumer(static_cast<I_FieldEx*>(this));
    mpEnumType = nullptr;
}

// The type is registered before the value is made, since the value is created over mpEnumType.
// Properties without a type leave an existing binding in place.
void ZEnum_imp::MakeValue(std::uint32_t, std::uint16_t flags, I_PropertyContainer const* props) {
    if (smart_ptr<I_Type_Enumerated> type = EnumTypeOf(props)) RegisterType(type);
    mpValue = CreateEnumValue(mpEnumType, mTwoBytes, (flags & kFieldNullable) != 0);
    mpPrevValue = mpValue->Clone(false);
}

// The clone registers itself as a consumer of its own, and a source without a type leaves it
// unbound.
void ZEnum_imp::InitCloned(I_FieldEx* source, I_TableEx* table) {
    ZField_Numeric_imp::InitCloned(source, table);
    if (source) RegisterType(EnumTypeOf(source->get_Properties().get()));
    if (source && source->get_Value()) mpValue = source->get_Value()->Clone(false);
    if (mpValue) mpPrevValue = mpValue->Clone(false);
}

smart_ptr<I_PropertyContainer> ZEnum_imp::get_Properties() const {
    smart_ptr<I_PropertyContainer> c = ZField_Numeric_imp::get_Properties();
    if (mpEnumType) c->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(mpEnumType.get()))));
    return c;
}

void ZEnum_imp::CollectProperties(std::uint16_t& flags, I_PropertyContainer& container) {
    ZField_Numeric_imp::CollectProperties(flags, container);
    // The type of the stored ID, asked of the table's database. A type the
    // database no longer has leaves the field unbound: it opens, its numbers
    // read, no identifier does.
    auto id = static_cast<std::int32_t>(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_TypeID));
    I_TableEx* table = mParent ? static_cast<I_TableEx*>(mParent->QueryInterface(I_TableEx::kIID)) : nullptr;
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    auto* database = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    smart_ptr<I_Type> type = database && id != 0 ? database->GetTypeByID(id) : nullptr;
    if (auto* e = type ? static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated)) : nullptr)
        container.Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(e))));
}

// An unbound field writes no TypeID here, so the ID of a type the database did not find is not
// overwritten.
void ZEnum_imp::WriteProperties() {
    if (!mSchema) return;
    if (IsTableTemporary_()) {
        NoteTemporaryChange_();
        return;
    }
    if (I_Type* t = TypeView(mpEnumType.get()))
        mSchema->SetProperty(mSchemaObjectID, kProp_TypeID, static_cast<long long>(t->get_ID()), true);
    ZField_Numeric_imp::WriteProperties();
}

// A value already of this type comes back as the same pointer, which CastRangeType relies on. If
// an identifier is number 2 in another type and the same name is number 5 here, the result is 5; a
// plain integer 2 stays 2.
smart_ptr<I_Value const> ZEnum_imp::CastValueType(smart_ptr<I_Value const> value) const {
    if (!value) return value;
    if (value->get_Type() == get_Type()) {
        auto const* own = dynamic_cast<Value_enum<kTypeByte> const*>(value.get());
        auto const* own16 = dynamic_cast<Value_enum<kTypeUShort> const*>(value.get());
        smart_ptr<I_Type_Enumerated> t = own ? own->get_EnumType() : own16 ? own16->get_EnumType() : nullptr;
        if (t == mpEnumType) return value;
    }
    // Another value, or an identifier of another type: by its text, so an
    // identifier is looked up by name and a number stands for itself.
    smart_ptr<I_Value> copy = mpValue->Clone(false);
    if (value->get_IsNull())
        copy->put_IsNull(true);
    else if (value->get_Category() == vcEnumType || value->get_Category() == vcStringType)
        copy->put_String(value->get_String());
    else
        copy->put_LLong(value->get_LLong());
    return copy;
}

// A missing end stays missing. The given range is returned when neither end changed, otherwise a
// new one with the same inclusion flags.
smart_ptr<Range const> ZEnum_imp::CastRangeType(smart_ptr<Range const> range) const {
    if (!range) return range;
    smart_ptr<I_Value const> left = range->get_Left(), right = range->get_Right();
    smart_ptr<I_Value const> l = left ? CastValueType(left) : left;
    smart_ptr<I_Value const> r = right ? CastValueType(right) : right;
    if (l == left && r == right) return range;
    return smart_ptr<Range const>(new Range(range->get_LeftIncluded(), l, r, range->get_RightIncluded()));
}

}  // namespace orx
