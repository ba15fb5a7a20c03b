// The table steps of a clone: every user and system table of the source,
// made empty first, then given its fields in the source's order (so source
// field i and target field i are the same column), its primary keys, its
// compound indexes and its persistent key-value stores.
#include "database/cloning/database_clone.h"
#include "fields/field_imp.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "schema/constraints/i_check_text.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_type.h"
#include "storage/tables/i_table_storage.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

I_Constrainable* ConstraintsOf(I_TableEx* table) {
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

// A table without storage counts as a user table.
std::uint32_t KindOf(I_TableEx const& table) {
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    return storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : kTableKindUser;
}

// The properties an ObjectPtr field is made with: its deletion rule, its
// link's name, the target's table of its target's name, and the common
// field properties it reports (its own rules, reported under names that
// begin with L, O or T, are not taken from there).
smart_ptr<I_PropertyContainer> ObjectPtrProperties(I_FieldEx& field, I_DatabaseEx& target) {
    // The container is built anew rather than taken from the field, because the link's target has
    // to be an object of the target database. When that database has no table of the name, no
    // Target entry is added at all.
    smart_ptr<PropertyContainer> props = new PropertyContainer;
    auto* ptr = static_cast<I_FldObjectPtr*>(field.QueryInterface(I_FldObjectPtr::kIID));
    auto* link = static_cast<I_Link*>(field.QueryInterface(I_Link::kIID));
    if (ptr) props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(ptr->get_OnDelete())));
    if (link) props->Add(new Prop_Simple(String("LINK_NAME"), link->get_LinkName()));
    // Found by name, which works for any order of tables only because CloneTables has made all of
    // them before the first field.
    if (I_TableEx* to = ptr ? ptr->get_Target() : nullptr)
        if (smart_ptr<I_TableEx> t = target.get_Table(to->get_Name()))
            props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(t.get())));
    if (smart_ptr<I_PropertyContainer> own = field.get_Properties())
        for (std::uint32_t i = 1; i <= own->get_Count(); ++i) {
            smart_ptr<I_Property> p = own->get_PropertyAt(i);
            String name = p ? p->get_Name() : String();
            // The three entries added above begin with these same letters, so the filter also
            // keeps a reported "Target" from bringing the source's table in beside the target's.
            // The comparison is case-sensitive and looks at the first character alone; a property
            // with an empty name yields u'\0' and is kept.
            char16_t first = name.isEmpty() ? u'\0' : name.c_str()[0];
            if (p && first != u'L' && first != u'O' && first != u'T') props->Add(p);
        }
    return smart_ptr<I_PropertyContainer>(props.get());
}

// An enumeration field names the target's type of its type's name.
void UseTargetEnumType(I_PropertyContainer& props, I_DatabaseEx& target) {
    // Properties without an EnumType object are left as they are.
    smart_ptr<I_Property> p = props.get_Property(String("EnumType"));
    smart_ptr<I_Unknown> object = p ? p->get_Object() : nullptr;
    auto* type = object ? static_cast<I_Type*>(object->QueryInterface(IID_I_Type)) : nullptr;
    if (!type) return;
    smart_ptr<I_Type> mine = target.get_Type(type->get_TypeName());
    auto* e = mine ? static_cast<I_Type_Enumerated*>(mine->QueryInterface(IID_I_Type_Enumerated)) : nullptr;
    // CloneTypes must have run before. Without an enumerated type of this name the field's stored
    // numbers would have no idents to stand for, so the clone stops here.
    if (!e) throw xTypeError(0x96501, type->get_TypeName());
    // The old entry is removed first, so the container ends with a single EnumType, the target's.
    props.Remove(String("EnumType"));
    props.Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(e))));
}

}  // namespace

