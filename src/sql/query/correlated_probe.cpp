#include "sql/query/correlated_probe.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "expressions/field_nodes/enode_indirect.h"
#include "planner/planning/planer_constants.h"
#include "planner/predicates/enode_pred.h"
#include "sql/nodes/select_list_elem.h"
#include "sql/query/node_query_select.h"
#include "sql/query/node_select_list.h"
#include "sql/query/node_table_expr.h"
#include "sql/data_change/node_update.h"
#include "sql/query/subquery.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// Keys of the integer types a 64-bit probe value holds.
bool IsIntegerType(std::uint32_t type) { return IsIntegerFieldType(type) && type != kTypeULLong; }

// The conditions an AND (nested or not) requires all of.
void Conjuncts(I_ENode* e, std::vector<I_ENode*>& out) {
    auto* p = dynamic_cast<ENode_Pred*>(e);
    if (p && p->get_PredType() == kPredAnd) {
        for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) Conjuncts(p->get_Child(i).get(), out);
        return;
    }
    out.push_back(e);
}

// Whether the value stays the same for every record of one run: the
// enclosing record's values do, a volatile function (RAND()) does not.
bool SameWithinOneRun(I_ENode* e) {
    if (!e || (dynamic_cast<ENode_Indirect*>(e) && e->is_const())) return true;
    if (e->get_ChildCount() == 0) return !e->is_volatile();
    for (std::uint32_t i = 1; i <= e->get_ChildCount(); ++i)
        if (!SameWithinOneRun(e->get_Child(i).get())) return false;
    return true;
}

// Whether the condition is a comparison, BETWEEN or IS NULL (or an AND of
// them) of the table's own stored fields and values that stay the same
// through a statement, which go into `values`.
bool ReadsOnlyItsTable(I_ENode* e, I_TableEx const* table, std::vector<smart_ptr<I_ENode>>& values) {
    auto* p = dynamic_cast<ENode_Pred*>(e);
    if (!p) return false;
    switch (p->get_PredType()) {
        case kPredLess: case kPredLessEqual: case kPredNotEqual: case kPredGreaterEqual: case kPredGreater:
        case kPredEqual: case kPredIsNull: case kPredBetween: case kPredAnd:
            break;
        default:
            return false;
    }
    if (p->get_ChildCount() == 0) return false;
    for (std::uint32_t i = 1; i <= p->get_ChildCount(); ++i) {
        smart_ptr<I_ENode> c = p->get_Child(i);
        if (!c) return false;
        if (p->get_PredType() == kPredAnd) {
            if (!ReadsOnlyItsTable(c.get(), table, values)) return false;
            continue;
        }
        if (c->get_Type() == I_ENode::kNodeField && !c->is_const()) {
            I_FieldEx* f = c->GetSingleField();
            if (!f || f->get_TableEx() != table || f->get_IsMethod()) return false;
            continue;
        }
        // A value of the enclosing record changes with it; a placeholder
        // (volatile: it may take another value at the next run) is compared
        // with the value the keys were read under at each use.
        if (c->get_ChildCount() != 0 || !c->is_const() || dynamic_cast<ENode_Indirect*>(c.get())) return false;
        values.push_back(c);
    }
    return true;
}

}  // namespace

std::unique_ptr<CorrelatedProbe> CorrelatedProbe::Of(Node_QueryExpr& query) {
    auto* select = dynamic_cast<Node_QuerySelect*>(&query);
    if (!select || select->get_HasLimit() || select->get_Into()) return nullptr;
    Node_TableExpr* expr = select->get_TableExpr();
    I_TableEx* table = expr ? expr->get_FilteredTable() : nullptr;
    I_ENode* filter = expr ? expr->get_RowFilter() : nullptr;
    if (!table || !filter || HoldsSubquery(filter)) return nullptr;
    std::vector<I_ENode*> conjuncts;
    Conjuncts(filter, conjuncts);
    for (I_ENode* c : conjuncts) {
        auto* p = dynamic_cast<ENode_Pred*>(c);
        if (!p || p->get_PredType() != kPredEqual || p->get_ChildCount() != 2) continue;
        for (std::uint32_t side = 1; side <= 2; ++side) {
            smart_ptr<I_ENode> field = p->get_Child(side);
            smart_ptr<I_ENode> value = p->get_Child(3 - side);
            if (!field || !value || field->get_Type() != I_ENode::kNodeField || field->is_const()) continue;
            I_FieldEx* f = field->GetSingleField();
            if (!f || f->get_TableEx() != table || !f->get_Indexed() || !IsIntegerType(f->get_Type())) continue;
            // The enclosing record's value (a reference to it is constant
            // within one run) or a constant; a number.
            I_FieldEx* other = value->GetSingleField();
            if (!value->is_const() || !SameWithinOneRun(value.get()) || (other && other->get_TableEx() == table) ||
                (value->get_ResultType() != I_ENode::kNodeInt && value->get_ResultType() != I_ENode::kNodeDouble))
                continue;
            std::unique_ptr<CorrelatedProbe> probe(new CorrelatedProbe);
            probe->mTableExpr = expr;
            probe->mTable = table;
            probe->mKey = smart_ptr<I_FieldEx>(f);
            probe->mKeyValue = value;
            probe->mFilter = smart_ptr<I_ENode>(filter);
            // The records the index gives hold the value: the equality
            // needs no test of its own.
            for (I_ENode* other : conjuncts)
                if (other != c) probe->mRest.emplace_back(other);
            probe->mKeysAllowed = true;
            for (auto const& rest : probe->mRest)
                if (!ReadsOnlyItsTable(rest.get(), table, probe->mRestValues)) probe->mKeysAllowed = false;
            SelectList* shown = select->get_SelectList() ? select->get_SelectList()->get_Elements() : nullptr;
            if (select->get_All() && shown && shown->get_Count() == 1)
                if (auto* one = dynamic_cast<SelectList_Elem_Expr*>(shown->get_ItemAt(1).get()))
                    if (one->get_Value() && !HoldsSubquery(one->get_Value().get())) probe->mShown = one->get_Value();
            return probe;
        }
    }
    return nullptr;
}

