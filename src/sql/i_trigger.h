// I_Trigger: a trigger as the objects it fires on see it: its events, when
// it fires, its granularity, and the run of its body for a record.
#pragma once

#include <cstdint>

#include "zshared/i_unknown.h"
#include "zshared/string.h"
#include "zshared/types.h"

namespace orx {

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

class I_Trigger : public I_Unknown {
public:
    virtual String get_Name() const = 0;
    virtual std::uint16_t get_TriggerEvents() const = 0;
    virtual ETriggerActionTime get_TriggerTime() const = 0;
    virtual bool get_ForEachRow() const = 0;
    virtual void put_CurrentSession_Enabled(bool enabled) = 0;
    // Compiles the body when needed.
    virtual void Prepare() = 0;
    // Runs the body for the record (0: no row); errors of the body pass through.
    virtual void Execute(RecID id) = 0;
};

}  // namespace orx
