// Database_imp: the registries of tables and links: lookups by position,
// name and ID, the ID counters, creating with every check, and dropping.
// Tables and links share one name space.
#include <algorithm>
#include <vector>

#include "database/database_imp.h"
#include "kernel/process/notification_center.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/gone_mark.h"
#include "kernel/objects/i_trigger.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "kernel/objects/name_checks.h"
#include "links/dropped_foreign_key.h"
#include "links/link_factory.h"
#include "storage/fields/i_fld_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/files/lock_file.h"
#include "tables/changes/change_log.h"
#include "tables/table.h"
#include "values/array_forms.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

bool IsTemporaryKind(std::uint32_t kind) { return kind == kTableKindTemporary || kind == kTableKindInternalTemporary; }

bool Warnings() { return gWarningsMode.get_value() != 0; }

}  // namespace

bool Database_imp::NamesEqual(String const& a, String const& b) const {
    return mIdentsCaseSensitive ? a == b : a.caseCompare(b) == 0;
}

// ---- tables ----------------------------------------------------------------------------

std::uint32_t Database_imp::get_TableCount() const {
    std::lock_guard lock(mMutex);
    // The tables the schema lists, none of them read for the count: one
    // whose first read fails leaves the list then (get_TableEx).
    return static_cast<std::uint32_t>(mTables.size());
}

std::uint32_t Database_imp::get_ListedTableCount() const {
    std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mTables.size());
}

smart_ptr<I_TableEx> Database_imp::get_TableEx(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    // A table whose first read fails leaves the list, and the one after it
    // takes its place: a walk by position meets every readable table once,
    // and finds nothing at the positions its count had for those that fail.
    while (position >= 1 && position <= mTables.size())
        if (smart_ptr<I_TableEx> table = ReadIfDeferred(mTables[position - 1])) return table;
    if (Warnings()) LogWarning("Get Table", String("No table with index ") << position);
    return nullptr;
}

smart_ptr<I_TableEx> Database_imp::get_SysTable(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    if (position >= 1 && position <= mSysTables.size()) return mSysTables[position - 1];
    return nullptr;
}

smart_ptr<I_TableEx> Database_imp::get_Table(String const& name) const {
    std::lock_guard lock(mMutex);
    if (!name.isEmpty()) {
        String stored = name[0] == u'#' ? GetRealNameForLocalTmpTable(name) : name;
        if (auto* t = static_cast<I_TableEx*>(mTableNames.Find(stored))) {
            // The map compares without case; a case-sensitive database asks more.
            if (!mIdentsCaseSensitive || t->get_Name() == stored) return ReadIfDeferred(smart_ptr<I_TableEx>(t));
        }
    }
    if (Warnings()) LogWarning("Get Table", String("No table with name ") << name);
    return nullptr;
}

smart_ptr<I_TableEx> Database_imp::GetTableByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    for (auto const& t : mTables)
        if (static_cast<std::int32_t>(t->get_ID()) == id) return ReadIfDeferred(t);
    return nullptr;
}

std::int32_t Database_imp::GetNextTableID(bool temporary) {
    return temporary ? mNextTmpTableID-- : mNextTableID++;
}

std::int32_t Database_imp::PeekNextTableID(bool temporary) const {
    return temporary ? mNextTmpTableID : mNextTableID;
}

void Database_imp::AddNameToHashOf(I_TableEx* table) {
    std::lock_guard lock(mMutex);
    if (table) mTableNames.Add(table->get_Name(), table);
}

void Database_imp::ChangeNameHashOf(I_TableEx* table, String const& newName) {
    std::lock_guard lock(mMutex);
    if (!mTableNames.Change(table->get_Name(), newName, table)) mTableNames.Add(newName, table);
}