// Works in two passes over one list: all tables are made empty, then each is filled with fields,
// constraints, indexes and stores. The tables are matched by name between the passes.
void CloneTables(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    I_Database* to = PublicSideOf(target.get());
    if (!to) return;
    smart_ptr<TableExList> tables = GetPermanentAndSystemTablesEx(source);
    // Every table first, so a pointer field finds a target that comes later.
    for (std::uint32_t i = 1; i <= tables->get_Count(); ++i) {
        I_TableEx* t = tables->get_ItemAt(i);
        smart_ptr<I_TableEx> made = to->CreateTable(t->get_Name(), KindOf(*t), kStorage_Default, 1);
        // These three steps accept a null copy and then do nothing, so the result of CreateTable
        // is not tested here. The second pass skips a table it cannot find.
        CloneLocalizableProperties(t, made.get());
        CloneCustomProperties(t, made.get());
        CloneEncryptedProperties(t, made.get());
    }
    for (std::uint32_t i = 1; i <= tables->get_Count(); ++i) {
        I_TableEx* t = tables->get_ItemAt(i);
        smart_ptr<I_TableEx> made = target->get_Table(t->get_Name());
        if (!made) continue;
        // Fields come first because the constraints and compound indexes look up the target's
        // fields by name and would find none. The false keeps method fields as methods.
        CloneFields(smart_ptr<I_TableEx>(t), made, false);
        CloneConstraints(smart_ptr<I_TableEx>(t), made);
        CloneCompoundIndexes(smart_ptr<I_TableEx>(t), made);
        // Temporary stores are left out, and a store that could not be made is passed over by the
        // null checks below.
        for (std::uint32_t j = 1; j <= t->get_KeyValueCount(); ++j) {
            I_KeyValue* store = t->get_KeyValue(j);
            if (!store || store->get_IsTemporary()) continue;
            smart_ptr<I_KeyValue> copy = made->CreateKeyValue(store->get_Name(), 0);
            auto* pairs = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
            if (copy && pairs) copy->put_Compressed(pairs->get_Compressed());
            CloneCustomProperties(store, copy.get());
        }
    }
    // One flush after the last table covers the whole step.
    to->Flush();
}

// With dropMethods set, a method field is made as an ordinary field of the same name and type. The
// target may belong to no database; pointer fields then get no properties from here and
// enumeration fields keep the type they report.
void CloneFields(smart_ptr<I_TableEx> source, smart_ptr<I_TableEx> target, bool dropMethods) {
    I_DatabaseEx* db = target->get_DatabaseEx();
    for (std::uint16_t i = 1, n = source->get_FieldCount(); i <= n; ++i) {
        I_FieldEx* field = source->get_FieldEx(i);
        if (!field) continue;
        smart_ptr<I_FldStorage> storage = field->get_Storage();
        // The flags carry more than the method bit: the field's index and uniqueness come from
        // them too, which is why CloneConstraints does not make those again. A field without
        // storage gets 0.
        std::uint16_t flags = storage ? storage->get_Flags() : std::uint16_t{0};
        std::uint32_t type = field->get_Type();
        smart_ptr<I_PropertyContainer> props;
        if (type == kTypeObjectPtr) {
            if (db) props = ObjectPtrProperties(*field, *db);
        } else if (!field->get_Identity()) {
            // Identity fields never get here, so they are made from name, type and flags, plus the
            // index name if there is one.
            props = field->get_Properties();
            // Text, tree and flag go together: a field still flagged as a method but without its
            // text could not be computed. Clearing the one bit leaves the other flags as they
            // were.
            if (props && dropMethods && (flags & kFieldMethod)) {
                props->Remove(String("METHOD_TEXT"));
                props->Remove(String("METHOD_TREE"));
                flags = static_cast<std::uint16_t>(flags & ~kFieldMethod);
            }
            if (props && db && (type == kTypeEnum8 || type == kTypeEnum16)) UseTargetEnumType(*props, *db);
        }
        String indexName = field->get_IndexName();
        if (!indexName.isEmpty()) {
            // Identity fields, among others, arrive here without a container, so one is made just
            // to carry the index name.
            if (!props) props = new PropertyContainer;
            props->Add(new Prop_Simple(String("INDEX_NAME"), indexName));
        }
        smart_ptr<I_FieldEx> made = target->CreateField(field->get_Name(), type, flags, props);
        if (!made) continue;
        // A constant default and a default expression are separate settings; the expression is
        // reachable only through Field_Imp and is set after the value.
        if (smart_ptr<I_Value> value = field->get_DefaultValue()) made->put_DefaultValue(value.get());
        auto* from = dynamic_cast<Field_Imp*>(field);
        auto* to = dynamic_cast<Field_Imp*>(made.get());
        if (from && to && !from->get_DefaultExpression().isEmpty())
            to->put_DefaultExpression(from->get_DefaultExpression());
        CloneLocalizableProperties(field, made.get());
        CloneCustomProperties(field, made.get());
        CloneEncryptedProperties(field, made.get());
    }
}

