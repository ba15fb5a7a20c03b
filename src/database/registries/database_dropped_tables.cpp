// Database_imp: an old table dropped inside a transaction. Its schema items
// go at once (the record undo puts them back) and the table leaves the
// database's lists and names, refusing every call as a dropped table
// (0x70503); its files, its fields, indexes and checks and the object
// itself stay until the COMMIT throws them out. A ROLLBACK in place puts
// the same object back, so that a handle of it taken before BEGIN works
// again and its rows are there at no cost that grows with them; a rollback
// that reads the database anew, or a close, lets go of it with its files
// as they were, which the journal holds in any case.
//
// Its binary links, and the foreign keys it holds into other tables or
// into itself, leave the database and those tables with it and come back
// with it. The foreign keys of other tables into it go first, each with an
// undo of its own that makes it again over its table's rolled-back rows
// once the table is back (the SQL drop takes those over one column away
// itself, the same way). Its key-value stores, and those of the links that
// leave with it, stay with their owners as their fields do. Its ObjectPtr
// fields leave with it as its binary links do; those of other tables that
// point into it point nowhere while it is dropped, their pointers cleared
// as any drop clears them (the record undo puts them back), and take it as
// their target again once it is back. A table that another table's foreign
// key keeping stores refers to is dropped as before: the drop tells no
// undo, and the rollback reads anew.
#include <algorithm>

#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_object_ptr.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/notification_center.h"
#include "links/dropped_foreign_key.h"
#include "links/i_link.h"
#include "kernel/objects/gone_mark.h"
#include "schema/i_constraint.h"
#include "schema/i_key_value.h"
#include "tables/constraints/i_constrainable.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/files/lock_file.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

// The schema writes nothing while the files of dropped tables go: their
// items went with the drop, and the numbers those held may be taken since.
class StSchemaWritesHeld {
public:
    explicit StSchemaWritesHeld(I_Schema* schema) : mSchema(schema) {
        if (mSchema) mSchema->put_WritesHeld(true);
    }
    ~StSchemaWritesHeld() {
        if (mSchema) mSchema->put_WritesHeld(false);
    }
    StSchemaWritesHeld(StSchemaWritesHeld const&) = delete;
    StSchemaWritesHeld& operator=(StSchemaWritesHeld const&) = delete;

private:
    I_Schema* mSchema;
};

// A link that may leave with the table: a binary one, a foreign key of the
// table into another or into itself, or an ObjectPtr field of the table,
// kept in the database's schema.
bool LeavesWithTable(I_Link& link, I_TableEx const& table) {
    std::uint32_t const kind = link.get_Kind();
    bool const holdsKey = (kind == kLink_OnValues || kind == kLink_ObjectPtr) && link.get_Table(2) == &table;
    if (!holdsKey && kind != kLink_Binary && kind != kLink_Binary2) return false;
    I_SchemaStorable* storable = link.get_LinkStorable();
    if (link.get_IsTemporary() || !storable || storable->get_SchemaObjectID() == 0) return false;
    // Its stores stay with it, as the table's stay with the table.
    for (std::uint32_t i = 1, n = link.get_KeyValueCount(); i <= n; ++i)
        if (I_KeyValue* store = link.get_KeyValue(i); !store || store->get_IsTemporary()) return false;
    // The other table lets go of the link alone: a constraint of its own
    // over the link would go with it.
    for (std::uint32_t branch = 1; branch <= link.get_BranchCount(); ++branch) {
        I_TableEx* other = link.get_Table(branch);
        if (!other || other == &table) continue;
        auto* constraints = static_cast<I_Constrainable*>(other->QueryInterface(I_Constrainable::kIID));
        for (std::uint16_t k = 1; constraints && k <= constraints->get_ConstraintCount(); ++k)
            if (smart_ptr<I_Constraint> c = constraints->get_Constraint(k); c && c->get_DependOnLink(&link)) return false;
    }
    return true;
}

// A foreign key of another table into the table.
bool KeyIntoTable(I_Link& link, I_TableEx const& table) {
    return link.get_Kind() == kLink_OnValues && link.get_Table(1) == &table && link.get_Table(2) != &table;
}

// An ObjectPtr field of another table, kept in the database's schema, that
// points into the table.
I_FldObjectPtr* PointerInto(I_Link& link, I_TableEx const& table) {
    if (link.get_Kind() != kLink_ObjectPtr || link.get_Table(1) != &table || link.get_Table(2) == &table) return nullptr;
    I_SchemaStorable* storable = link.get_LinkStorable();
    if (link.get_IsTemporary() || !storable || storable->get_SchemaObjectID() == 0) return nullptr;
    return static_cast<I_FldObjectPtr*>(link.QueryInterface(I_FldObjectPtr::kIID));
}

}  // namespace

