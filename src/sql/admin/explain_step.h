// One explain step of a maintenance or administration statement: its
// target ("Database", "Table", "Field") and detail (the object's name) with
// the start time when made, the end time and the action when done. Nothing
// without an explain node.
#pragma once

#include "planner/plan/i_node_explain.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

class StExplainStep {
public:
    StExplainStep(Node_Explain* explain, char const* target, String const& detail, char const* action)
        : mStep(explain ? explain->MakeNewChild() : nullptr), mAction(action) {
        if (!mStep) return;
        mStep->put_Target(String(target));
        mStep->put_Detail(detail);
        mStep->put_StartTime(GetMiliseconds());
    }
    void Done() {
        if (!mStep) return;
        mStep->put_EndTime(GetMiliseconds());
        mStep->put_Action(String(mAction));
    }

private:
    Node_Explain* mStep;
    char const* mAction;
};

}  // namespace orx::zsql
