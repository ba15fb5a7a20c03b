/*
 * Runs a single SELECT, through its table expression where there is one and otherwise as one row
 * made from the select list. Preparation settles the table expression before the select list, and
 * grouping after both. Execution leaves its cursor in the environment, and DISTINCT and INTO have
 * their own steps that work on a finished result. Those later steps also decide whether the table
 * expression may keep its result and whether the short point search can be used.
 */
#include "sql/query/node_query_select.h"

#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field.h"
#include "kernel/errors/exceptions.h"
#include "expressions/parameter_def.h"
#include "fields/i_field_ex.h"
#include "planner/plan/i_node_explain.h"
#include "sql/cursor_on_values.h"
#include "sql/cursor_variables.h"
#include "sql/query/copy_node.h"
#include "sql/query/subquery.h"
#include "sql/sql_environment.h"
#include "tables/derived/table_indirect.h"
#include "zshared/system/exact_cast.h"

namespace orx::zsql {

Node_QuerySelect::Node_QuerySelect(bool all, smart_ptr<Node_SelectList> selectList,
                                   smart_ptr<Node_TableExpr> tableExpression, smart_ptr<I_XNode> xnode,
                                   smart_ptr<VariableName_List> into)
    : mAll(all),
      mSelectList(std::move(selectList)),
      mTableExpr(std::move(tableExpression)),
      mXNode(std::move(xnode)),
      mInto(std::move(into)) {}

// mIntoTargets stays empty in the copy; its own preparation fills it from the copied INTO list.
Node_QuerySelect::Node_QuerySelect(Node_QuerySelect const& other)
    : Node_QueryExpr(other),
      mAll(other.mAll),
      mSelectList(CopyNode(other.mSelectList.get())),
      mTableExpr(CopyNode(other.mTableExpr.get())),
      mInto(CopyNode(other.mInto.get())) {}

Node_QuerySelect::~Node_QuerySelect() = default;

smart_ptr<I_Node> Node_QuerySelect::Clone() { return smart_ptr<I_Node>(new Node_QuerySelect(*this)); }

void Node_QuerySelect::CleanUpSql() {
    if (mTableExpr) mTableExpr->CleanUpSql();
}

std::uint32_t Node_QuerySelect::get_ColumnCount() const { return mSelectList ? mSelectList->get_Count() : 0; }

// Tells whether a result column, counted from 1, holds nothing but the untyped NULL constant. A
// NULL written in the select list answers at once; a column that reads a field passes the question
// to the table expression. Column 0 gives false.
bool Node_QuerySelect::get_ColumnIsBareNull(std::uint32_t column) const {
    SelectList* elements = mSelectList ? mSelectList->get_Elements() : nullptr;
    if (!elements || column < 1) return false;
    // Element n is column n only where no element stands for several (a *).
    SelectList_Elem_Expr* asked = nullptr;
    // In a list such as *, NULL the second element need not be column 2, so one star anywhere
    // turns the search to the cursor's real columns. Without a cursor the answer is then false.
    bool star = false;
    for (std::uint32_t i = 1; i <= elements->get_Count(); ++i) {
        auto* element = dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(i).get());
        if (!element) star = true;
        if (i == column) asked = element;
    }
    // A column read from a derived table or a view is of no type where
    // that source's query fills it with the NULL constant alone.
    I_FieldEx const* read = nullptr;
    if (!star) {
        I_ENode* value = asked ? asked->get_Value().get() : nullptr;
        if (!value) return false;
        if (value->get_IsOfNoType()) return true;
        if (auto* field = dynamic_cast<ENode_Field*>(value)) read = field->get_HomeField();
    } else if (smart_ptr<I_Cursor> cursor = get_Cursor(); cursor && column <= cursor->get_FieldCount()) {
        // A star copies its fields into the result as they are.
        read = cursor->get_FieldEx(static_cast<std::uint16_t>(column));
    }
    return read && mTableExpr && mTableExpr->get_FieldIsBareNull(*read);
}

void Node_QuerySelect::DoDump(I_OStream& stream) {
    print(stream, "QuerySelect");
    stream.IndentRight();
    if (mAll) print(stream, 1, "mAll");
    print(stream, smart_ptr<I_Node>(mSelectList.get()));
    print(stream, smart_ptr<I_Node>(mTableExpr.get()));
    print(stream, smart_ptr<I_Node>(mInto.get()));
    stream.IndentLeft();
}

