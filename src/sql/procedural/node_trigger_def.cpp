/*
 * Turns trigger statements into calls on the environment's database. A definition runs in two
 * steps: PreprocessSql resolves the object and folds the event list into one bit set, then
 * ExecuteSql hands both to the database with the trimmed statement text, so preparation has to
 * come first. A trigger being replaced is saved as a plain definition before it is dropped, so it
 * can be made again when the new one is refused or does not compile. Drop and alter need no
 * preparation here: they look the trigger up by name when they run.
 */
#include "sql/procedural/node_trigger_def.h"

#include <optional>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "database/schema_undo.h"
#include "database/i_view.h"
#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/trigger_events.h"
#include "kernel/process/notification_center.h"
#include "kernel/process/process_settings.h"
#include "sql/procedural/copy_enode.h"
#include "sql/procedural/statement_text.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::zsql {

namespace {

// A missing database and one without the I_Database interface end in the same error, so callers
// dereference the result without a test.
I_Database* DatabaseOf(SqlEnvironment& env) {
    I_DatabaseEx* db = env.get_Database();
    auto* base = db ? static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)) : nullptr;
    if (!base) throw xTriggerError(0x91501, String());
    return base;
}

// The lookup of a name that may not exist writes no warning.
smart_ptr<I_Trigger> FindTrigger(I_Database& db, String const& name) {
    // This has to be a named local: a temporary would be gone before the lookup on the next line
    // runs.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    return db.get_Trigger(name);
}

}  // namespace

// ---- one event

Node_Trigger_Event::Node_Trigger_Event(Node_Trigger_Event const& other)
    : SqlNode(other), mEvent(other.mEvent), mColumns(CopyNode(other.mColumns.get())) {}

smart_ptr<I_Node> Node_Trigger_Event::Clone() { return smart_ptr<I_Node>(new Node_Trigger_Event(*this)); }

void Node_Trigger_Event::Dump(I_OStream& stream) {
    print(stream, "TriggerEvent");
    stream.IndentRight();
    print(stream, static_cast<int>(mEvent));
    print(stream, smart_ptr<I_Node>(mColumns.get()));
    stream.IndentLeft();
}

// ---- CREATE TRIGGER

Node_Trigger_Def::Node_Trigger_Def(String name, bool orReplace, bool ifNotExists, ETriggerActionTime time,
                                   smart_ptr<TriggerEventList> events, String object, bool forEachRow,
                                   smart_ptr<ENode_Pred> when, BlockRef body)
    : mName(std::move(name)),
      mOrReplace(orReplace),
      mIfNotExists(ifNotExists),
      mTime(time),
      mEvents(std::move(events)),
      mObject(std::move(object)),
      mForEachRow(forEachRow),
      mWhen(std::move(when)),
      mBody(std::move(body)) {}

// The fields that PreprocessSql fills are not in this list and take their defaults from the class,
// so a clone made from a prepared node must be prepared itself before it runs.
Node_Trigger_Def::Node_Trigger_Def(Node_Trigger_Def const& other)
    : SqlNode(other),
      mName(other.mName),
      mOrReplace(other.mOrReplace),
      mIfNotExists(other.mIfNotExists),
      mTime(other.mTime),
      mEvents(CopyNodeList(other.mEvents.get())),
      mObject(other.mObject),
      mForEachRow(other.mForEachRow),
      mWhen(CopyNode(other.mWhen.get())),
      mBody(CopyNode(other.mBody.get())) {}

Node_Trigger_Def::~Node_Trigger_Def() = default;

smart_ptr<I_Node> Node_Trigger_Def::Clone() { return smart_ptr<I_Node>(new Node_Trigger_Def(*this)); }

