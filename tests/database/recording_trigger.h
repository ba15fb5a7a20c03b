// A trigger as the SQL engine's would be for the database, standing in for
// it in tests: it keeps what it is given, attaches itself to its object,
// records each run and keeps its settings in the schema.
#pragma once

#include <string>
#include <vector>

#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "kernel/objects/schema_storable_impl.h"
#include "database/trigger_hooks.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx::test {

// Every trigger run, in order: "name:row".
inline std::vector<std::string> gRuns;

// Two bases meet here: I_Trigger is the face that gets run and configured, and
// I_SchemaStorable_Impl ties the object to its schema entry. The database, table and view are held
// as plain pointers without a count, so they have to outlive their use here.
class RecordingTrigger : public I_Trigger, public I_SchemaStorable_Impl {
    ORX_IMPLEMENT_REFCOUNT
public:
    RecordingTrigger(I_DatabaseEx* db, std::int32_t id, String name)
        : I_SchemaStorable_Impl(kSysItem_Trigger), mDb(db), mID(id), mName(std::move(name)) {}
    // I_SchemaStorable is the one interface answered; another id gives null. The const_cast is
    // there because the method is const while the interface is handed out for change.
    void* QueryInterface(unsigned int iid) const override {
        if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(const_cast<RecordingTrigger*>(this));
        return nullptr;
    }
    String get_Name() const override { return mName; }
    std::int32_t get_ID() const override { return mID; }
    std::uint16_t get_TriggerEvents() const override { return mEvents; }
    ETriggerActionTime get_TriggerTime() const override { return mTime; }
    bool get_ForEachRow() const override { return mRow; }
    void put_ForEachRow(bool row) override { mRow = row; }
    String get_Text() const override { return mText; }
    void put_Text(String const& text) override { mText = text; }
    bool get_Enabled() const override { return mEnabled; }
    void put_Enabled(bool e) override { mEnabled = e; }
    void put_TriggerTime(ETriggerActionTime t) override { mTime = t; }
    void put_TriggerEvents(std::uint16_t e) override { mEvents = e; }
    void put_CurrentSession_Enabled(bool e) override { sessionEnabled = e; }
    void Prepare() override {}
    // The run is recorded before the failure switch is looked at, so a trigger made to fail still
    // leaves its entry: name "a" on row 3 adds "a:3" and then throws.
    void Execute(RecID row) override {
        gRuns.push_back(mName.toUtf8() + ":" + std::to_string(row));
        if (fail) throw xFeatureError(0xA000, String("trigger body"));
    }
    std::uint32_t get_TriggeringObjectType() const override { return mObjectType; }
    // Moving to another table leaves the old one first, so the trigger isn't registered with both.
    // Null just detaches and sets the object type back to 0. The check comes before the
    // registration, so a check that throws keeps the trigger off the table's list.
    void put_TriggeringTable(I_TableEx* t) override {
        if (mTable) mTable->UnRegisterTrigger(this);
        mTable = t;
        mObjectType = t ? std::uint32_t{kTriggering_Table} : 0;
        if (t) {
            t->CheckTrigger(this);
            t->RegisterTrigger(this);
        }
    }
    // Same order as for a table: leave the old view, note the new one and its type, check, then
    // register.
    void put_TriggeringView(I_View* v) override {
        if (mView) mView->UnRegisterTrigger(this);
        mView = v;
        mObjectType = v ? std::uint32_t{kTriggering_View} : 0;
        if (v) {
            v->CheckTrigger(this);
            v->RegisterTrigger(this);
        }
    }
    // Here the type is set last, so a throw from the check or the registration leaves the earlier
    // type standing. Null unregisters only if the type says the trigger is on a database now.
    void put_TriggeringDatabase(I_DatabaseEx* db) override {
        if (!db) {
            if (mObjectType == kTriggering_Database) mDb->UnRegisterDbTrigger(this);
            mObjectType = 0;
            return;
        }
        db->CheckDbTrigger(this);
        db->RegisterDbTrigger(this);
        mObjectType = kTriggering_Database;
    }
    // With no schema nothing is written and no error is raised. The numbers are widened to long
    // long before they go to SetProperty.
    void WriteProperties() override {
        I_Schema* s = get_Schema();
        if (!s) return;
        s->SetProperty(get_SchemaObjectID(), kProp_TriggerID, static_cast<long long>(mID), true);
        s->SetProperty(get_SchemaObjectID(), kProp_TriggerName, mName, true);
        s->SetProperty(get_SchemaObjectID(), kProp_TriggerTime, static_cast<long long>(mTime), true);
        s->SetProperty(get_SchemaObjectID(), kProp_TriggerEvents, static_cast<long long>(mEvents), true);
        s->SetProperty(get_SchemaObjectID(), kProp_TriggeringObjectType, static_cast<long long>(mObjectType), true);
    }
    // Time, events and object type are read back; the ID and the name come from the constructor.
    void ReadProperties() override {
        I_Schema* s = get_Schema();
        mTime = static_cast<ETriggerActionTime>(s->GetPropertyAsLong(get_SchemaObjectID(), kProp_TriggerTime));
        mEvents = static_cast<std::uint16_t>(s->GetPropertyAsLong(get_SchemaObjectID(), kProp_TriggerEvents));
        mObjectType = static_cast<std::uint32_t>(s->GetPropertyAsLong(get_SchemaObjectID(), kProp_TriggeringObjectType));
    }
    // A database trigger read back attaches itself again.
    void FinishReadFromSchema() override {
        // Needs the type that ReadProperties loaded, so it has to run after it.
        if (mObjectType == kTriggering_Database) put_TriggeringDatabase(mDb);
    }

    bool sessionEnabled = true;
    // Set directly by a test to make the next Execute throw after it has recorded its run.
    bool fail = false;

private:
    I_DatabaseEx* mDb;
    std::int32_t mID;
    String mName;
    String mText;
    bool mRow = false, mEnabled = true;
    ETriggerActionTime mTime = kTriggerTimeNone;
    std::uint16_t mEvents = 0;
    std::uint32_t mObjectType = 0;
    I_TableEx* mTable = nullptr;
    I_View* mView = nullptr;
};

inline smart_ptr<I_Trigger> MakeRecording(I_DatabaseEx* db, std::int32_t id, String const& name) {
    return smart_ptr<I_Trigger>(new RecordingTrigger(db, id, name));
}

}  // namespace orx::test
