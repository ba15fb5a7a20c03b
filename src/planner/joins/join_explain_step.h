// The EXPLAIN entry of one join step: made under the given node with its
// start time, given its end time, action text and row count when the step
// is done. With no node nothing is recorded.
#pragma once

#include <cstdint>

#include "planner/plan/i_node_explain.h"
#include "zshared/containers/set.h"
#include "zshared/strings/string.h"

namespace orx {

class JoinExplainStep {
public:
    explicit JoinExplainStep(Node_Explain* parent) : mNode(parent ? parent->MakeNewChild() : nullptr) {
        if (mNode) mNode->put_StartTime(GetMiliseconds());
    }
    void Finish(String const& action, std::uint32_t rows) {
        if (!mNode) return;
        mNode->put_EndTime(GetMiliseconds());
        mNode->put_Action(action);
        mNode->put_Rows(rows, true);
    }

private:
    Node_Explain* mNode;
};

// Calls f for every id of the set in its order.
template <class F>
void ForEachInSet(Set const& set, F&& f) {
    smart_ptr<SetIterator> it = set.MakeNewIterator();
    for (RecID r = it->First(); r != 0; r = it->Next()) f(r);
}

}  // namespace orx