smart_ptr<I_TableEx> Database_imp::CreateTableInstance(String const& name, std::uint32_t kind, EStorageType storage,
                                                       std::uint32_t layout) {
    std::lock_guard lock(mMutex);
    // A database in memory makes tables in memory only.
    EStorageType type = mStorage->get_StorageType();
    if (storage != kStorage_Default && type != kStorage_RAM) type = storage;
    std::int32_t id = GetNextTableID(IsTemporaryKind(kind) || type == kStorage_RAM);
    smart_ptr<Table> table(new Table(this, name, id, kind, type, layout));
    smart_ptr<I_TableEx> result(static_cast<I_TableEx*>(table.get()));
    if (mSchema) {
        // A new table of an encrypted database keeps the database's pair.
        if (get_Encryptor()) table->KeepEncryptionAttributes(get_Encryptor(), get_Decryptor());
        mTables.push_back(result);
    } else {
        mSysTables.push_back(result);
    }
    mTableNames.Add(name, result.get());
    return result;
}

smart_ptr<I_TableEx> Database_imp::CreateTableInstance() {
    std::lock_guard lock(mMutex);
    smart_ptr<Table> table(new Table(this));
    smart_ptr<I_TableEx> result(static_cast<I_TableEx*>(table.get()));
    mTables.push_back(result);
    return result;
}

smart_ptr<I_TableEx> Database_imp::CreateTable(String const& inName, std::uint32_t kind, EStorageType storage,
                                               std::uint32_t layout) {
    std::lock_guard lock(mMutex);
    CheckCanDefine();
    if (kind == kTableKindUser && storage == kStorage_RAM) kind = kTableKindTemporary;
    String name = inName;
    if (name.isEmpty())
        name = IsTemporaryKind(kind) ? ChooseUniqueTmpTableName(this, -mNextTmpTableID)
                                     : ChooseUniqueTableName(this, mNextTableID);
    std::uint32_t effective = (kind == kTableKindTemporary || name[0] == u'#') ? kTableKindTemporary : kind;
    if ((effective == kTableKindUser || effective == kTableKindSystem) && storage != kStorage_RAM &&
        IsReadOnlyOpen())
        throw xDBError(0x51503);
    if (!isWellFormedName(name, true)) throw xTableError(0x70502, name);
    CheckTableNameIsUnique(this, name);
    if (name[0] == u'#') name = GetRealNameForLocalTmpTable(name);
    bool const undoable = SchemaUndoable_();
    std::int32_t const nextIDs[2] = {mNextTableID, mNextTmpTableID};
    smart_ptr<I_TableEx> table = CreateTableInstance(name, effective, storage, layout);
    if (effective == kTableKindInternalTemporary) ++mInternalTmpTableCount;
    if (mStorage->get_IsOpen()) {
        try {
            table->get_Storage()->Create();
        } catch (...) {
            // A table without files must not stay registered.
            mTableNames.Remove(table->get_Name(), table.get());
            mTables.erase(std::find(mTables.begin(), mTables.end(), table));
            table->OnDatabaseDestroy();
            throw;
        }
        bool temporary = table->get_IsTemporary();
        if (temporary) {
            if (effective != kTableKindInternalTemporary && mSchema) mSchema->IncreaseObjectsChangesCounter();
        } else if (auto* storable = static_cast<I_SchemaStorable*>(table->QueryInterface(I_SchemaStorable::kIID))) {
            storable->WriteToSchema(true, false);
        }
        Count(effective == kTableKindSystem ? 6 : (temporary ? 7 : 5));
        if (effective == kTableKindUser) NotifySchemaChange(1, 2, inName);
        // A user's table a ROLLBACK lets go in place, and the IDs it took.
        if (effective == kTableKindUser || effective == kTableKindTemporary)
            NoteSchemaUndo(undoable, [this, table, nextIDs] {
                if (std::find(mTables.begin(), mTables.end(), table) != mTables.end()) DropTable(table);
                mNextTableID = std::min(mNextTableID, nextIDs[0]);
                mNextTmpTableID = std::max(mNextTmpTableID, nextIDs[1]);
            }, table.get());
    }
    return table;
}

