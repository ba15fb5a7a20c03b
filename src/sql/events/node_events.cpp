/*
 * Carries out CREATE, ALTER and DROP EVENT on the rows of "sysevent". PreprocessSql comes first:
 * it fixes the statement's moment in mNow, evaluates the schedule's expressions into stamps and
 * refuses an impossible schedule, so that ExecuteSql works with plain numbers. ExecuteSql finds
 * the row through EventTable, writes or deletes it and ends in Changed, which flushes the database
 * and wakes the event runner when a row was touched. The action is stored as text and not run
 * here; the runner later runs that text as a statement.
 */
#include "sql/events/node_events.h"

#include <cctype>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/dump_helpers.h"
#include "expressions/enode.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "links/i_link.h"
#include "sql/data_change/data_change_frame.h"
#include "sql/events/event_runner.h"
#include "sql/events/event_table.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/values/date_time_encoded.h"

namespace orx::zsql {

namespace {

I_Database& KernelFace(SqlEnvironment& env) {
    I_Database* face = EventTable::FaceOf(env.get_Database());
    if (!face) throw xDBError(0x51505);
    return *face;
}

// The record of the host's database row of that name ("sysdatabase" keeps
// the names lower-cased with the file's extension: the extension is not
// compared). Without that table: xTableError 0x70503; no such row: 0x67501.
RecID FindDatabaseRow(I_Database& db, String const& event, String const& name, smart_ptr<I_TableEx>& table) {
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        table = db.get_Table(String("sysdatabase"));
    }
    if (!table) throw xTableError(0x70503, "sysdatabase");
    I_FieldEx* names = table->get_Field(String("fld_name"));
    if (!names) throw xFieldError(0x8050B, "fld_name");
    if (table->FirstRecord()) do {
            String stored = names->get_Value()->get_String();
            String bare = stored;
            for (int i = stored.length() - 1; i > 0; --i)
                if (stored[i] == u'.') {
                    // Cuts at the last dot, so "sales.eu.db" is compared as "sales.eu". The loop
                    // stops before index 0, so a name whose one dot comes first, such as ".db",
                    // stays whole.
                    bare = String(stored.c_str(), i);
                    break;
                }
            if (bare.caseCompare(name) == 0 || stored.caseCompare(name) == 0) return table->get_RecID();
        } while (table->NextRecord());
    String searched = name;
    if (!searched.isEmpty()) searched.body()->ToLower();
    throw xScheduleError(0x67501, event, searched);
}

// Answers null when the database has no such link, and CREATE EVENT then leaves the two rows
// unlinked; that is an ordinary case, hence no warning.
smart_ptr<I_Link> DatabaseLink(I_Database& db) {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db.get_Link(String("Lnk_sysevent_sysdatabase"));
}

void PrintFlag(I_OStream& stream, EventFlag flag) { print(stream, static_cast<int>(flag)); }

}  // namespace

// ---- schedules

Node_Schedule::Node_Schedule(smart_ptr<I_ENode> interval) : mInterval(std::move(interval)) {}

Node_Schedule::Node_Schedule(Node_Schedule const& other) : SqlNode(other), mInterval(CopyChild(other.mInterval.get())) {}

// Both are cleared first, so preparing again keeps no old values. A missing interval leaves 0 and
// 0: PrepareEvent accepts that after AT, where the interval is optional, and refuses it for EVERY.
void Node_Schedule::PrepareInterval(SqlEnvironment&) {
    mUnit = 0;
    mCount = 0;
    if (auto* interval = dynamic_cast<ENode_TimeInterval*>(mInterval.get())) {
        mUnit = interval->get_IntervalUnit();
        mCount = interval->get_IntervalValue();
    }
}

// Takes the child by reference so that the prepared node replaces the one held. An absent clause
// gives 0, and milliseconds are cut: 10:00:00.750 becomes 10:00:00, in step with the whole seconds
// NextDueTime counts in.
std::int64_t Node_Schedule::StampOf(smart_ptr<I_ENode>& stamp, SqlEnvironment& env) {
    if (!stamp) return 0;
    stamp = PreparedNode(stamp, env);
    return WholeSeconds(stamp->llong_val(0));
}

Node_ScheduleAtDef::Node_ScheduleAtDef(smart_ptr<I_ENode> at, smart_ptr<I_ENode> interval)
    : Node_Schedule(std::move(interval)), mAtNode(std::move(at)) {}

Node_ScheduleAtDef::Node_ScheduleAtDef(Node_ScheduleAtDef const& other)
    : Node_Schedule(other), mAtNode(CopyChild(other.mAtNode.get())) {}

