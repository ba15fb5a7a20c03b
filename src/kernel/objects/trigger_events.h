// The check that a trigger's events fit the object it is for.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

// xTriggerError 0x91505 with the trigger's name and the text of the lowest
// event bit that events and refused share; nothing when they share none.
void CheckTriggerEvents(std::uint16_t events, std::uint16_t refused, String const& name);

// The text of one event bit with its trailing blank ("Insert "); "Unknown"
// for 0; empty for a value that is not a single event.
String TriggerEvent2String(std::uint16_t event);

}  // namespace orx
