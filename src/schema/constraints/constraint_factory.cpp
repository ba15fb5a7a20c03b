#include "schema/constraints/constraint_factory.h"

#include "database/i_database_ex.h"
#include "fields/constraint_maker.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "schema/constraints/constraint_check.h"
#include "schema/constraints/constraint_compound.h"
#include "schema/constraints/constraint_foreign_key.h"
#include "schema/constraints/constraint_index.h"
#include "schema/constraints/constraint_key.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"
#include "values/array_forms.h"

namespace orx {

namespace {

using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;

struct KeyKind {
    char const* property;  // the key property
    char const* method;    // the name an empty array is refused under
    char const* form;      // the accepted forms, for a refusal
};

KeyKind const kPrimaryKey{"PrimaryKey", "CreateConstraint_PrimaryKey", "I_FieldEx or ArrayOfFields"};
KeyKind const kUnique{"Unique", "CreateConstraint_Unique", "I_FieldEx_Ptr or ArrayOfFields_Ptr"};
KeyKind const kIndex{"Index", "CreateConstraint_Index", "I_FieldEx_Ptr or ArrayOfFields_Ptr"};

// The field the key property carries: the field itself or an array of one.
I_FieldEx* KeyFieldOf(I_PropertyContainer const& properties, KeyKind const& kind) {
    smart_ptr<I_Property> p = properties.get_Property(String(kind.property));
    if (!p) throw xConstraintError(0x23507, kind.property);
    smart_ptr<I_Unknown> object = p->get_Object();
    if (!object) throw xConstraintError(0x2350D, kind.property, kind.form);
    if (auto* field = static_cast<I_FieldEx*>(object->QueryInterface(I_FieldEx::kIID))) return field;
    if (auto* array = dynamic_cast<FieldArray*>(object.get())) {
        if (array->get_Count() == 0) throw xMethodError(0x9050B, kind.method, "inProperties");
        if (array->get_Count() > 1) throw xFeatureError(0xA000, "Multiple field based constraint");
        if (I_FieldEx* field = array->get_ItemAt(1).get()) return field;
    }
    throw xConstraintError(0x2350D, kind.property, kind.form);
}

// The key field must be one of the table's own: a key over another table's
// field would be stored under a field the table does not have.
I_FieldEx* KeyField(I_TableEx const* table, I_PropertyContainer const& properties, KeyKind const& kind) {
    I_FieldEx* field = KeyFieldOf(properties, kind);
    if (table && field->get_TableEx() != table) throw xFieldError(0x8050B, field->get_Name());
    // A key is held by an index: over a field no index can hold (a picture)
    // one would be made that no open finds again.
    if (field->get_FlagsAlwaysOFF() & kFieldIndexed)
        throw xConstraintError(0x2350D, kind.property, "a field that can be indexed");
    return field;
}

void ApplyIndexType(I_FieldEx& field, I_PropertyContainer const& properties) {
    if (smart_ptr<I_Property> p = properties.get_Property(String("IndexType")))
        field.put_IndexHashed(p->get_LongValue() == 2);
}

// The compound index a unique or index constraint stands for, when the
// properties name one; null when they do not.
I_Index* NamedCompoundIndex(I_TableEx* table, I_PropertyContainer const& properties) {
    smart_ptr<I_Property> name = properties.get_Property(String("IndexName"));
    if (!name) return nullptr;
    smart_ptr<I_Property> dbProp = properties.get_Property(String("Database"));
    smart_ptr<I_Unknown> dbObject = dbProp ? dbProp->get_Object() : nullptr;
    auto* db = dbObject ? static_cast<I_DatabaseEx*>(dbObject->QueryInterface(I_DatabaseEx::kIID)) : nullptr;
    if (!db) throw xConstraintError(0x23507, "Database");
    String indexName = name->get_StringValue();
    // The table's own compound index first: the constraint belongs to it.
    for (std::uint32_t i = 1; table && i <= table->get_CompoundIndexCount(); ++i)
        if (I_Index* index = table->get_CompoundIndex(i); index && index->get_Name().caseCompare(indexName) == 0)
            return index;
    smart_ptr<I_Index> index = db->get_Index(indexName);
    if (!index || !index->get_IsCompound()) throw xConstraintError(0x23507, "Compound index name");
    return index.get();
}

smart_ptr<I_Constraint> MakeThroughHook(I_TableEx* table, String const& name, EConstraintKind kind,
                                        EConstraintLevel level, bool temporary,
                                        smart_ptr<I_PropertyContainer const> properties) {
    return CreateConstraint(smart_ptr<I_TableEx>(table), name, kind, level, temporary, std::move(properties));
}

// Fields and tables reach the factory through their hook.
struct ConstraintMakerRegistration {
    ConstraintMakerRegistration() { put_ConstraintMaker(&MakeThroughHook); }
} sRegistration;

}  // namespace

smart_ptr<I_Constraint> CreateConstraint_PrimaryKey_Instance(I_TableEx const* table, String const& name,
                                                             EConstraintLevel level, bool temporary,
                                                             I_PropertyContainer const& properties) {
    I_FieldEx* field = KeyField(table, properties, kPrimaryKey);
    ApplyIndexType(*field, properties);
    return new Constraint_PrimaryKey_1(name, level, field, temporary);
}

smart_ptr<I_Constraint> CreateConstraint_Unique_Instance(I_TableEx* table, String const& name,
                                                         EConstraintLevel level, bool temporary,
                                                         I_PropertyContainer const& properties) {
    if (I_Index* index = NamedCompoundIndex(table, properties))
        return new Constraint_Unique_Compound(name, index, temporary);
    I_FieldEx* field = KeyField(table, properties, kUnique);
    ApplyIndexType(*field, properties);
    return new Constraint_Unique(name, level, field, temporary);
}

smart_ptr<I_Constraint> CreateConstraint_Index_Instance(I_TableEx* table, String const& name, EConstraintLevel level,
                                                        bool temporary, I_PropertyContainer const& properties) {
    if (I_Index* index = NamedCompoundIndex(table, properties))
        return new Constraint_Index_Compound(name, index, temporary);
    I_FieldEx* field = KeyField(table, properties, kIndex);
    ApplyIndexType(*field, properties);
    return new Constraint_Index(name, level, field, temporary);
}

smart_ptr<I_Constraint> CreateConstraint(smart_ptr<I_TableEx> table, String const& name, EConstraintKind kind,
                                         EConstraintLevel level, bool temporary,
                                         smart_ptr<I_PropertyContainer const> properties) {
    if (kind < kConstraint_PrimaryKey || kind > kConstraint_Index) return nullptr;
    auto* owner = table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
    if (!owner) throw xMethodError(0x9050B, "CreateConstraint", "inTable");
    if (!properties) throw xMethodError(0x9050B, "CreateConstraint", "inProperties");
    smart_ptr<I_Constraint> c;
    switch (kind) {
        case kConstraint_PrimaryKey:
            // Field operations that run while the key is made (a new index
            // kind, say) would make constraints of their own: none enters.
            owner->Block_ConstraintsArray(true);
            try {
                c = CreateConstraint_PrimaryKey_Instance(table.get(), name, level, temporary, *properties);
            } catch (...) {
                owner->Block_ConstraintsArray(false);
                throw;
            }
            owner->Block_ConstraintsArray(false);
            break;
        case kConstraint_Unique:
            c = CreateConstraint_Unique_Instance(table.get(), name, level, temporary, *properties);
            break;
        case kConstraint_Index:
            c = CreateConstraint_Index_Instance(table.get(), name, level, temporary, *properties);
            break;
        case kConstraint_Check:
            c = CreateConstraint_Check_Instance(table.get(), name, level, temporary, *properties);
            break;
        case kConstraint_ForeignKey: {
            smart_ptr<I_Property> key = properties->get_Property(String("Key"));
            smart_ptr<I_Property> ptr = properties->get_Property(String("Ptr"));
            if (!key || !ptr) throw xFeatureError(0xA000, "Multiple field based constraint");
            // Setting the pointer field indexed makes no constraint of its own.
            owner->Block_ConstraintsArray(true);
            try {
                c = Create_ForeignKey_On_Single_Field_Instance(name, level, *key, *ptr, temporary, properties);
            } catch (...) {
                owner->Block_ConstraintsArray(false);
                throw;
            }
            owner->Block_ConstraintsArray(false);
            break;
        }
    }
    if (!c) return nullptr;
    owner->AppendConstraint(c);
    return c;
}

}  // namespace orx
