// The run of a query that finds one record by a unique key (a primary key
// equal to a bound value), once an earlier run of the same statement kept
// its result: the kept result's selection is that record, and the cursor
// over it is the run's answer. Nothing else of a general run is needed: no
// subquery to forget, no result table to make or columns to append, no
// order, limit or DISTINCT to apply after it.
#include "sql/query/node_table_expr.h"

#include "sql/cursor.h"
#include "sql/i_sql_database.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_indirect.h"

namespace orx::zsql {

smart_ptr<I_Cursor> Node_TableExpr::RunPointSearch(SqlEnvironment& env) {
    // Only a result the last run kept, over the one stored table of FROM,
    // with clauses and columns that read no subquery.
    if (!mKept || !mMayKeepResult || mJoin || mAggregating || !mSelectList || !mRowFilter ||
        mClausesHoldSubquery != 0 || mSelectList->get_AnyHoldsSubquery() || mSelectList->get_ReadsPlaceholder() ||
        env.mCursorLocation != kServerSide || env.mLockType != kNoLocks)
        return nullptr;
    I_TableEx* source = get_FilteredTable();
    // The caller still reading the last run's cursor keeps that result: the
    // general run makes this run one of its own.
    if (!source || !mKept->TakeBackKept(*source, mKeptNames)) return nullptr;
    if (!mKept->RefreshPointSearch()) return nullptr;
    smart_ptr<Cursor> cursor(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(mKept.get()), env.mCursorLocation,
                                        env.mLockType, env.mCursorDirection, env.mText, nullptr));
    cursor->Init();
    return smart_ptr<I_Cursor>(cursor.get());
}

}  // namespace orx::zsql
