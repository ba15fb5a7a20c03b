/*
 * Maps trigger event bits to their texts and uses the same table to name a refused event.
 */
#include "kernel/objects/trigger_events.h"

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

// One text per event bit, from bit 0 up; the blank is part of the text.
constexpr char const* kTexts[] = {"Insert ",      "Delete ",   "Update ",    "DB_StartUp ",
                                  "DB_Shutdown ", "DB_Logon ", "DB_Logoff ", "DDL_Alter ",
                                  "DDL_Create ",  "DDL_Drop ", "DDL_Grant "};

}  // namespace

String TriggerEvent2String(std::uint16_t event) {
    if (event == 0) return String("Unknown");
    // Only an exact single bit matches: 4 gives "Update ", while 6, two events at once, falls
    // through to the empty text.
    for (unsigned bit = 0; bit < sizeof kTexts / sizeof kTexts[0]; ++bit)
        if (event == (1u << bit)) return String(kTexts[bit]);
    return String();
}

void CheckTriggerEvents(std::uint16_t events, std::uint16_t refused, String const& name) {
    std::uint16_t common = events & refused;
    // Events 6 and refused 12 share bit 2, so the error names "Update ".
    for (unsigned bit = 0; bit < sizeof kTexts / sizeof kTexts[0]; ++bit)
        if (common & (1u << bit)) throw xTriggerError(0x91505, name, String(kTexts[bit]));
}

}  // namespace orx