void Database_imp::CheckTableDroppable(I_TableEx& table) const {
    std::lock_guard lock(mMutex);
    table.CheckUsable();
    CheckCanDefine();
    smart_ptr<I_TableStorage> storage = table.get_Storage();
    if (!table.get_IsTemporary() && (!storage || storage->get_StorageType() == kStorage_Disk) && IsReadOnlyOpen())
        throw xDBError(0x51503);
    if (table.get_InUse()) throw xTableError(0x70508, table.get_Name(), String("some cursor"));
    // Inside a statement that changes data (a trigger's body) outside a
    // transaction the drop has no undo: were the statement to fail, its
    // undo would leave the table gone, and its rows gone after a reopen.
    // A statement's own scratch rows (a derived table's) need none.
    bool const scratch = storage && static_cast<std::uint32_t>(storage->get_TableKind()) == kTableKindInternalTemporary;
    if (!scratch && !mUndoing && !mInTransaction && mChangeLog && mChangeLog->get_Depth() != 0)
        throw xFeatureError(0xA000, String("DROP TABLE inside a statement that changes data, outside a transaction"));
    if (std::none_of(mTables.begin(), mTables.end(), [&](auto const& t) { return t.get() == &table; }))
        throw xTableError(0x70503, table.get_Name());
}

void Database_imp::DropTable(smart_ptr<I_TableEx> table) {
    std::lock_guard lock(mMutex);
    if (!table) throw xMethodError(0x9050B, "DropTable", "table");
    // An undo lets go of a table its transaction made, with the cursors
    // still over it.
    if (mUndoing && table->get_InUse())
        LetGoOfCursorsOver(*table, String("its table '")
                                       << table->get_Name() << "' went with the ROLLBACK of the transaction that made it");
    CheckTableDroppable(*table);
    bool const madeInTransaction = DropOfTableMadeInTransaction_(*table);
    // Asked before its triggers go, which tell their own undo.
    bool const undoable = SchemaUndoable_();
    KeysIntoTable keys;
    bool const keepFiles = !madeInTransaction && KeepsFilesOfDrop_(*table, &keys);
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    bool temporary = table->get_IsTemporary();
    auto at = std::find(mTables.begin(), mTables.end(), table);
    // The table's triggers go with it: their slots point at the table.
    std::vector<smart_ptr<I_Trigger>> triggers;
    for (std::uint16_t event : {kTriggerInsert, kTriggerUpdate, kTriggerDelete})
        for (std::uint32_t time : {kTriggerBefore, kTriggerAfter})
            for (bool row : {false, true})
                if (I_Trigger* t = table->get_Trigger(event, time, row))
                    if (std::none_of(triggers.begin(), triggers.end(), [&](auto const& x) { return x.get() == t; }))
                        triggers.emplace_back(t);
    for (auto const& t : triggers) DropTrigger(t);
    if (keepFiles) {
        DropKeepingFiles_(table, undoable, keys);
        return;
    }
    ThrowOutTableParts_(*table);
    std::uint32_t kind = storage ? static_cast<std::uint32_t>(storage->get_TableKind()) : kTableKindTemporary;
    // Scratch rows the open statement wrote have nothing to go back to:
    // its keep or undo passes them by.
    if (kind == kTableKindInternalTemporary && mChangeLog && mChangeLog->get_Depth() != 0)
        mChangeLog->ForgetTable(*table);
    if (mSchema) {
        auto* storable = static_cast<I_SchemaStorable*>(table->QueryInterface(I_SchemaStorable::kIID));
        if (temporary || !storable) {
            if (kind != kTableKindInternalTemporary) mSchema->IncreaseObjectsChangesCounter();
        } else {
            mSchema->DropElement(*storable);
        }
    }
    ThrowOutTableStorage_(storage.get());
    mTableNames.Remove(table->get_Name(), table.get());
    mTables.erase(at);
    if (kind == kTableKindInternalTemporary && mInternalTmpTableCount) --mInternalTmpTableCount;
    table->OnDropTable();
    table->OnDatabaseDestroy();
    Count(kind == kTableKindSystem ? 16 : (temporary ? 17 : 15));
    if (kind == kTableKindUser) NotifySchemaChange(2, 2, table->get_Name());
    if (madeInTransaction) DroppedTableMadeInTransaction_(*table);
}

