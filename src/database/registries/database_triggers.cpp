// Database_imp: the registry of triggers (a list with a name map that
// follows the identifier case setting, IDs from 1 up) and the four database
// triggers that run when the database starts up or shuts down and when a
// client logs on or off. Triggers are made by the SQL layer's factory; a
// trigger attached to the database checks itself in through CheckDbTrigger
// and RegisterDbTrigger, and out through UnRegisterDbTrigger.
#include <algorithm>

#include "database/database_imp.h"
#include "kernel/process/notification_center.h"
#include "database/i_view.h"
#include "database/trigger_hooks.h"
#include "kernel/process/client_context.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/trigger_events.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

// Gives null both for a null object and for one that does not offer the interface, so callers need
// a single test before they touch the schema item.
I_SchemaStorable* StorableOf(I_Unknown* object) {
    return object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
}

}  // namespace

std::uint32_t Database_imp::get_TriggerCount() const {
    std::lock_guard lock(mMutex);
    return mTriggers.Count();
}

// Position and name lookups hand out a counted pointer taken under the lock, so the trigger stays
// alive for the caller even if another thread drops it meanwhile.
smart_ptr<I_Trigger> Database_imp::get_Trigger(std::uint32_t position) const {
    std::lock_guard lock(mMutex);
    return mTriggers.At(position);
}

smart_ptr<I_Trigger> Database_imp::get_Trigger(String const& name) const {
    std::lock_guard lock(mMutex);
    return mTriggers.Named(name);
}

smart_ptr<I_Trigger> Database_imp::GetTriggerByID(std::int32_t id) const {
    std::lock_guard lock(mMutex);
    return mTriggers.ByID(id);
}

