/*
 * Records a foreign key as table pointers, field IDs, rules and a schema item ID, and later
 * rebuilds it from that record. NoteDroppedForeignKey reads the live link and answers nullopt for
 * one the rebuild does not cover. MakeForeignKeyAgainStep wraps the record in a closure that
 * checks the tables and the schema item, calls MakeAgain, then binds the new link to the old item.
 * A non-empty constraintName selects the rebuild through the referring table's constraint; an
 * empty one creates the link through the database.
 */
#include "links/dropped_foreign_key.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "database/i_schema_storable.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link_on_values.h"
#include "schema/i_constraint.h"
#include "tables/constraints/i_constrainable.h"
#include "zshared/system/property_container.h"

namespace orx {

namespace {

// The fields' IDs as the link's item lists them.
String IdList(std::vector<std::uint16_t> const& ids) {
    // The IDs 3 and 7 give "3,7", with no spaces; ItemHoldsKey compares this text exactly, so the
    // format must match the stored one.
    String out;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) out << ",";
        out << static_cast<unsigned int>(ids[i]);
    }
    return out;
}

// The foreign key of the pointer table that stands for the link, if any.
smart_ptr<I_Constraint> ConstraintOver(I_TableEx& table, I_Link& link) {
    auto* constraints = static_cast<I_Constrainable*>(table.QueryInterface(I_Constrainable::kIID));
    // Constraint positions count from 1. A table without I_Constrainable skips the loop and gives
    // null.
    for (std::uint16_t k = 1; constraints && k <= constraints->get_ConstraintCount(); ++k)
        if (smart_ptr<I_Constraint> c = constraints->get_Constraint(k); c && c->get_DependOnLink(&link)) return c;
    return nullptr;
}

bool ItemHoldsKey(I_Schema& schema, DroppedForeignKey const& key) {
    if (schema.GetProperty(key.schemaID, kProp_LinkName).caseCompare(key.name) != 0) return false;
    // A single column is compared as a number, several as the ID list, so the order of the columns
    // counts too.
    if (key.pointers.size() == 1) return schema.GetPropertyAsLong(key.schemaID, kProp_LinkRightField) == key.pointers[0];
    return schema.GetProperty(key.schemaID, kProp_LinkRightField) == IdList(key.pointers);
}

smart_ptr<I_Link> MakeAgain(I_DatabaseEx& db, DroppedForeignKey const& key) {
    using FieldArray = ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>;
    smart_ptr<FieldArray> keys(new FieldArray(key.keys.size(), kOwnItems));
    smart_ptr<FieldArray> pointers(new FieldArray(key.pointers.size(), kOwnItems));
    for (std::size_t i = 0; i < key.keys.size(); ++i) {
        // The record keeps IDs, not field pointers, so the fields are looked up afresh in both
        // tables; keys[i] and pointers[i] form one pair.
        I_FieldEx* k = key.keyTable->GetFieldByIDEx(key.keys[i]);
        I_FieldEx* p = key.pointerTable->GetFieldByIDEx(key.pointers[i]);
        if (!k || !p) throw xInternalError(0x99000, "a column of a dropped foreign key is gone");
        keys->AddItem(smart_ptr<I_FieldEx>(k));
        pointers->AddItem(smart_ptr<I_FieldEx>(p));
    }
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    if (!key.constraintName.isEmpty()) {
        // Over one column: the referring table's constraint makes its link.
        props->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(keys->get_ItemAt(1).get())));
        props->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(pointers->get_ItemAt(1).get())));
    } else {
        props->Add(new Prop_Simple(String("Keys"), smart_ptr<I_Unknown>(keys.get())));
        props->Add(new Prop_Simple(String("Ptrs"), smart_ptr<I_Unknown>(pointers.get())));
    }
    props->Add(new Prop_Simple(String("OnDeletion"), key.onDelete));
    props->Add(new Prop_Simple(String("OnUpdate"), key.onUpdate));
    smart_ptr<I_PropertyContainer const> made(props.get());
    if (!key.constraintName.isEmpty()) {
        smart_ptr<I_Constraint> c =
            key.pointerTable->CreateConstraint(key.constraintName, kConstraint_ForeignKey, false, made);
        // A null from either way of creation reaches the step, which turns it into an exception.
        return c ? c->get_Link() : nullptr;
    }
    auto* base = static_cast<I_Database*>(db.QueryInterface(I_Database::kIID));
    return base ? base->CreateLink(key.name, kLink_OnValues, made, false, true) : nullptr;
}

}  // namespace