// The order matters: the table expression is prepared before the list that reads from it, and the
// list is handed over before the grouping and aggregation checks that need it. INTO targets come
// last and are cleared at the start, so an error on the way leaves none from before.
void Node_QuerySelect::DoPreprocessSql(SqlEnvironment& env) {
    mIntoTargets = nullptr;
    env.mXNode = smart_ptr<I_Unknown>(mXNode.get());
    if (mTableExpr) mTableExpr->PreprocessSql(env);
    if (mSelectList) {
        mSelectList->put_DerivedSource(mTableExpr && mTableExpr->get_IsSingleDerivedSource());
        mSelectList->PreprocessSql(env);
        if (mTableExpr) mTableExpr->put_SelectList(mSelectList);
    }
    if (mTableExpr) {
        mTableExpr->PreprocessSql_GroupBy(env);
        mTableExpr->CheckSelectListForAggregationSemantic();
    }
    if (mInto) mIntoTargets = Get_Params(&env, mInto);
}

void Node_QuerySelect::DoExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    // A new run: the uncorrelated subqueries of the select list run again
    // (over a FROM the table expression sees to it).
    if (SelectList* elements = !mTableExpr && mSelectList ? mSelectList->get_Elements() : nullptr)
        for (std::uint32_t i = 1; i <= elements->get_Count(); ++i)
            if (auto* expr = mSelectList->get_HoldsSubquery(i)
                                 ? dynamic_cast<SelectList_Elem_Expr*>(elements->get_ItemAt(i).get())
                                 : nullptr)
                ForgetSubqueryResults(expr->get_Value().get());
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    if (mTableExpr) {
        // A column of a placeholder is made anew at each run, for the length
        // of the text bound for it.
        mTableExpr->put_MayKeepResult(!env.mKeepsNoResult && mAll && !get_SortOrder() && !get_HasLimit() && !mIntoTargets &&
                                      !(mSelectList && mSelectList->get_ReadsPlaceholder()));
        // Leave to keep the result has to be settled before this call. DISTINCT, ORDER BY, a limit
        // and INTO each withdraw it, as they still have work to do on the result.
        mTableExpr->ExecuteSql(env, step);
    } else
        Execute_Select(env);
    mCursor = env.mCursor.get();
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("SIMPLE SELECT"));
        step->put_Rows(mCursor ? static_cast<std::uint32_t>(mCursor->get_RecordCount()) : 0u, true);
    }
}

// A shortcut past the full execution. Null means that no point search was made, and mCursor is
// then left as it was, so the caller still has to execute the query in the usual way.
smart_ptr<I_Cursor> Node_QuerySelect::RunPointSearch(SqlEnvironment& env) {
    // Nothing applies over the result after the table expression made it.
    if (!mTableExpr || !mAll || get_SortOrder() || get_HasLimit() || mIntoTargets || get_EvaluatesRowsOnce())
        return nullptr;
    smart_ptr<I_Cursor> cursor = mTableExpr->RunPointSearch(env);
    if (cursor) mCursor = cursor.get();
    return cursor;
}

// Fills the INTO variables from the first row. The cursor is checked against the targets before
// anything is written to them; without targets or a cursor nothing happens.
void Node_QuerySelect::AfterResult(SqlEnvironment& env) {
    if (!mIntoTargets || !env.mCursor) return;
    I_Cursor& cursor = *env.mCursor;
    cursor.FirstRecord();
    CheckCursorForVariable(cursor, *mIntoTargets, true);
    FetchCursorRowToVariables(cursor, *mIntoTargets);
}

// Changes the result in place. With mAll set duplicates stay, and no explain step is made either.
void Node_QuerySelect::DoDistinct(Table_Indirect& result, Node_Explain* explain) {
    if (mAll) return;
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) step->put_StartTime(GetMiliseconds());
    // Sorting by the ORDER BY keys first spares the later sort.
    if (get_SortOrder()) result.put_OrderBy(get_SortOrderRef());
    result.put_Distinct(true);
    EndStep(step, "DISTINCT", result);
}

