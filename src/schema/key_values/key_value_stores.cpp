/*
 * Builds the five kinds of key-value store and fixes what each accepts as a key and as a mask. A
 * factory constructs the store, and where a key structure has to be settled at once it calls
 * InitWithKey, which refuses unsuitable owners or structures and then sets mKeyStructure. Later
 * key checks run the inherited structure test first and then ask the owning table or link whether
 * the named record or pair exists. A static object at the end publishes the factories through
 * function pointers, so tables, links and the database can create stores without calling these
 * classes directly.
 */
#include "schema/key_values/key_value_stores.h"

#include "database/key_value_hooks.h"
#include "kernel/encryption/encryptable_imp.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "links/link_hooks.h"
#include "schema/constraints/key_texts.h"
#include "tables/i_table_ex.h"
#include "tables/table_hooks.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

constexpr unsigned int kIID_I_Storage = 0x76E;

// A template because the offsets of the interfaces differ from class to class; each C gets its own
// static table, built on first use.
template <class C>
void* StoreQueryInterface(C const* self, unsigned int iid) {
    // Id 1 and I_KeyValueEx::kIID share one offset, so both give the same pointer. The {0, 0} row
    // ends the table and must stay last.
    static InterfaceEntry const table[] = {{1, InterfaceOffset<C, I_KeyValueEx>()},
                                           {I_KeyValue::kIID, InterfaceOffset<C, I_KeyValue>()},
                                           {I_KeyValueEx::kIID, InterfaceOffset<C, I_KeyValueEx>()},
                                           {kIID_I_Storage, InterfaceOffset<C, I_Storage>()},
                                           {I_SchemaStorable::kIID, InterfaceOffset<C, I_SchemaStorable>()},
                                           {IID_I_ForeignPlugin, InterfaceOffset<C, I_ForeignPlugin>()},
                                           {0, 0}};
    return InterfaceTableQueryInterface(self, table, iid);
}

// The order of the codes is the order of the key parts, which the checks below read by position,
// counting from 1.
smart_ptr<KeyStructure> Structure(std::initializer_list<std::uint32_t> codes) {
    smart_ptr<KeyStructure> s = new KeyStructure(10, kOwnItems);
    for (std::uint32_t c : codes) s->AddItem(c);
    return s;
}

// Part i of a key read as a RecID.
RecID RecIDPart(I_ValueCompound const& key, std::uint32_t i) {
    I_Value* part = key.get_Part(i);
    // A missing part reads as RecID 0, the value both mask checks refuse.
    return part ? part->get_ULong() : 0;
}

bool EmptyText(I_ValueCompound const& key, std::uint32_t i) {
    I_Value* part = key.get_Part(i);
    // A missing part counts as empty text.
    return !part || part->get_String().isEmpty();
}

smart_ptr<I_DatabaseEx> DatabaseOfLink(I_Link* link) {
    smart_ptr<I_Unknown> db = link ? link->get_Database() : nullptr;
    // QueryInterface returns void*, so the cast must name exactly the interface asked for. A null
    // link or a link without a database gives a null pointer.
    return smart_ptr<I_DatabaseEx>(db ? static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)) : nullptr);
}

}  // namespace

void* KeyValue_OnIndex::QueryInterface(unsigned int iid) const { return StoreQueryInterface(this, iid); }

void* KeyValue_WithKey::QueryInterface(unsigned int iid) const { return StoreQueryInterface(this, iid); }

// ---- the database's store over tables ---------------------------------------------

void KeyValue_ForTables::InitWithKey(smart_ptr<KeyStructure> structure) {
    // Refusing comes before the assignment, so a refused call leaves mKeyStructure as it was.
    ThrowIfNotNull(structure,
                   "KEYVALUE FOR TABLES cannot be inited by Key with structure, because it has own strict key.");
    MakeDefaultKeyStructure();
}

// The third part is a VarChar, as in the stores of tables and links: a key
// part must be of a type a compound key can hold.
void KeyValue_ForTables::MakeDefaultKeyStructure() { mKeyStructure = Structure({kTypeULong, kTypeULong, kTypeVarChar}); }

// ---- the store of a table -------------------------------------------------------------

template <class OwnerInterface, class Owner>
void* KeyValue_OfOwner<OwnerInterface, Owner>::QueryInterface(unsigned int iid) const {
    // The owner's interface is answered here because the shared table has no row for it; all other
    // ids go on to that table.
    if (iid == OwnerInterface::kIID)
        return static_cast<OwnerInterface*>(const_cast<KeyValue_OfOwner*>(this));
    return StoreQueryInterface(this, iid);
}

// The member template is defined in this file only, so both instances used by the derived stores
// are instantiated here.
template class KeyValue_OfOwner<I_KeyValue_ForTable, I_TableEx>;
template class KeyValue_OfOwner<I_KeyValue_ForLink, I_Link>;

