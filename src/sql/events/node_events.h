// CREATE EVENT, ALTER EVENT and DROP EVENT: the rows of the database's
// table of events (sql/events/event_table.h), which the database's event
// runner reads. The schedule clauses are nodes of their own, prepared
// with the statement: an AT moment with an optional interval after it, or
// EVERY interval with an optional window (STARTS, at the moment of
// preparation when absent; ENDS, 9999-12-31 23:59:59 when absent).
//
// An ALTER changes what it names and keeps the rest: the enabled state and
// ON COMPLETION are kept when the statement does not write them, and a new
// schedule of the other kind clears the columns of the old one.
#pragma once

#include <cstdint>
#include <string>

#include "expressions/i_enode.h"
#include "fields/i_field_ex.h"
#include "kernel/locale/calendar_facilities.h"
#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class EventTable;

// A clause written or not: kUnset keeps what the row holds.
enum class EventFlag : std::int8_t { kUnset = -1, kNo = 0, kYes = 1 };

class Node_Schedule : public SqlNode {
public:
    // The values of the prepared schedule (0: absent).
    std::uint32_t get_IntervalUnit() const { return mUnit; }
    std::uint16_t get_IntervalValue() const { return mCount; }
    std::int64_t get_AtStamp() const { return mAt; }
    std::int64_t get_StartStamp() const { return mStart; }
    std::int64_t get_EndStamp() const { return mEnd; }

protected:
    Node_Schedule(smart_ptr<I_ENode> interval);
    Node_Schedule(Node_Schedule const& other);
    // The interval's count and unit; a stamp's value (0 for none).
    void PrepareInterval(SqlEnvironment& env);
    static std::int64_t StampOf(smart_ptr<I_ENode>& stamp, SqlEnvironment& env);

    smart_ptr<I_ENode> mInterval;
    std::uint32_t mUnit = 0;
    std::uint16_t mCount = 0;
    std::int64_t mAt = 0;
    std::int64_t mStart = 0;
    std::int64_t mEnd = 0;
};

class Node_ScheduleAtDef : public Node_Schedule {
public:
    Node_ScheduleAtDef(smart_ptr<I_ENode> at, smart_ptr<I_ENode> interval);
    Node_ScheduleAtDef(Node_ScheduleAtDef const& other);
    // "ScheduleAtDef", then the moment and the interval.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;

private:
    smart_ptr<I_ENode> mAtNode;
};

class Node_ScheduleEveryDef : public Node_Schedule {
public:
    Node_ScheduleEveryDef(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts, smart_ptr<I_ENode> ends);
    Node_ScheduleEveryDef(Node_ScheduleEveryDef const& other);
    // "ScheduleEveryDef", then the interval, STARTS and ENDS.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;

private:
    smart_ptr<I_ENode> mStartsNode;
    smart_ptr<I_ENode> mEndsNode;
};

// What the three statements share: the name, the schedule, the action.
class Node_Event : public SqlNode {
public:
    String const& get_Name() const { return mName; }
    String const& get_ActionText() const { return mActionText; }

protected:
    Node_Event(String name, smart_ptr<Node_Schedule> schedule, smart_ptr<SqlNode> action, String actionText);
    Node_Event(Node_Event const& other);
    // The name is checked (0x67502) and the schedule prepared: an EVERY
    // window not ending after its start is refused (0x67500), an interval of
    // no length too (0x67504).
    void PrepareEvent(SqlEnvironment& env);
    // Writes the schedule's columns into the record under change; the other
    // kind's columns are cleared.
    void PutSchedule(EventTable& events, EValueAccess access) const;
    // A change of the table of events: counted, flushed, told to the runner.
    static void Changed(SqlEnvironment& env, bool counted);

    String mName;
    smart_ptr<Node_Schedule> mSchedule;
    smart_ptr<SqlNode> mAction;  // parsed to check it; kept for dumps
    String mActionText;
    std::int64_t mNow = 0;  // the moment of preparation
};

class Node_EventCreateDef : public Node_Event {
public:
    Node_EventCreateDef(String name, bool orReplace, String databaseName, smart_ptr<Node_Schedule> schedule,
                        bool ifNotExists, bool notPreserve, bool enabled, String comment, smart_ptr<SqlNode> action,
                        String actionText);
    Node_EventCreateDef(Node_EventCreateDef const& other);
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mDatabaseName;
    bool mOrReplace;
    bool mIfNotExists;
    bool mNotPreserve;
    bool mEnabled;
    String mComment;
};

class Node_EventAlterDef : public Node_Event {
public:
    Node_EventAlterDef(String name, String newName, smart_ptr<Node_Schedule> schedule, EventFlag notPreserve,
                       EventFlag enabled, String comment, smart_ptr<SqlNode> action, String actionText);
    Node_EventAlterDef(Node_EventAlterDef const& other);
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mNewName;
    EventFlag mNotPreserve;
    EventFlag mEnabled;
    String mComment;
};

class Node_EventDropDef : public Node_Event {
public:
    Node_EventDropDef(String name, bool ifExists);
    Node_EventDropDef(Node_EventDropDef const& other);
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    bool mIfExists;
};

// The unit of an interval word ("year" ... "second", letter case ignored;
// ETimeIntervalType), 0 for any other word.
int IntervalUnitOfWord(std::string const& word);

smart_ptr<Node_Schedule> make_schedule_at(smart_ptr<I_ENode> at, smart_ptr<I_ENode> interval);
smart_ptr<Node_Schedule> make_schedule_every(smart_ptr<I_ENode> interval, smart_ptr<I_ENode> starts,
                                             smart_ptr<I_ENode> ends);
smart_ptr<SqlNode> make_event_create(String name, bool orReplace, String databaseName,
                                     smart_ptr<Node_Schedule> schedule, bool ifNotExists, bool notPreserve,
                                     bool enabled, String comment, smart_ptr<SqlNode> action, String actionText);
smart_ptr<SqlNode> make_event_alter(String name, String newName, smart_ptr<Node_Schedule> schedule,
                                    EventFlag notPreserve, EventFlag enabled, String comment,
                                    smart_ptr<SqlNode> action, String actionText);
smart_ptr<SqlNode> make_event_drop(String name, bool ifExists);

}  // namespace orx::zsql
