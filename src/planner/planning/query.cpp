/*
 * Plans a condition on first use, keeps the plan and runs it again on later calls. A plan whose
 * root is exactly one value search of a field gets two shortcuts: RenewFor swaps in a freshly read
 * constant without replanning, and FindSingle asks a unique field directly for its one record. The
 * plan and the field list belong together: BuildPlan sets both and Assign clears both. A static
 * object hands the table layer its factory for such queries.
 */
#include "planner/planning/query.h"

#include <atomic>
#include <typeinfo>

#include "fields/i_field_ex.h"
#include "planner/plan/pnode_field.h"
#include "planner/planning/planer.h"
#include "planner/planning/planer_constants.h"
#include "tables/table_hooks.h"
#include "zshared/containers/array_set.h"

namespace orx {

namespace {

// Relaxed order is enough for both counters: they are mere totals, and no other data is published
// through them.
std::atomic<std::uint64_t> sPlansBuilt{0};
std::atomic<std::uint64_t> sSingleFinds{0};

}  // namespace

std::uint64_t Query::get_PlansBuilt() { return sPlansBuilt.load(std::memory_order_relaxed); }
std::uint64_t Query::get_SingleFinds() { return sSingleFinds.load(std::memory_order_relaxed); }

// The field list must go with the plan. After assigning a null condition nothing is planned, yet
// Execute would still check the fields of the former condition.
void Query::Assign(smart_ptr<I_ENode> condition) {
    mCondition = std::move(condition);
    mPlan = nullptr;
    mFields = nullptr;
}

// The comparison is by node identity: an equal condition built as another tree answers false, and
// so does a null one.
bool Query::RenewFor(smart_ptr<I_ENode> const& condition) {
    return condition && condition == mCondition && RenewSearchValue();
}

bool Query::RenewSearchValue() {
    PNode* root = mPlan ? mPlan->get_Root().get() : nullptr;
    // The exact kind: the text searches derive from the value search's base
    // with values of their own making.
    if (!root || typeid(*root) != typeid(PNode_Field_Value)) return false;
    auto& search = static_cast<PNode_Field_Value&>(*root);
    I_ENode* source = search.get_ValueSource();
    I_FieldEx* field = search.get_Field();
    if (!source || !field) return false;
    smart_ptr<I_Value> value = FieldSearchValue(*field, *source);
    // On false the plan still holds the value of the earlier run, so it must not be executed for
    // the changed constant.
    if (!value) return false;
    search.put_SearchValue(std::move(value));
    return true;
}

void Query::BuildPlan() {
    sPlansBuilt.fetch_add(1, std::memory_order_relaxed);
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
    // Must follow BuildPlan, which fills mFields, and precede the search, so that a reused plan is
    // checked as well.
    CheckFieldsUsable();
    smart_ptr<BitSet> result = mPlan ? mPlan->Execute(entry) : nullptr;
    FinishExplainStep(entry, "resolve WHERE statement", result);
    return result;
}

void Query::CheckFieldsUsable() const {
    for (std::uint32_t i = 1; mFields && i <= mFields->get_Count(); ++i)
        if (I_FieldEx* field = mFields->get_ItemAt(i).get()) field->CheckUsable();
}

// Null before the first planning too, so FindSingle and IsPointSearch answer false until a plan
// exists.
PNode_Field_Value* Query::PointSearch() const {
    PNode* root = mPlan ? mPlan->get_Root().get() : nullptr;
    if (!root || typeid(*root) != typeid(PNode_Field_Value)) return nullptr;
    auto* search = static_cast<PNode_Field_Value*>(root);
    I_FieldEx* field = search->get_Field();
    return field && field->get_Unique() ? search : nullptr;
}

bool Query::IsPointSearch() const { return PointSearch() != nullptr; }

// False means that this path does not apply and record is untouched; the caller then needs
// Execute. True means that the search ran, not that a record matched: record holds whatever
// FindFirst gave.
bool Query::FindSingle(RecID& record) {
    PNode_Field_Value* search = PointSearch();
    if (!search) return false;
    I_FieldEx* field = search->get_Field();
    smart_ptr<I_Value> const& value = search->get_SearchValue();
    // A unique field holds a value (not NULL, which many records may hold)
    // in one record at most: the first record found is the whole answer.
    if (!value || value->get_IsNull()) return false;
    CheckFieldsUsable();
    record = field->FindFirst(value, nullptr, kSearchUseIndex);
    sSingleFinds.fetch_add(1, std::memory_order_relaxed);
    return true;
}

namespace {

smart_ptr<I_Query> MakePlannedQuery(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> where, bool flag) {
    return smart_ptr<I_Query>(new Query(std::move(table), std::move(where), flag));
}

// The tables search through the planner from the library's load on.
struct QueryHookInstaller {
    // Static initializers of other source files run in no fixed order relative to this one, so
    // none of them may count on the hook being set.
    QueryHookInstaller() { pMakeQuery = MakePlannedQuery; }
} const sQueryHookInstaller;

}  // namespace

}  // namespace orx