void Database_imp::ThrowOutTableParts_(I_TableEx& table) {
    table.RemoveAllLinks();
    // A binary link declared before the Create joins its tables only then:
    // it goes with either of them here, or it would name a table gone.
    for (std::size_t i = mLinks.size(); i-- > 0;) {
        smart_ptr<I_Link> link = mLinks[i];
        for (std::uint32_t branch = 1; branch <= link->get_BranchCount(); ++branch)
            if (link->get_Table(branch) == &table) {
                DropLink(link);
                break;
            }
    }
    table.RemoveAllKeyValues();
    // A compound index keeps its file apart from the table's own files:
    // each is dropped through its constraint, or its file would stay.
    while (table.get_CompoundIndexCount() != 0) table.DropCompoundIndex(table.get_CompoundIndex(1));
}

void Database_imp::ThrowOutTableStorage_(I_TableStorage* storage) {
    if (!storage) return;
    // An open storage throws its files out itself (closing each first):
    // once closed it no longer knows them, and a dropped table's room
    // would stay taken for good.
    if (storage->get_IsOpen() || storage->get_Exists()) storage->ThrowOut();
    // Its locks go too: the file left open would be written to its volume
    // when the host lets go of the table, perhaps after the volume went.
    if (smart_ptr<Lock_File> lock = storage->get_LockFile(false)) lock->End();
}

// ---- links ----------------------------------------------------------------------------------

std::uint32_t Database_imp::get_LinkCount() const {
    std::lock_guard lock(mMutex);
    return static_cast<std::uint32_t>(mLinks.size());
}

smart_ptr<I_Link> Database_imp::get_Link(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    if (position >= 1 && position <= mLinks.size()) return mLinks[position - 1];
    if (Warnings()) LogWarning("Get Link", String("No link at ") << position);
    return nullptr;
}

smart_ptr<I_Link> Database_imp::get_Link(String const& name) const {
    std::lock_guard lock(mMutex);
    if (auto* l = static_cast<I_Link*>(mLinkNames.Find(name)); l && NamesEqual(l->get_LinkName(), name))
        return smart_ptr<I_Link>(l);
    // The map may lag behind a link renamed by its own object.
    for (auto const& l : mLinks)
        if (NamesEqual(l->get_LinkName(), name)) return l;
    if (Warnings()) LogWarning("Get Link", String("No link with name ") << name);
    return nullptr;
}

smart_ptr<I_Link> Database_imp::GetLinkByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    for (auto const& l : mLinks)
        if (l->get_ID() == id) return l;
    if (Warnings()) LogWarning("Get Link", String("No link with ID ") << id);
    return nullptr;
}

std::int32_t Database_imp::GetNextLinkID(bool temporary) {
    return temporary ? mNextTmpLinkID-- : mNextLinkID++;
}

void Database_imp::AddLink(smart_ptr<I_Link> link) {
    std::lock_guard lock(mMutex);
    if (!link) return;
    if (std::find(mLinks.begin(), mLinks.end(), link) == mLinks.end()) mLinks.push_back(link);
    String name = link->get_LinkName();
    if (!name.isEmpty() && !mLinkNames.Find(name)) mLinkNames.Add(name, link.get());
}

void Database_imp::RemoveLink(I_Link* link) {
    std::lock_guard lock(mMutex);
    auto at = std::find_if(mLinks.begin(), mLinks.end(), [&](auto const& l) { return l.get() == link; });
    if (at == mLinks.end()) return;
    mLinkNames.Remove(link->get_LinkName(), link);
    mLinks.erase(at);
}

bool Database_imp::ChangeNameHashOf(I_Link* link, String const& newName) {
    std::lock_guard lock(mMutex);
    // A link that is not registered yet takes its name into the index when
    // it is added.
    if (std::none_of(mLinks.begin(), mLinks.end(), [&](auto const& l) { return l.get() == link; })) return false;
    return mLinkNames.Change(link->get_LinkName(), newName, link);
}

