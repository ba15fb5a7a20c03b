// Query: the search of one table by one condition. The first Execute plans
// the condition and keeps the plan; later runs reuse it until Assign gives
// a new condition. RenewFor the condition planned keeps a plan of one
// field's search for a constant of the condition (field = ?): the constant
// is read and converted again; where the search would no longer ask what
// the comparison asks (NULL, a value the field's type cannot hold) it
// answers false and the caller assigns the condition. The answer is the set
// of matching record ids; null means
// none (also without a condition). A condition kept past a field it reads
// (the field dropped) answers that field's coded error at every run, also
// where no record would have read it.
//
// One thread at a time: running a plan changes it.
#pragma once

#include <cstdint>

#include "expressions/i_enode.h"
#include "planner/planning/i_query.h"
#include "planner/plan/plan.h"
#include "tables/i_table_ex.h"

namespace orx {

class PNode_Field_Value;

class Query : public I_Query {
    ORX_IMPLEMENT_REFCOUNT

    // The flag is kept for callers; the search does not read it.
    Query(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> condition, bool flag)
        : mTable(std::move(table)), mCondition(std::move(condition)), mFlag(flag) {}
    ~Query() override = default;

    void* QueryInterface(unsigned int) const override { return nullptr; }

    // A new condition; the next Execute plans again.
    void Assign(smart_ptr<I_ENode> condition) override;
    bool RenewFor(smart_ptr<I_ENode> const& condition) override;
    smart_ptr<BitSet> Execute(Node_Explain* explain) override;
    bool FindSingle(RecID& record) override;
    bool IsPointSearch() const override;
    void BuildPlan();

    smart_ptr<Plan> const& get_Plan() const { return mPlan; }
    bool get_Flag() const { return mFlag; }
    // The plans built by every query of the process so far.
    static std::uint64_t get_PlansBuilt();
    // The runs of every query so far that FindSingle answered.
    static std::uint64_t get_SingleFinds();

private:
    // The kept plan's one search of a unique field, or null.
    PNode_Field_Value* PointSearch() const;
    // The fields the condition reads refuse a run once gone (dropped).
    void CheckFieldsUsable() const;
    // The kept plan's search value read again from its constant; false
    // where the plan is not of that kind or the value no longer fits it.
    bool RenewSearchValue();

    smart_ptr<I_TableEx> mTable;
    smart_ptr<I_ENode> mCondition;
    bool mFlag;
    smart_ptr<Plan> mPlan;
    // The fields the condition reads, found when it is planned.
    smart_ptr<I_ENode::FieldList> mFields;
};

}  // namespace orx
