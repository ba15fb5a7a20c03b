// Table: the key-value stores bound to it and its trigger registry.
#include <algorithm>

#include "database/i_database_ex.h"
#include "kernel/process/notification_center.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/objects/name_checks.h"
#include "kernel/objects/trigger_events.h"
#include "schema/i_key_value.h"
#include "kernel/objects/i_trigger.h"
#include "tables/key_value_list.h"
#include "tables/table.h"
#include "zshared/containers/st_value_changer.h"
#include "tables/table_hooks.h"

namespace orx {

// Keeps a table's two registries: the key-value stores bound to it and a fixed array of trigger
// slots. A store is made through the hook below, which stays null until other code sets it, then
// joins mKeyValues and, when persistent, the schema; a drop undoes these in turn and throws out
// the store's files. A trigger sits in one slot for each event it handles, so firing code finds it
// by event, time and granularity without a search. CheckTrigger refuses a taken slot, while
// RegisterTrigger simply writes it, so the check has to come first.
CreateKeyValueForTableFn pCreateKeyValue_ForTable = nullptr;

// ---- key-value stores ------------------------------------------------------------

I_KeyValue* Table::get_KeyValue(std::uint32_t i) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return get_KeyValue_Internal(i);
}

// Takes no lock and makes no mGone check, so the caller must have done both, as get_KeyValue does.
I_KeyValue* Table::get_KeyValue_Internal(std::uint32_t i) const { return KeyValueAt(mKeyValues, i); }

I_KeyValue* Table::get_KeyValue(String const& name) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return KeyValueNamed(mKeyValues, name);
}

I_KeyValue* Table::GetKeyValueByID(std::int32_t id) const {
    StDatabaseSerial serial(mSerial);
    mGone.Check();
    return KeyValueWithID(mKeyValues, id);
}

// Temporary ids count down and persistent ones count up, each from its own counter. The last
// persistent id is 65534: handing it out leaves the counter at 65535, and from then on the answer
// is 0 and the counter stands still.
std::int32_t Table::GetNextKeyValueID(bool temporary) {
    if (temporary) return mNextTmpKeyValueID--;
    if (mNextKeyValueID >= 65535) return 0;
    return static_cast<std::int32_t>(mNextKeyValueID++);
}

smart_ptr<I_KeyValue> Table::CreateKeyValue(String const& name, std::uint64_t flags) {
    StDatabaseSerial serial(mSerial);
    CheckCanDefine_();
    if (!isWellFormedName(name, false)) throw xKeyValueError(0x69501, name);
    if (mDatabase && mDatabase->get_IsOpen() && mDatabase->get_IsReadOnly()) throw xDBError(0x51503);
    {
        // Warnings are off for this lookup alone, since not finding the name is the outcome wanted
        // here. get_KeyValue takes mSerial again while this method holds it, so the lock must
        // admit the same thread twice.
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        if (get_KeyValue(name)) throw xKeyValueError(0x69506, name);
    }
    // Bit 4 asks for a temporary store, 2 for compression and 8 for one in memory: flags 6 make a
    // compressed temporary store. The temporary bit must agree with the table's own kind, or one
    // of the next two checks throws.
    bool temporary = (flags & 4) != 0;
    if (get_IsTemporary() && !temporary)
        throw xFeatureError(0xA000, String("Create persistent KeyValue for tmp table"));
    if (!get_IsTemporary() && temporary)
        throw xFeatureError(0xA000, String("Create tmp KeyValue for persistent table"));
    if (get_IsSystem()) throw xFeatureError(0xA000, String("Create KeyValue for system table"));
    if (!pCreateKeyValue_ForTable) throw xFeatureError(0xA000, String("KeyValue_ForTable"));
    // Ids of stores stay unique: once the persistent ones are spent, refuse.
    if (!temporary && mNextKeyValueID >= 65535)
        throw xKeyValueError(0x69509, name, String("no key-value store id is left in the table"));
    // Taken only after the checks above, so a call they refuse spends no id.
    std::int32_t id = GetNextKeyValueID(temporary);
    // A table kept in RAM gets in-memory stores even when bit 8 is clear.
    bool inMemory = (flags & 8) != 0 || (mStorage && mStorage->get_StorageType() == kStorage_RAM);
    smart_ptr<I_KeyValue> store = pCreateKeyValue_ForTable(this, id, name, inMemory);
    if (!store) throw xFeatureError(0xA000, String("KeyValue_ForTable"));
    if (flags & 2) store->put_Compressed(true);
    // A persistent store keeps its item below the table's.
    AddNewKeyValue(mKeyValues, store, this, store->get_IsTemporary() ? nullptr : get_Schema());
    Count(13);
    NotifySchemaChange(1, 9, name);
    return store;
}

void Table::DropKeyValue(I_KeyValue* store) {
    CheckCanDefine_();
    if (!store) throw xMethodError(0x9050B, "DropKeyValue", "store");
    StDatabaseSerial serial(mSerial);
    if (mDatabase && mDatabase->get_IsOpen() && mDatabase->get_IsReadOnly()) throw xDBError(0x51503);
    RefuseOtherOwnersKeyValue(store->get_Kind(), kKeyValue_ForTable);
    // Taking the store out of mKeyValues may release the table's reference to it; this one keeps
    // it alive for the schema, ThrowOut and notification steps below.
    smart_ptr<I_KeyValue> keep(store);
    // Only a store of this table goes: another's files are not ours.
    if (!TakeKeyValue(mKeyValues, store)) throw xKeyValueError(0x69503, store->get_Name());
    if (I_Schema* schema = get_Schema()) {
        auto* storable = static_cast<I_SchemaStorable*>(store->QueryInterface(I_SchemaStorable::kIID));
        // A store without a schema item has nothing to drop there, so only the change counter
        // moves.
        if (store->get_IsTemporary() || !storable)
            schema->IncreaseObjectsChangesCounter();
        else
            schema->DropElement(storable->get_SchemaObjectID());
    }
    // The files go with the store: a later store may take its ID, and with it their names.
    store->ThrowOut();
    Count(14);
    NotifySchemaChange(2, 9, store->get_Name());
    LetDroppedKeyValueGo(*store);
}

