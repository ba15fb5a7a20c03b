// The node factories of the trigger statements, through which the tree
// builder makes CREATE, DROP and ALTER TRIGGER.
#pragma once

#include <string>

#include "sql/procedural/node_trigger_def.h"

namespace orx::zsql {

smart_ptr<TriggerEventList> make_trigger_event_list();
smart_ptr<Node_Trigger_Event> make_node_trigger_event(std::uint16_t event);
smart_ptr<SqlNode> make_trigger_create(String name, bool orReplace, bool ifNotExists, ETriggerActionTime time,
                                       smart_ptr<TriggerEventList> events, String object, bool forEachRow,
                                       smart_ptr<ENode_Pred> when, BlockRef body);
smart_ptr<SqlNode> make_trigger_drop(String name, bool ifExists);
smart_ptr<SqlNode> make_trigger_alter(String name, bool enable);

// The trigger context of the tree builder while one CREATE TRIGGER is
// walked: on, with no aliases, from its start; off, with no aliases, on
// every way out.
class StTriggerContext {
public:
    StTriggerContext(bool& inTrigger, std::string& newAlias, std::string& oldAlias);
    ~StTriggerContext();
    StTriggerContext(StTriggerContext const&) = delete;
    StTriggerContext& operator=(StTriggerContext const&) = delete;

private:
    bool& mInTrigger;
    std::string& mNewAlias;
    std::string& mOldAlias;
};

// The name with its ASCII letters in lower case (byte by byte).
std::string LowerAscii(std::string text);

}  // namespace orx::zsql