std::size_t CorrelatedProbe::Records(RecID* out, std::size_t most, bool& answered) {
    answered = false;
    // Dropped since the preparation: the query's own run says so.
    if (mTableExpr->get_FilteredTable() != mTable) return 0;
    smart_ptr<I_Value> value = mKeyValue->toValue();
    // Equal to NULL is unknown: the WHERE keeps no record.
    if (!value || value->get_IsNull()) {
        answered = true;
        return 0;
    }
    // A value the key's type cannot hold as it is (a fraction, out of its
    // range) is left to the query's own run, as its planner leaves it.
    if (!SurvivesFieldType(*mKey, *value)) return 0;
    answered = true;
    smart_ptr<ArraySet> found =
        mKey->FindValueAsArraySet(smart_ptr<I_Value const>(value.get()), nullptr, kMaxRecID, kSearchUseIndex);
    std::size_t count = 0;
    if (!found) return 0;
    for (RecID i = 1; i <= found->get_Count() && count < most; ++i) {
        RecID const id = found->get_ItemAt(i);
        bool passes = true;
        for (std::size_t k = 0; k < mRest.size() && passes; ++k) {
            long long const v = mRest[k]->llong_val(id);
            passes = v != 0 && !mRest[k]->is_null();
        }
        if (passes) out[count++] = id;
    }
    return count;
}

}  // namespace orx::zsql

namespace orx::zsql {

bool CorrelatedProbe::AnyRecord(bool& answered) {
    bool any = false;
    if (KeysAnswer(any)) {
        answered = true;
        return any;
    }
    RecID found = 0;
    return Records(&found, 1, answered) != 0;
}

bool CorrelatedProbe::KeysCurrent() {
    if (!mKeysAllowed || mTableExpr->get_FilteredTable() != mTable) return false;
    if (mPassing) {
        bool same = cell_copies::Epoch() == mKeysEpoch;
        for (std::size_t i = 0; same && i < mRestValues.size(); ++i) {
            smart_ptr<I_Value> now = mRestValues[i]->toValue();
            I_Value const* then = mKeysReadUnder[i].get();
            same = now && then && now->get_IsNull() == then->get_IsNull() &&
                   (now->get_IsNull() || now->Compare(*then) == 0);
        }
        if (!same) {
            mPassing = nullptr;
            mKeysRead = false;
            mKeys.clear();
            mProbes = 0;
        }
    }
    return true;
}

bool CorrelatedProbe::ReadKeysWhenPaid(RecID probes) {
    if (mKeysRead) return true;
    // The search for the records passing the other conditions costs
    // about as much as probing the index for one in a thousand of the
    // table's records; reading a key, about a sixteenth of a probe.
    mProbes = mProbes + probes < mProbes ? kMaxRecID : mProbes + probes;
    if (!mPassing && mProbes >= std::max<RecID>(64, mTable->get_RecordCount() / 1024)) SelectPassing();
    if (!mPassing || mProbes < mPassing->get_Count() / 16) return false;
    ReadKeys();
    return true;
}

std::unordered_set<long long> const* CorrelatedProbe::KeysFor(RecID records, std::uint64_t& reads) {
    if (!KeysCurrent() || !ReadKeysWhenPaid(records)) return nullptr;
    reads = mKeyReads;
    return &mKeys;
}

bool CorrelatedProbe::KeysAnswer(bool& any) {
    if (!KeysCurrent() || !ReadKeysWhenPaid(1)) return false;
    smart_ptr<I_Value> value = mKeyValue->toValue();
    // Equal to NULL is unknown: no record passes.
    if (!value || value->get_IsNull()) {
        any = false;
        return true;
    }
    // A value the key's type cannot hold as it is goes the probe's way.
    if (!SurvivesFieldType(*mKey, *value)) return false;
    any = mKeys.count(value->get_LLong()) != 0;
    return true;
}

void CorrelatedProbe::SelectPassing() {
    if (!mHeld) mHeld = std::make_unique<cell_copies::StHeld>();
    mKeysEpoch = cell_copies::Epoch();
    mKeysReadUnder.clear();
    for (auto const& v : mRestValues) {
        smart_ptr<I_Value> now = v->toValue();
        mKeysReadUnder.push_back(now ? now->Clone(true) : nullptr);
    }
    mPassing = SelectRecords(*mTable, mRest.empty() ? nullptr : mRest[0].get(), nullptr);
}

void CorrelatedProbe::ReadKeys() {
    mKeys.clear();
    smart_ptr<I_Value> key = mKey->get_Value() ? mKey->get_Value()->Clone(false) : nullptr;
    if (key)
        mPassing->ForEach([&](RecID id) {
            for (std::size_t k = 1; k < mRest.size(); ++k) {
                long long const v = mRest[k]->llong_val(id);
                if (v == 0 || mRest[k]->is_null()) return;
            }
            mKey->ReadValue(id, key.get());
            if (!key->get_IsNull()) mKeys.insert(key->get_LLong());
        });
    mKeysRead = true;
    // Unique among every probe's reads: a set made of another probe's keys
    // is never taken for these.
    static std::atomic<std::uint64_t> sReads{0};
    mKeyReads = ++sReads;
}

}  // namespace orx::zsql
