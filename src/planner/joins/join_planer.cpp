#include "planner/joins/join_planer.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"

namespace orx {

Join_Planer::Join_Planer(JoinPairArray& pairs) : mPairs(pairs) {
    mPlan.reserve(pairs.get_Count());
    mJoinedTables.reserve(pairs.get_Count() + 1);
}

void Join_Planer::BuildPlan() {
    if (mPairs.get_Count() == 0) return;
    if (OnlyInnerJoinsPresent() && May_JoinOrder_Be_Changed()) Choose_JoinPair_With_Min_RecordSet();
    Plan_InnerJoin();
}

bool Join_Planer::OnlyInnerJoinsPresent() const {
    // A step with a condition of its own or closing a group keeps its place.
    for (std::uint32_t i = 1; i <= mPairs.get_Count(); ++i) {
        JoinPair const& pair = *mPairs.get_ItemAt(i);
        if (pair.mJoinType != kJoin_Inner || pair.mCondition || !pair.mGroupEnds.empty() || !pair.mGroupPairs.empty())
            return false;
    }
    return true;
}

bool Join_Planer::May_JoinOrder_Be_Changed() const {
    // A step whose key reads several tables needs them all in the rows before it.
    for (std::uint32_t i = 1; i <= mPairs.get_Count(); ++i)
        if (!mPairs.get_ItemAt(i)->mAlternates.empty()) return false;
    std::unordered_set<I_TableEx const*> tables;
    auto note = [&](JoinOperand const* side) { tables.insert(side ? side->mTable.get() : nullptr); };
    for (std::uint32_t i = 1; i <= mPairs.get_Count(); ++i) {
        note(mPairs.get_ItemAt(i)->mLeft.get());
        note(mPairs.get_ItemAt(i)->mRight.get());
    }
    return tables.size() == mPairs.get_Count() + 1u;
}

void Join_Planer::Choose_JoinPair_With_Min_RecordSet() {
    RecID minimum = 0xFFFFFFFFu;
    std::uint32_t chosen = 0;
    auto countOf = [](JoinOperand const* side) { return side && side->mSelection ? side->mSelection->get_Count() : 0; };
    for (std::uint32_t i = 1; i <= mPairs.get_Count(); ++i) {
        JoinPair const& pair = *mPairs.get_ItemAt(i);
        for (JoinOperand const* side : {pair.mLeft.get(), pair.mRight.get()}) {
            RecID n = countOf(side);
            if (n < minimum) {
                minimum = n;
                chosen = i;
            }
        }
    }
    if (chosen <= 1) return;
    smart_ptr<JoinPair> pair = mPairs.get_ItemAt(chosen);
    mPairs.RemoveItemAt(chosen, true);
    mPairs.InsertAfterAt(pair, 0);
}

bool Join_Planer::IsJoined(TableOrAlias const* ref) const {
    return mJoinedSet.count(ref) != 0;
}

void Join_Planer::Join_(smart_ptr<TableOrAlias> const& ref) {
    if (!mJoinedSet.insert(ref.get()).second) return;
    mJoinedTables.push_back(ref);
}

void Join_Planer::JoinGroupTables(JoinPair const& pair) {
    for (auto const& ref : pair.mGroupTables) Join_(ref);
}

void Join_Planer::Plan_InnerJoin() {
    smart_ptr<JoinPair> first = mPairs.get_ItemAt(1);
    AppendNode(first, true, first->mJoinType);
    Join_(first->mLeft->mTableRef);
    Join_(first->mRight->mTableRef);
    JoinGroupTables(*first);
    for (bool firstPass = true;; firstPass = false) {
        bool metUnplanned = false;
        bool placed = false;
        // A step before this one still to place.
        bool earlierWaits = false;
        for (std::uint32_t i = 2; i <= mPairs.get_Count(); ++i) {
            smart_ptr<JoinPair> q = mPairs.get_ItemAt(i);
            if (q->mPlanned) continue;
            metUnplanned = true;
            // An outer step waits for every step before it, whose rows it
            // keeps or extends, and the steps after it for it (steps taken
            // by their tables can reach it first: a join in parentheses
            // met through a later table), where this pass placed a step;
            // else it goes as it comes, lest the plan stop. A group built
            // on its own and kept by an outer join is such a step.
            bool const outer = IsOuterJoin(q->mJoinType) || IsOuterJoin(q->mKeeps) ||
                               (!q->mGroupPairs.empty() && IsOuterJoin(q->mGroupJoin));
            bool const mayWait = outer && (placed || firstPass);
            if (earlierWaits && mayWait) break;
            bool left = IsJoined(q->mLeft->mTableRef.get());
            bool right = IsJoined(q->mRight->mTableRef.get());
            if (!left && !right) {
                if (mayWait) break;
                earlierWaits = true;
                continue;
            }
            if (left && right) {
                AppendNode(q, true, kJoin_Filter);
            } else if (left) {
                AppendNode(q, true, q->mJoinType);
                Join_(q->mRight->mTableRef);
                JoinGroupTables(*q);
            } else if (!q->mGroupPairs.empty() || !q->mAlternates.empty()) {
                // A group's step starts from the rows so far, as does one
                // whose key reads several of their tables.
                throw xMethodError(0x9050B, "Join", "group");
            } else {
                AppendNode(q, false, q->mJoinType);
                Join_(q->mLeft->mTableRef);
            }
            q->mPlanned = true;
            placed = true;
        }
        if (!metUnplanned) return;
        // Pairs that share no table with the ones placed would be passed over
        // for ever (the first pass placed the first pair).
        if (!placed && !firstPass) throw xMethodError(0x9050B, "Join", "pairs");
    }
}

void Join_Planer::AppendNode(smart_ptr<JoinPair> const& pair, bool keepOrder, EJoinType type) {
    if (!keepOrder) {
        if (type == kJoin_RightOuter)
            type = kJoin_LeftOuter;
        else if (type == kJoin_LeftOuter)
            type = kJoin_RightOuter;
    }
    smart_ptr<JoinPair> step(new JoinPair(pair, keepOrder, type));
    // The sides are exchanged, so a link of a table with itself is followed the other way.
    if (!keepOrder) step->mRecursion = step->mRecursion == kFromParentToChild ? kFromChildToParent : kFromParentToChild;
    mPlan.push_back(step);
}

}  // namespace orx
