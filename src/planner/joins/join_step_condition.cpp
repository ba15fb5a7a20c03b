// The ON of a join step beyond its link. The step runs over its link (or,
// with no equality to link the sides, as a cross join), then its condition
// is evaluated on each row that paired a record of each side: a row it does
// not keep goes. A side the ON preserves loses nothing by that: each of its
// records (for a left side, each row the step started from) left with no
// row comes back once without partner, as the ON's meaning asks. So the
// cost is the link's rows. A step whose condition reads only tables in by
// then (one with no equality among them, inner or outer) judges its pairs
// as it makes them instead (Join_Builder_3 with a JoinRowJudge) and keeps
// the outer rule as it goes: no product of two sides is held for it.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "expressions/join_rebinding.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join_builder.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_row_judge.h"
#include "planner/plan/plan.h"
#include "planner/plan/pnode_scan.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

Join_Builder::StepSides Join_Builder::SidesOf(JoinPair const& pair) {
    return {pair.mLeft->mTableRef, pair.mRight->mTableRef, pair.mLeft->mSelection, pair.mRight->mSelection};
}

std::unique_ptr<JoinRowJudge> Join_Builder::MakeJudge(smart_ptr<I_ENode> const& condition,
                                                     TableOrAliasList const& built) const {
    smart_ptr<Table_Join> table = NewJoinTable();
    auto const columns = static_cast<std::uint32_t>(built.size());
    if (!table || !mTables || columns == 0) throw xMethodError(0x9050B, "Join", "condition");
    // The condition's fields name their tables by the caller's order; the
    // join may have built them in another (a step turned to a later table
    // of a join in parentheses), and a group's conditions name its tables
    // by their columns in the whole join: the rows are judged spread to the
    // columns the fields name, each built column to its table's.
    std::unordered_map<TableOrAlias const*, std::uint32_t> callerColumn;
    for (std::uint32_t i = 1; i <= mTables->get_Count(); ++i) callerColumn.emplace(mTables->get_ItemAt(i).get(), i);
    std::vector<std::uint32_t> at(columns);
    std::vector<bool> named;
    for (std::uint32_t j = 0; j < columns; ++j) {
        auto const found = callerColumn.find(built[j].get());
        if (found == callerColumn.end()) throw xMethodError(0x9050B, "Join", "condition");
        std::uint32_t const i = found->second;
        if (!mColumnsNamed.empty() && i > mColumnsNamed.size()) throw xMethodError(0x9050B, "Join", "condition");
        at[j] = mColumnsNamed.empty() ? i : mColumnsNamed[i - 1];
        if (at[j] == 0 || at[j] > 0xFFFF) throw xMethodError(0x9050B, "Join", "condition");
        if (at[j] > named.size()) named.resize(at[j], false);
        // Two columns of one table: which of them the fields read is unknown.
        if (named[at[j] - 1]) throw xMethodError(0x9050B, "Join", "condition");
        named[at[j] - 1] = true;
    }
    std::uint32_t const width = *std::max_element(at.begin(), at.end());
    smart_ptr<TableStorage_Join_Array> judged(new TableStorage_Join_Array(nullptr, width));
    auto originals = std::make_shared<TableOrAliasList>(width, built.front());
    for (std::uint32_t j = 0; j < columns; ++j) (*originals)[at[j] - 1] = built[j];
    judged->put_OriginalTablesOrder(originals);
    table->put_Storage(smart_ptr<I_TableStorage>(judged.get()));
    for (std::uint32_t j = 1; j <= columns; ++j)
        CloneFieldsFromTable(table.get(), built[j - 1]->get_Table(), static_cast<std::uint16_t>(at[j - 1]), nullptr,
                             false);
    PrepareENode_AfterJoin(table.get(), condition);
    return std::make_unique<JoinRowJudge>(table, judged, std::move(at), condition);
}

bool Join_Builder::ReadsOnly(JoinPair const& pair, TableOrAliasList const& built) {
    if (pair.mConditionReads.empty()) return false;
    return std::all_of(pair.mConditionReads.begin(), pair.mConditionReads.end(), [&](smart_ptr<TableOrAlias> const& t) {
        return std::find(built.begin(), built.end(), t) != built.end();
    });
}

smart_ptr<BitSet> Join_Builder::RowsPassing(smart_ptr<I_ENode> const& condition) {
    auto* rows = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    if (!rows || !rows->get_OriginalTablesOrder()) throw xMethodError(0x9050B, "Join", "condition");
    std::uint32_t const columns = rows->get_ColumnCount();
    TableOrAliasList const& built = *rows->get_OriginalTablesOrder();
    if (columns == 0 || built.size() < columns) throw xMethodError(0x9050B, "Join", "condition");
    std::unique_ptr<JoinRowJudge> judge = MakeJudge(condition, TableOrAliasList(built.begin(), built.begin() + columns));
    return judge->Passing(mStorage);
}