std::optional<DroppedForeignKey> NoteDroppedForeignKey(I_Link& link) {
    auto* values = link.get_Kind() == kLink_OnValues
                       ? static_cast<I_LinkOnValues*>(link.QueryInterface(I_LinkOnValues::kIID))
                       : nullptr;
    I_SchemaStorable* storable = link.get_LinkStorable();
    // A schema ID of 0 is refused because the step finds the item again by that ID.
    if (!values || values->get_FieldCount() < 1 || link.get_IsTemporary() || !storable ||
        storable->get_SchemaObjectID() == 0 || link.get_KeyValueCount() != 0)
        return std::nullopt;
    DroppedForeignKey dropped;
    for (std::uint16_t i = 1; i <= values->get_FieldCount(); ++i) {
        I_FieldEx* key = values->get_PrimaryKeyField(i);
        I_FieldEx* pointer = values->get_ForeignKeyField(i);
        if (!key || !pointer || !key->get_TableEx() || !pointer->get_TableEx()) return std::nullopt;
        // The first pair fixes the two tables; a later pair from another table makes the whole
        // link unfit, since the record holds just one table for each side.
        if (i == 1) {
            dropped.keyTable = smart_ptr<I_TableEx>(key->get_TableEx());
            dropped.pointerTable = smart_ptr<I_TableEx>(pointer->get_TableEx());
        } else if (key->get_TableEx() != dropped.keyTable.get() ||
                   pointer->get_TableEx() != dropped.pointerTable.get()) {
            return std::nullopt;
        }
        dropped.keys.push_back(key->get_ID());
        dropped.pointers.push_back(pointer->get_ID());
    }
    smart_ptr<I_Constraint> constraint = ConstraintOver(*dropped.pointerTable, link);
    // One column needs an enabled, permanent foreign key constraint, whose name is kept for the
    // rebuild. Over several columns a constraint is refused, because MakeAgain would create the
    // link alone and the constraint would be lost.
    if (dropped.keys.size() == 1) {
        if (!constraint || constraint->get_Kind() != kConstraint_ForeignKey || !constraint->get_Enabled() ||
            constraint->get_IsTemporary())
            return std::nullopt;
        dropped.constraintName = constraint->get_Name();
    } else if (constraint) {
        return std::nullopt;
    }
    dropped.name = link.get_LinkName();
    dropped.onDelete = static_cast<long long>(link.get_OnDelete());
    dropped.onUpdate = static_cast<long long>(link.get_OnUpdate());
    dropped.schemaID = storable->get_SchemaObjectID();
    return dropped;
}

std::function<void()> MakeForeignKeyAgainStep(I_DatabaseEx* db, DroppedForeignKey const& dropped) {
    // The record is captured by value, so its smart pointers keep both tables alive until the step
    // is destroyed; db is a bare pointer and must outlive the step.
    return [db, key = dropped] {
        // A missing table or a changed item means there is nothing to restore, so the step ends
        // quietly; a failure after these checks throws.
        if (!StillInDatabase(db, *key.keyTable) || !StillInDatabase(db, *key.pointerTable)) return;
        I_Schema* schema = SchemaOf(*key.pointerTable);
        if (!schema || !ItemHoldsKey(*schema, key)) return;
        smart_ptr<I_Link> made = MakeAgain(*db, key);
        // It takes its item back and reads it (its ID, its own properties),
        // as a reopen would.
        I_SchemaStorable* storable = made ? made->get_LinkStorable() : nullptr;
        if (!storable) throw xInternalError(0x99000, "a dropped foreign key was not made again");
        // The ID must be set before ReadObject, which is handed only the storable and has no other
        // word of which item to read.
        storable->put_SchemaObjectID(key.schemaID);
        schema->ReadObject(*storable);
    };
}

bool StillInDatabase(I_DatabaseEx* db, I_TableEx& table) {
    // Compares identity, not just the ID: a different table now found under the same ID counts as
    // gone. A null db gives false.
    return db && db->GetTableByID(static_cast<std::int32_t>(table.get_ID())).get() == &table;
}

I_Schema* SchemaOf(I_TableEx& table) {
    auto* storable = static_cast<I_SchemaStorable*>(table.QueryInterface(I_SchemaStorable::kIID));
    return storable ? storable->get_Schema() : nullptr;
}

}  // namespace orx
