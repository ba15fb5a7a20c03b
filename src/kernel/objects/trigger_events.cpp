#include "kernel/objects/trigger_events.h"

#include "kernel/errors/exceptions.h"

namespace orx {

void CheckTriggerEvents(std::uint16_t events, std::uint16_t refused, String const& name) {
    // One text per event bit, from bit 0 up; the blank is part of the text.
    static char const* const kTexts[] = {"Insert ",    "Delete ",     "Update ",     "DB_StartUp ",
                                         "DB_Shutdown ", "DB_Logon ", "DB_Logoff ",  "DDL_Alter ",
                                         "DDL_Create ", "DDL_Drop ",  "DDL_Grant "};
    std::uint16_t common = events & refused;
    for (unsigned bit = 0; bit < sizeof kTexts / sizeof kTexts[0]; ++bit)
        if (common & (1u << bit)) throw xTriggerError(0x91505, name, String(kTexts[bit]));
}

}  // namespace orx