void Table::RemoveAllKeyValues() {
    StDatabaseSerial serial(mSerial);
    // Goes from the last to the first because each drop shortens mKeyValues: the indexes still to
    // come do not shift. If a drop throws, the stores before it remain.
    for (std::size_t i = mKeyValues.size(); i > 0; --i) DropKeyValue(mKeyValues[i - 1].get());
}

// ---- triggers -----------------------------------------------------------------

// Slots: event (insert 0, update 1, delete 2) x time (before 0, after 1) x
// granularity (row 0, statement 1), in that nesting.
int Table::TriggerSlot(std::uint16_t eventBit, std::uint32_t time, bool forEachRow) const {
    int event;
    // Expects exactly one event bit; a mask of several, such as insert with update, falls to the
    // default and has no slot.
    switch (eventBit) {
        case kTriggerInsert: event = 0; break;
        case kTriggerUpdate: event = 1; break;
        case kTriggerDelete: event = 2; break;
        default: return -1;
    }
    if (time != kTriggerBefore && time != kTriggerAfter) return -1;
    // An after-update statement trigger gets 1 * 4 + 1 * 2 + 1 = 7; the highest slot, after delete
    // per statement, is 2 * 4 + 2 + 1 = 11.
    return event * 4 + static_cast<int>(time - 1) * 2 + (forEachRow ? 0 : 1);
}

I_Trigger* Table::get_Trigger(std::uint16_t event, std::uint32_t time, bool forEachRow) const {
    StDatabaseSerial serial(mSerial);
    int slot = TriggerSlot(event, time, forEachRow);
    return slot < 0 ? nullptr : mTriggers[slot];
}

void Table::CheckTrigger(I_Trigger* trigger) const {
    StDatabaseSerial serial(mSerial);
    if (!trigger) return;
    std::uint16_t events = trigger->get_TriggerEvents();
    std::uint32_t time = trigger->get_TriggerTime();
    bool row = trigger->get_ForEachRow();
    String name = trigger->get_Name();
    if (time > 3) return;
    if (time == kTriggerTimeNone) throw xTriggerError(0x91504, name, String("Unknown"));
    if (time == kTriggerInsteadOf) throw xTriggerError(0x91504, name, String("Instead of"));
    struct Event {
        std::uint16_t bit;
        char const* before;
        char const* after;
    };
    static Event const kEvents[] = {{kTriggerInsert, "Before insert", "After insert"},
                                    {kTriggerUpdate, "Before update", "After update"},
                                    {kTriggerDelete, "Before delete", "After delete"}};
    // Each event the trigger names needs a free slot, and the first one taken throws. A trigger
    // already registered here is refused as well, since the occupant is not compared with it.
    for (Event const& e : kEvents) {
        if (!(events & e.bit)) continue;
        if (mTriggers[TriggerSlot(e.bit, time, row)])
            throw xTriggerError(0x91506, name, String(time == kTriggerBefore ? e.before : e.after), mName);
    }
    CheckTriggerEvents(events, 0x7F8, name);
}

void Table::RegisterTrigger(I_Trigger* trigger) {
    mGone.Check();
    if (!trigger) return;
    StDatabaseSerial serial(mSerial);
    // A before-row trigger for insert and update fills slots 0 and 4. Whatever a slot held is
    // replaced.
    for (std::uint16_t bit : {kTriggerInsert, kTriggerUpdate, kTriggerDelete}) {
        if (!(trigger->get_TriggerEvents() & bit)) continue;
        int slot = TriggerSlot(bit, trigger->get_TriggerTime(), trigger->get_ForEachRow());
        if (slot >= 0) mTriggers[slot] = trigger;
    }
}

void Table::UnRegisterTrigger(I_Trigger* trigger) {
    if (!trigger) return;
    StDatabaseSerial serial(mSerial);
    // Searches every slot for the pointer instead of working the slots out from the trigger's
    // events, so none is missed if those differ from what they were at registration.
    for (auto& slot : mTriggers)
        if (slot == trigger) slot = nullptr;
}

// Counts filled slots, not distinct triggers: one trigger for insert and delete adds 2.
std::uint32_t Table::get_TriggerCount() const {
    StDatabaseSerial serial(mSerial);
    std::uint32_t n = 0;
    for (I_Trigger* t : mTriggers)
        if (t) ++n;
    return n;
}

void Table::put_CurrentSession_TriggersEnabled(bool enabled) {
    // A trigger for several events turns up in several slots; this list lets each be switched
    // once. Twelve entries suffice, for 3 events x 2 times x 2 granularities.
    I_Trigger* done[12] = {};
    int count = 0;
    for (I_Trigger* t : mTriggers) {
        if (!t || std::find(done, done + count, t) != done + count) continue;
        t->put_CurrentSession_Enabled(enabled);
        done[count++] = t;
    }
}

}  // namespace orx