bool Database_imp::KeepsFilesOfDrop_(I_TableEx& table, KeysIntoTable* keys) const {
    if (!SchemaUndoable_() || !mSchema || !mStorage->get_IsOpen() || table.get_IsTemporary()) return false;
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    if (!storage || storage->get_StorageType() != kStorage_Disk || static_cast<std::uint32_t>(storage->get_TableKind()) != kTableKindUser)
        return false;
    I_SchemaStorable* storable = StorableOf(&table);
    if (!storable || storable->get_SchemaObjectID() == 0) return false;
    // Its stores stay with it, their files too, and their pairs' undo
    // finds them there.
    for (std::uint32_t i = 1, n = table.get_KeyValueCount(); i <= n; ++i)
        if (I_KeyValue* store = table.get_KeyValue(i); !store || store->get_IsTemporary()) return false;
    for (std::uint16_t i = 1, n = table.get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> link = table.get_Link(i);
        if (!link) return false;
        if (LeavesWithTable(*link, table) || PointerInto(*link, table)) continue;
        if (!KeyIntoTable(*link, table)) return false;
        // One that cannot be made again leaves the rollback to the journal.
        std::optional<DroppedForeignKey> key = NoteDroppedForeignKey(*link);
        if (!key) return false;
        keys->emplace_back(link, std::move(*key));
    }
    return true;
}

void Database_imp::DropKeepingFiles_(smart_ptr<I_TableEx> const& table, bool undoable, KeysIntoTable const& keys) {
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
        bool const before = undoable && SchemaUndoable_();
        DropLink(key->first);
        NoteSchemaUndo(before, MakeForeignKeyAgainStep(this, key->second));
        // One that told no undo leaves the rollback to the journal.
        undoable = undoable && SchemaUndoable_();
    }
    // Each step runs after the one that puts the table back.
    for (std::uint16_t i = table->get_LinkCount(); i >= 1; --i) {
        smart_ptr<I_Link> link = table->get_Link(i);
        I_FldObjectPtr* pointer = link ? PointerInto(*link, *table) : nullptr;
        if (!pointer) continue;
        bool const before = undoable && SchemaUndoable_();
        pointer->OnTargetDropped();
        NoteSchemaUndo(before, [this, link, target = table] {
            I_TableEx* owner = link->get_Table(2);
            if (!owner || !StillInDatabase(this, *owner) || !StillInDatabase(this, *target)) return;
            if (auto* field = static_cast<I_FldObjectPtr*>(link->QueryInterface(I_FldObjectPtr::kIID)))
                field->OnTargetDropUndone(target.get());
        });
        undoable = undoable && SchemaUndoable_();
    }
    DroppedTable dropped;
    dropped.table = table;
    dropped.at = static_cast<std::size_t>(std::find(mTables.begin(), mTables.end(), table) - mTables.begin());
    I_SchemaStorable* storable = StorableOf(table.get());
    dropped.schemaID = storable->get_SchemaObjectID();
    // Its index names are free for others while it is dropped.
    std::vector<I_Index*> indexes;
    for (std::uint16_t i = 1, n = table->get_FieldCount(); i <= n; ++i)
        if (I_FieldEx* field = table->get_FieldEx(i); field && field->get_Indexed())
            if (smart_ptr<I_FldStorage> s = field->get_Storage())
                if (smart_ptr<I_Index> index = s->get_IndexFile(false)) indexes.push_back(index.get());
    for (std::uint32_t i = 1, n = table->get_CompoundIndexCount(); i <= n; ++i) indexes.push_back(table->get_CompoundIndex(i));
    for (I_Index* index : indexes) {
        smart_ptr<I_Index> const held(index);
        if (String name; ForgetIndex_(index, &name)) dropped.indexes.emplace_back(held, name);
    }
    for (std::uint16_t i = 1, n = table->get_LinkCount(); i <= n; ++i) {
        smart_ptr<I_Link> link = table->get_Link(i);
        I_SchemaStorable* item = link->get_LinkStorable();
        dropped.links.emplace_back(link, item->get_SchemaObjectID());
        RemoveLink(link.get());
        for (std::uint32_t branch = 1; branch <= link->get_BranchCount(); ++branch)
            if (I_TableEx* other = link->get_Table(branch); other && other != table.get()) other->RemoveLink(link.get());
        mSchema->DropElement(*item);
        NotifySchemaChange(2, 4, link->get_LinkName());
    }
    mSchema->DropElement(*storable);
    dropped.name = table->get_Name();
    String const& name = dropped.name;
    mTableNames.Remove(name, table.get());
    mTables.erase(mTables.begin() + static_cast<std::ptrdiff_t>(dropped.at));
    table->OnDropTable();
    mTablesDroppedInTransaction.push_back(table);
    Count(15);
    NotifySchemaChange(2, 2, name);
    NoteSchemaUndo(undoable, [this, dropped] { RestoreDroppedTable_(dropped); });
}