void Join_Builder::KeepPassing(smart_ptr<I_ENode> const& condition) {
    auto* rows = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    if (!rows || !rows->get_Rows()) throw xMethodError(0x9050B, "Join", "condition");
    std::uint32_t const c = rows->get_ColumnCount();
    RecID const n = rows->get_RecordCount();
    smart_ptr<BitSet> passing = n ? RowsPassing(condition) : nullptr;
    smart_ptr<ArraySet> kept(new ArraySet(0));
    RecID const* all = rows->get_Rows()->begin();
    for (RecID i = 0; i < n; ++i)
        if (passing && passing->Contains(i + 1)) kept->AppendItems(all + static_cast<std::size_t>(i) * c, c, false);
    rows->SetRecords(kept);
}

void Join_Builder::KeepRowsOfCondition(JoinPair const& pair, StepSides const& sides, TableStorage_Join_Array* input) {
    auto* rows = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    // Each step's table comes last (the first step's in the pair's order).
    if (!rows || rows->FindIndex(sides.right.get()) != rows->get_ColumnCount())
        throw xMethodError(0x9050B, "Join", "condition");
    KeepRows(pair.mCondition, pair.mKeeps, 1, sides.leftSelection.get(), sides.rightSelection.get(), input);
}

void Join_Builder::KeepRows(smart_ptr<I_ENode> const& condition, EJoinType keeps, std::uint32_t added,
                            Set const* leftSelection, Set const* rightSelection, TableStorage_Join_Array* input,
                            std::vector<RecID> const* rightRows) {
    auto* rows = dynamic_cast<TableStorage_Join_Array*>(mStorage.get());
    if (!rows || !rows->get_Rows()) throw xMethodError(0x9050B, "Join", "condition");
    std::uint32_t const c = rows->get_ColumnCount();
    if (added == 0 || added >= c || (input && input->get_ColumnCount() + added != c))
        throw xMethodError(0x9050B, "Join", "condition");
    std::uint32_t const kept0 = c - added;  // the columns of the left side
    RecID const n = rows->get_RecordCount();
    smart_ptr<BitSet> passing = n && condition ? RowsPassing(condition) : nullptr;
    bool const keepLeft = keeps == kJoin_LeftOuter || keeps == kJoin_FullOuter;
    // A record of the right side comes back for a step of one table, a row
    // of it for a group given its rows.
    bool const keepRight = (added == 1 || rightRows) && (keeps == kJoin_RightOuter || keeps == kJoin_FullOuter);
    auto none = [](RecID const* from, RecID const* to) {
        return std::all_of(from, to, [](RecID id) { return id == 0; });
    };

    smart_ptr<ArraySet> kept(new ArraySet(n * c + 16));
    std::set<std::vector<RecID>> leftKept;
    std::set<std::vector<RecID>> rightKept;
    RecID const* all = rows->get_Rows()->begin();
    for (RecID i = 0; i < n; ++i) {
        RecID const* row = all + static_cast<std::size_t>(i) * c;
        bool const leftMissing = none(row, row + kept0);
        bool const rightMissing = none(row + kept0, row + c);
        // A row without partner on either side is no pair the ON judges.
        if (!leftMissing && !rightMissing && condition && !(passing && passing->Contains(i + 1))) continue;
        kept->AppendItems(row, c, false);
        if (keepLeft && !leftMissing) leftKept.emplace(row, row + kept0);
        if (keepRight && !rightMissing) rightKept.emplace(row + kept0, row + c);
    }
    std::vector<RecID> row(c, 0);
    auto writeLeft = [&](RecID const* left) {
        if (!leftKept.emplace(left, left + kept0).second) return;
        std::copy(left, left + kept0, row.begin());
        std::fill(row.begin() + kept0, row.end(), 0);
        kept->AppendItems(row.data(), c, false);
    };
    if (keepLeft && input && input->get_Rows()) {
        // The rows the step started from are the left side.
        RecID const* before = input->get_Rows()->begin();
        for (RecID i = 0, m = input->get_RecordCount(); i < m; ++i) writeLeft(before + static_cast<std::size_t>(i) * kept0);
    } else if (keepLeft && !input && leftSelection) {
        ForEachInSet(*leftSelection, [&](RecID l) { writeLeft(&l); });
    }
    auto writeRight = [&](RecID const* right) {
        if (!rightKept.emplace(right, right + added).second) return;
        std::fill(row.begin(), row.begin() + kept0, 0);
        std::copy(right, right + added, row.begin() + kept0);
        kept->AppendItems(row.data(), c, false);
    };
    if (keepRight && rightRows)
        for (std::size_t i = 0; i + added <= rightRows->size(); i += added) writeRight(rightRows->data() + i);
    else if (keepRight && rightSelection)
        ForEachInSet(*rightSelection, [&](RecID r) { writeRight(&r); });
    rows->SetRecords(kept);
}

}  // namespace orx
