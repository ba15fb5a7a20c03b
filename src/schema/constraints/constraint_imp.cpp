/*
 * Supplies what constraints share: the name and its storing, the tie to the schema, and access to
 * one or several fields. A constraint gets its schema from its parent and loses both on leaving
 * the table. Writes go to the schema item under mSchemaObjectID, but a temporary constraint just
 * raises the schema's change counter. Field lists hold plain pointers and are numbered from 1.
 */
#include "schema/constraints/constraint_imp.h"

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/routines/i_method.h"
#include "tables/i_table_ex.h"

namespace orx {

// The new array does not own its fields, so they must outlive it. Null and empty input both give
// null, which Constraint_Imp_N treats as no fields.
smart_ptr<ConstraintFields> ConvertFieldsArray(ArrayOfSmartPtrs<smart_ptr<I_FieldEx>> const* fields) {
    if (!fields || fields->get_Count() == 0) return nullptr;
    smart_ptr<ConstraintFields> out = new ConstraintFields(fields->get_Count(), kNotOwnItems);
    for (std::uint32_t i = 1; i <= fields->get_Count(); ++i) out->AddItem(fields->get_ItemAt(i).get());
    return out;
}

Constraint_Imp::Constraint_Imp(String name, EConstraintLevel level, bool temporary)
    : mName(std::move(name)), mTemporary(temporary), mLevel(level) {}

// The casts pick the base subobject before the pointer becomes void*, so a caller must cast back
// to exactly the interface it asked for.
void* Constraint_Imp::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<Constraint_Imp*>(this);
    if (iid == I_Constraint::kIID) return static_cast<I_Constraint*>(self);
    if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(self);
    return nullptr;
}

smart_ptr<I_Link> Constraint_Imp::get_Link() const { return nullptr; }

smart_ptr<I_Index> Constraint_Imp::get_Index() const { return nullptr; }

// A null parent leaves mSchema as it was; OnLeaveTable is what clears both.
void Constraint_Imp::put_ParentObject(I_SchemaStorable* parent) {
    mParent = parent;
    if (parent) mSchema = parent->get_Schema();
}

void Constraint_Imp::OnLeaveTable(GoneMark const& why) {
    mGone.Set(why);
    mParent = nullptr;
    mSchema = nullptr;
}

// While the database is opening this is false, so a name set then stays in memory and is not
// written back.
bool Constraint_Imp::IsStoreOpen_() const { return mSchema && mSchema->get_IsOpen() && !get_DbOpening(); }

void Constraint_Imp::put_Name(String const& name) {
    mGone.Check();
    bool open = IsStoreOpen_();
    // The read-only refusal comes before mName changes, so a failed rename keeps the old name.
    // Temporary constraints are exempt, as their name is not stored.
    if (open && !mTemporary && mSchema->get_IsReadOnly()) throw xDBError(0x51503);
    mName = name;
    if (!open) return;
    if (mTemporary)
        mSchema->IncreaseObjectsChangesCounter();
    else if (mSchemaObjectID != 0)
        mSchema->SetProperty(mSchemaObjectID, kProp_ConstraintName, mName, true);
}

void Constraint_Imp::WriteProperties() {
    if (!mSchema) return;
    if (mTemporary) {
        mSchema->IncreaseObjectsChangesCounter();
        return;
    }
    mSchema->SetProperty(mSchemaObjectID, kProp_ConstraintName, mName, true);
    mSchema->SetProperty(mSchemaObjectID, kProp_ConstraintLevel, static_cast<long long>(mLevel), true);
    mSchema->SetProperty(mSchemaObjectID, kProp_ConstraintKind, static_cast<long long>(get_Kind()), true);
}

// Prepares the inputs of a calculated field for record `id`. Dirty fields keep their new values
// and the others are read from the record: if the method multiplies A by B, A is dirty with 3 and
// B is stored as 5, it will work on 3 and 5.
void Constraint_Imp::ReadMethodDependedCurrentValues(I_FieldEx* field, RecID id) const {
    if (!field) return;
    smart_ptr<I_Method> method = field->get_Method();
    I_TableEx* table = field->get_TableEx();
    if (!method || !table) return;
    auto load = [&](I_FieldEx* f) {
        if (f && f != field && method->DependOn(f) && !f->get_IsDirty()) f->ReadValue(id);
    };
    std::uint16_t count = table->get_FieldCount();
    for (std::uint16_t i = 1; i <= count; ++i) load(table->get_FieldEx(i));
    // RecID and OID are asked for by name, in addition to the numbered fields; `load` ignores a
    // null result.
    load(table->get_Field(String("RecID")));
    load(table->get_Field(String("OID")));
}

void Constraint_Imp_1::WriteProperties() {
    if (!mSchema) return;
    Constraint_Imp::WriteProperties();
    // The base call returns normally for a temporary constraint too, so the test is repeated here
    // before the field's ID is stored.
    if (mTemporary || !mField) return;
    mSchema->SetProperty(mSchemaObjectID, kProp_ConstrFieldID, static_cast<long long>(mField->get_ID()), true);
}

I_TableEx* Constraint_Imp_1::TableOfField() const { return mField ? mField->get_TableEx() : nullptr; }

// Gives "Table.Field"; the dot stays when a part is missing, so a constraint without a field gives
// ".".
String Constraint_Imp_1::QualifiedFieldName() const {
    String name;
    if (I_TableEx* t = TableOfField()) name << t->get_Name();
    name << ".";
    if (mField) name << mField->get_Name();
    return name;
}

// With two fields, 1 and 2 are valid; 0 and 3 give null instead of an error.
I_FieldEx* Constraint_Imp_N::get_FieldEx(std::uint16_t i) const {
    return mFields && i >= 1 && i <= mFields->get_Count() ? mFields->get_ItemAt(i) : nullptr;
}

std::uint16_t Constraint_Imp_N::get_FieldCount() const {
    return mFields ? static_cast<std::uint16_t>(mFields->get_Count()) : 0;
}

// Fields are compared by address, so another object for the same column does not match.
bool Constraint_Imp_N::get_DependOn(I_FieldEx const* field) const {
    if (!field || !mFields) return false;
    for (std::uint32_t i = 1; i <= mFields->get_Count(); ++i)
        if (mFields->get_ItemAt(i) == field) return true;
    return false;
}

}  // namespace orx
