#include "sql/sql_trigger.h"

#include "database/i_database.h"
#include "database/i_schema.h"
#include "database/i_view.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

// A longer text goes to the schema's text storage.
constexpr int kMaxPropertyText = 503;

}  // namespace

SqlTrigger::SqlTrigger(I_DatabaseEx* database, std::int32_t id, String name)
    : I_SchemaStorable_Impl(kSysItem_Trigger), mDatabase(database), mID(id), mName(std::move(name)) {}

void* SqlTrigger::QueryInterface(unsigned int iid) const {
    if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(const_cast<SqlTrigger*>(this));
    if (iid == I_Trigger::kIID) return static_cast<I_Trigger*>(const_cast<SqlTrigger*>(this));
    return nullptr;
}

void SqlTrigger::put_ForEachRow(bool row) {
    mForEachRow = row;
    WriteSettings();
}

void SqlTrigger::put_Text(String const& text) {
    mText = text;
    WriteSettings();
}

void SqlTrigger::put_Enabled(bool enabled) {
    mEnabled = enabled;
    WriteSettings();
}

void SqlTrigger::put_TriggerTime(ETriggerActionTime time) {
    mTime = time;
    WriteSettings();
}

void SqlTrigger::put_TriggerEvents(std::uint16_t events) {
    mEvents = events;
    WriteSettings();
}

void SqlTrigger::Execute(RecID) {
    if (!mEnabled || !mSessionEnabled) return;
    throw xFeatureError(0xA000, String("running the body of an SQL trigger"));
}

void SqlTrigger::Detach() {
    if (mTable) mTable->UnRegisterTrigger(this);
    if (mView) mView->UnRegisterTrigger(this);
    if (mObjectType == kTriggering_Database && mDatabase) mDatabase->UnRegisterDbTrigger(this);
    mTable = nullptr;
    mView = nullptr;
    mObjectType = 0;
    mObjectID = 0;
}

void SqlTrigger::put_TriggeringTable(I_TableEx* table) {
    Detach();
    if (!table) return;
    table->CheckTrigger(this);
    table->RegisterTrigger(this);
    mTable = table;
    mObjectType = kTriggering_Table;
    mObjectID = static_cast<std::int32_t>(table->get_ID());
    WriteSettings();
}

void SqlTrigger::put_TriggeringView(I_View* view) {
    Detach();
    if (!view) return;
    view->CheckTrigger(this);
    view->RegisterTrigger(this);
    mView = view;
    mObjectType = kTriggering_View;
    mObjectID = view->get_ID();
    WriteSettings();
}

void SqlTrigger::put_TriggeringDatabase(I_DatabaseEx* database) {
    Detach();
    if (!database) return;
    database->CheckDbTrigger(this);
    database->RegisterDbTrigger(this);
    mObjectType = kTriggering_Database;
    WriteSettings();
}

void SqlTrigger::WriteSettings() {
    if (get_Schema() && get_SchemaObjectID() != 0) WriteProperties();
}

void SqlTrigger::WriteProperties() {
    I_Schema* s = get_Schema();
    if (!s) return;
    std::uint32_t const id = get_SchemaObjectID();
    s->SetProperty(id, kProp_TriggerID, static_cast<long long>(mID), true);
    s->SetProperty(id, kProp_TriggerName, mName, true);
    s->SetProperty(id, kProp_TriggerIsEnable, mEnabled ? 1LL : 0LL, true);
    s->SetProperty(id, kProp_TriggerIsForEachRow, mForEachRow ? 1LL : 0LL, true);
    s->SetProperty(id, kProp_TriggerTime, static_cast<long long>(mTime), true);
    s->SetProperty(id, kProp_TriggerEvents, static_cast<long long>(mEvents), true);
    s->SetProperty(id, kProp_TriggeringObjectType, static_cast<long long>(mObjectType), true);
    s->SetProperty(id, kProp_TriggeringObject, static_cast<long long>(mObjectID), true);
    if (mText.length() <= kMaxPropertyText) {
        s->SetProperty(id, kProp_TriggerText, mText, true);
    } else {
        s->SetProperty(id, kProp_TriggerText, String(), true);
        s->SetPropertyText(id, kProp_TriggerText, mText, true);
    }
}

void SqlTrigger::ReadProperties() {
    I_Schema* s = get_Schema();
    if (!s) return;
    std::uint32_t const id = get_SchemaObjectID();
    mEnabled = s->GetPropertyAsLong(id, kProp_TriggerIsEnable) != 0;
    mForEachRow = s->GetPropertyAsLong(id, kProp_TriggerIsForEachRow) != 0;
    mTime = static_cast<ETriggerActionTime>(s->GetPropertyAsLong(id, kProp_TriggerTime));
    mEvents = static_cast<std::uint16_t>(s->GetPropertyAsLong(id, kProp_TriggerEvents));
    mObjectType = static_cast<std::uint32_t>(s->GetPropertyAsLong(id, kProp_TriggeringObjectType));
    mObjectID = static_cast<std::int32_t>(s->GetPropertyAsLong(id, kProp_TriggeringObject));
    mText = s->GetProperty(id, kProp_TriggerText);
    if (mText.isEmpty()) mText = s->GetPropertyText(id, kProp_TriggerText);
}

// Attaches itself again to what it was attached to when written.
void SqlTrigger::FinishReadFromSchema() {
    std::uint32_t const type = mObjectType;
    std::int32_t const object = mObjectID;
    mObjectType = 0;
    auto* database = dynamic_cast<I_Database*>(mDatabase);
    if (type == kTriggering_Database) {
        put_TriggeringDatabase(mDatabase);
    } else if (type == kTriggering_Table && mDatabase) {
        if (smart_ptr<I_TableEx> table = mDatabase->GetTableByID(object)) put_TriggeringTable(table.get());
    } else if (type == kTriggering_View && database) {
        if (smart_ptr<I_View> view = database->GetViewByID(object)) put_TriggeringView(view.get());
    }
}

smart_ptr<I_Trigger> CreateSqlTrigger(I_DatabaseEx* database, std::int32_t id, String const& name) {
    return smart_ptr<I_Trigger>(new SqlTrigger(database, id, name));
}

}  // namespace orx::zsql