namespace {

// Evaluates the expressions from left to right into one row of fixed values, so later reads repeat
// no side effect. A missing node gives a null item, which keeps the following values in their
// columns.
smart_ptr<CursorOnValues::ValueRows> ValuesOnce(TableOnENodes::Row const& row) {
    smart_ptr<TableOnValues::Row> values(new TableOnValues::Row(10, kOwnItems));
    for (std::uint32_t i = 1; i <= row.get_Count(); ++i) {
        I_ENode* node = row.get_ItemAt(i).get();
        values->AddItem(node ? node->toValue() : nullptr);
    }
    smart_ptr<CursorOnValues::ValueRows> rows(new CursorOnValues::ValueRows(1, kOwnItems));
    rows->AddItem(values);
    return rows;
}

}  // namespace

// Offers the expressions of a plain row without a FROM, and refuses when anything else would have
// a say in the result. The pointers are borrowed from the select list and must not outlive it.
// After false the vector may be partly filled, so use it only after true.
bool Node_QuerySelect::RowOfValues(std::vector<I_ENode*>& values) const {
    values.clear();
    if (mTableExpr || mInto || !mAll || !mSelectList || get_HasLimit() || get_SortOrder() ||
        mSelectList->get_ReadsPlaceholder() || mSelectList->get_AnyHoldsSubquery() ||
        mSelectList->get_DrawsFromSequence())
        return false;
    SelectList* elements = mSelectList->get_Elements();
    if (!elements || elements->get_Count() == 0) return false;
    for (std::uint32_t i = 1; i <= elements->get_Count(); ++i) {
        auto* expr = ExactCast<SelectList_Elem_Expr>(elements->get_ItemAt(i).get());
        if (!expr || !expr->get_Value()) return false;
        values.push_back(expr->get_Value().get());
    }
    return true;
}

// The row shares the select list's expression nodes. There is no table here to expand a star from,
// so an element that is no plain expression throws. aliases gets one entry per column, an empty
// one where the user gave none, so that positions stay aligned.
smart_ptr<TableOnENodes::Row> Node_QuerySelect::ValuesRow(std::vector<String>* aliases) const {
    SelectList* elements = mSelectList ? mSelectList->get_Elements() : nullptr;
    std::uint32_t const count = elements ? elements->get_Count() : 0;
    smart_ptr<TableOnENodes::Row> row(new TableOnENodes::Row(count ? count : 1, kOwnItems));
    for (std::uint32_t i = 1; i <= count; ++i) {
        auto* expr = ExactCast<SelectList_Elem_Expr>(elements->get_ItemAt(i).get());
        if (!expr) throw xTableError(0x70503, String("*"));
        row->AddItem(expr->get_Value());
        if (aliases) aliases->push_back(expr->get_HasUserDefineAlias() ? expr->get_Alias() : String());
    }
    return row;
}

// Entry 0 belongs to field 1: for SELECT 1 AS a, 2 the first field becomes a, and the second keeps
// the name the cursor gave it.
void Node_QuerySelect::NameColumns(I_Cursor& cursor, std::vector<String> const& aliases) {
    for (std::size_t i = 0; i < aliases.size(); ++i)
        if (!aliases[i].isEmpty())
            if (I_FieldEx* field = cursor.get_FieldEx(static_cast<std::uint16_t>(i + 1))) field->put_Name(aliases[i]);
}

void Node_QuerySelect::Execute_Select(SqlEnvironment& env) {
    using Rows = CursorOnValues::ExpressionRows;
    std::vector<String> aliases;
    smart_ptr<TableOnENodes::Row> row = ValuesRow(&aliases);
    // A row that draws from a sequence or calls a routine is evaluated once,
    // not at every read of it.
    CursorOnValues* cursor = nullptr;
    if (get_EvaluatesRowsOnce()) {
        cursor = new CursorOnValues(env.get_SqlDatabase(), ValuesOnce(*row), env.mText, nullptr);
    } else {
        // This cursor holds the expressions themselves and works them out when the row is read.
        smart_ptr<Rows> rows(new Rows(1, kOwnItems));
        rows->AddItem(row);
        cursor = new CursorOnValues(env.get_SqlDatabase(), rows, env.mText, nullptr);
    }
    // The environment takes ownership here; the plain pointer stays usable below because
    // env.mCursor now keeps the cursor alive.
    env.mCursor = smart_ptr<I_Cursor>(cursor);
    NameColumns(*cursor, aliases);
}

}  // namespace orx::zsql
