// The steps of a field's work as EXPLAIN children: a child gets its target,
// detail and start time when the step begins, its end time and action when
// it ends. Without a node nothing is recorded.
#pragma once

#include "planner/plan/i_node_explain.h"
#include "zshared/strings/string.h"

namespace orx {

inline Node_Explain* StartExplainChild(Node_Explain* node, char const* target, String const& detail) {
    if (!node) return nullptr;
    Node_Explain* child = node->MakeNewChild();
    child->put_Target(String(target));
    child->put_Detail(detail);
    child->put_StartTime(GetMiliseconds());
    return child;
}

inline void EndExplainChild(Node_Explain* child, char const* action) {
    if (!child) return;
    child->put_EndTime(GetMiliseconds());
    child->put_Action(String(action));
}

}  // namespace orx
