/*
 * Prepares and runs a query around the clauses of its derived node. PreprocessSql builds the sort
 * order, which ExecuteSql binds afresh to the fields of each run's result, so preparation has to
 * come first. The result travels as the environment's cursor, and a step that copies the rows
 * replaces that cursor. Keys that are not selected ride along as extra last columns until the sort
 * and limit are done.
 */
#include "sql/query/node_query_expr.h"

#include <vector>

#include "database/i_database_ex.h"
#include "sql/query/material_table.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/query/copy_node.h"
#include "planner/plan/i_node_explain.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_indirect.h"
#include "zshared/system/exact_cast.h"

namespace orx::zsql {

// The sort order and the cursor are not copied: a clone has to be prepared before its ORDER BY
// takes effect.
Node_QueryExpr::Node_QueryExpr(Node_QueryExpr const& other)
    : SqlNode(other),
      mOrderBy(CopyNodeList(other.mOrderBy.get())),
      mLimit(other.mLimit),
      mOffset(other.mOffset),
      mHasLimit(other.mHasLimit),
      mOrderByAtExecution(other.mOrderByAtExecution) {}

Node_QueryExpr::~Node_QueryExpr() = default;

void Node_QueryExpr::SetLimit(std::uint32_t limit, std::uint32_t offset) {
    mLimit = limit;
    mOffset = offset;
    mHasLimit = true;
}

void Node_QueryExpr::PreprocessSql(SqlEnvironment& env) {
    mSortOrder = nullptr;
    // Runs before the ORDER BY names are resolved, which are looked up in the select list and the
    // environment's tables.
    DoPreprocessSql(env);
    if (!mOrderBy || mOrderBy->get_Count() == 0) return;
    // ORDER BY names fail here, before anything runs.
    GroupedColumnOf grouped;
    if (get_IsGrouped()) grouped = [this](I_ENode& value) { return get_GroupedColumn(value); };
    mSortOrder = CheckSemanticOrderBy_BuildSortOrder(env, get_SelectList(), *mOrderBy, grouped);
    // DISTINCT may merge rows that differ in an unselected key: of (a=1, b=5) and (a=1, b=9) one
    // row a=1 remains, with no single b to sort by.
    if (get_WantsDistinct() && HasHiddenItems(*mSortOrder)) {
        Node_Select_OrderBy_Elem const* item = nullptr;
        // Key i comes from item i, as each item adds exactly one key or throws, so the first
        // hidden key leads to the name to report.
        for (std::uint32_t i = 1; i <= mSortOrder->get_Count() && !item; ++i)
            if (mSortOrder->get_ItemAt(i)->mFieldNumber == 0) item = mOrderBy->get_ItemAt(i).get();
        std::uint32_t unused = 0;
        throw xFieldError(0x8050b, item ? item->get_ColumnName(unused) : String());
    }
}

void Node_QueryExpr::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    DoExecuteSql(env, explain);
    if (!env.mCursor) return;
    // The keys of the last run named that run's result columns.
    if (mSortOrder)
        for (std::uint32_t i = 1; i <= mSortOrder->get_Count(); ++i) mSortOrder->get_ItemAt(i)->mField = nullptr;
    if (smart_ptr<Table_Indirect> result = ResultTableOf(env)) {
        if (get_EvaluatesRowsOnce()) {
            DrawOnce(env, result, explain);
        } else {
            DoDistinct(*result, explain);
            DoOrderByLimit(*result, explain, PrepareOrderBy(*result));
        }
    }
    // Read from the environment again, since CopiedResult may have put a new cursor there.
    if (auto* cursor = ExactCast<Cursor>(env.mCursor.get())) cursor->Init();
    AfterResult(env);
}

smart_ptr<Table_Indirect> Node_QueryExpr::ResultTableOf(SqlEnvironment& env) {
    smart_ptr<I_TableEx> table = env.mCursor->get_Table();
    if (auto* result = ExactCast<Table_Indirect>(table.get())) return smart_ptr<Table_Indirect>(result);
    if (!table || (!mSortOrder && !mHasLimit && !get_WantsDistinct())) return nullptr;
    // Rows of values are copied into a table of their own for DISTINCT,
    // ORDER BY and LIMIT to apply to: a result over the rows themselves
    // held no record to order (it answered no row). The cursor owns the copy.
    return CopiedResult(env, *table);
}

// The rows are copied before the environment's cursor is replaced, and the caller holds its own
// reference to their table meanwhile. Fields keep their positions in the copy, which DrawOnce
// relies on.
smart_ptr<Table_Indirect> Node_QueryExpr::CopiedResult(SqlEnvironment& env, I_TableEx& rows) {
    I_DatabaseEx* db = env.get_Database();
    if (!db) return nullptr;
    smart_ptr<I_TableEx> copy = CreateResultTable(*db, rows);
    CopyTableData(rows, *copy);
    smart_ptr<Table_Indirect> result(new Table_Indirect(copy, String(), 0, 4));
    result->AppendAllOriginalFields();
    result->put_Where(nullptr);
    auto* cursor = new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()), env.mCursorLocation,
                              env.mLockType, env.mCursorDirection, env.mText);
    env.mCursor = smart_ptr<I_Cursor>(cursor);
    // The cursor the query hands out (INSERT ... SELECT reads it) is the new one.
    mCursor = cursor;
    cursor->put_OwnsTable(copy);
    return result;
}