KeyValue_ForTable::KeyValue_ForTable(I_TableEx* table, std::int32_t id, String name, bool inMemory)
    : KeyValue_OfOwner(table, smart_ptr<I_DatabaseEx>(table ? table->get_DatabaseEx() : nullptr), id,
                       std::move(name), inMemory) {
    mOwnerCode = kOwnerTable;
}

std::uint32_t KeyValue_ForTable::OwnerObjectID() const { return mOwner ? mOwner->get_ID() : 0; }

// A cross cast decided at run time: it gives null when there is no owner or when the table's
// object is not an Encryptable_Imp.
Encryptable_Imp const* KeyValue_ForTable::CipherOwner_() const { return dynamic_cast<Encryptable_Imp const*>(mOwner); }

void KeyValue_ForTable::InitWithKey(smart_ptr<KeyStructure> structure) {
    // A null table passes this test and fails only later, when a key is checked; the store of a
    // link refuses a null owner already here.
    if (mOwner && mOwner->get_IsSystem()) throw xFeatureError(0xA000, String("KeyValue for system table"));
    ThrowIfNotNull(structure, "Custom key structure for KEYVALUE FOR TABLE");
    MakeDefaultKeyStructure();
}

void KeyValue_ForTable::MakeDefaultKeyStructure() { mKeyStructure = Structure({kTypeULong, kTypeVarChar}); }

bool KeyValue_ForTable::CheckKeyStructure(smart_ptr<I_ValueCompound> const& key) {
    // The structure test runs first, so a key of the wrong shape returns false and its parts are
    // never looked up in the table.
    if (!KeyValue_WithKey_imp::CheckKeyStructure(key)) return false;
    RecID id = RecIDPart(*key, 1);
    // A well-formed key for an absent record throws instead of returning false: with no record 7,
    // the key (7, "color") raises the error with "7" and the table's name. Without an owner the
    // name is empty.
    if (!mOwner || !mOwner->get_RecordExists(id))
        throw xTableError(0x70504, String() << id, mOwner ? mOwner->get_Name() : String());
    return true;
}

void KeyValue_ForTable::CheckKeyPattern(smart_ptr<I_ValueCompound> const& mask) {
    // For example (7, "") passes, while (0, ""), (7, "a") and a null mask go on to ThrowBadMask.
    if (mask && mask->get_PartCount() == 2 && RecIDPart(*mask, 1) != 0 && EmptyText(*mask, 2)) return;
    ThrowBadMask(mask.get());
}

// ---- the store of a link ----------------------------------------------------------------

KeyValue_ForLink::KeyValue_ForLink(I_Link* link, std::int32_t id, String name, bool inMemory)
    : KeyValue_OfOwner(link, DatabaseOfLink(link), id, std::move(name), inMemory) {
    mOwnerCode = kOwnerLink;
}

std::uint32_t KeyValue_ForLink::OwnerObjectID() const { return mOwner ? static_cast<std::uint32_t>(mOwner->get_ID()) : 0; }

void KeyValue_ForLink::InitWithKey(smart_ptr<KeyStructure> structure) {
    // The null test must come first, since the next line uses mOwner unchecked. Only links of kind
    // 2 are taken.
    if (!mOwner || mOwner->get_Kind() != 2) throw xFeatureError(0xA000, String("KeyValue for not BinaryLink"));
    if (mOwner->get_IsSystem()) throw xFeatureError(0xA000, String("KeyValue for system link"));
    ThrowIfNotNull(structure, "Custom key structure for KEYVALUE FOR LINK.");
    MakeDefaultKeyStructure();
}

void KeyValue_ForLink::MakeDefaultKeyStructure() {
    mKeyStructure = Structure({kTypeULong, kTypeULong, kTypeVarChar});
}

bool KeyValue_ForLink::CheckKeyStructure(smart_ptr<I_ValueCompound> const& key) {
    if (!KeyValue_WithKey_imp::CheckKeyStructure(key)) return false;
    // The RecIDs keep the order of the key parts, so the key (3, 5, "x") asks about the pair {3,
    // 5}, not {5, 3}.
    RecID pair[2] = {RecIDPart(*key, 1), RecIDPart(*key, 2)};
    if (!mOwner || !mOwner->get_IsLinked(pair))
        throw xLinkError(0x81517, mOwner ? mOwner->get_LinkName() : String(), String() << pair[0], String() << pair[1]);
    return true;
}

void KeyValue_ForLink::CheckKeyPattern(smart_ptr<I_ValueCompound> const& mask) {
    // Both sides must be given: (3, 5, "") passes, (3, 0, "") does not.
    if (mask && mask->get_PartCount() == 3 && RecIDPart(*mask, 1) != 0 && RecIDPart(*mask, 2) != 0 &&
        EmptyText(*mask, 3))
        return;
    ThrowBadMask(mask.get());
}

