// Node_QueryExpr: the base of every node whose result is a table, and the
// frame every query runs in. The derived node prepares its own clauses and
// leaves its result as the environment's cursor; the frame then applies
// DISTINCT (the derived node's), ORDER BY, LIMIT and OFFSET to the result
// table in place and initialises the cursor.
//
// A result that is not a result table (rows of values: SELECT without
// FROM) is copied into one first when DISTINCT, ORDER BY or LIMIT is asked
// for, so that SELECT 1 LIMIT 0 gives no row.
//
// LIMIT and OFFSET: a limit of 0xFFFFFFFF is kept apart from "no LIMIT" by
// a flag of its own, so that LIMIT 4294967295 OFFSET n still skips n rows.
#pragma once

#include <cstdint>
#include <vector>

#include "sql/cursor.h"
#include "sql/query/node_order_by_elem.h"
#include "sql/sql_node.h"
#include "values/sort_order.h"

namespace orx {
class Table_Indirect;
}

namespace orx::zsql {

class Node_SelectList;

class Node_QueryExpr : public SqlNode {
public:
    static constexpr std::uint32_t kNoLimit = 0xFFFFFFFF;

    Node_QueryExpr() = default;
    Node_QueryExpr(Node_QueryExpr const& other);
    ~Node_QueryExpr() override;

    void SetOrderBy(smart_ptr<OrderByList> orderBy) { mOrderBy = std::move(orderBy); }
    smart_ptr<OrderByList> const& get_OrderBy() const { return mOrderBy; }
    void SetLimit(std::uint32_t limit, std::uint32_t offset);
    std::uint32_t GetLimit() const { return mLimit; }
    std::uint32_t GetOffset() const { return mOffset; }
    bool get_HasLimit() const { return mHasLimit; }

    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    // "Query", the derived node's part, the ORDER BY items, "LimitRows" when
    // a limit is set and "LimitOffset" when the offset is not 0.
    void Dump(I_OStream& stream) override;

    virtual std::uint32_t get_ColumnCount() const { return 0; }
    smart_ptr<I_Cursor> get_Cursor() const { return smart_ptr<I_Cursor>(mCursor); }
    virtual Node_SelectList* get_SelectList() const { return nullptr; }
    // Whether the 1-based result column holds the NULL constant alone, a
    // value of no type (once prepared): a set operation's column takes the
    // type of the operands beside it.
    virtual bool get_ColumnIsBareNull(std::uint32_t) const { return false; }
    // get_ColumnIsBareNull of columns 1 to count (at 1 to count), asked
    // while the last run's cursor is open, for what keeps the rows after.
    std::vector<bool> ColumnsOfNoType(std::uint16_t count) const {
        std::vector<bool> columns(count + 1u, false);
        for (std::uint16_t i = 1; i <= count; ++i) columns[i] = get_ColumnIsBareNull(i);
        return columns;
    }
    // Whether a result column takes a sequence's next value (or sets it).
    virtual bool get_DrawsFromSequence() const { return false; }
    // Whether each row of the result is evaluated once, when the run makes
    // it: a value draws from a sequence or calls a routine that may write.
    virtual bool get_EvaluatesRowsOnce() const { return false; }
    // Set when the sort order can only be built against each result.
    bool get_OrderByAtExecution() const { return mOrderByAtExecution; }
    // An explain step's end: the action and the result's rows (also a view's
    // step, which its FROM item records).
    static void EndStep(Node_Explain* step, char const* action, I_TableEx& result);

protected:
    virtual void DoDump(I_OStream& stream) = 0;
    virtual void DoPreprocessSql(SqlEnvironment& env) = 0;
    virtual void DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) = 0;
    virtual void DoDistinct(Table_Indirect& result, Node_Explain* explain);
    // Runs after the result is ordered, limited and its cursor initialised.
    virtual void AfterResult(SqlEnvironment&) {}

    SortOrder* get_SortOrder() const { return mSortOrder.get(); }
    smart_ptr<SortOrder> const& get_SortOrderRef() const { return mSortOrder; }

    I_Cursor* mCursor = nullptr;  // the environment owns it

private:
    // ORDER BY's keys found in the result, those that are no result column
    // appended to it: how many were appended (taken off again after the sort).
    std::uint32_t PrepareOrderBy(Table_Indirect& result);
    void DoOrderByLimit(Table_Indirect& result, Node_Explain* explain, std::uint32_t hidden);
    void Limit(Table_Indirect& result, Node_Explain* explain);
    // A result whose columns draw from a sequence: its rows are copied, each
    // evaluated once and in the result's order, before DISTINCT, ORDER BY
    // and LIMIT read them (which would draw again); `result` becomes the copy.
    void DrawOnce(SqlEnvironment& env, smart_ptr<Table_Indirect>& result, Node_Explain* explain);
    // A result over rows of values becomes a result table when DISTINCT,
    // ORDER BY or LIMIT must apply to it; null when none does.
    smart_ptr<Table_Indirect> ResultTableOf(SqlEnvironment& env);
    // The result's rows copied once into a table the new cursor owns, the
    // result over that copy: a column that draws from a sequence is then
    // evaluated once a row, not again at each read of the row.
    smart_ptr<Table_Indirect> CopiedResult(SqlEnvironment& env, I_TableEx& rows);
    virtual bool get_WantsDistinct() const { return false; }
    // A grouped result holds only its columns and the grouping values: an
    // ORDER BY name that is not selected reads the grouped table's column
    // of the grouping value it names (null: none).
    virtual bool get_IsGrouped() const { return false; }
    virtual I_FieldEx* get_GroupedColumn(I_ENode&) const { return nullptr; }

    smart_ptr<OrderByList> mOrderBy;
    std::uint32_t mLimit = kNoLimit;
    std::uint32_t mOffset = 0;
    bool mHasLimit = false;
    bool mOrderByAtExecution = false;
    smart_ptr<SortOrder> mSortOrder;
};

}  // namespace orx::zsql
