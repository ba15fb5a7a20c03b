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
// A table that holds or takes links, or keeps key-value stores, is
// dropped as before: the drop tells no undo, and the rollback reads anew.
#include <algorithm>

#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/notification_center.h"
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

}  // namespace

bool Database_imp::KeepsFilesOfDrop_(I_TableEx& table) const {
    if (!SchemaUndoable_() || !mSchema || !mStorage->get_IsOpen() || table.get_IsTemporary()) return false;
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    if (!storage || storage->get_StorageType() != kStorage_Disk || static_cast<std::uint32_t>(storage->get_TableKind()) != kTableKindUser)
        return false;
    I_SchemaStorable* storable = StorableOf(&table);
    return storable && storable->get_SchemaObjectID() != 0 && table.get_LinkCount() == 0 &&
           table.get_KeyValueCount() == 0;
}

void Database_imp::DropKeepingFiles_(smart_ptr<I_TableEx> const& table, bool undoable) {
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
        auto known = mIndexes.find(index);
        if (known == mIndexes.end()) continue;
        dropped.indexes.emplace_back(smart_ptr<I_Index>(index), known->second.name);
        mIndexNames.Remove(known->second.name, index);
        mIndexes.erase(known);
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
    // name still taken leaves the rollback to the journal.
    if (mTableNames.Find(name) || mViews.Names().Find(name)) throw xTableError(0x70506, name);
    for (auto const& [index, indexName] : dropped.indexes)
        if (mIndexNames.Find(indexName)) throw xTableError(0x70506, indexName);
    mTablesDroppedInTransaction.erase(pending);
    table->OnDropUndone();
    StorableOf(table)->put_SchemaObjectID(dropped.schemaID);
    mTables.insert(mTables.begin() + static_cast<std::ptrdiff_t>(std::min(dropped.at, mTables.size())), dropped.table);
    mTableNames.Add(name, table);
    for (auto const& [index, indexName] : dropped.indexes) {
        mIndexes.emplace(index.get(), KnownIndex{smart_ptr<I_Unknown>(index.get()), indexName});
        mIndexNames.Add(indexName, index.get());
    }
    NotifySchemaChange(1, 2, name);
}

void Database_imp::ThrowOutTablesDroppedInTransaction_() {
    if (mTablesDroppedInTransaction.empty()) return;
    std::vector<smart_ptr<I_TableEx>> const dropped = std::move(mTablesDroppedInTransaction);
    mTablesDroppedInTransaction.clear();
    StSchemaWritesHeld held(mSchema.get());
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
    std::vector<smart_ptr<I_TableEx>> const dropped = std::move(mTablesDroppedInTransaction);
    mTablesDroppedInTransaction.clear();
    for (smart_ptr<I_TableEx> const& table : dropped) {
        // Closed before its volume: an open file would write to it later.
        if (smart_ptr<I_TableStorage> storage = table->get_Storage()) {
            try {
                storage->Close();
            } catch (...) {
                // Its files are the journal's to put back.
            }
            if (smart_ptr<Lock_File> lock = storage->get_LockFile(false)) lock->End();
        }
        // It says what its database's other objects say.
        table->OnDropUndone();
        table->OnDatabaseDestroy();
    }
}

}  // namespace orx
