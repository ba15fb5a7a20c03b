#include "planner/plan/pnode_scan.h"

#include "expressions/dump_helpers.h"
#include "expressions/i_node.h"
#include "planner/predicates/enode_pred.h"
#include "planner/plan/plan.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_table_ex.h"
#include "tables/table_hooks.h"
#include "zshared/containers/mem_ptr.h"

namespace orx {

namespace {

// A predicate whose answer depends on a search of its own (IN of a
// subquery) takes a fresh one here: a kept plan runs again after the
// tables it reads have changed.
void PrepareEachPredicate(I_ENode* e) {
    if (!e) return;
    if (auto* p = dynamic_cast<ENode_Pred*>(e)) p->PrepareBeforeExecute();
    for (std::uint32_t i = 1; i <= e->get_ChildCount(); ++i) PrepareEachPredicate(e->get_Child(i).get());
}

}  // namespace

void PNode_Scan::DumpSelf(I_OStream& stream) {
    print(stream, "PNode_Scan");
    stream.IndentRight();
    auto* node = mExpression ? static_cast<I_Node*>(mExpression->QueryInterface(IID_I_Node)) : nullptr;
    if (node) {
        node->Dump(stream);
    } else {
        print(stream, "NUL");
    }
    stream.IndentLeft();
}

smart_ptr<BitSet> PNode_Scan::Execute(smart_ptr<BitSet> input, Node_Explain* explain) {
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) {
        entry->put_Target(String("EXPR"));
        entry->put_StartTime(GetMiliseconds());
    }
    PrepareEachPredicate(mExpression.get());
    smart_ptr<BitSet> result = ScanAlgorithm(std::move(input), entry);
    FinishExplainStep(entry,
                      mJoinTableMode ? "Scan of Join Table on condition(s), which could not be resolved before join"
                                     : "Scan of column",
                      result);
    return result;
}

// Read as 64 bits: a value used as a condition (a 64-bit field) is true
// for 2^40 as well; a NULL is never true.
bool PNode_Scan::Holds(RecID id) {
    long long v = mExpression->llong_val(id);
    return v != 0 && !mExpression->is_null();
}

smart_ptr<BitSet> PNode_Scan::ScanAlgorithm(smart_ptr<BitSet> input, Node_Explain* entry) {
    I_TableEx* table = get_Table();
    smart_ptr<BitSet> scan = input ? input : (table ? table->SelectAllRecords() : nullptr);
    if (entry) entry->put_RowsToScan(CountOf(scan), true);
    if (!scan || !mExpression || scan->get_IsEmpty()) return nullptr;

    smart_ptr<BitSet> result(new BitSet(scan->get_MaxValue()));
    I_TableStorage_Join* join = nullptr;
    std::uint32_t columns = 0;
    if (mJoinTableMode && table) {
        smart_ptr<I_TableStorage> storage = table->get_Storage();
        join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                       : nullptr;
        if (join) columns = join->get_ColumnCount();
    }
    // Over a table's records not too sparse, the condition is computed a
    // run of records at a time where the run evaluator covers it.
    std::unique_ptr<ValueRun> run;
    constexpr RecID kRunSpread = 32;
    if (!mJoinTableMode && pMakeValueRun && scan->get_Count() >= 64 &&
        scan->get_MaxValue() / kRunSpread <= scan->get_Count())
        run = pMakeValueRun(mExpression.get(), nullptr);
    smart_ptr<SetIterator> it = scan->MakeNewIterator();
    if (run) {
        for (RecID id = it->First(); id != 0; id = it->Next()) {
            int const holds = run->Holds(id);
            if (holds < 0 ? Holds(id) : holds != 0) result->Include(id);
        }
        return result;
    }
    for (RecID id = it->First(); id != 0; id = it->Next()) {
        if (join) {
            table->put_RecID(id);
            MemPtr<unsigned int> row(columns);
            if (columns) join->Read(row.get());
            mExpression->Set_JoinMixedFields_Values(&row);
            if (Holds(0)) result->Include(id);
        } else if (Holds(id)) {
            result->Include(id);
        }
    }
    return result;
}

}  // namespace orx