void Node_Trigger_Def::Dump(I_OStream& stream) {
    print(stream, "TriggerCreate");
    stream.IndentRight();
    print(stream, mName);
    print(stream, mOrReplace ? 1 : 0);
    print(stream, mIfNotExists ? 1 : 0);
    // Items are numbered from 1. The list pointer is tested in the loop condition, so a definition
    // without a list prints no events.
    for (std::uint32_t i = 1; mEvents && i <= mEvents->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mEvents->get_ItemAt(i).get()));
    if (!mObject.isEmpty()) print(stream, mObject);
    print(stream, mForEachRow ? 1 : 0);
    print(stream, smart_ptr<I_Node>(mWhen.get()));
    print(stream, smart_ptr<I_Node>(mBody.get()));
    stream.IndentLeft();
}

// Returns the columns of the first UPDATE event, null when that event was written without any. The
// event node keeps ownership of the list.
ColumnName_List* Node_Trigger_Def::get_UpdateColumns() const {
    for (std::uint32_t i = 1; mEvents && i <= mEvents->get_Count(); ++i)
        if (Node_Trigger_Event* e = mEvents->get_ItemAt(i).get(); e && e->get_Event() == kTriggerUpdate)
            return e->get_FieldsForUpdate();
    return nullptr;
}

void Node_Trigger_Def::PreprocessSql(SqlEnvironment& env) {
    // The results of an earlier preparation are cleared first. Otherwise a second pass would find
    // each event's bit already set and refuse the statement as if the event were written twice.
    mTable = nullptr;
    mView = nullptr;
    mEventSet = 0;
    if (!mObject.isEmpty()) {
        GetTableOrView(env, mObject, &mTable, &mView);
        // At most one of the two pointers stays set, and the view wins. Both stay null for a
        // trigger that names no object.
        if (mView) mTable = nullptr;
        if (!mTable && !mView) throw xTableError(0x70503, mObject);
    }
    for (std::uint32_t i = 1; mEvents && i <= mEvents->get_Count(); ++i) {
        Node_Trigger_Event* e = mEvents->get_ItemAt(i).get();
        if (!e) continue;
        std::uint16_t const bit = e->get_Event();
        // The test comes before the bit is joined in. If two events had the bits 1 and 2, the set
        // would grow to 3; another event of bit 2 would then meet 3 & 2 = 2 and be refused.
        if (mEventSet & bit) throw xTriggerError(0x91506, mName, TriggerEvent2String(bit), mObject);
        mEventSet = static_cast<std::uint16_t>(mEventSet | bit);
    }
}

namespace {

// What CREATE TRIGGER needs to make a trigger again.
struct TriggerDefinition {
    String name;
    // Plain pointers that hold no reference. That is enough because a definition lives no longer
    // than one run of ExecuteSql.
    I_TableEx* table = nullptr;
    I_View* view = nullptr;
    bool forEachRow = false;
    String text;
    bool enabled = true;
    ETriggerActionTime time{};
    std::uint16_t events = 0;
};

// Picks the overload by target: the view first, then the table, else a trigger on no object. The
// last form takes no row flag, so forEachRow has no effect there.
smart_ptr<I_Trigger> Make(I_Database& db, TriggerDefinition const& d) {
    if (d.view) return db.CreateTrigger(d.name, smart_ptr<I_View>(d.view), d.forEachRow, d.text, d.enabled, d.time, d.events);
    if (d.table)
        return db.CreateTrigger(d.name, smart_ptr<I_TableEx>(d.table), d.forEachRow, d.text, d.enabled, d.time, d.events);
    return db.CreateTrigger(d.name, d.text, d.enabled, d.time, d.events);
}

}  // namespace

