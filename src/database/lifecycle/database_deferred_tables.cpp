// Database_imp: stored tables read at open by their own properties alone
// (ID, name, kind): no storage, record buffer or fields of their own yet.
// Their fields, constraints, stores and files are read, and those parts
// made, when the table is first handed out: by position, name or ID, or by a
// whole-schema operation that reads every table first. An open that
// recovers, restores, upgrades or runs under a key reads every table whole,
// as do tables the host declared and tables under a key of their own.
#include <vector>

#include "database/database_imp.h"
#include "storage/i_database_storage.h"
#include "tables/table.h"

namespace orx {

namespace {

Table* DeferredOf(I_TableEx const* table) {
    auto* t = const_cast<Table*>(dynamic_cast<Table const*>(table));
    return t && t->get_DefersElements() ? t : nullptr;
}

}  // namespace

bool Database_imp::DefersStoredTables() const { return mDeferTableReads && !get_Encryptor(); }

void Database_imp::MarkDeferredTable(I_TableEx* table) {
    if (!DefersStoredTables()) return;
    if (auto* t = dynamic_cast<Table*>(table)) t->put_DefersElements(true);
}

void Database_imp::CountDeferredTables() {
    mDeferTableReads = false;
    mDeferredTables = 0;
    for (auto const& t : mTables)
        if (DeferredOf(t.get())) ++mDeferredTables;
}

bool Database_imp::get_IsDeferred(I_TableEx const* table) const {
    return (mDeferredTables != 0 || mDeferTableReads) && DeferredOf(table);
}

smart_ptr<I_TableEx> Database_imp::ReadIfDeferred(smart_ptr<I_TableEx> table) const {
    if (!get_IsDeferred(table.get())) return table;
    std::lock_guard lock(mMutex);
    Table* t = DeferredOf(table.get());
    // A read that asks for the table it is reading gets it as it stands.
    if (!t || t->get_IsReadingDeferred()) return table;
    if (mDeferredTables) --mDeferredTables;
    if (t->ReadDeferredElements()) return table;
    // As a table that fails at open: it is left out, its items and files stay.
    const_cast<Database_imp*>(this)->ForgetFailedChild(t);
    return nullptr;
}

void Database_imp::ReadAllDeferredTables() const {
    if (mDeferredTables == 0 && !mDeferTableReads) return;
    std::lock_guard lock(mMutex);
    // Copied: a table that fails to read leaves the list.
    std::vector<smart_ptr<I_TableEx>> tables(mTables);
    for (auto const& t : tables) ReadIfDeferred(t);
}

smart_ptr<I_TableEx> Database_imp::get_TableExIfRead(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    if (position < 1 || position > mTables.size()) return nullptr;
    smart_ptr<I_TableEx> t = mTables[position - 1];
    return get_IsDeferred(t.get()) ? nullptr : t;
}

std::vector<std::uint32_t> Database_imp::get_DeferredTableIDs() const {
    std::lock_guard lock(mMutex);
    std::vector<std::uint32_t> ids;
    for (auto const& t : mTables)
        if (get_IsDeferred(t.get())) ids.push_back(t->get_ID());
    return ids;
}

std::uint32_t Database_imp::get_TablesWithPartsWaiting() const {
    std::lock_guard lock(mMutex);
    std::uint32_t count = 0;
    for (auto const& t : mTables)
        if (auto const* table = dynamic_cast<Table const*>(t.get()); table && table->get_PartsWait()) ++count;
    return count;
}

}  // namespace orx
