// The texts that tell a trigger's events, action time and object.
#pragma once

#include <cstdint>

#include "kernel/objects/i_trigger.h"
#include "zshared/strings/string.h"

namespace orx {

// The names of the event bits set, one after the other ("InsertUpdate").
String TriggerEvents2String(std::uint16_t events);
// "Before", "After", "Instead of" or "Unknown".
String TriggerTime2String(ETriggerActionTime time);
// "Table", "View", "Database" or "Unknown".
String TriggerObjectType2String(I_Trigger const& trigger);
// The name of the table or view the trigger is on; a database trigger,
// kept in its database, names the database given. Empty when none.
String TriggerObjectName2String(I_Trigger const& trigger, String const& database);

}  // namespace orx