// Makes only check constraints and primary keys. It needs the target's fields in place, since a
// check refers to them in its text and a key is found among them by name.
void CloneConstraints(smart_ptr<I_TableEx> source, smart_ptr<I_TableEx> target) {
    I_Constrainable* from = ConstraintsOf(source.get());
    if (!from) return;
    for (std::uint16_t i = 1, n = from->get_ConstraintCount(); i <= n; ++i) {
        smart_ptr<I_Constraint> c = from->get_Constraint(i);
        // Unique, index and foreign-key constraints come with the fields'
        // flags and the links.
        if (c && c->get_Kind() == kConstraint_Check) {
            // A check compiles its text again over the target's fields.
            if (auto const* check = dynamic_cast<I_CheckText const*>(c.get())) {
                smart_ptr<PropertyContainer> props = new PropertyContainer;
                props->Add(new Prop_Simple(String("METHOD_TEXT"), check->get_Text()));
                target->CreateConstraint(c->get_Name(), c->get_Kind(), c->get_IsTemporary(),
                                         smart_ptr<I_PropertyContainer const>(props.get()));
            }
            continue;
        }
        if (!c || c->get_Kind() != kConstraint_PrimaryKey) continue;
        I_FieldEx* key = c->get_FieldEx(1);
        // The property has to hold the target's own field, not the source's: a key on "Id" in the
        // source looks up "Id" in the target, and without such a field the key is left out.
        I_FieldEx* mine = key ? target->get_Field(key->get_Name()) : nullptr;
        if (!mine) continue;
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_PrimaryKey(smart_ptr<I_Unknown>(mine)));
        // The key is made first and switched off afterwards, since its enabled state is not among
        // the creation arguments.
        smart_ptr<I_Constraint> made = target->CreateConstraint(c->get_Name(), c->get_Kind(), c->get_IsTemporary(),
                                                                smart_ptr<I_PropertyContainer const>(props.get()));
        // A key the source keeps switched off stays off: its records may
        // not be unique.
        if (made && !c->get_Enabled()) made->put_Enabled(false);
    }
}

// Recreates each index under its own name and uniqueness over the target's fields, so CloneFields
// must have run on this table.
void CloneCompoundIndexes(smart_ptr<I_TableEx> source, smart_ptr<I_TableEx> target) {
    for (std::uint32_t i = 1, n = source->get_CompoundIndexCount(); i <= n; ++i) {
        I_Index* index = source->get_CompoundIndex(i);
        if (!index) continue;
        // The fields belong to the target table and the list only lends them to the call, hence
        // kNotOwnItems.
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields(new ArrayOfPtrs<I_FieldEx*>(index->get_FieldCount(), kNotOwnItems));
        // The order is kept because it decides how the index sorts: one over (City, Name) groups
        // by city first, and swapping the two would give a different index.
        for (std::uint32_t j = 1; j <= index->get_FieldCount(); ++j)
            if (I_FieldEx* f = index->get_FieldEx(j)) fields->AddItem(target->get_Field(f->get_Name()));
        target->CreateCompoundIndex(index->get_Name(), fields, index->get_IsUnique());
    }
}

}  // namespace orx