// ---- factories -------------------------------------------------------------------------------

smart_ptr<I_KeyValueEx> CreateKeyValue_ForDatabase(smart_ptr<I_DatabaseEx> const& database, std::int32_t id,
                                                   String const& name, smart_ptr<KeyStructure> structure,
                                                   bool inMemory) {
    if (!structure) return smart_ptr<I_KeyValueEx>(new KeyValue_OnIndex(database, id, name, inMemory));
    smart_ptr<I_KeyValueEx> store(new KeyValue_WithKey(database, id, name, inMemory));
    store->InitWithKey(structure);
    return store;
}

smart_ptr<I_KeyValueEx> CreateKeyValue_ForDatabase2(smart_ptr<I_DatabaseEx> const& database, std::int32_t id,
                                                    String const& name, EKeyValueKind kind) {
    // No case calls InitWithKey, so a caller who wants a given key structure on the new store has
    // to pass it afterwards.
    switch (kind) {
        case kKeyValue_Invalid: throw xKeyValueError(0x69000);
        case kKeyValue_ForDatabase: return smart_ptr<I_KeyValueEx>(new KeyValue_OnIndex(database, id, name, false));
        case kKeyValue_ForDatabase_WithKey:
            return smart_ptr<I_KeyValueEx>(new KeyValue_WithKey(database, id, name, false));
        case kKeyValue_ForTables: return smart_ptr<I_KeyValueEx>(new KeyValue_ForTables(database, id, name, false));
        // Stores of these two kinds need their table or link, which this function is not given.
        case kKeyValue_ForTable: throw xFeatureError(0xA000, String("Create KeyValue_ForTable"));
        case kKeyValue_ForLink: throw xFeatureError(0xA000, String("Create KeyValue_ForLink"));
        // An unknown kind gives null instead of an error, so the result has to be tested.
        default: return nullptr;
    }
}

smart_ptr<I_KeyValueEx> CreateKeyValue_ForTable(I_TableEx* table, std::int32_t id, String const& name, bool inMemory) {
    // The smart pointer holds the store before InitWithKey runs, so if that throws, for a system
    // table say, the reference is released on the way out.
    smart_ptr<I_KeyValueEx> store(new KeyValue_ForTable(table, id, name, inMemory));
    // Null is the only structure this store accepts; it selects the default one.
    store->InitWithKey(nullptr);
    return store;
}

smart_ptr<I_KeyValueEx> CreateKeyValue_ForLink(I_Link* link, std::int32_t id, String const& name, bool inMemory) {
    smart_ptr<I_KeyValueEx> store(new KeyValue_ForLink(link, id, name, inMemory));
    // The link's kind and system flag are tested in this call, not in the constructor, so it must
    // not be left out.
    store->InitWithKey(nullptr);
    return store;
}

namespace {

// The owners reach the stores through their hooks, set as the library loads.
smart_ptr<I_KeyValue> MakeForTable(I_TableEx* table, std::int32_t id, String const& name, bool inMemory) {
    // The temporary I_KeyValueEx pointer lives to the end of the full expression, so the new
    // pointer takes its reference before the old one lets go.
    return smart_ptr<I_KeyValue>(CreateKeyValue_ForTable(table, id, name, inMemory).get());
}
smart_ptr<I_KeyValue> MakeForLink(I_Link* link, std::int32_t id, String const& name, bool inMemory) {
    return smart_ptr<I_KeyValue>(CreateKeyValue_ForLink(link, id, name, inMemory).get());
}
smart_ptr<I_KeyValue> MakeForDatabase(I_DatabaseEx* database, std::int32_t id, String const& name,
                                      smart_ptr<KeyStructure> structure, bool inMemory) {
    return smart_ptr<I_KeyValue>(
        CreateKeyValue_ForDatabase(smart_ptr<I_DatabaseEx>(database), id, name, std::move(structure), inMemory).get());
}
smart_ptr<I_KeyValue> MakeForDatabase2(I_DatabaseEx* database, std::int32_t id, String const& name,
                                       EKeyValueKind kind) {
    return smart_ptr<I_KeyValue>(CreateKeyValue_ForDatabase2(smart_ptr<I_DatabaseEx>(database), id, name, kind).get());
}

// The constructor of the one static instance fills the hooks. C++ does not fix the order of static
// initialisers across source files, so code running in another file's initialiser must not count
// on them being set.
struct KeyValueHooks {
    KeyValueHooks() {
        pCreateKeyValue_ForTable = &MakeForTable;
        pCreateKeyValue_ForLink = &MakeForLink;
        pCreateKeyValue_ForDatabase = &MakeForDatabase;
        pCreateKeyValue_ForDatabase2 = &MakeForDatabase2;
        pKeyStructureFromList = &KeyStructureFromList;
    }
} gKeyValueHooks;

}  // namespace

}  // namespace orx