// Does nothing here: a derived node that answers true from get_WantsDistinct has to override it.
void Node_QueryExpr::DoDistinct(Table_Indirect&, Node_Explain*) {}

std::uint32_t Node_QueryExpr::PrepareOrderBy(Table_Indirect& result) {
    return mSortOrder && mOrderBy ? PostPrepare_SortOrder(result, *mSortOrder, *mOrderBy) : 0;
}

void Node_QueryExpr::DrawOnce(SqlEnvironment& env, smart_ptr<Table_Indirect>& result, Node_Explain* explain) {
    // A LIMIT alone applies first: the rows it leaves out draw nothing.
    bool const limitOnly = mHasLimit && !mSortOrder && !get_WantsDistinct();
    if (limitOnly) Limit(*result, explain);
    // Hidden keys are appended before the copy, so that their values are copied with the row and
    // not evaluated again by the sort.
    std::uint32_t const hidden = PrepareOrderBy(*result);
    // The keys' places in the result, to find them again in the copy.
    std::vector<std::uint16_t> places;
    for (std::uint32_t i = 1; mSortOrder && i <= mSortOrder->get_Count(); ++i) {
        std::uint16_t place = 0;
        for (std::uint16_t f = 1; f <= result->get_FieldCount() && !place; ++f)
            if (result->get_FieldEx(f) == mSortOrder->get_ItemAt(i)->mField) place = f;
        places.push_back(place);
    }
    smart_ptr<Table_Indirect> copy = CopiedResult(env, *result);
    // A limit alone is already applied and must not run twice: LIMIT 2 OFFSET 3 over 10 rows
    // leaves 2 rows, and skipping 3 more would leave none.
    if (!copy || limitOnly) return;
    // The keys still point at fields of the old result; each moves to the field at the same place
    // in the copy. Keys count from 1, places from 0.
    for (std::uint32_t i = 1; mSortOrder && i <= mSortOrder->get_Count(); ++i)
        mSortOrder->get_ItemAt(i)->mField = copy->get_FieldEx(places[i - 1]);
    result = copy;
    DoDistinct(*result, explain);
    DoOrderByLimit(*result, explain, hidden);
}

void Node_QueryExpr::DoOrderByLimit(Table_Indirect& result, Node_Explain* explain, std::uint32_t hidden) {
    if (mSortOrder && !result.get_SortedByOrderBy()) {
        Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
        if (step) step->put_StartTime(GetMiliseconds());
        // With a limit only the first offset + limit rows need their order.
        std::uint64_t const keep = mHasLimit ? std::uint64_t{mOffset} + mLimit : ~std::uint64_t{0};
        // The sum is kept in 64 bits: OFFSET 10 with LIMIT 4294967295 gives 4294967305, which
        // would wrap to 9 in 32 bits and order too few rows.
        if (mHasLimit)
            result.SortTop(nullptr, mSortOrder, keep);
        else
            result.Sort(nullptr, mSortOrder);
        EndStep(step, "ORDER BY", result);
    }
    // Comes after the sort, since it picks rows by their position in the final order.
    if (mHasLimit) Limit(result, explain);
    // Last, because the sort reads these columns; they are taken off even when the result came
    // already sorted.
    if (hidden != 0) result.Remove_N_Last_Fields(static_cast<std::uint16_t>(hidden));
}

void Node_QueryExpr::Limit(Table_Indirect& result, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    result.ReduceSelection(mLimit, mOffset);
    EndStep(step, "LIMIT", result);
}

// A null step means no explain was asked for, so callers need no test of their own.
void Node_QueryExpr::EndStep(Node_Explain* step, char const* action, I_TableEx& result) {
    if (!step) return;
    step->put_EndTime(GetMiliseconds());
    step->put_Action(String(action));
    step->put_Rows(static_cast<std::uint32_t>(result.get_RecordCount()), true);
}

void Node_QueryExpr::Dump(I_OStream& stream) {
    print(stream, "Query");
    stream.IndentRight();
    DoDump(stream);
    // Printed from the written items, not the sort order, so an unprepared query can be dumped
    // too.
    if (mOrderBy)
        for (std::uint32_t i = 1; i <= mOrderBy->get_Count(); ++i) print(stream, smart_ptr<I_Node>(mOrderBy->get_ItemAt(i).get()));
    if (mHasLimit) print(stream, static_cast<int>(mLimit), "LimitRows");
    if (mOffset != 0) print(stream, static_cast<int>(mOffset), "LimitOffset");
    stream.IndentLeft();
}

}  // namespace orx::zsql
