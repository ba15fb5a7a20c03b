#include "sql/show/node_show_events.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/dump_helpers.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link.h"
#include "sql/events/event_table.h"
#include "sql/name_resolution.h"
#include "sql/secret_texts.h"
#include "sql/sql_environment.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

void PutDateTime(I_Value* cell, std::int64_t value) {
    if (value == 0) return;  // stays NULL
    cell->put_IsNull(false);
    cell->put_LLong(value);
}

// The name of the host's database row the event is linked to; empty for none.
String LinkedDatabaseName(I_Database& db, I_TableEx& events) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    smart_ptr<I_Link> link = db.get_Link(String("Lnk_sysevent_sysdatabase"));
    smart_ptr<I_TableEx> databases = db.get_Table(String("sysdatabase"));
    if (!link || !databases) return String();
    I_FieldEx* names = databases->get_Field(String("fld_name"));
    if (!names) return String();
    smart_ptr<ArraySet> linked = link->FindLinked(events.get_RecID(), &events, databases.get(), kFromParentToChild);
    if (!linked || linked->get_Count() == 0 || !databases->put_RecID(linked->get_ItemAt(1))) return String();
    return names->get_Value()->get_String();
}

}  // namespace

Node_EventsShowDef::Node_EventsShowDef(Node_EventsShowDef const& other)
    : Node_Show(other), mAllEvents(other.mAllEvents), mDatabaseName(other.mDatabaseName) {}

smart_ptr<I_Node> Node_EventsShowDef::Clone() { return smart_ptr<I_Node>(new Node_EventsShowDef(*this)); }

void Node_EventsShowDef::DoDump(I_OStream& stream) {
    print(stream, "Show Events");
    stream.IndentRight();
    print(stream, "All events: ");
    print(stream, mAllEvents ? 1 : 0);
    if (!mAllEvents) {
        print(stream, "From DB name:");
        print(stream, mDatabaseName);
    }
    stream.IndentLeft();
}

void Node_EventsShowDef::CreateResult(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_DatabaseEx> base = ResolveDatabaseName(env, mAllEvents ? String() : mDatabaseName);
    I_Database* db = EventTable::FaceOf(base.get());
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* dbName = mAllEvents ? AddVarCharColumn("fld_db_name", true) : nullptr;
    I_Value* enabled = AddColumn("fld_enabled", kTypeBoolean);
    I_Value* preserve = AddColumn("fld_preserve_on_completion", kTypeBoolean);
    I_Value* action = AddVarCharColumn("fld_action");
    I_Value* comment = AddVarCharColumn("fld_comment", true);
    I_Value* created = AddColumn("fld_created", kTypeDateTime, true);
    I_Value* modified = AddColumn("fld_modified", kTypeDateTime, true);
    I_Value* lastExecuted = AddColumn("fld_last_executed", kTypeDateTime, true);
    I_Value* executeAt = AddColumn("fld_execute_at", kTypeDateTime, true);
    I_Value* count = AddColumn("fld_interval_value", kTypeUShort);
    I_Value* unit = AddStringColumn("fld_interval_unit", 20);
    I_Value* starts = AddColumn("fld_starts", kTypeDateTime, true);
    I_Value* ends = AddColumn("fld_ends", kTypeDateTime, true);
    I_Value* next = AddColumn("fld_next_execution", kTypeDateTime, true);
    smart_ptr<I_TableEx> table = db ? EventTable::Find(*db) : nullptr;
    if (!table) return;
    EventTable events(table);
    CalendarFacilities calendar;
    if (!table->FirstRecord()) return;
    do {
        BeginRow();
        name->put_String(events.get_Name());
        if (dbName) {
            String const linked = LinkedDatabaseName(*db, *table);
            if (!linked.isEmpty()) {
                dbName->put_IsNull(false);
                dbName->put_String(linked);
            }
        }
        bool const on = events.get_Enabled();
        enabled->put_Boolean(on);
        preserve->put_Boolean(events.get_PreserveOnCompletion());
        // Whoever may list the events may not read the passwords an action spells out.
        action->put_String(WithoutPasswords(events.get_Action()));
        if (!events.mComment->get_IsNull()) {
            comment->put_IsNull(false);
            comment->put_String(events.mComment->get_Value()->get_String());
        }
        EventTimes const times = events.get_Times();
        PutDateTime(created, times.created);
        PutDateTime(modified, times.modified);
        PutDateTime(lastExecuted, times.lastExecuted);
        PutDateTime(executeAt, times.executeAt);
        count->put_UShort(times.count);
        unit->put_String(IntervalUnitName(times.unit));
        PutDateTime(starts, times.starts);
        PutDateTime(ends, times.ends);
        if (on) {
            std::int64_t const due = NextDueTime(times, calendar);
            if (due != kFarFutureDateTime) PutDateTime(next, due);
        }
        EndRow();
    } while (table->NextRecord());
}

smart_ptr<Node_QueryExpr> make_events_show_all() { return smart_ptr<Node_QueryExpr>(new Node_EventsShowDef()); }

smart_ptr<Node_QueryExpr> make_events_show(String const& databaseName) {
    return smart_ptr<Node_QueryExpr>(new Node_EventsShowDef(databaseName));
}

}  // namespace orx::zsql
