// Join_Planer: the order in which a join of more than two tables runs its
// steps. Every planned step has its left table already in the result and
// adds its right table; a step whose two tables are both in the result
// becomes a filter step. When every step is inner, none's key reads
// several tables (JoinPair::mAlternates) and the steps form a
// tree over distinct tables, the step with the smallest selection on
// either side goes first. The plan's steps are new pairs sharing the
// caller's operands; the caller's array may be reordered and its pairs
// marked planned.
#pragma once

#include <unordered_set>
#include <vector>

#include "planner/joins/join_description.h"
#include "values/array_forms.h"

namespace orx {

using JoinPairArray = ArrayOfSmartPtrs<smart_ptr<JoinPair>>;
using JoinPairs = std::vector<smart_ptr<JoinPair>>;

class Join_Planer : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Join_Planer(JoinPairArray& pairs);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // xMethodError 0x9050B when a pair shares no table with the others:
    // such steps cannot be placed.
    void BuildPlan();
    bool OnlyInnerJoinsPresent() const;
    bool May_JoinOrder_Be_Changed() const;
    void Choose_JoinPair_With_Min_RecordSet();
    void Plan_InnerJoin();

    JoinPairs const& get_Plan() const { return mPlan; }
    std::vector<smart_ptr<TableOrAlias>> const& get_JoinedTables() const { return mJoinedTables; }

private:
    void AppendNode(smart_ptr<JoinPair> const& pair, bool keepOrder, EJoinType type);
    bool IsJoined(TableOrAlias const* ref) const;
    void Join_(smart_ptr<TableOrAlias> const& ref);
    // The tables of a group built on its own, all in once its step is.
    void JoinGroupTables(JoinPair const& pair);

    JoinPairArray& mPairs;
    JoinPairs mPlan;
    std::vector<smart_ptr<TableOrAlias>> mJoinedTables;
    // The same, to ask of one whether it is in: a join of thousands of
    // tables asks it of each step.
    std::unordered_set<TableOrAlias const*> mJoinedSet;
};

}  // namespace orx
