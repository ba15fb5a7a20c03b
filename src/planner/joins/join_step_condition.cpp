// The ON of a join step beyond its link. The step runs over its link (or,
// with no equality to link the sides, as a cross join), then its condition
// is evaluated on each row that paired a record of each side: a row it does
// not keep goes. A side the ON preserves loses nothing by that: each of its
// records (for a left side, each row the step started from) left with no
// row comes back once without partner, as the ON's meaning asks. So the
// cost is the link's rows; a condition with no equality evaluates the cross
// product of the two sides.
#include <algorithm>
#include <set>
#include <vector>

#include "expressions/join_rebinding.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join_builder.h"
#include "planner/joins/join_explain_step.h"
#include "planner/plan/plan.h"
#include "planner/plan/pnode_scan.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

Join_Builder::StepSides Join_Builder::SidesOf(JoinPair const& pair) {
    return {pair.mLeft->mTableRef, pair.mRight->mTableRef, pair.mLeft->mSelection, pair.mRight->mSelection};
}

smart_ptr<BitSet> Join_Builder::RowsPassing(smart_ptr<I_ENode> const& condition) {
    auto* rows = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    smart_ptr<Table_Join> table = NewJoinTable();
    if (!rows || !table || !mTables) throw xMethodError(0x9050B, "Join", "condition");
    std::uint32_t const columns = rows->get_ColumnCount();
    // The condition's fields name their tables by the caller's order, which
    // a join with outer steps keeps as it builds.
    TableOrAliasList const& built = *rows->get_OriginalTablesOrder();
    for (std::uint32_t j = 1; j <= columns; ++j)
        if (j > mTables->get_Count() || j > built.size() || built[j - 1].get() != mTables->get_ItemAt(j).get())
            throw xMethodError(0x9050B, "Join", "condition");
    table->put_Storage(smart_ptr<I_TableStorage>(mStorage.get()));
    for (std::uint32_t j = 1; j <= columns && j <= 0xFFFF; ++j)
        CloneFieldsFromTable(table.get(), built[j - 1]->get_Table(), static_cast<std::uint16_t>(j), nullptr, false);
    PrepareENode_AfterJoin(table.get(), condition);
    smart_ptr<Plan> plan(new Plan(smart_ptr<I_TableEx>(static_cast<I_TableEx*>(table.get()))));
    smart_ptr<PNode_Scan> scan(new PNode_Scan(plan, condition, true));
    return scan->Execute(nullptr, nullptr);
}

void Join_Builder::KeepRowsOfCondition(JoinPair const& pair, StepSides const& sides, TableStorage_Join_Array* input) {
    auto* rows = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    if (!rows || !rows->get_Rows()) throw xMethodError(0x9050B, "Join", "condition");
    std::uint32_t const c = rows->get_ColumnCount();
    std::uint32_t const rc = rows->FindIndex(sides.right.get());
    if (rc == 0 || (input && input->get_ColumnCount() + 1 != c)) throw xMethodError(0x9050B, "Join", "condition");
    RecID const n = rows->get_RecordCount();
    smart_ptr<BitSet> passing = n && pair.mCondition ? RowsPassing(pair.mCondition) : nullptr;
    bool const keepLeft = pair.mKeeps == kJoin_LeftOuter || pair.mKeeps == kJoin_FullOuter;
    bool const keepRight = pair.mKeeps == kJoin_RightOuter || pair.mKeeps == kJoin_FullOuter;

    // The row's records but the right side's, in column order.
    auto leftOf = [&](RecID const* row) {
        std::vector<RecID> left;
        left.reserve(c - 1);
        for (std::uint32_t j = 0; j < c; ++j)
            if (j + 1 != rc) left.push_back(row[j]);
        return left;
    };
    smart_ptr<ArraySet> kept(new ArraySet(n * c + 16));
    std::set<std::vector<RecID>> leftKept;
    std::set<RecID> rightKept;
    RecID const* all = rows->get_Rows()->begin();
    for (RecID i = 0; i < n; ++i) {
        RecID const* row = all + static_cast<std::size_t>(i) * c;
        std::vector<RecID> left = leftOf(row);
        bool const leftMissing = std::all_of(left.begin(), left.end(), [](RecID id) { return id == 0; });
        RecID const right = row[rc - 1];
        // A row without partner on either side is no pair the ON judges.
        bool const paired = right != 0 && !leftMissing;
        if (paired && pair.mCondition && !(passing && passing->Contains(i + 1))) continue;
        kept->AppendItems(row, c, false);
        if (keepLeft && !leftMissing) leftKept.insert(std::move(left));
        if (keepRight && right != 0) rightKept.insert(right);
    }
    std::vector<RecID> row(c, 0);
    auto writeLeft = [&](std::vector<RecID> const& left) {
        if (!leftKept.insert(left).second) return;
        for (std::uint32_t j = 0, k = 0; j < c; ++j) row[j] = j + 1 == rc ? 0 : left[k++];
        kept->AppendItems(row.data(), c, false);
    };
    if (keepLeft && input && input->get_Rows()) {
        // The new table's column comes last: the row before the step is the left part.
        RecID const* before = input->get_Rows()->begin();
        for (RecID i = 0, m = input->get_RecordCount(); i < m; ++i)
            writeLeft(std::vector<RecID>(before + static_cast<std::size_t>(i) * (c - 1),
                                         before + static_cast<std::size_t>(i + 1) * (c - 1)));
    } else if (keepLeft && !input && sides.leftSelection) {
        ForEachInSet(*sides.leftSelection, [&](RecID l) { writeLeft({l}); });
    }
    if (keepRight && sides.rightSelection)
        ForEachInSet(*sides.rightSelection, [&](RecID r) {
            if (!rightKept.insert(r).second) return;
            std::fill(row.begin(), row.end(), 0);
            row[rc - 1] = r;
            kept->AppendItems(row.data(), c, false);
        });
    rows->SetRecords(kept);
}

}  // namespace orx