void Node_Trigger_Def::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database& db = *DatabaseOf(env);
    // A refused statement leaves the schema as it was and tells nothing.
    StHeldSchemaNotices notices;
    // A replaced trigger is made again when its replacement is refused.
    std::optional<TriggerDefinition> replaced;
    if (mOrReplace || mIfNotExists) {
        if (smart_ptr<I_Trigger> existing = FindTrigger(db, mName)) {
            // OR REPLACE wins when both flags are given. With IF NOT EXISTS alone, an existing
            // trigger ends the statement here, before any change is marked or notice sent.
            if (!mOrReplace) return;
            // Everything is read before the drop. The stored enabled flag is among it, so a
            // disabled trigger comes back disabled.
            replaced = TriggerDefinition{existing->get_Name(),         existing->get_TriggeringTable(),
                                         existing->get_TriggeringView(), existing->get_ForEachRow(),
                                         existing->get_Text(),           existing->get_StoredEnabled(),
                                         existing->get_TriggerTime(),    existing->get_TriggerEvents()};
            db.DropTrigger(existing);
        }
    }
    // Its own errors are swallowed so that the "throw;" after each call passes on the error that
    // led there. Without a replaced trigger it does nothing.
    auto restore = [&] {
        if (!replaced) return;
        try {
            Make(db, *replaced);
        } catch (...) {
            // The refusal of the replacement is what the statement reports.
        }
    };
    // For "X ; " the trailing blank, the semicolon and the blank before it go, leaving "X". One
    // semicolon is taken off at most.
    String const text = TrimmedText(env.mText);
    // A ROLLBACK lets go in place of the trigger made (not of one replaced).
    StSchemaUndo undo(env.get_Database());
    smart_ptr<I_Trigger> made;
    try {
        // The new trigger starts enabled, even when the one it replaces was disabled.
        made = Make(db, TriggerDefinition{mName, mView ? nullptr : mTable, mView, mForEachRow, text, true, mTime, mEventSet});
    } catch (...) {
        restore();
        throw;
    }
    // Marked as soon as the trigger exists and before it is compiled, since the failure path below
    // changes the schema too.
    env.MarkSchemaChanged();
    // A body that cannot compile would fail every time it fires: the
    // statement fails and leaves no trigger behind but the one it replaced.
    if (made && !GetLazySQLCompilationSetting()) {
        try {
            made->Prepare();
        } catch (...) {
            // The drop comes before restore because both triggers bear the same name.
            db.DropTrigger(made);
            restore();
            throw;
        }
    }
    if (made)
        undo.Made([held = &db, made, name = mName] {
            // The name is looked up again and compared with the trigger made here, so one that a
            // later statement put under that name is left alone. The captures are copies because
            // this may run after ExecuteSql has returned.
            if (FindTrigger(*held, name) == made) held->DropTrigger(made);
        });
    notices.Send();
}

// ---- DROP TRIGGER

smart_ptr<I_Node> Node_TriggerDropDef::Clone() { return smart_ptr<I_Node>(new Node_TriggerDropDef(*this)); }

void Node_TriggerDropDef::Dump(I_OStream& stream) {
    print(stream, "TriggerDrop");
    stream.IndentRight();
    print(stream, mName);
    if (mIfExists) print(stream, 1, "IfExists");
    stream.IndentLeft();
}

void Node_TriggerDropDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database& db = *DatabaseOf(env);
    if (smart_ptr<I_Trigger> trigger = FindTrigger(db, mName))
        db.DropTrigger(trigger);
    else if (!mIfExists)
        throw xTriggerError(0x91501, mName);
    // Reached after a drop and also when IF EXISTS excuses a missing trigger.
    env.MarkSchemaChanged();
}

// ---- ALTER TRIGGER

smart_ptr<I_Node> Node_TriggerAlterDef::Clone() { return smart_ptr<I_Node>(new Node_TriggerAlterDef(*this)); }

void Node_TriggerAlterDef::Dump(I_OStream& stream) {
    print(stream, "TriggerAlter");
    stream.IndentRight();
    print(stream, mName);
    if (mEnable) print(stream, 1, "IfEnabled");
    stream.IndentLeft();
}

void Node_TriggerAlterDef::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    I_Database& db = *DatabaseOf(env);
    smart_ptr<I_Trigger> trigger = FindTrigger(db, mName);
    if (!trigger) throw xTriggerError(0x91501, mName);
    // Only the flag changes; the body is not compiled here.
    trigger->put_Enabled(mEnable);
    env.MarkSchemaChanged();
}

}  // namespace orx::zsql
