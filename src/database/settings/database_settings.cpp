// Database_imp: the settings a host reads and writes: date-time format,
// byte order, the rollback journal switch and folder, the identifier case
// rule and the key delimiter (both kept in the schema), the schema version
// in the header, the change counter and the counts of schema objects, and
// the text rule that new fields and the key-value stores take.
#include <algorithm>
#include <cstring>
#include <vector>

#include "database/database_imp.h"
#include "database/i_view.h"
#include "fields/i_field_ex.h"
#include "indexes/building/pending_key_adds.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "storage/journal/db_storage_journal.h"
#include "storage/volume/i_volume.h"
#include "tables/i_record.h"
#include "kernel/objects/i_trigger.h"
#include "tables/i_table_ex.h"

namespace orx {

// A format the current client keeps for this database wins over the database's own. The result is
// a reference to the format in use, so a change made through it is seen by its other users.
DTFormat& Database_imp::get_DTFormat() const {
    if (I_ClientHandler* client = GetCurrentClientHandler())
        if (DTFormat* own = client->get_DateTimeFormat(this)) return *own;
    return mDTFormat;
}

// Volume 0 answers for the whole database; a closed storage or a missing first volume gives false.
bool Database_imp::get_NeedSwap() const {
    std::lock_guard lock(mMutex);
    smart_ptr<I_Volume> first = mStorage->get_IsOpen() ? mStorage->get_Volume(0) : nullptr;
    return first && first->get_NeedSwap();
}

// Once key-value stores exist the locale is fixed: any other name, a null one included, is refused
// before anything changes. The name already in force passes, and the check is skipped while the
// database opens.
void Database_imp::put_LocaleName(char const* name) {
    if (!mDbOpening && get_KeyValueCount() > 0 && !(name && std::strcmp(name, get_LocaleName().getBufferA()) == 0))
        throw xFeatureError(0xA000, String("Locale of a database with key-value stores"));
    Localizable_Imp::put_LocaleName(name);
}

void Database_imp::put_CollationAttribute(UColAttribute attr, UColAttributeValue value) {
    if (!mDbOpening && get_KeyValueCount() > 0 && get_CollationAttribute(attr) != value)
        throw xFeatureError(0xA000, String("Collation of a database with key-value stores"));
    Localizable_Imp::put_CollationAttribute(attr, value);
}

smart_ptr<I_Location> Database_imp::get_RBJournalFolder() const {
    std::lock_guard lock(mMutex);
    return mRBJournalFolder;
}

// The folder is kept even without a journal owner; an owner that exists is told at once.
void Database_imp::put_RBJournalFolder(smart_ptr<I_Location> folder) {
    std::lock_guard lock(mMutex);
    mRBJournalFolder = folder;
    if (mJournalOwner) mJournalOwner->put_RBJournalFolder(folder);
}

// The journal itself is the sign, not its owner: put_Journaled attaches an owner even when asked
// to switch off.
bool Database_imp::get_Journaled() const {
    std::lock_guard lock(mMutex);
    return mJournal != nullptr;
}

// A closed database gets a warning, while a RAM or read-only one is passed over silently. The
// schema is flushed and the pending index adds are applied before the switch, so neither is left
// waiting across the change of mode.
void Database_imp::put_Journaled(bool on) {
    std::lock_guard lock(mMutex);
    if (!mStorage->get_IsOpen()) {
        LogWarning("Db is closed, put_Journaled() call ignored.", get_Name());
        return;
    }
    if (mStorageType == kStorage_RAM || mStorage->get_IsReadOnly()) return;
    RefuseInTransaction("Journal switch");
    if (mSchema) mSchema->Flush();
    if (!mJournalOwner) AttachJournalOwner();
    ApplyAllPendingIndexAdds();
    Put_Journaled(*mStorage, *mJournalOwner, mJournal, on);
}

// False means the setting stays in memory: there is no open schema, or the database is still
// opening. A read-only schema throws, so setters call this before they change a member, and a
// refused setting keeps its old value.
bool Database_imp::SettingGoesToSchema() const {
    if (!mSchema || !mSchema->get_IsOpen() || mDbOpening) return false;
    if (mSchema->get_IsReadOnly()) throw xDBError(0x51503);
    return true;
}

namespace {

// The first of two names equal under the case rule, or null. The name maps
// are ordered by the hash of the rule in force, so names that only a new
// rule makes equal are compared here by sorting.
template <class Object, class NameOf>
Object* FindClash(std::vector<Object*> objects, bool caseSensitive, NameOf name) {
    auto compare = [&](Object* a, Object* b) {
        return (caseSensitive ? name(a).compare(name(b)) : name(a).caseCompare(name(b))) < 0;
    };
    std::sort(objects.begin(), objects.end(), compare);
    // Equal names are neighbours after the sort, and a neighbour is never smaller than the one
    // before it, so "not less" means equal. Without case, "b", "A", "a" sorts with "A" and "a"
    // side by side and one of them is returned; with case, the result is null.
    for (std::size_t i = 1; i < objects.size(); ++i)
        if (!compare(objects[i - 1], objects[i])) return objects[i];
    return nullptr;
}

}  // namespace

// System and user tables are checked as one set of names, but views, links and triggers each on
// their own, so a view named like a table is no clash here. The first clash throws, with the error
// of its kind.
void Database_imp::CheckIdentsAreUnique(bool caseSensitive) const {
    ReadAllDeferredTables();
    std::vector<I_TableEx*> tables;
    for (auto const* list : {&mSysTables, &mTables})
        for (auto const& t : *list) tables.push_back(t.get());
    if (I_TableEx* t = FindClash(tables, caseSensitive, [](I_TableEx* x) { return x->get_Name(); }))
        throw xTableError(0x70506, t->get_Name());
    for (I_TableEx* t : tables)
        if (I_Record* r = t->get_Record()) r->CheckIdentsAreUnique(caseSensitive);
    std::vector<I_View*> views;
    for (auto const& v : mViews.Items()) views.push_back(v.get());
    if (I_View* v = FindClash(views, caseSensitive, [](I_View* x) { return x->get_Name(); }))
        throw xViewError(0x88502, v->get_Name());
    std::vector<I_Link*> links;
    for (auto const& l : mLinks) links.push_back(l.get());
    if (I_Link* l = FindClash(links, caseSensitive, [](I_Link* x) { return x->get_LinkName(); }))
        throw xLinkError(0x81501, l->get_LinkName());
    std::vector<I_Trigger*> triggers;
    for (auto const& t : mTriggers.Items()) triggers.push_back(t.get());
    if (I_Trigger* t = FindClash(triggers, caseSensitive, [](I_Trigger* x) { return x->get_Name(); }))
        throw xTriggerError(0x91502, t->get_Name());
}

// Only the move to the caseless rule can make two names equal, such as "Orders" and "ORDERS", so
// only that way is checked. The read-only test and the name check both come before the first
// change.
void Database_imp::put_IdentsCaseSensitive(bool caseSensitive) {
    std::lock_guard lock(mMutex);
    if (caseSensitive == mIdentsCaseSensitive) return;
    ReadAllDeferredTables();
    bool store = SettingGoesToSchema();
    if (!caseSensitive) CheckIdentsAreUnique(false);
    put_IdentsCaseSensitiveAlgorithm(caseSensitive);
    if (store) mSchema->SetProperty(mSchemaObjectID, kProp_DbIdentsCaseSensitive, caseSensitive ? 1LL : 0LL, true);
}

// Applies the rule in memory alone, with no check for clashes and no write to the schema;
// put_IdentsCaseSensitive does both around it.
void Database_imp::put_IdentsCaseSensitiveAlgorithm(bool caseSensitive) {
    mIdentsCaseSensitive = caseSensitive;
    // Entries keep the hash they were added with: the maps are filled anew.
    mTableNames.DisposeItems();
    // The rule changes while the map is empty, so that each name added below is hashed under the
    // new one. The other three maps keep this order too.
    mTableNames.mCaseSensitive = caseSensitive;
    for (auto const* list : {&mSysTables, &mTables})
        for (auto const& t : *list) mTableNames.Add(t->get_Name(), t.get());
    mLinkNames.DisposeItems();
    mLinkNames.mCaseSensitive = caseSensitive;
    for (auto const& l : mLinks) mLinkNames.Add(l->get_LinkName(), l.get());
    mViews.Names().DisposeItems();
    mViews.Names().mCaseSensitive = caseSensitive;
    for (auto const& v : mViews.Items()) mViews.Names().Add(v->get_Name(), v.get());
    mTriggers.Names().DisposeItems();
    mTriggers.Names().mCaseSensitive = caseSensitive;
    for (auto const& t : mTriggers.Items()) mTriggers.Names().Add(t->get_Name(), t.get());
    for (auto const* list : {&mSysTables, &mTables})
        for (auto const& t : *list) t->put_IdentsCaseSensitive(caseSensitive);
}

// The schema is asked before the values are compared, so an open read-only schema throws even for
// the delimiter already in force.
void Database_imp::put_KeyDelimiter(char16_t delimiter) {
    std::lock_guard lock(mMutex);
    bool store = SettingGoesToSchema();
    if (delimiter == mKeyDelimiter) return;
    mKeyDelimiter = delimiter;
    // The delimiter is stored as the number of its code unit: ';' becomes 59.
    if (store) mSchema->SetProperty(mSchemaObjectID, kProp_DbKeyDelimiter, static_cast<long long>(delimiter), true);
}

std::uint16_t Database_imp::get_SchemaVersion() const {
    std::lock_guard lock(mMutex);
    return mStorage->get_Header().get_SchemaVersion();
}

void Database_imp::put_SchemaVersion(std::uint16_t version) {
    std::lock_guard lock(mMutex);
    mStorage->get_Header().put_SchemaVersion(version);
}

// The live count comes from the schema object and needs no open schema; the other is the value
// last stored as a property, and is 0 while the schema is closed.
std::uint64_t Database_imp::get_SchemaChangesCounter(bool live) const {
    std::lock_guard lock(mMutex);
    if (!mSchema) return 0;
    if (live) return mSchema->get_ObjectsChangesCounter();
    if (!mSchema->get_IsOpen()) return 0;
    return static_cast<std::uint64_t>(mSchema->GetPropertyAsLong(mSchemaObjectID, kProp_DbSchemaChangesCounter));
}

// Counts over mTables, so indexes of system tables are left out. A table with three indexed fields
// and two compound indexes adds 5.
std::uint32_t Database_imp::get_IndexCount() const {
    std::lock_guard lock(mMutex);
    ReadAllDeferredTables();
    std::uint32_t count = 0;
    for (auto const& t : mTables) {
        for (std::uint16_t i = 1, n = t->get_FieldCount(); i <= n; ++i)
            if (I_FieldEx* f = t->get_FieldEx(i); f && f->get_Indexed()) ++count;
        count += t->get_CompoundIndexCount();
    }
    return count;
}

void Database_imp::SetMacTypes(std::uint32_t description, std::uint32_t data, std::uint32_t blobs,
                               std::uint32_t indexes) {
    std::lock_guard lock(mMutex);
    mStorage->SetMacTypes(description, data, blobs, indexes);
}

}  // namespace orx
