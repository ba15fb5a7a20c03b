// I_Trigger: a trigger as the objects it fires on see it: its events, when
// it fires, its granularity, and the run of its body for a record.
#pragma once

#include <cstdint>
#include <vector>

#include "kernel/logs/statistics.h"
#include "zshared/containers/array_set.h"
#include "zshared/system/i_unknown.h"
#include "zshared/strings/string.h"
#include "zshared/values/types.h"

namespace orx {

class I_DatabaseEx;
class I_TableEx;
class I_View;

// Event bits of a trigger; several may be set together.
enum ETriggerEvent : std::uint16_t {
    kTriggerInsert = 1,
    kTriggerDelete = 2,
    kTriggerUpdate = 4,
    kTriggerDB_StartUp = 8,
    kTriggerDB_Shutdown = 0x10,
    kTriggerDB_Logon = 0x20,
    kTriggerDB_Logoff = 0x40,
    kTriggerDDL_Alter = 0x80,
    kTriggerDDL_Create = 0x100,
    kTriggerDDL_Drop = 0x200,
    kTriggerDDL_Grant = 0x400,
};

enum ETriggerActionTime : std::uint32_t { kTriggerTimeNone = 0, kTriggerBefore = 1, kTriggerAfter = 2, kTriggerInsteadOf = 3 };

// 1 NEW (the row as it will be written), 2 OLD (the row as it was), any
// other value a plain column reference.
enum ETriggerReferencing : std::uint32_t {
    kTriggerRefNone = 0,
    kTriggerRefNew = 1,
    kTriggerRefOld = 2,
};

// The kind of object a trigger is attached to (0: none yet).
enum ETriggeringObjectType : std::uint32_t { kTriggering_Table = 1, kTriggering_View = 2, kTriggering_Database = 3 };

class I_Trigger : public I_Unknown {
public:
    static constexpr unsigned int kIID = 2057;

    virtual String get_Name() const = 0;
    virtual std::uint16_t get_TriggerEvents() const = 0;
    virtual ETriggerActionTime get_TriggerTime() const = 0;
    virtual bool get_ForEachRow() const = 0;
    virtual void put_CurrentSession_Enabled(bool enabled) = 0;
    // Compiles the body when needed.
    virtual void Prepare() = 0;
    // Runs the body for the record (0: no row); errors of the body pass through.
    virtual void Execute(RecID id) = 0;

    // What the database sets while it makes a trigger.
    virtual std::int32_t get_ID() const { return 0; }
    virtual void put_ForEachRow(bool) {}
    virtual String get_Text() const { return String(); }
    virtual void put_Text(String const&) {}
    // Whether it fires: enabled, and not switched off for this session.
    virtual bool get_Enabled() const { return true; }
    // The enabled flag as stored, whatever the session's switch: what a
    // copy or a dump of the trigger keeps.
    virtual bool get_StoredEnabled() const { return get_Enabled(); }
    virtual void put_Enabled(bool) {}
    virtual void put_TriggerTime(ETriggerActionTime) {}
    virtual void put_TriggerEvents(std::uint16_t) {}
    // Attaching: a table or view takes the trigger into its slots; a
    // database is asked CheckDbTrigger, then RegisterDbTrigger. Null
    // detaches it (UnRegisterDbTrigger for a database).
    virtual std::uint32_t get_TriggeringObjectType() const { return 0; }
    virtual void put_TriggeringTable(I_TableEx*) {}
    virtual void put_TriggeringView(I_View*) {}
    virtual void put_TriggeringDatabase(I_DatabaseEx*) {}
    // The table or view the trigger fires on (null for none).
    virtual I_TableEx* get_TriggeringTable() const { return nullptr; }
    virtual I_View* get_TriggeringView() const { return nullptr; }
    // The table whose rows NEW and OLD of a view's trigger name while it
    // compiles (null: the view's own material table).
    virtual I_TableEx* get_MaterialTable() const { return nullptr; }
    // Notes a column its body reads through NEW (kind 1) or OLD (kind 2);
    // other kinds are ignored.
    virtual void RegisterDependedField(std::uint16_t /*columnIndex*/, std::uint32_t /*kind*/) {}
    // The columns noted for NEW (kind 1) or OLD (kind 2) by the latest
    // compilation; null when none was noted.
    virtual smart_ptr<ArraySet> get_DependedFields(std::uint32_t /*kind*/) const { return nullptr; }
    // Counter 0: the runs of the body that ended without an error.
    virtual Trigger_Statistics const& get_Statistics() const {
        static Trigger_Statistics const none;
        return none;
    }

    // Drops the compiled body (an object it used changed or went) and tells
    // the trigger's own consumers.
    virtual void EraseTree() {}

    // Whether the body or the WHEN condition reads one of the tables or a
    // view (compiled first when needed); a trigger that cannot tell says so.
    virtual bool ReadsAnyOf(std::vector<I_TableEx const*> const& /*tables*/) { return true; }
};

}  // namespace orx