smart_ptr<I_Link> Database_imp::CreateLinkInstance(String const& inName, std::uint32_t kind,
                                                   smart_ptr<I_PropertyContainer const> properties, bool flag,
                                                   bool temporary) {
    std::lock_guard lock(mMutex);
    EStorageType type = mStorage->get_StorageType();
    if (properties) {
        if (smart_ptr<I_Property> p = properties->get_Property(String("StorageType"))) {
            auto requested = static_cast<EStorageType>(p->get_LongValue());
            if (requested != kStorage_Default && type != kStorage_RAM) type = requested;
        }
    }
    std::int32_t id = GetNextLinkID(temporary || type == kStorage_RAM);
    String name = inName.isEmpty() ? ChooseUniqueLinkName(this, id) : inName;
    smart_ptr<I_Link> link = orx::CreateLink(this, id, name, kind, properties, flag, temporary);
    if (link) AddLink(link);
    return link;
}

void Database_imp::CheckOwnTable(I_TableEx& table) const {
    table.CheckUsable();
    bool own = table.get_DatabaseEx() == this &&
               (std::find(mTables.begin(), mTables.end(), smart_ptr<I_TableEx>(&table)) != mTables.end() ||
                std::find(mSysTables.begin(), mSysTables.end(), smart_ptr<I_TableEx>(&table)) != mSysTables.end());
    if (!own) throw xTableError(0x70503, table.get_Name());
}

void Database_imp::CheckLinkObjects(I_PropertyContainer const& properties) const {
    auto checkField = [this](I_FieldEx* field) {
        if (!field) return;
        field->CheckUsable();
        I_TableEx* table = field->get_TableEx();
        if (!table) throw xFieldError(0x8050B, field->get_Name());
        CheckOwnTable(*table);
    };
    for (std::uint32_t i = 1; i <= properties.get_Count(); ++i) {
        smart_ptr<I_Property> p = properties.get_PropertyAt(i);
        smart_ptr<I_Unknown> object = p ? p->get_Object() : nullptr;
        if (!object) continue;
        if (auto* table = static_cast<I_TableEx*>(object->QueryInterface(I_TableEx::kIID)))
            CheckOwnTable(*table);
        else if (auto* field = static_cast<I_FieldEx*>(object->QueryInterface(I_FieldEx::kIID)))
            checkField(field);
        else if (auto* fields = dynamic_cast<ArrayOfSmartPtrs<smart_ptr<I_FieldEx>>*>(object.get()))
            for (std::uint32_t k = 1; k <= fields->get_Count(); ++k) checkField(fields->get_ItemAt(k).get());
    }
}

smart_ptr<I_Link> Database_imp::CreateLink(String const& name, ELinkKind kind,
                                           smart_ptr<I_PropertyContainer const> properties, bool temporary,
                                           bool flag) {
    std::lock_guard lock(mMutex);
    if (!isWellFormedName(name, false)) throw xLinkError(0x81507, name);
    if (!properties) throw xLinkError(0x99513, String("Database::CreateLink"));
    CheckCanDefine();
    if (!temporary && IsReadOnlyOpen()) throw xDBError(0x51503);
    CheckLinkNameIsUnique(this, name);
    CheckLinkObjects(*properties);
    smart_ptr<I_Link> link = CreateLinkInstance(name, kind, properties, flag, temporary);
    // The factory makes no link of a kind it does not know, nor without the
    // tables or fields the kind needs: a host is told which.
    if (!link) {
        switch (kind) {
            case kLink_Binary:
            case kLink_Binary2: throw xConstraintError(0x23507, "LeftTable and(or) RightTable");
            case kLink_OnValues: throw xConstraintError(0x23507, " Key and Ptr (Keys and Ptrs)");
            case kLink_ObjectPtr: throw xConstraintError(0x23507, "MainTable");
            default: throw xConstraintError(0x23507, String("Kind ") << static_cast<unsigned>(kind));
        }
    }
    if (link && mStorage->get_IsOpen()) {
        link->Create();
        I_SchemaStorable* storable = link->get_LinkStorable();
        if (!temporary && mStorageType != kStorage_RAM && link->get_ID() > 0 && storable) {
            storable->put_ParentObject(this);
            storable->WriteToSchema(false, false);
        } else if (mSchema) {
            mSchema->IncreaseObjectsChangesCounter();
        }
        Count(3);
    }
    NotifySchemaChange(1, 4, name);
    return link;
}

