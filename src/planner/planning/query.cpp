#include "planner/planning/query.h"

#include "fields/i_field_ex.h"
#include "planner/planning/planer.h"
#include "tables/table_hooks.h"

namespace orx {

void Query::Assign(smart_ptr<I_ENode> condition) {
    mCondition = std::move(condition);
    mPlan = nullptr;
    mFields = nullptr;
}

void Query::BuildPlan() {
    Planer planer(mTable, mCondition);
    mPlan = planer.Build();
    mFields = smart_ptr<I_ENode::FieldList>(new I_ENode::FieldList(4, kOwnItems));
    if (mCondition) mCondition->AddParticipatedFields(mFields);
}

smart_ptr<BitSet> Query::Execute(Node_Explain* explain) {
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) {
        entry->put_Target(String("Table"));
        entry->put_Detail(mTable ? mTable->get_Name() : String());
        entry->put_StartTime(GetMiliseconds());
    }
    if (!mPlan && mCondition && mTable) {
        // Every node remembers the one field it reads; the planner asks.
        mCondition->DefineUsedField();
        BuildPlan();
    }
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        if (I_FieldEx* field = mFields->get_ItemAt(i).get()) field->CheckUsable();
    smart_ptr<BitSet> result = mPlan ? mPlan->Execute(entry) : nullptr;
    FinishExplainStep(entry, "resolve WHERE statement", result);
    return result;
}

namespace {

smart_ptr<I_Query> MakePlannedQuery(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> where, bool flag) {
    return smart_ptr<I_Query>(new Query(std::move(table), std::move(where), flag));
}

// The tables search through the planner from the library's load on.
struct QueryHookInstaller {
    QueryHookInstaller() { pMakeQuery = MakePlannedQuery; }
} const sQueryHookInstaller;

}  // namespace

}  // namespace orx
