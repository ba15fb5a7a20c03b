/*
 * Starts a plan's search at its root, handing on the caller's EXPLAIN entry.
 */
#include "planner/plan/plan.h"

namespace orx {

smart_ptr<BitSet> Plan::Execute(Node_Explain* explain) {
    if (!mRoot) return nullptr;
    return mRoot->Execute(nullptr, explain);
}

}  // namespace orx