void Node_ScheduleAtDef::Dump(I_OStream& stream) {
    print(stream, "ScheduleAtDef");
    stream.IndentRight();
    if (mAtNode) print(stream, Shown(mAtNode.get()));
    if (mInterval) print(stream, Shown(mInterval.get()));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_ScheduleAtDef::Clone() { return smart_ptr<I_Node>(new Node_ScheduleAtDef(*this)); }

void Node_ScheduleAtDef::PreprocessSql(SqlEnvironment& env) {
    PrepareInterval(env);
    mAt = StampOf(mAtNode, env);
    mStart = mEnd = 0;
}

Node_ScheduleEveryDef::Node_ScheduleEveryDef(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts,
                                             smart_ptr<I_ENode> ends)
    : Node_Schedule(std::move(interval)), mStartsNode(std::move(starts)), mEndsNode(std::move(ends)) {}

Node_ScheduleEveryDef::Node_ScheduleEveryDef(Node_ScheduleEveryDef const& other)
    : Node_Schedule(other),
      mStartsNode(CopyChild(other.mStartsNode.get())),
      mEndsNode(CopyChild(other.mEndsNode.get())) {}

void Node_ScheduleEveryDef::Dump(I_OStream& stream) {
    print(stream, "ScheduleEveryDef");
    stream.IndentRight();
    if (mInterval) print(stream, Shown(mInterval.get()));
    if (mStartsNode) print(stream, Shown(mStartsNode.get()));
    if (mEndsNode) print(stream, Shown(mEndsNode.get()));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_ScheduleEveryDef::Clone() { return smart_ptr<I_Node>(new Node_ScheduleEveryDef(*this)); }

void Node_ScheduleEveryDef::PreprocessSql(SqlEnvironment& env) {
    PrepareInterval(env);
    mAt = 0;
    mStart = StampOf(mStartsNode, env);
    mEnd = StampOf(mEndsNode, env);
}

// ---- what the statements share

Node_Event::Node_Event(String name, smart_ptr<Node_Schedule> schedule, smart_ptr<SqlNode> action, String actionText)
    : mName(std::move(name)),
      mSchedule(std::move(schedule)),
      mAction(std::move(action)),
      mActionText(std::move(actionText)) {}

Node_Event::Node_Event(Node_Event const& other)
    : SqlNode(other),
      mName(other.mName),
      mSchedule(CopyNode(other.mSchedule.get())),
      mAction(CopyNode(other.mAction.get())),
      mActionText(other.mActionText) {}

void Node_Event::PrepareEvent(SqlEnvironment& env) {
    if (mName.isEmpty()) throw xScheduleError(0x67502);
    // Read once per statement, so that the creation time and a defaulted STARTS are the same
    // moment. With both at 10:00:00, STARTS is not before the reference in NextDueTime, and an
    // EVERY 1 HOUR event is due at once, then at 11:00:00.
    mNow = WholeSeconds(GetCurrentDateTime().get_Value());
    // DROP EVENT has no schedule and ALTER EVENT may have none; for them the name and mNow are all
    // that is needed.
    if (!mSchedule) return;
    mSchedule->PreprocessSql(env);
    // Tells a missing interval from one with a count of 0. AT t alone has unit 0 and count 0 and
    // passes; AT t + INTERVAL 0 DAY has unit 4 and count 0 and is refused.
    bool const noInterval = mSchedule->get_IntervalUnit() == 0 && mSchedule->get_IntervalValue() == 0;
    if (mSchedule->get_AtStamp() != 0) {
        // AT t + INTERVAL 0 unit would be t itself, written as if it moved.
        if (!noInterval && mSchedule->get_IntervalValue() == 0) throw xScheduleError(0x67504, mName);
        return;
    }
    // The same defaults PutSchedule writes, so the window checked is the window stored. Without
    // STARTS, an ENDS at or before the present moment is refused; so are STARTS and ENDS both at
    // 12:00:00.
    std::int64_t const start = mSchedule->get_StartStamp() ? mSchedule->get_StartStamp() : mNow;
    std::int64_t const end = mSchedule->get_EndStamp() ? mSchedule->get_EndStamp() : kEndOfTime;
    if (start >= end) throw xScheduleError(0x67500, mName);
    if (mSchedule->get_IntervalValue() == 0 || mSchedule->get_IntervalUnit() == 0)
        throw xScheduleError(0x67504, mName);
}

// Writes the columns of both kinds, with NULL for the kind not in use. When ALTER EVENT turns AT
// into EVERY, a moment left in fld_execute_at would keep the event a one-time one, since a row
// counts as repeating when that column is NULL.
void Node_Event::PutSchedule(EventTable& events, EValueAccess access) const {
    if (mSchedule->get_AtStamp() != 0) {
        EventTable::PutDateTime(events.mExecuteAt, mSchedule->get_AtStamp(), access);
        EventTable::PutDateTime(events.mStarts, 0, access);
        EventTable::PutDateTime(events.mEnds, 0, access);
    } else {
        EventTable::PutDateTime(events.mExecuteAt, 0, access);
        EventTable::PutDateTime(events.mStarts, mSchedule->get_StartStamp() ? mSchedule->get_StartStamp() : mNow,
                                access);
        EventTable::PutDateTime(events.mEnds, mSchedule->get_EndStamp() ? mSchedule->get_EndStamp() : kEndOfTime,
                                access);
    }
    // Written for both kinds. For AT t + INTERVAL n the row keeps t and the interval apart and
    // NextDueTime adds them, so t must not be moved here as well.
    events.mIntervalValue->get_Value(access)->put_UShort(mSchedule->get_IntervalValue());
    events.mIntervalUnit->get_Value(access)->put_UShort(static_cast<unsigned short>(mSchedule->get_IntervalUnit()));
}

// counted is false when no row was written or deleted, as with IF NOT EXISTS on an event already
// there: nothing is flushed or counted and the runner is not woken, though the schema is still
// marked changed.
void Node_Event::Changed(SqlEnvironment& env, bool counted) {
    if (counted) {
        ++env.mAffectedCount;
        KernelFace(env).Flush();
    }
    env.MarkSchemaChanged();
    // The runner may be asleep until a moment later than the new one, or have no thread yet; Wake
    // covers both.
    if (counted) WakeEventRunner(env.get_SqlDatabase());
}

// ---- CREATE EVENT

Node_EventCreateDef::Node_EventCreateDef(String name, bool orReplace, String databaseName,
                                         smart_ptr<Node_Schedule> schedule, bool ifNotExists, bool notPreserve,
                                         bool enabled, String comment, smart_ptr<SqlNode> action, String actionText)
    : Node_Event(std::move(name), std::move(schedule), std::move(action), std::move(actionText)),
      mDatabaseName(std::move(databaseName)),
      mOrReplace(orReplace),
      mIfNotExists(ifNotExists),
      mNotPreserve(notPreserve),
      mEnabled(enabled),
      mComment(std::move(comment)) {}

Node_EventCreateDef::Node_EventCreateDef(Node_EventCreateDef const& other) = default;

void Node_EventCreateDef::Dump(I_OStream& stream) {
    print(stream, "EventCreateDef");
    stream.IndentRight();
    print(stream, mName);
    print(stream, mDatabaseName);
    if (mSchedule) print(stream, smart_ptr<I_Node>(mSchedule.get()));
    printIf(stream, mOrReplace, String("OrReplace"));
    printIf(stream, mIfNotExists, String("IfNotExists"));
    print(stream, mNotPreserve ? 1 : 0);
    print(stream, mEnabled ? 1 : 0);
    print(stream, mComment);
    if (mAction) print(stream, smart_ptr<I_Node>(mAction.get()));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_EventCreateDef::Clone() { return smart_ptr<I_Node>(new Node_EventCreateDef(*this)); }

void Node_EventCreateDef::PreprocessSql(SqlEnvironment& env) {
    PrepareEvent(env);
    // The text is tested rather than the parsed action, because the text is what the row keeps and
    // the runner runs.
    if (mActionText.isEmpty()) throw xScheduleError(0x67503, mName);
}

void Node_EventCreateDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database& db = KernelFace(env);
    smart_ptr<I_TableEx> databases;
    // The database row is looked up before FindOrMake, so a statement naming an unknown database
    // fails without having made the event table.
    RecID const databaseRow = mDatabaseName.isEmpty() ? 0 : FindDatabaseRow(db, mName, mDatabaseName, databases);
    EventTable events(EventTable::FindOrMake(db));
    I_TableEx& table = events.get_Table();
    RecID const existing = events.FindByName(mName);
    if (existing && !mOrReplace) {
        if (mIfNotExists) {
            Changed(env, false);
            return;
        }
        throw xScheduleError(0x67506, mName);
    }
    // A replaced event is written over in place: a refused write leaves the
    // old event as it was.
    EValueAccess const access = existing ? kValueAccessUpdate : kValueAccessNew;
    // Sets which record the values below go into, so it must come before the first of them: the
    // old row for OR REPLACE, otherwise a blank new one.
    if (existing) table.put_RecID(existing);
    else table.SetBlank(kValueAccessNew);
    EventTable::PutText(events.mName, mName, false, access);
    events.mEnabled->get_Value(access)->put_Boolean(mEnabled);
    events.mPreserve->get_Value(access)->put_Boolean(!mNotPreserve);
    EventTable::PutText(events.mAction, mActionText, false, access);
    EventTable::PutText(events.mComment, mComment, true, access);
    // A replaced event starts afresh: with a new creation time and no last run, moments before
    // this statement do not come due, and the old last run does not hold back the next one.
    EventTable::PutDateTime(events.mCreated, mNow, access);
    EventTable::PutDateTime(events.mModified, 0, access);
    EventTable::PutDateTime(events.mLastExecuted, 0, access);
    PutSchedule(events, access);
    RecID added = existing;
    if (existing) table.UpdateRecord(existing);
    else added = table.AddRecord();
    if (added != 0 && databaseRow != 0)
        if (smart_ptr<I_Link> link = DatabaseLink(db)) {
            // The pair is the database's row first and the event's second. A replaced event keeps
            // its record and may be linked already, hence the test before linking.
            RecID const pair[2] = {databaseRow, added};
            if (!link->get_IsLinked(pair)) link->LinkRecords(pair);
        }
    Changed(env, added != 0);
}

// ---- ALTER EVENT

Node_EventAlterDef::Node_EventAlterDef(String name, String newName, smart_ptr<Node_Schedule> schedule,
                                       EventFlag notPreserve, EventFlag enabled, String comment,
                                       smart_ptr<SqlNode> action, String actionText)
    : Node_Event(std::move(name), std::move(schedule), std::move(action), std::move(actionText)),
      mNewName(std::move(newName)),
      mNotPreserve(notPreserve),
      mEnabled(enabled),
      mComment(std::move(comment)) {}

Node_EventAlterDef::Node_EventAlterDef(Node_EventAlterDef const& other) = default;

void Node_EventAlterDef::Dump(I_OStream& stream) {
    print(stream, "EventAlterDef");
    stream.IndentRight();
    print(stream, mName);
    print(stream, mNewName);
    if (mSchedule) print(stream, smart_ptr<I_Node>(mSchedule.get()));
    PrintFlag(stream, mNotPreserve);
    PrintFlag(stream, mEnabled);
    print(stream, mComment);
    if (mAction) print(stream, smart_ptr<I_Node>(mAction.get()));
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_EventAlterDef::Clone() { return smart_ptr<I_Node>(new Node_EventAlterDef(*this)); }

void Node_EventAlterDef::PreprocessSql(SqlEnvironment& env) { PrepareEvent(env); }

// Changes the clauses that were given and leaves the other columns as stored. An empty comment or
// action text counts as not given, so neither can be cleared this way.
void Node_EventAlterDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database& db = KernelFace(env);
    smart_ptr<I_TableEx> found = EventTable::Find(db);
    if (!found) throw xScheduleError(0x67505, mName);
    EventTable events(found);
    RecID const record = events.FindByName(mName);
    if (!record) throw xScheduleError(0x67505, mName);
    // FindByName ignores letter case and would find the event itself, so a rename from "nightly"
    // to "Nightly" skips the search. Another event's name is refused before any value is written.
    if (!mNewName.isEmpty() && mNewName.caseCompare(mName) != 0 && events.FindByName(mNewName))
        throw xScheduleError(0x67506, mNewName);
    I_TableEx& table = events.get_Table();
    // Needed even though FindByName found the record, because the search for the new name moves
    // the table away from it.
    table.put_RecID(record);
    if (!mNewName.isEmpty()) EventTable::PutText(events.mName, mNewName, false, kValueAccessUpdate);
    if (mEnabled != EventFlag::kUnset)
        events.mEnabled->get_Value(kValueAccessUpdate)->put_Boolean(mEnabled == EventFlag::kYes);
    // The flag speaks of NOT PRESERVE and the column of preserving, so the sense turns: kYes
    // stores false and kNo stores true. kUnset keeps the stored value.
    if (mNotPreserve != EventFlag::kUnset)
        events.mPreserve->get_Value(kValueAccessUpdate)->put_Boolean(mNotPreserve == EventFlag::kNo);
    if (!mActionText.isEmpty()) EventTable::PutText(events.mAction, mActionText, false, kValueAccessUpdate);
    if (!mComment.isEmpty()) EventTable::PutText(events.mComment, mComment, false, kValueAccessUpdate);
    // Moves the event's reference up to now, so moments that passed before the change are not
    // caught up. An hourly event with STARTS 09:00:00, disabled at 09:30:00 and enabled again by
    // ALTER at 12:15:00, is due next at 13:00:00, not at once for 10:00:00.
    EventTable::PutDateTime(events.mModified, mNow, kValueAccessUpdate);
    if (mSchedule) PutSchedule(events, kValueAccessUpdate);
    table.UpdateRecord(record);
    Changed(env, true);
}

// ---- DROP EVENT

Node_EventDropDef::Node_EventDropDef(String name, bool ifExists)
    : Node_Event(std::move(name), nullptr, nullptr, String()), mIfExists(ifExists) {}

Node_EventDropDef::Node_EventDropDef(Node_EventDropDef const& other) = default;

void Node_EventDropDef::Dump(I_OStream& stream) {
    print(stream, "EventDropDef");
    stream.IndentRight();
    print(stream, mName);
    print(stream, mIfExists ? 1 : 0);
    stream.IndentLeft();
}

smart_ptr<I_Node> Node_EventDropDef::Clone() { return smart_ptr<I_Node>(new Node_EventDropDef(*this)); }

void Node_EventDropDef::PreprocessSql(SqlEnvironment& env) { PrepareEvent(env); }

void Node_EventDropDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database& db = KernelFace(env);
    smart_ptr<I_TableEx> found = EventTable::Find(db);
    RecID record = 0;
    // A database without the event table is treated like one without the event: record stays 0,
    // and IF EXISTS decides between an error and no effect.
    if (found) {
        EventTable events(found);
        record = events.FindByName(mName);
    }
    if (!record) {
        if (!mIfExists) throw xScheduleError(0x67505, mName);
        Changed(env, false);
        return;
    }
    found->DeleteRecord(record);
    Changed(env, true);
}

// ---- factories

int IntervalUnitOfWord(std::string const& word) {
    // The order gives the numbers, so it must agree with ETimeIntervalType: "hour" is fifth and
    // answers 5, which IntervalUnitName turns back into "Hour".
    static char const* const words[] = {"year", "month", "week", "day", "hour", "minute", "second"};
    for (int unit = 1; unit <= 7; ++unit) {
        std::string const w = words[unit - 1];
        // Equal lengths are needed before the letters are compared, since the loop below indexes
        // word by the length of w. So "hours" matches nothing and answers 0.
        if (w.size() != word.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < w.size() && same; ++i)
            same = static_cast<char>(std::tolower(static_cast<unsigned char>(word[i]))) == w[i];
        if (same) return unit;
    }
    return 0;
}

smart_ptr<Node_Schedule> make_schedule_at(smart_ptr<I_ENode> at, smart_ptr<I_ENode> interval) {
    return smart_ptr<Node_Schedule>(new Node_ScheduleAtDef(std::move(at), std::move(interval)));
}

smart_ptr<Node_Schedule> make_schedule_every(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts,
                                             smart_ptr<I_ENode> ends) {
    return smart_ptr<Node_Schedule>(new Node_ScheduleEveryDef(std::move(interval), std::move(starts), std::move(ends)));
}

// Like the other make_ functions, this stores what it is given without checking it; an empty name
// or a zero interval is refused later, in PreprocessSql.
smart_ptr<SqlNode> make_event_create(String name, bool orReplace, String databaseName,
                                     smart_ptr<Node_Schedule> schedule, bool ifNotExists, bool notPreserve,
                                     bool enabled, String comment, smart_ptr<SqlNode> action, String actionText) {
    return smart_ptr<SqlNode>(new Node_EventCreateDef(std::move(name), orReplace, std::move(databaseName),
                                                      std::move(schedule), ifNotExists, notPreserve, enabled,
                                                      std::move(comment), std::move(action), std::move(actionText)));
}

smart_ptr<SqlNode> make_event_alter(String name, String newName, smart_ptr<Node_Schedule> schedule,
                                    EventFlag notPreserve, EventFlag enabled, String comment,
                                    smart_ptr<SqlNode> action, String actionText) {
    return smart_ptr<SqlNode>(new Node_EventAlterDef(std::move(name), std::move(newName), std::move(schedule),
                                                     notPreserve, enabled, std::move(comment), std::move(action),
                                                     std::move(actionText)));
}

smart_ptr<SqlNode> make_event_drop(String name, bool ifExists) {
    return smart_ptr<SqlNode>(new Node_EventDropDef(std::move(name), ifExists));
}

}  // namespace orx::zsql