void Database_imp::RestoreDroppedTable_(DroppedTable const& dropped) {
    auto pending = std::find(mTablesDroppedInTransaction.begin(), mTablesDroppedInTransaction.end(), dropped.table);
    if (pending == mTablesDroppedInTransaction.end()) return;
    I_TableEx* table = dropped.table.get();
    String const& name = dropped.name;
    // What the transaction made after the drop went before this step: a
    // name still taken leaves the rollback to the journal, with the error
    // a new object of that kind and name would have.
    if (mTableNames.Find(name) || mViews.Names().Find(name)) throw xTableError(0x70506, name);
    for (auto const& [index, indexName] : dropped.indexes)
        if (mIndexNames.Find(indexName)) throw xConstraintError(0x2350A, indexName);
    for (auto const& [link, schemaID] : dropped.links)
        if (mLinkNames.Find(link->get_LinkName())) throw xLinkError(0x81501, link->get_LinkName());
    mTablesDroppedInTransaction.erase(pending);
    table->OnDropUndone();
    StorableOf(table)->put_SchemaObjectID(dropped.schemaID);
    mTables.insert(mTables.begin() + static_cast<std::ptrdiff_t>(std::min(dropped.at, mTables.size())), dropped.table);
    mTableNames.Add(name, table);
    for (auto const& [index, indexName] : dropped.indexes) KnowIndex_(index.get(), indexName);
    for (auto const& [link, schemaID] : dropped.links) {
        link->get_LinkStorable()->put_SchemaObjectID(schemaID);
        AddLink(link);
        for (std::uint32_t branch = 1; branch <= link->get_BranchCount(); ++branch)
            if (I_TableEx* other = link->get_Table(branch); other && other != table) other->AddLink(link);
        NotifySchemaChange(1, 4, link->get_LinkName());
    }
    NotifySchemaChange(1, 2, name);
}

void Database_imp::ThrowOutTablesDroppedInTransaction_() {
    if (mTablesDroppedInTransaction.empty() && mFieldsDroppedInTransaction.empty()) return;
    StSchemaWritesHeld held(mSchema.get());
    // The columns first: a table dropped after one of them goes without it.
    ThrowOutFieldsDroppedInTransaction_();
    std::vector<smart_ptr<I_TableEx>> const dropped = std::move(mTablesDroppedInTransaction);
    mTablesDroppedInTransaction.clear();
    for (smart_ptr<I_TableEx> const& table : dropped) {
        // In use again for the calls that throw its parts out.
        table->OnDropUndone();
        ThrowOutTableParts_(*table);
        ThrowOutTableStorage_(table->get_Storage().get());
        table->OnDropTable();
        table->OnDatabaseDestroy();
    }
}

void Database_imp::LetGoOfTablesDroppedInTransaction_() {
    LetGoOfFieldsDroppedInTransaction_();
    std::vector<smart_ptr<I_TableEx>> const dropped = std::move(mTablesDroppedInTransaction);
    mTablesDroppedInTransaction.clear();
    for (smart_ptr<I_TableEx> const& table : dropped) {
        // It says what its database's other objects say.
        table->OnDropUndone();
        GoneMark const why = get_WhyObjectsGo();
        // Its links, as its files, are closed before their volume: an open
        // file would write to it later.
        for (std::uint16_t i = table->get_LinkCount(); i >= 1; --i) {
            smart_ptr<I_Link> link = table->get_Link(i);
            if (!link) continue;
            try {
                if (link->get_IsOpen()) link->Close();
            } catch (...) {
            }
            link->OnLeaveDatabase(why);
        }
        if (smart_ptr<I_TableStorage> storage = table->get_Storage()) {
            try {
                storage->Close();
            } catch (...) {
                // Its files are the journal's to put back.
            }
            if (smart_ptr<Lock_File> lock = storage->get_LockFile(false)) lock->End();
        }
        table->OnDatabaseDestroy();
    }
}

}  // namespace orx
