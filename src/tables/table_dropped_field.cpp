// Table: a column of an old table dropped inside a transaction while the
// table stays. It leaves the table's fields, names and schema at once (the
// record undo puts its schema items back) and refuses every call as a
// dropped field (0x8050B); its files and the object stay until the COMMIT
// throws them out. Nothing writes to it meanwhile: the records the
// transaction changes after the drop leave its cells as they were.
//
// The transaction's images of the table keep the values of each record by
// field position: the column's slot leaves them with it (what they kept of
// the column goes to the drop's undo), so that the images before the drop
// and after it name the fields as they stand. A ROLLBACK in place puts the
// records back over the fields without the column, then the drop's undo
// puts the same object back at its position and gives its cells what they
// held at BEGIN: the values the images kept, the cells of the records the
// transaction added let go. A rollback that reads the database anew, or a
// close, lets go of it with its files as they were, which the journal
// holds in any case.
//
// Only a plain stored column goes so: one that no constraint, index,
// compound index or link needs, of a table that keeps other columns, while
// no statement's scope is open and no image of the table went to the log's
// file. A caller may drop the checks, indexes and unique keys over the
// column (alone or with others, but none a foreign key refers to) first,
// each with the undo that makes it again over the cells put back (ALTER
// TABLE ... DROP COLUMN does). Any other is dropped as before: the drop
// tells no undo, and the rollback reads anew.
#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/i_schema_storable.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/gone_mark.h"
#include "schema/i_constraint.h"
#include "links/i_link.h"
#include "links/i_link_on_values.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "tables/changes/change_log.h"
#include "tables/record_imp.h"
#include "tables/table.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_FieldEx& field) {
    return static_cast<I_SchemaStorable*>(field.QueryInterface(I_SchemaStorable::kIID));
}

}  // namespace

bool Table::get_DropKeepsFieldFiles(I_FieldEx& field, bool keysGone) const {
    if (!mDatabase || !mRecord || !mStorage || get_IsTemporary() || field.get_IsTemporary()) return false;
    // A field's own files hold its cells: no row of several.
    if (!dynamic_cast<Record_Separate const*>(mRecord.get())) return false;
    if (mStorage->get_StorageType() != kStorage_Disk || static_cast<std::uint32_t>(mStorage->get_TableKind()) != kTableKindUser)
        return false;
    if (!mDatabase->get_SchemaUndoable()) return false;
    ChangeLog* log = OpenChangeLogOf(*this);
    if (!log || !log->CanTakeOutColumn(*this)) return false;
    // The last column's drop empties the table.
    if (get_FieldCount_Internal() < 2) return false;
    if (field.get_TableEx() != this || IsInternalType(field.get_Type())) return false;
    if (field.get_IsMethod() || !field.get_Storage() || get_HasDependedMethods(&field, false)) return false;
    if (field.QueryInterface(I_Link::kIID)) return false;
    // A foreign key over it, of this table or of one referring to it.
    for (std::uint16_t i = 1, n = get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> const link = get_Link(i);
        auto* onValues = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
        if (onValues && onValues->get_Joins(&field)) return false;
    }
    // What goes first with its own undo: a check, an index or unique key
    // over the field alone, whose constraint takes the field's index, or
    // over several fields, whose constraint takes its compound index.
    bool keyed = false;
    for (auto const& c : mConstraints) {
        if (!c->get_DependOn(&field)) continue;
        EConstraintKind const kind = c->get_Kind();
        bool const key = kind == kConstraint_Index || kind == kConstraint_Unique;
        if (!keysGone || !(kind == kConstraint_Check || key)) return false;
        keyed = keyed || (key && !c->get_IsCompound() && c->get_FieldCount() == 1);
    }
    if ((field.get_Indexed() || field.get_Unique()) && !keyed) return false;
    for (std::uint32_t i = 1, n = get_CompoundIndexCount_Internal(); i <= n; ++i)
        if (I_Index* index = get_CompoundIndex_Internal(i))
            for (std::uint32_t k = 1; k <= index->get_FieldCount(); ++k)
                if (index->get_FieldEx(k) == &field && !(keysGone && get_Constraint(index->get_Name()))) return false;
    I_SchemaStorable* storable = StorableOf(field);
    return storable && storable->get_SchemaObjectID() != 0;
}

void Table::DropFieldKeepingFiles_(smart_ptr<I_FieldEx> const& field) {
    std::uint16_t position = 0;
    for (std::uint16_t i = 1, n = get_FieldCount_Internal(); i <= n && position == 0; ++i)
        if (get_FieldEx_Internal(i) == field.get()) position = i;
    if (position == 0) throw xFieldError(0x8050B, field->get_Name());
    auto const state = std::make_shared<DroppedColumnState>(OpenChangeLogOf(*this)->TakeOutColumn(*this, position));
    std::uint32_t const schemaID = StorableOf(*field)->get_SchemaObjectID();
    mRecord->RemoveField(field.get());
    RefreshConstraintDependencies();
    if (I_Schema* schema = get_Schema()) schema->DropElement(schemaID);
    Count(5);
    // Files a reopen put off until their first use are opened while the
    // field is still whole: the commit throws them out, and a gone field
    // makes no files.
    if (smart_ptr<I_FldStorage> storage = field->get_Storage()) storage->get_File();
    GoneMark dropped;
    dropped.Set(xFieldError(0x8050B, field->get_Name()));
    field->OnTableDropped(dropped);
    mDatabase->KeepDroppedField(*field, [field, dropped](bool throwOut) {
        smart_ptr<I_FldStorage> storage = field->get_Storage();
        if (throwOut) {
            if (storage) storage->OnDropField();
        } else if (storage) {
            try {
                storage->Close();
            } catch (...) {
                // Its files are the journal's to put back.
            }
        }
        field->OnTableDropUndone(dropped);
        LetDroppedFieldGo(*field);
    });
    smart_ptr<I_TableEx> const self(this);
    mDatabase->NoteSchemaUndo(true, [self, field, position, schemaID, state, dropped] {
        auto* table = dynamic_cast<Table*>(self.get());
        if (!table || !table->mRecord) return;
        {
            // What the transaction made after the drop went before this
            // step: a name still taken leaves the rollback to the journal.
            StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
            if (table->mRecord->get_FieldEx(field->get_Name())) throw xFieldError(0x80501, field->get_Name());
        }
        if (!table->mDatabase || !table->mDatabase->TakeBackDroppedField(*field)) return;
        field->OnTableDropUndone(dropped);
        table->mRecord->InsertField(field.get(), static_cast<std::uint16_t>(table->mInternalFieldCount + position));
        StorableOf(*field)->put_SchemaObjectID(schemaID);
        table->RefreshConstraintDependencies();
        // The records are back: a record the transaction added before the
        // drop lets go of its cell, the files take the table's count of
        // records again, and a cell the transaction changed before the drop
        // gets its value from BEGIN.
        for (RecID id : state->added)
            if (!table->get_RecordExists(id)) field->OnDeleteRecord(id);
        if (smart_ptr<I_FldStorage> storage = field->get_Storage())
            storage->SetRecordCount(table->get_PhysicalRecordCount());
        for (auto const& [id, value] : state->values) field->WriteValue(id, value.get());
        table->mRecord->put_RecID(0);
        table->mCursorMoved = true;
    });
}

}  // namespace orx
