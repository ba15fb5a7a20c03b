/*
 * Makes a foreign key over one pointer field and checks pointer values through a link on values.
 * Creation resolves the two fields and the referenced key, settles the name, then has the database
 * make the link that the constraint holds. Checks of new and changed records go to that link,
 * while stored pointers are scanned here just for a temporary link. FinishInitSelf registers the
 * link with the referenced key and OnDropFromOwner takes it off again, so the two calls must stay
 * paired.
 */
#include "schema/constraints/constraint_foreign_key.h"

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link_on_values.h"
#include "schema/constraints/constraint_key.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "tables/constraints/unique_constraint_name.h"
#include "values/exact_number.h"

namespace orx {

namespace {

// Turns a property's object into a field; a missing object and an object of another type are
// refused alike, with the property's name in the error.
I_FieldEx* FieldOf(I_Property const& property, char const* name) {
    smart_ptr<I_Unknown> object = property.get_Object();
    auto* field = object ? static_cast<I_FieldEx*>(object->QueryInterface(I_FieldEx::kIID)) : nullptr;
    if (!field) throw xConstraintError(0x2350D, name, "I_Field or I_FieldEx");
    return field;
}

// The first key constraint over one field: the primary key when there is one.
Constraint_Key_1* ReferencedKeyOf(I_TableEx& table) {
    auto* owner = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    if (!owner) return nullptr;
    // Constraints are numbered from 1, and list order decides which key is returned.
    for (std::uint16_t i = 1; i <= owner->get_ConstraintCount(); ++i) {
        smart_ptr<I_Constraint> c = owner->get_Constraint(i);
        if (!c || c->get_FieldCount() != 1) continue;
        if (c->get_Kind() != kConstraint_PrimaryKey && c->get_Kind() != kConstraint_Unique) continue;
        // The kind alone is not enough: Constraint_Unique_Compound reports kConstraint_Unique too
        // but is no Constraint_Key_1, so the cast passes over it.
        if (auto* key = dynamic_cast<Constraint_Key_1*>(c.get())) return key;
    }
    return nullptr;
}

}  // namespace

// A null `ptr` or `link` is accepted: the factory builds a linkless instance merely to get a name.
Constraint_ForeignKey::Constraint_ForeignKey(String name, EConstraintLevel level, I_FieldEx* ptr,
                                             smart_ptr<I_Link> link, DependableFromLink* key, bool temporary)
    : Constraint_Imp_1(std::move(name), level, ptr, temporary),
      mLink(std::move(link)),
      mReferencing(ptr ? ptr->get_TableEx() : nullptr),
      mKey(key) {}

Constraint_ForeignKey::~Constraint_ForeignKey() = default;

void Constraint_ForeignKey::CheckPointer() const {
    // The link judges the pointer, with record id 0 for additions and updates alike. Without a
    // link nothing is refused.
    if (!mLink || mLink->IsUpdateAllowedFor(mReferencing, 0, kFromParentToChild)) return;
    throw xConstraintError(0x23502, mReferencing ? mReferencing->get_Name() : String(), mName);
}

void Constraint_ForeignKey::Check_OnAddRecord() {
    mGone.Check();
    CheckPointer();
}

void Constraint_ForeignKey::Check_OnUpdateRecord(RecID) {
    mGone.Check();
    CheckPointer();
}

// The index is that of the pointer field, taken from its storage; a constraint without a field or
// storage gives null.
smart_ptr<I_Index> Constraint_ForeignKey::get_Index() const {
    smart_ptr<I_FldStorage> storage = mField ? mField->get_Storage() : nullptr;
    return storage ? storage->get_IndexFile(true) : nullptr;
}

void Constraint_ForeignKey::OnAddToOwner() {
    mGone.Check();
    // The link of a permanent foreign key was checked against the stored
    // pointers when it was made; a temporary one was not.
    if (!mLink || !mLink->get_IsTemporary() || !mField || !mReferencing) return;
    // Key values are looked up in the link's first key field. If there is none, or the table has
    // no records, there is nothing to compare.
    auto* values = static_cast<I_LinkOnValues*>(mLink->QueryInterface(I_LinkOnValues::kIID));
    I_FieldEx* keyField = values ? values->get_PrimaryKeyField(1) : nullptr;
    if (!keyField || mReferencing->get_RecordCount() == 0) return;
    // NULL pointers refer to no key, so the scan leaves them out.
    smart_ptr<BitSet> pointers = mField->FindNotNulls(nullptr);
    if (!pointers) return;
    // One cloned value is refilled for each record, which leaves the field's own buffer value
    // alone. The first pointer without a key ends the scan by its exception.
    smart_ptr<I_Value> value = mField->get_Value()->Clone(false);
    pointers->ForEach([&](RecID r) {
        mField->ReadValue(r, value.get());
        if (EqualsNothing(*value) || !keyField->ValueExists(smart_ptr<I_Value const>(value.get()), nullptr, nullptr))
            throw xConstraintError(0x23502, mReferencing->get_Name(), mName);
    });
}

// The key gets a plain pointer to the link, while this constraint holds the counted reference in
// mLink.
void Constraint_ForeignKey::FinishInitSelf() {
    mGone.Check();
    if (mKey && mLink) mKey->AddForeignKey(mLink.get());
}

void Constraint_ForeignKey::OnDropFromOwner() {
    if (mKey && mLink) mKey->RemoveForeignKey(mLink.get());
}

smart_ptr<I_Constraint> Create_ForeignKey_On_Single_Field_Instance(String const& name, EConstraintLevel level,
                                                                   I_Property const& key, I_Property const& ptr,
                                                                   bool temporary,
                                                                   smart_ptr<I_PropertyContainer const> properties) {
    I_FieldEx* keyField = FieldOf(key, "Key");
    I_FieldEx* ptrField = FieldOf(ptr, "Ptr");
    ptrField->put_Indexed(true);
    I_TableEx* referenced = keyField->get_TableEx();
    // The key must exist before a link is made; a null result covers both a field without a table
    // and a table without a suitable key.
    Constraint_Key_1* referencedKey = referenced ? ReferencedKeyOf(*referenced) : nullptr;
    if (!referencedKey) throw xConstraintError(0x23508, referenced ? referenced->get_Name() : String(), name);
    // The link stores the constraint and a reopen names the constraint
    // after it: an unnamed key gets its made-up name before the link does.
    String madeName = name;
    if (madeName.isEmpty()) {
        I_TableEx* referencing = ptrField->get_TableEx();
        if (!referencing) throw xConstraintError(0x2350D, "Ptr", "I_Field or I_FieldEx");
        // This throwaway instance has neither link nor key and is there for
        // MakeUniqueConstraintName to work from; it is released at the end of the block.
        smart_ptr<I_Constraint> unnamed(new Constraint_ForeignKey(String(), level, ptrField, nullptr, nullptr, temporary));
        madeName = MakeUniqueConstraintName(*referencing, *unnamed);
    }
    I_DatabaseEx* db = referenced->get_DatabaseEx();
    // `properties` is moved into the call and must not be used after it. The link and the
    // constraint get the same madeName.
    smart_ptr<I_Link> link = db ? db->CreateLinkInstance(madeName, 3, std::move(properties), true, temporary) : nullptr;
    if (!link) throw xFeatureError(0xA000, "Foreign key constraint");
    return new Constraint_ForeignKey(madeName, level, ptrField, link, referencedKey, temporary);
}

}  // namespace orx
