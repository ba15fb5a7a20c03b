/*
 * Builds the nodes of the trigger statements by moving the arguments into their constructors, with
 * no check here. A trigger's events are gathered in an owning list first, which the CREATE node
 * then takes over. The context guard and the lower-casing helper serve the code that walks the
 * statement.
 */
#include "sql/nodes/trigger_factories.h"

namespace orx::zsql {

smart_ptr<TriggerEventList> make_trigger_event_list() { return smart_ptr<TriggerEventList>(new TriggerEventList(10, kOwnItems)); }

smart_ptr<Node_Trigger_Event> make_node_trigger_event(std::uint16_t event) {
    return smart_ptr<Node_Trigger_Event>(new Node_Trigger_Event(event));
}

smart_ptr<SqlNode> make_trigger_create(String name, bool orReplace, bool ifNotExists, ETriggerActionTime time,
                                       smart_ptr<TriggerEventList> events, String object, bool forEachRow,
                                       smart_ptr<ENode_Pred> when, BlockRef body) {
    return smart_ptr<SqlNode>(new Node_Trigger_Def(std::move(name), orReplace, ifNotExists, time, std::move(events),
                                                   std::move(object), forEachRow, std::move(when), std::move(body)));
}

smart_ptr<SqlNode> make_trigger_drop(String name, bool ifExists) {
    return smart_ptr<SqlNode>(new Node_TriggerDropDef(std::move(name), ifExists));
}

smart_ptr<SqlNode> make_trigger_alter(String name, bool enable) {
    return smart_ptr<SqlNode>(new Node_TriggerAlterDef(std::move(name), enable));
}

StTriggerContext::StTriggerContext(bool& inTrigger, std::string& newAlias, std::string& oldAlias)
    : mInTrigger(inTrigger), mNewAlias(newAlias), mOldAlias(oldAlias) {
    // The guard works on the caller's own variables, which must outlive it.
    mInTrigger = true;
    mNewAlias.clear();
    mOldAlias.clear();
}

StTriggerContext::~StTriggerContext() {
    // Sets off rather than the earlier state, so two guards over the same flag must not nest.
    mInTrigger = false;
    mNewAlias.clear();
    mOldAlias.clear();
}

std::string LowerAscii(std::string text) {
    // Bytes outside A to Z, those of UTF-8 sequences included, stay as they are.
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace orx::zsql
