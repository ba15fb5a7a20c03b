// The key-value stores of a binary link: named stores whose keys begin with
// a linked pair (left RecID, right RecID, text). A persistent link's stores
// are child items of the link's item; temporary stores and stores in memory
// leave nothing in the schema.
#include "database/i_database_ex.h"
#include "database/i_schema.h"
#include "kernel/process/notification_center.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "links/binary_link_imp.h"
#include "links/link_hooks.h"
#include "schema/i_key_value.h"
#include "schema/i_key_value_ex.h"
#include "storage/i_database_storage.h"
#include "tables/i_table_ex.h"
#include "tables/key_value_list.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

namespace {

// Asks the store through QueryInterface for its schema side. The result is null for a null store
// and may be null otherwise, so callers test it before use.
I_SchemaStorable* StorableOf(I_KeyValue* store) {
    return store ? static_cast<I_SchemaStorable*>(store->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

I_KeyValueEx* PairsOf(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

}  // namespace

I_KeyValue* Binary_Link_Imp::get_KeyValue(std::uint32_t position) const { return KeyValueAt(mKeyValues, position); }

I_KeyValue* Binary_Link_Imp::get_KeyValue(String const& name) const { return KeyValueNamed(mKeyValues, name); }

I_KeyValue* Binary_Link_Imp::GetKeyValueByID(std::int32_t id) const { return KeyValueWithID(mKeyValues, id); }

// The search starts from the next free id, so the result is at least that id even with no stores.
// Temporary ids do not count: 0xFFFFFFFF becomes -1 as a signed number and loses every comparison.
std::int32_t Binary_Link_Imp::get_MaxKeyValueID() const {
    auto max = static_cast<std::int32_t>(mNextKeyValueID);
    for (auto const& store : mKeyValues) max = std::max(max, store->get_ID());
    return max;
}

// Every refusal comes before the store is made, and the id counter moves only once the store is in
// the list, so a failed call uses up no id.
smart_ptr<I_KeyValue> Binary_Link_Imp::CreateKeyValue(String const& name, std::uint64_t flags) {
    mGone.Check();
    if (!isWellFormedName(name, false)) throw xKeyValueError(0x69501, name);
    if (mDatabase && mDatabase->get_IsOpen() && mDatabase->get_IsReadOnly()) throw xDBError(0x51503);
    {
        // Finding no store of this name is the normal case here, so the warnings mode is 0 for the
        // lookup; the block keeps that to these two lines.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (get_KeyValue(name)) throw xKeyValueError(0x69506, name);
    }
    bool temporary = (flags & kKeyValueFlag_Temporary) != 0;
    if (mTemporary && !temporary) throw xFeatureError(0xA000, String("Create persistent KeyValue for tmp link"));
    if (!mTemporary && temporary) throw xFeatureError(0xA000, String("Create tmp KeyValue for persistent link"));
    // The maker of stores is a hook that may be unset. Here that is an error, while
    // CreateLinkElement answers null.
    if (!pCreateKeyValue_ForLink) throw xFeatureError(0xA000, String("KeyValue_ForLink"));
    // Store ids stay unique: once the persistent ones are spent, refuse
    // rather than hand out 0 to every later store.
    if (!temporary && mNextKeyValueID >= 65535)
        throw xKeyValueError(0x69509, name, String("no key-value store id is left in the link"));
    I_DatabaseStorage* storage = mDatabase ? mDatabase->get_Storage() : nullptr;
    // A store is in memory by its own flag, by the link's storage type, or by the database's when
    // the link's is the default: flags 0 on a default link in a RAM database still give a store in
    // memory.
    bool inMemory = (flags & kKeyValueFlag_InMemory) != 0 || mStorageType == kStorage_RAM ||
                    (mStorageType == kStorage_Default && storage && storage->get_StorageType() == kStorage_RAM);
    // Temporary ids run down from 0xFFFFFFFF (-1, -2 as signed) and persistent ones up from 1 to
    // 65534, so the two ranges stay apart.
    auto id = static_cast<std::int32_t>(temporary ? mNextTmpKeyValueID : mNextKeyValueID);
    smart_ptr<I_KeyValue> store = pCreateKeyValue_ForLink(this, id, name, inMemory);
    if (!store) throw xFeatureError(0xA000, String("KeyValue_ForLink"));
    if (flags & kKeyValueFlag_Compressed) store->put_Compressed(true);
    // Only a persistent store on disk is handed the schema. A store in memory on a persistent link
    // gets null here but still takes a persistent id below.
    AddNewKeyValue(mKeyValues, store, &mSchemaSide, !temporary && !inMemory ? get_Schema() : nullptr);
    if (temporary)
        --mNextTmpKeyValueID;
    else
        ++mNextKeyValueID;
    Count(7);
    NotifySchemaChange(1, 9, name);
    return store;
}

void Binary_Link_Imp::DropKeyValue(I_KeyValue* store) {
    mGone.Check();
    if (!store) return;
    if (mDatabase && mDatabase->get_IsOpen() && mDatabase->get_IsReadOnly()) throw xDBError(0x51503);
    RefuseOtherOwnersKeyValue(store->get_Kind(), kKeyValue_ForLink);
    // The list's reference goes with TakeKeyValue; this one keeps the store alive for the calls
    // below, down to the reading of its name.
    smart_ptr<I_KeyValue> keep(store);
    // A store that is not in this link's list is left untouched.
    if (!TakeKeyValue(mKeyValues, store)) return;
    // A store's ThrowOut closes its files first; after a Close it would find none to throw out.
    store->ThrowOut();
    LetDroppedKeyValueGo(*store);
    if (I_Schema* schema = get_Schema()) {
        I_SchemaStorable* storable = StorableOf(store);
        // Object id 0 means the schema holds no item for the store, so there is nothing to drop
        // and only the change counter moves.
        if (store->get_IsTemporary() || !storable || storable->get_SchemaObjectID() == 0)
            schema->IncreaseObjectsChangesCounter();
        else
            schema->DropElement(storable->get_SchemaObjectID());
    }
    Count(8);
    NotifySchemaChange(2, 9, store->get_Name());
}

void Binary_Link_Imp::OnLeaveDatabase(GoneMark const& why) {
    for (auto const& store : mKeyValues) store->OnLeaveOwner(why);
    Link_Imp::OnLeaveDatabase(why);
}

void Binary_Link_Imp::RemoveAllKeyValues() {
    // Runs from the back because DropKeyValue shortens the list: with three stores it takes
    // positions 2, 1, 0, each still valid.
    for (std::size_t i = mKeyValues.size(); i > 0; --i) DropKeyValue(mKeyValues[i - 1].get());
}

void Binary_Link_Imp::DeleteKeyValue_Records(RecID left, RecID right) {
    if (mKeyValues.empty()) return;
    char16_t delimiter = mDatabase ? mDatabase->get_KeyDelimiter() : u'.';
    // The mask has the form of the keys' beginning, left record first: left 12 and right 7 with
    // the delimiter '.' give "12.7".
    String mask = String() << static_cast<unsigned int>(left) << delimiter << static_cast<unsigned int>(right);
    for (auto const& store : mKeyValues)
        if (I_KeyValueEx* pairs = PairsOf(store.get()); pairs && store->get_IsOpen()) pairs->DeleteLike(mask);
}

void Binary_Link_Imp::DeleteKeyValue_Records() {
    for (auto const& store : mKeyValues)
        if (I_KeyValueEx* pairs = PairsOf(store.get()); pairs && store->get_IsOpen())
            pairs->DeleteLike(smart_ptr<I_ValueCompound>());
}

// ---- the stores as child items -------------------------------------------------------------

void Binary_Link_Imp::WriteLinkElements() {
    I_Schema* schema = get_Schema();
    if (!schema || mTemporary) return;
    for (auto const& store : mKeyValues) {
        I_SchemaStorable* storable = StorableOf(store.get());
        if (!storable || store->get_IsTemporary()) continue;
        // Parent and schema are set first, since WriteToSchema takes neither as an argument.
        storable->put_ParentObject(&mSchemaSide);
        storable->put_Schema(schema);
        storable->WriteToSchema(false, false);
    }
}

void Binary_Link_Imp::ReadLinkElements() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    // CreateLinkElement appends each store it makes, so without this a second read would list the
    // stores twice.
    mKeyValues.clear();
    schema->Create_ChildElements_Instances(mSchemaSide, kSysItem_KeyValue);
    // With stores 3 and 7 read into a new link the next id is 8.
    mNextKeyValueID = static_cast<std::uint32_t>(get_MaxKeyValueID()) + 1;
}

smart_ptr<I_SchemaStorable> Binary_Link_Imp::CreateLinkElement(SysItemKind kind, std::uint32_t id) {
    I_Schema* schema = get_Schema();
    if (kind != kSysItem_KeyValue || !schema || !pCreateKeyValue_ForLink) return nullptr;
    auto storeID = static_cast<std::int32_t>(schema->GetPropertyAsLong(id, kProp_KeyValueID));
    String name = schema->GetProperty(id, kProp_KeyValueName);
    // Not in memory: CreateKeyValue gives the schema only to stores on disk.
    smart_ptr<I_KeyValue> store = pCreateKeyValue_ForLink(this, storeID, name, false);
    I_SchemaStorable* storable = StorableOf(store.get());
    // Tested before the store joins the list, so one without a schema side is not kept.
    if (!storable) return nullptr;
    mKeyValues.push_back(store);
    storable->put_ParentObject(&mSchemaSide);
    storable->put_Schema(schema);
    return smart_ptr<I_SchemaStorable>(storable);
}

}  // namespace orx
