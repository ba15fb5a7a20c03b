/*
 * Turns what a trigger reports about itself into display text: its event bits, its action time,
 * and the kind and name of the object it sits on. The functions share no state and don't call one
 * another. Values outside the known set don't throw: they give "Unknown" or an empty text, or are
 * left out.
 */
#include "kernel/objects/trigger_texts.h"

#include "database/i_database_ex.h"
#include "database/i_view.h"
#include "tables/i_table_ex.h"

namespace orx {

String TriggerEvents2String(std::uint16_t events) {
    static struct {
        std::uint16_t bit;
        char const* text;
    } const kEvents[] = {{kTriggerInsert, "Insert"}, {kTriggerDelete, "Delete"}, {kTriggerUpdate, "Update"},
                         {kTriggerDB_StartUp, "DB_StartUp"}, {kTriggerDB_Shutdown, "DB_Shutdown"}};
    String text;
    // The order of the table sets the order of the names; bits not listed add nothing, and 0 gives
    // an empty text.
    for (auto const& e : kEvents)
        if (events & e.bit) text << e.text;
    return text;
}

String TriggerTime2String(ETriggerActionTime time) {
    switch (time) {
        case kTriggerBefore: return String("Before");
        case kTriggerAfter: return String("After");
        case kTriggerInsteadOf: return String("Instead of");
        default: return String("Unknown");
    }
}

String TriggerObjectType2String(I_Trigger const& trigger) {
    switch (trigger.get_TriggeringObjectType()) {
        case kTriggering_Table: return String("Table");
        case kTriggering_View: return String("View");
        case kTriggering_Database: return String("Database");
        default: return String("Unknown");
    }
}

String TriggerObjectName2String(I_Trigger const& trigger, String const& database) {
    switch (trigger.get_TriggeringObjectType()) {
        case kTriggering_Table:
            // The table may be null, as the view may below; the name is then empty.
            return trigger.get_TriggeringTable() ? trigger.get_TriggeringTable()->get_Name() : String();
        case kTriggering_View:
            return trigger.get_TriggeringView() ? trigger.get_TriggeringView()->get_Name() : String();
        case kTriggering_Database: return database;
        default: return String();
    }
}

}  // namespace orx