void Database_imp::DropLink(smart_ptr<I_Link> link) {
    std::lock_guard lock(mMutex);
    if (!link) throw xMethodError(0x9050B, "DropLink", "link");
    CheckCanDefine();
    // A link that went answers why; one of another database object would
    // take the schema item of ours that has its ID.
    link->CheckUsable();
    if (I_DatabaseEx* owner = link->get_DatabaseEx(); owner && owner != this)
        throw xLinkError(0x81502, link->get_LinkName());
    if (!link->get_IsTemporary() && IsReadOnlyOpen()) throw xDBError(0x51503);
    RemoveLink(link.get());
    for (std::uint32_t branch = 1; branch <= link->get_BranchCount(); ++branch)
        if (I_TableEx* t = link->get_Table(branch)) t->RemoveLink(link.get());
    link->RemoveAllKeyValues();
    if (link->get_IsOpen()) link->Close();
    if (link->get_Exists()) link->ThrowOut();
    I_SchemaStorable* storable = link->get_LinkStorable();
    if (mSchema) {
        if (!link->get_IsTemporary() && storable)
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    Count(13);
    NotifySchemaChange(2, 4, link->get_LinkName());
    GoneMark dropped;
    dropped.Set(xLinkError(0x81502, link->get_LinkName()));
    link->OnLeaveDatabase(dropped);
}

// ---- indexes ----------------------------------------------------------------------------

std::uint32_t Database_imp::GetNextIndexID(bool temporary) {
    std::lock_guard lock(mMutex);
    return temporary ? static_cast<std::uint32_t>(mNextTmpIndexID--) : mNextIndexID++;
}

void Database_imp::KnowIndex_(I_Index* index, String const& name) {
    if (!mIndexes.emplace(index, KnownIndex{smart_ptr<I_Unknown>(index), name}).second) return;
    mIndexNames.Add(name, index);
}

bool Database_imp::ForgetIndex_(I_Index* index, String* name) {
    auto it = mIndexes.find(index);
    if (it == mIndexes.end()) return false;
    if (name) *name = it->second.name;
    mIndexNames.Remove(it->second.name, index);
    mIndexes.erase(it);
    return true;
}

void Database_imp::OnCreateIndex(I_Index* index) {
    if (!index) return;
    std::lock_guard lock(mMutex);
    KnowIndex_(index, index->get_Name());
}

void Database_imp::OnDropIndex(I_Index* index) {
    if (!index) return;
    std::lock_guard lock(mMutex);
    ForgetIndex_(index);
}

void Database_imp::OnDeferIndex(String const& name, I_FldStorage* storage) {
    if (!storage) return;
    std::lock_guard lock(mMutex);
    mDeferredIndexNames.Add(name, storage);
}

void Database_imp::OnForgetDeferredIndex(String const& name, I_FldStorage* storage) {
    std::lock_guard lock(mMutex);
    mDeferredIndexNames.Remove(name, storage);
}

smart_ptr<I_Index> Database_imp::get_Index(String const& name) const {
    std::lock_guard lock(mMutex);
    if (void* index = mIndexNames.Find(name)) return smart_ptr<I_Index>(static_cast<I_Index*>(index));
    // A table not read yet has put none of its indexes in either list:
    // the waiting tables are read before the name is answered as free.
    if (!mDeferredIndexNames.Find(name) && mDeferredTables != 0) {
        ReadAllDeferredTables();
        if (void* index = mIndexNames.Find(name)) return smart_ptr<I_Index>(static_cast<I_Index*>(index));
    }
    // The index of a field whose files wait: they are made now, and the
    // index with them.
    smart_ptr<I_FldStorage> waiting(static_cast<I_FldStorage*>(mDeferredIndexNames.Find(name)));
    if (!waiting) return nullptr;
    waiting->get_IndexFile(false);
    return smart_ptr<I_Index>(static_cast<I_Index*>(mIndexNames.Find(name)));
}

}  // namespace orx