void Database_imp::AddTrigger(smart_ptr<I_Trigger> trigger) {
    std::lock_guard lock(mMutex);
    mTriggers.Add(trigger);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, String const& text, bool enabled,
                                                 ETriggerActionTime time, std::uint16_t events) {
    // With neither a table nor a view the trigger falls through to the database itself in
    // RegisterTrigger; there are no rows there, so the for-each-row flag is fixed to false.
    return CreateTrigger_(name, nullptr, nullptr, false, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, smart_ptr<I_TableEx> table, bool forEachRow,
                                                 String const& text, bool enabled, ETriggerActionTime time,
                                                 std::uint16_t events) {
    return CreateTrigger_(name, table.get(), nullptr, forEachRow, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger(String const& name, smart_ptr<I_View> view, bool forEachRow,
                                                 String const& text, bool enabled, ETriggerActionTime time,
                                                 std::uint16_t events) {
    return CreateTrigger_(name, nullptr, view.get(), forEachRow, text, enabled, time, events);
}

smart_ptr<I_Trigger> Database_imp::CreateTrigger_(String const& name, I_TableEx* table, I_View* view,
                                                  bool forEachRow, String const& text, bool enabled,
                                                  ETriggerActionTime time, std::uint16_t events) {
    // Held over the whole creation. RegisterTrigger and AddTrigger lock the same mutex again
    // further down, so it has to be a recursive one.
    std::lock_guard lock(mMutex);
    // The refusals come before the ID is drawn, so a bad name, a read-only database, a taken name
    // or a missing factory uses up no number.
    if (!isWellFormedName(name, false)) throw xTriggerError(0x91503, name);
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    CheckTriggerNameIsUnique(this, name);
    // Triggers are the SQL engine's objects; without it none is made.
    if (!pCreateTriggerFactory) throw xFeatureError(0xA000, String("CreateTrigger without the SQL engine"));
    // Takes the current value and moves the counter on. If the factory then returns null, that
    // number stays spent, so IDs may have gaps.
    std::int32_t id = mNextTriggerID++;
    smart_ptr<I_Trigger> trigger = pCreateTriggerFactory(this, id, name);
    if (!trigger) throw xFeatureError(0xA000, String("CreateTrigger without the SQL engine"));
    // Time and events must be set before RegisterTrigger: attaching makes the trigger check itself
    // in, and CheckDbTrigger and RegisterDbTrigger_ choose its slots from just these two values.
    trigger->put_ForEachRow(forEachRow);
    trigger->put_Text(text);
    trigger->put_Enabled(enabled);
    trigger->put_TriggerTime(time);
    trigger->put_TriggerEvents(events);
    RegisterTrigger(trigger, table, view);
    NotifySchemaChange(1, 5, name);
    return trigger;
}

// Attaches first and lists afterwards: if the attachment throws, for example because a slot is
// taken, the trigger has reached neither the list nor the schema. A table wins over a view, and a
// view over the database.
void Database_imp::RegisterTrigger(smart_ptr<I_Trigger> trigger, I_TableEx* table, I_View* view) {
    std::lock_guard lock(mMutex);
    if (!trigger) return;
    if (table)
        trigger->put_TriggeringTable(table);
    else if (view)
        trigger->put_TriggeringView(view);
    else
        trigger->put_TriggeringDatabase(this);
    // While the database is not open the trigger is attached only: it is not listed, stored or
    // counted here.
    if (!get_IsOpen()) return;
    AddTrigger(trigger);
    if (I_SchemaStorable* storable = StorableOf(trigger.get())) {
        // Parent and schema must be known before WriteToSchema, which puts the item under them.
        storable->put_ParentObject(this);
        storable->put_Schema(mSchema.get());
        storable->WriteToSchema(false, true);
    } else if (mSchema) {
        // A trigger that cannot be stored writes no item, so the change counter is moved by hand.
        mSchema->IncreaseObjectsChangesCounter();
    }
    Count(8);
}

// Takes the trigger by value: this reference keeps the object alive after the list has let go of
// it, and its name is still read for the notice at the end.
void Database_imp::DropTrigger(smart_ptr<I_Trigger> trigger) {
    std::lock_guard lock(mMutex);
    if (!trigger) return;
    if (IsReadOnlyOpen()) throw xDBError(0x51503);
    // What a ROLLBACK in place needs to attach it again.
    bool const undoable = SchemaUndoable_();
    // Copied before anything is detached, because the calls below clear the triggering object that
    // is read here. The table and view are held by counted pointers, so they outlive the drop for
    // as long as the undo step exists.
    DroppedTrigger dropped{trigger, 0, trigger->get_TriggeringObjectType(),
                           smart_ptr<I_TableEx>(trigger->get_TriggeringTable()),
                           smart_ptr<I_View>(trigger->get_TriggeringView())};
    if (I_SchemaStorable* storable = StorableOf(trigger.get())) dropped.schemaID = storable->get_SchemaObjectID();
    // Its slots go first: they hold the trigger without a reference.
    switch (trigger->get_TriggeringObjectType()) {
        case kTriggering_Database: trigger->put_TriggeringDatabase(nullptr); break;
        case kTriggering_View: trigger->put_TriggeringView(nullptr); break;
        case kTriggering_Table: trigger->put_TriggeringTable(nullptr); break;
        default: break;
    }
    // Belt and braces: no database slot may outlive the trigger.
    for (I_Trigger*& slot : mDbTriggers)
        if (slot == trigger.get()) slot = nullptr;
    mTriggers.Remove(trigger.get());
    I_SchemaStorable* storable = StorableOf(trigger.get());
    if (mSchema) {
        // A schema ID of 0 means that no item was written, so there is nothing to drop and only
        // the change counter moves.
        if (storable && storable->get_SchemaObjectID() != 0)
            mSchema->DropElement(*storable);
        else
            mSchema->IncreaseObjectsChangesCounter();
    }
    Count(18);
    NotifySchemaChange(2, 5, trigger->get_Name());
    // The lambda owns its own copy of the record, and with it a reference to the trigger. It is
    // noted last, when the drop has gone through.
    NoteSchemaUndo(undoable, [this, dropped] { RestoreDroppedTrigger_(dropped); });
}

// Undo of DropTrigger: puts back the old schema ID, attaches the trigger and lists it again. It
// writes no schema item itself.
void Database_imp::RestoreDroppedTrigger_(DroppedTrigger const& dropped) {
    I_Trigger* trigger = dropped.trigger.get();
    String const name = trigger->get_Name();
    // Already listed, so a second call changes nothing.
    if (mTriggers.Contains(trigger)) return;
    // What it was attached to went too: both were made inside the
    // transaction, whose undo lets go of the trigger with them.
    if (dropped.attachedTo == kTriggering_Table &&
        GetTableByID(static_cast<std::int32_t>(dropped.table->get_ID())) != dropped.table)
        return;
    // DropView drops the view's triggers before it notes its own undo, and undo runs backwards, so
    // a view that is to return is already listed here.
    if (dropped.attachedTo == kTriggering_View && !mViews.Contains(dropped.view.get())) return;
    // Another trigger may have taken the name since the drop. This is tested before the first
    // change, so a refusal leaves the dropped trigger as it was.
    if (mTriggers.Names().Find(name)) throw xTriggerError(0x91502, name);
    if (I_SchemaStorable* storable = StorableOf(trigger)) storable->put_SchemaObjectID(dropped.schemaID);
    switch (dropped.attachedTo) {
        case kTriggering_Database: trigger->put_TriggeringDatabase(this); break;
        case kTriggering_View: trigger->put_TriggeringView(dropped.view.get()); break;
        case kTriggering_Table: trigger->put_TriggeringTable(dropped.table.get()); break;
        default: break;
    }
    AddTrigger(dropped.trigger);
    NotifySchemaChange(1, 5, name);
}

void Database_imp::put_CurrentSession_TriggersEnabled(bool enabled) {
    std::lock_guard lock(mMutex);
    // Reaches the triggers listed now; one added later is not touched by this call.
    for (auto const& t : mTriggers.Items()) t->put_CurrentSession_Enabled(enabled);
}

// Changes nothing and only throws. It must run before RegisterDbTrigger, which overwrites a slot
// without asking. A filled slot counts as taken even when this same trigger holds it, so a
// registered trigger has to be unregistered before it is checked again.
void Database_imp::CheckDbTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    std::lock_guard lock(mMutex);
    String name = trigger->get_Name();
    std::uint32_t time = trigger->get_TriggerTime();
    std::uint16_t events = trigger->get_TriggerEvents();
    // Values above the last known time pass unchecked; RegisterDbTrigger_ gives them no slot
    // either.
    if (time > kTriggerInsteadOf) return;
    if (time == kTriggerTimeNone) throw xTriggerError(0x91504, name, String("Unknown"));
    if (time == kTriggerInsteadOf) throw xTriggerError(0x91504, name, String("InsteadOf"));
    // BEFORE goes with shutdown and logoff, the other branch (AFTER) with startup and logon. For
    // example, a BEFORE trigger for logoff is refused with 0x91506 if the logoff slot is filled,
    // while a filled logon slot does not matter to it.
    if (time == kTriggerBefore) {
        if ((events & kTriggerDB_Shutdown) && mDbTriggers[kSlotShutdown])
            throw xTriggerError(0x91506, name, String("DB_Shutdown"), get_Name());
        if ((events & kTriggerDB_Logoff) && mDbTriggers[kSlotLogOff])
            throw xTriggerError(0x91506, name, String("DB_LogOff"), get_Name());
        // Comes after the slot tests, so a taken slot is reported first.
        CheckTriggerEvents(events, 0x7AF, name);
    } else {
        if ((events & kTriggerDB_StartUp) && mDbTriggers[kSlotStartUp])
            throw xTriggerError(0x91506, name, String("DB_StartUp"), get_Name());
        if ((events & kTriggerDB_Logon) && mDbTriggers[kSlotLogOn])
            throw xTriggerError(0x91506, name, String("DB_LogOn"), get_Name());
        CheckTriggerEvents(events, 0x7D7, name);
    }
}

void Database_imp::RegisterDbTrigger(I_Trigger* trigger) { RegisterDbTrigger_(trigger, true); }

void Database_imp::UnRegisterDbTrigger(I_Trigger* trigger) { RegisterDbTrigger_(trigger, false); }

// One body for both directions, so that registering and unregistering map time and events to the
// same slots. An AFTER trigger for startup and logon fills two slots and empties both again. Time
// and events must therefore not change while the trigger is registered.
void Database_imp::RegisterDbTrigger_(I_Trigger* trigger, bool doRegister) {
    if (!trigger) return;
    std::lock_guard lock(mMutex);
    std::uint16_t events = trigger->get_TriggerEvents();
    I_Trigger* value = doRegister ? trigger : nullptr;
    switch (trigger->get_TriggerTime()) {
        case kTriggerAfter:
            if (events & kTriggerDB_StartUp) mDbTriggers[kSlotStartUp] = value;
            if (events & kTriggerDB_Logon) mDbTriggers[kSlotLogOn] = value;
            break;
        case kTriggerBefore:
            if (events & kTriggerDB_Shutdown) mDbTriggers[kSlotShutdown] = value;
            if (events & kTriggerDB_Logoff) mDbTriggers[kSlotLogOff] = value;
            break;
        default: break;
    }
}

I_Trigger* Database_imp::get_DbTrigger(std::uint32_t slot) const {
    std::lock_guard lock(mMutex);
    // A slot number past the end gives null. The pointer carries no reference; the trigger list
    // keeps the object alive.
    return slot < mDbTriggers.size() ? mDbTriggers[slot] : nullptr;
}

// The slot must be one of the kSlot constants, as it is used as an index directly. An empty slot
// means there is nothing to run.
void Database_imp::RunDbTrigger(std::uint32_t slot) {
    if (I_Trigger* t = mDbTriggers[slot]) t->Execute(0);
}

void Database_imp::OnClientLogOn() {
    // Stays locked while the trigger executes: other threads that need this mutex wait until it is
    // done, and calls back into the database on this thread lock it again.
    std::lock_guard lock(mMutex);
    RunDbTrigger(kSlotLogOn);
}

void Database_imp::OnClientLogOff() {
    std::lock_guard lock(mMutex);
    RunDbTrigger(kSlotLogOff);
}

void Database_imp::ForgetTriggers() {
    // Slots first: they are plain pointers, and clearing the list may destroy the triggers they
    // point to. The schema is left alone, unlike in DropTrigger.
    mDbTriggers.fill(nullptr);
    mTriggers.Clear();
}

smart_ptr<I_SchemaStorable> Database_imp::CreateTriggerInstance_FromSchema(std::uint32_t id) {
    // Without the SQL engine a stored trigger cannot be made; its item stays.
    if (!pCreateTriggerFactory || !mSchema) return nullptr;
    // The ID comes from the stored item, not from the counter, so a trigger keeps its number when
    // the database is opened again.
    auto triggerID = static_cast<std::int32_t>(mSchema->GetPropertyAsLong(id, kProp_TriggerID));
    String name = mSchema->GetProperty(id, kProp_TriggerName);
    smart_ptr<I_Trigger> trigger = pCreateTriggerFactory(this, triggerID, name);
    I_SchemaStorable* storable = StorableOf(trigger.get());
    // Also covers a factory that returned null, since StorableOf passes null on.
    if (!storable) return nullptr;
    AddTrigger(trigger);
    storable->put_Schema(mSchema.get());
    return smart_ptr<I_SchemaStorable>(storable);
}

// Takes the trigger out of memory only: no schema item is dropped, no notice sent and no undo
// noted, as DropTrigger would do.
void Database_imp::RemoveTrigger(I_Trigger* trigger) {
    if (!mTriggers.Contains(trigger)) return;
    // Before the list lets go, since its reference may be the last one.
    for (I_Trigger*& slot : mDbTriggers)
        if (slot == trigger) slot = nullptr;
    mTriggers.Remove(trigger);
}

}  // namespace orx
