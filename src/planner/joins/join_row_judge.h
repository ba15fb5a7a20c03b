// JoinRowJudge: a join step's condition prepared once over a join table of
// the step's columns and asked of rows in batches. A step that pairs rows
// by no key asks it of each batch of pairs as it makes them and keeps the
// rows it passes, so the step never holds the product of its two sides;
// a step judged after it is made asks it of all its rows at once.
#pragma once

#include <algorithm>
#include <memory>
#include <vector>

#include "planner/plan/plan.h"
#include "planner/plan/pnode_scan.h"
#include "storage/tables/table_storage_join.h"
#include "tables/table_hooks.h"
#include "tables/derived/table_join.h"

namespace orx {

class JoinRowJudge {
public:
    // How many rows the judges asked about on this thread: tests hold a
    // step keyed by its condition to judge the pairs its keys make, not
    // every pair of its sides.
    static inline thread_local std::uint64_t tRowsJudged = 0;
    // The rows a step asks about at once: the condition is asked of a few
    // thousand together, and no more of those it turns away are held.
    static constexpr std::size_t kBatch = 2048;

    // table: a join table whose fields the condition was prepared over,
    // its storage `judged` (`width` columns); at: for each column of the
    // rows asked about (from 0), its column in `judged` (from 1).
    JoinRowJudge(smart_ptr<Table_Join> table, smart_ptr<TableStorage_Join_Array> judged, std::vector<std::uint32_t> at,
                 smart_ptr<I_ENode> condition);

    // Whether rows are judged a run at a time (false: each by the scan).
    bool get_RunsRows() const { return mRun != nullptr; }
    // The columns of the rows asked about.
    std::uint32_t get_Columns() const { return static_cast<std::uint32_t>(mAt.size()); }
    // The rows the condition keeps (by number from 1; null: none), of
    // `count` rows of get_Columns() records each.
    smart_ptr<BitSet> Passing(RecID const* rows, RecID count);
    // The same of the rows of a storage of get_Columns() columns, judged
    // in place where its columns are those of the judged table.
    smart_ptr<BitSet> Passing(smart_ptr<TableStorage_Join> const& rows);
    // Of `count` rows as Passing takes them, whose first `split` columns
    // are the rows so far and the rest the side a step joins: kept(i) for
    // each row (from 0) the condition passes or that misses a side (no
    // pair the condition judges).
    template <class F>
    void ForEachKept(RecID const* rows, RecID count, std::uint32_t split, F&& kept) {
        smart_ptr<BitSet> passing = Passing(rows, count);
        std::size_t const columns = mAt.size();
        auto none = [](RecID const* from, RecID const* to) {
            return std::all_of(from, to, [](RecID id) { return id == 0; });
        };
        for (RecID i = 0; i < count; ++i) {
            RecID const* row = rows + static_cast<std::size_t>(i) * columns;
            bool const judged = !none(row, row + split) && !none(row + split, row + columns);
            if (!judged || (passing && passing->Contains(i + 1))) kept(i);
        }
    }

private:
    // The rows of `storage` (`count` rows of the judged table's columns,
    // `rows` their records) judged: a run of rows at a time where the
    // condition's run covers them, each left row by the scan.
    smart_ptr<BitSet> Judge(smart_ptr<I_TableStorage> storage, RecID const* rows, RecID count);

    smart_ptr<Table_Join> mTable;
    smart_ptr<TableStorage_Join_Array> mJudged;
    std::vector<std::uint32_t> mAt;
    std::uint32_t mWidth = 0;
    bool mInPlace = true;
    smart_ptr<Plan> mPlan;  // the scan's nodes hold it weakly
    smart_ptr<PNode_Scan> mScan;
    std::unique_ptr<JoinRowsRun> mRun;  // null: every row by the scan
    std::vector<signed char> mHolds;
};

}  // namespace orx
