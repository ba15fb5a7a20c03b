/*
 * Searches a table by evaluating the WHERE tree on each of its records and collecting the matches
 * in a bit set. MakeQuery chooses between this scan and the query maker installed in pMakeQuery,
 * so callers work with either through I_Query.
 */
#include "tables/derived/scan_query.h"

#include "planner/plan/i_node_explain.h"
#include "tables/table_hooks.h"

namespace orx {

MakeQueryFn pMakeQuery = nullptr;
MakeFieldsEqualFn pMakeFieldsEqual = nullptr;

smart_ptr<BitSet> ScanQuery::Execute(Node_Explain* explain) {
    // Null here means that nothing was searched, which differs from an empty set;
    // Table_Indirect::RefreshWithExplain turns it into a selection of no records.
    if (!mWhere || !mTable) return nullptr;
    Node_Explain* child = explain ? explain->MakeNewChild() : nullptr;
    if (child) {
        child->put_Target(String("Table"));
        child->put_Detail(mTable->get_Name());
        child->put_StartTime(GetMiliseconds());
    }
    smart_ptr<BitSet> all = mTable->SelectAllRecords();
    // Sized by the physical record count, as the bits are record ids and not positions among the
    // matches.
    smart_ptr<BitSet> found(new BitSet(mTable->get_PhysicalRecordCount()));
    if (all)
        all->ForEach([&](RecID r) {
            long long v = mWhere->llong_val(r);
            if (!mWhere->is_null() && v != 0) found->Include(r);
        });
    if (child) {
        child->put_EndTime(GetMiliseconds());
        child->put_Action(String("Scan"));
        child->put_Rows(found->get_Count(), true);
    }
    return found;
}

smart_ptr<I_Query> MakeQuery(smart_ptr<I_TableEx> table, smart_ptr<I_ENode> where) {
    if (MakeQueryFn make = pMakeQuery) return make(std::move(table), std::move(where), false);
    return smart_ptr<I_Query>(new ScanQuery(std::move(table), std::move(where)));
}

}  // namespace orx
