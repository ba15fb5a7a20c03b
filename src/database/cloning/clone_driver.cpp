// The clone driver: opens what is closed, makes the new database when a
// location is given, runs the clone steps in their order and closes again
// what it opened.
#include "database/create_database.h"
#include "database/cloning/database_clone.h"
#include "database/database_imp.h"
#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

smart_ptr<I_DatabaseEx> ExOf(I_Database* db) {
    return smart_ptr<I_DatabaseEx>(db ? static_cast<I_DatabaseEx*>(db->QueryInterface(I_DatabaseEx::kIID)) : nullptr);
}

// Closes on leaving, unless told the database stays open.
class StReopened {
public:
    explicit StReopened(I_Database& db) : mDb(db), mWasOpen(db.get_IsOpen()) {
        if (!mWasOpen) mDb.Open();
    }
    ~StReopened() {
        if (mWasOpen || !mDb.get_IsOpen()) return;
        try {
            mDb.Close();
        } catch (...) {
            // A destructor reports nothing; the clone's own error goes on.
        }
    }
    StReopened(StReopened const&) = delete;
    StReopened& operator=(StReopened const&) = delete;
    // A normal end closes with its errors reported.
    void Close() {
        if (mWasOpen) return;
        mWasOpen = true;
        mDb.Close();
    }

private:
    I_Database& mDb;
    bool mWasOpen;
};

// A fresh target is the new database made for the clone: it is of no use
// before the clone is done, so its steps are not flushed one by one.
void ClonedDb_(I_Database& source, I_Database& target, bool withData, bool freshTarget) {
    smart_ptr<I_DatabaseEx> from = ExOf(&source);
    smart_ptr<I_DatabaseEx> to = ExOf(&target);
    if (!from || !to) throw xFeatureError(0xA000, String("Clone between these databases"));
    // Names would clash and records would mix with the copies.
    if (target.get_TableCount() != 0) throw xDBError(0x51519, target.get_Name());
    if (target.get_IsReadOnly()) throw xDBError(0x51503);

    CloneEncryptedProperties(from.get(), to.get());
    CloneDbProperties(from, to);
    CloneSequences(from, to);
    CloneKeyValues(from, to);
    CloneTypes(from, to);
    CloneIndexStyles(from, to);
    CloneTables(from, to);
    CloneViews(from, to);
    Clone_Links(from, to);
    CloneStoredProcedures(from, to);

    std::uint32_t failures = 0;
    try {
        failures += CloneData(from, to, GetSystemTablesEx(from), !freshTarget);
        if (withData) failures += CloneData(from, to, GetPermanentTablesEx(from), !freshTarget);
    } catch (...) {
        // What the target has received stays; the triggers and the
        // database's own pairs follow all the same before the error goes on.
        CloneTriggers(from, to);
        LoadData_KeyValue(from, to);
        throw;
    }
    // No trigger exists, and none fires, while the records arrive.
    CloneTriggers(from, to);
    LoadData_KeyValue(from, to);
    target.Flush();
    if (failures) throw xDBError(0x5151A, target.get_Name(), String() << failures);
}

}  // namespace

void CloneDB(smart_ptr<I_Database> source, smart_ptr<I_Location> location, bool withData) {
    if (!source || !location) return;
    StReopened from(*source);
    smart_ptr<I_Database> target = CreateDatabase(kStorage_Default);
    target->put_Location(location);
    target->put_SegmentSize(source->get_SegmentSize());
    target->put_Mode(source->get_Mode());
    target->Create();
    // Nothing in the new database is worth keeping before the clone is
    // done, and the rollback journal would be synced for each of its new
    // pages' allocations as it is flushed: it is written without one until
    // it closes (the journal is there again at its next open).
    if (auto* made = dynamic_cast<Database_imp*>(target.get())) made->put_Journaled(false);
    // The new database ends closed, whatever happens.
    try {
        ClonedDb_(*source, *target, withData, true);
    } catch (...) {
        try {
            target->Close();
        } catch (...) {
            // The clone's own error goes on.
        }
        throw;
    }
    target->Close();
    from.Close();
}

void CloneDB(smart_ptr<I_Database> source, smart_ptr<I_Database> target, bool withData) {
    if (!source || !target) return;
    StReopened from(*source);
    StReopened to(*target);
    ClonedDb_(*source, *target, withData, false);
    to.Close();
    from.Close();
}

void Database_imp::CloneDB(smart_ptr<I_Location> location, bool withData) {
    orx::CloneDB(smart_ptr<I_Database>(static_cast<I_Database*>(this)), std::move(location), withData);
}

void Database_imp::CloneDB(smart_ptr<I_Database> target, bool withData) {
    orx::CloneDB(smart_ptr<I_Database>(static_cast<I_Database*>(this)), std::move(target), withData);
}

}  // namespace orx
