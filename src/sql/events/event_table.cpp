/*
 * Keeps scheduled events as rows of one system table and turns a row into the plain times
 * NextDueTime works on. A caller gets the table from Find or FindOrMake, wraps it in an
 * EventTable, which looks up the columns once, and moves the table to a record by FindByName or
 * its own loop. The getters read whatever record is current at that moment, so moving the table
 * changes what they answer. The static Put functions fill the column values, which the caller then
 * stores with UpdateRecord or AddRecord.
 */
#include "sql/events/event_table.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

smart_ptr<I_PropertyContainer> Properties(Prop_Simple* property) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    props->Add(property);
    return smart_ptr<I_PropertyContainer>(props.get());
}

// The names must match those the EventTable constructor asks for, since it throws on a missing
// one. Date-times are nullable because an unset moment is stored as NULL; the two interval columns
// are not, so an event without an interval keeps 0 in both.
void MakeColumns(I_TableEx& table) {
    table.CreateField(String("fld_name"), kTypeVarChar, kFieldUnique | kFieldIndexed, Properties(new Prop_MaxLen(2044)));
    table.CreateField(String("fld_enabled"), kTypeBoolean, 0, nullptr);
    table.CreateField(String("fld_preserve_on_completion"), kTypeBoolean, 0, nullptr);
    table.CreateField(String("fld_action"), kTypeText, 0, Properties(new Prop_SegmentSize(512)));
    table.CreateField(String("fld_comment"), kTypeVarChar, kFieldNullable, Properties(new Prop_MaxLen(2044)));
    for (char const* name : {"fld_created", "fld_modified", "fld_last_executed", "fld_execute_at"})
        table.CreateField(String(name), kTypeDateTime, kFieldNullable, nullptr);
    table.CreateField(String("fld_interval_value"), kTypeUShort, 0, nullptr);
    table.CreateField(String("fld_interval_unit"), kTypeUShort, 0, nullptr);
    table.CreateField(String("fld_starts"), kTypeDateTime, kFieldNullable, nullptr);
    table.CreateField(String("fld_ends"), kTypeDateTime, kFieldNullable, nullptr);
}

}  // namespace

I_Database* EventTable::FaceOf(I_DatabaseEx* db) {
    return db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
}

smart_ptr<I_TableEx> EventTable::Find(I_Database& db) {
    // Asking for a table that is not there is no warning here.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db.get_Table(String(kEventTableName));
}

smart_ptr<I_TableEx> EventTable::FindOrMake(I_Database& db) {
    if (smart_ptr<I_TableEx> table = Find(db)) return table;
    smart_ptr<I_TableEx> table = db.CreateTable(String(kEventTableName), kTableKindSystem);
    try {
        MakeColumns(*table);
    } catch (...) {
        // A half-made table left behind would be found by the next call and returned as complete,
        // and wrapping it would then fail on a missing column.
        db.DropTable(table);
        throw;
    }
    return table;
}

EventTable::EventTable(smart_ptr<I_TableEx> table) : mTable(std::move(table)) {
    mName = Column("fld_name");
    mEnabled = Column("fld_enabled");
    mPreserve = Column("fld_preserve_on_completion");
    mAction = Column("fld_action");
    mComment = Column("fld_comment");
    mCreated = Column("fld_created");
    mModified = Column("fld_modified");
    mLastExecuted = Column("fld_last_executed");
    mExecuteAt = Column("fld_execute_at");
    mIntervalValue = Column("fld_interval_value");
    mIntervalUnit = Column("fld_interval_unit");
    mStarts = Column("fld_starts");
    mEnds = Column("fld_ends");
}

I_FieldEx* EventTable::Column(char const* name) const {
    I_FieldEx* field = mTable->get_Field(String(name));
    if (!field) throw xFieldError(0x8050B, name);
    return field;
}

// Scans the rows in order and stops at the first match, leaving the table at that record. A search
// that finds nothing also moves the table, so a caller must set its record again before writing to
// it.
RecID EventTable::FindByName(String const& name) const {
    if (!mTable->FirstRecord()) return 0;
    do {
        if (get_Name().caseCompare(name) == 0) return mTable->get_RecID();
    } while (mTable->NextRecord());
    return 0;
}

String EventTable::get_Name() const { return mName->get_Value()->get_String(); }
String EventTable::get_Action() const { return mAction->get_Value()->get_String(); }
bool EventTable::get_Enabled() const { return mEnabled->get_Value()->get_Boolean(); }
bool EventTable::get_PreserveOnCompletion() const { return mPreserve->get_Value()->get_Boolean(); }

std::int64_t EventTable::DateTimeOf(I_FieldEx* column) {
    if (column->get_IsNull()) return 0;
    return column->get_Value()->get_LLong();
}

// A NULL in fld_execute_at becomes 0 here, and that 0 is what makes EventTimes call the event
// repeating.
EventTimes EventTable::get_Times() const {
    EventTimes times;
    times.executeAt = DateTimeOf(mExecuteAt);
    times.count = mIntervalValue->get_Value()->get_UShort();
    times.unit = mIntervalUnit->get_Value()->get_UShort();
    times.starts = DateTimeOf(mStarts);
    times.ends = DateTimeOf(mEnds);
    times.created = DateTimeOf(mCreated);
    times.modified = DateTimeOf(mModified);
    times.lastExecuted = DateTimeOf(mLastExecuted);
    return times;
}

void EventTable::PutDateTime(I_FieldEx* column, std::int64_t value, EValueAccess access) {
    if (value == 0) {
        column->put_IsNull(true, access);
        return;
    }
    I_Value* v = column->get_Value(access).get();
    // The column may hold NULL from before, as fld_starts does when ALTER EVENT turns an AT
    // schedule into EVERY, so the null mark is cleared before the moment is written.
    v->put_IsNull(false);
    v->put_LLong(value);
}

void EventTable::PutText(I_FieldEx* column, String const& text, bool nullWhenEmpty, EValueAccess access) {
    if (nullWhenEmpty && text.isEmpty()) {
        column->put_IsNull(true, access);
        return;
    }
    I_Value* v = column->get_Value(access).get();
    v->put_IsNull(false);
    v->put_String(text);
}

}  // namespace orx::zsql
