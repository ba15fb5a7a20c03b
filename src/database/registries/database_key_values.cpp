// Database_imp: the registry of the database's own key-value stores: a list
// with a name map that never minds letter case, IDs from their own counters
// (persistent from 1 up, temporary from -1 down), creating with every check
// and dropping with the store's files.
#include <algorithm>

#include "database/database_imp.h"
#include "kernel/process/notification_center.h"
#include "kernel/objects/gone_mark.h"
#include "tables/key_value_list.h"
#include "database/key_value_hooks.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"

namespace orx {

namespace {

I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

std::uint32_t Database_imp::get_KeyValueCount() const {
    std::lock_guard lock(mMutex);
    return mKeyValues.Count();
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return mKeyValues.At(position);
}

smart_ptr<I_KeyValue> Database_imp::get_KeyValue(String const& name) const {
    std::lock_guard lock(mMutex);
    return mKeyValues.Named(name);
}

smart_ptr<I_KeyValue> Database_imp::GetKeyValueByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    return mKeyValues.ByID(id);
}

void Database_imp::AddKeyValue(smart_ptr<I_KeyValue> store) {
    std::lock_guard lock(mMutex);
    mKeyValues.Add(store);
}

void Database_imp::RemoveKeyValue(I_KeyValue* store) {
    std::lock_guard lock(mMutex);
    mKeyValues.Remove(store);
}

void Database_imp::ForgetKeyValues() {
    GoneMark const closed = get_WhyObjectsGo();
    for (std::uint32_t i = 1; i <= mKeyValues.Count(); ++i)
        if (smart_ptr<I_KeyValue> store = mKeyValues.At(i)) store->OnLeaveOwner(closed);
    mKeyValues.Clear();
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValue(String const& name, std::uint64_t flags) {
    return CreateKeyValue_(name, nullptr, flags);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueWithKey(String const& name, smart_ptr<KeyStructure> structure,
                                                          std::uint64_t flags) {
    if (!structure) throw xFeatureError(0xA000, String("Empty key structure"));
    return CreateKeyValue_(name, std::move(structure), flags);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValueWithKey(String const& name, String const& text,
                                                          std::uint64_t flags) {
    smart_ptr<KeyStructure> structure = pKeyStructureFromList ? pKeyStructureFromList(text, true, true) : nullptr;
    if (!structure) throw xFeatureError(0xA000, String("Empty key structure"));
    return CreateKeyValue_(name, std::move(structure), flags);
}

smart_ptr<I_KeyValue> Database_imp::CreateKeyValue_(String const& name, smart_ptr<KeyStructure> structure,
                                                    std::uint64_t flags) {
    std::lock_guard lock(mMutex);
    if (!isWellFormedName(name, false)) throw xKeyValueError(0x69501, name);
    // A read-only database takes no store, not even a temporary one.
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    CheckKeyValueNameIsUnique(this, name);
    if (!pCreateKeyValue_ForDatabase) throw xFeatureError(0xA000, String("Create KeyValue"));
    bool temporary = (flags & kKeyValueFlag_Temporary) != 0;
    bool inMemory = (flags & kKeyValueFlag_InMemory) != 0 || mStorageType == kStorage_RAM;
    std::int32_t id = GetNextKeyValueID(temporary);
    bool const undoable = SchemaUndoable_();
    smart_ptr<I_KeyValue> store = pCreateKeyValue_ForDatabase(this, id, name, std::move(structure), inMemory);
    if (!store) throw xFeatureError(0xA000, String("Create KeyValue"));
    if (flags & kKeyValueFlag_Compressed) store->put_Compressed(true);
    mKeyValues.Add(store);
    try {
        store->Create();
        if (!temporary && !inMemory) {
            if (I_SchemaStorable* storable = StorableOf(store.get())) {
                storable->put_ParentObject(this);
                storable->WriteToSchema(false, false);
            }
        }
    } catch (...) {
        // A store that could not be made is not the database's.
        RemoveKeyValue(store.get());
        try {
            store->ThrowOut();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    Count(2);
    NotifySchemaChange(1, 9, name);
    // A ROLLBACK in place lets go of it with its files, as of a table made.
    NoteSchemaUndo(undoable, [this, store] {
        if (mKeyValues.Contains(store.get())) DropKeyValue(store);
    });
    return store;
}

void Database_imp::DropKeyValue(smart_ptr<I_KeyValue> store) {
    std::lock_guard lock(mMutex);
    if (!store) throw xMethodError(0x9050B, "DropKeyValue", "store");
    CheckCanDefine();
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    if (store->get_Kind() == kKeyValue_ForTable) throw xFeatureError(0xA000, String("Drop KeyValue_ForTable"));
    if (store->get_Kind() == kKeyValue_ForLink) throw xFeatureError(0xA000, String("Drop KeyValue_ForLink"));
    // Only a store of this database goes: another's files are not ours.
    if (!mKeyValues.Contains(store.get())) throw xKeyValueError(0x69503, store->get_Name());
    RemoveKeyValue(store.get());
    I_SchemaStorable* storable = StorableOf(store.get());
    if (mSchema) {
        if (store->get_IsTemporary() || !storable || storable->get_SchemaObjectID() == 0)
            mSchema->IncreaseObjectsChangesCounter();
        else
            mSchema->DropElement(*storable);
    }
    // The files go with the store: a later store may take its ID, and with
    // it the names of these files.
    store->ThrowOut();
    Count(12);
    NotifySchemaChange(2, 9, store->get_Name());
    LetDroppedKeyValueGo(*store);
}

std::int32_t Database_imp::get_MaxKeyValueID() const {
    // Never below the IDs handed out in this open period.
    return mKeyValues.MaxID(mNextKeyValueID - 1);
}

}  // namespace orx
