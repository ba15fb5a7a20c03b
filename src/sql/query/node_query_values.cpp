/*
 * Turns rows of written expressions into a query result held in an internal table. Preparation
 * copies the written rows and preprocesses only the copy, so each later preparation starts again
 * from the untouched expressions. A run reads the prepared rows through a cursor on values, copies
 * them into a new table and leaves a cursor over that table in the environment. The table belongs
 * to the node and lasts until the next run or the destructor, and a run relies on an earlier
 * preparation.
 */
#include "sql/query/node_query_values.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "database/i_database_ex.h"
#include "sql/cursor.h"
#include "sql/cursor_on_values.h"
#include "sql/i_sql_database.h"
#include "sql/query/material_table.h"
#include "tables/derived/table_indirect.h"
#include "sql/query/copy_node.h"
#include "sql/sql_environment.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

namespace {

using Rows = TableOnENodes::Rows;
using Row = TableOnENodes::Row;

// Copies down to the expressions, so preprocessing the copy leaves the source alone. A null source
// gives null and a null row becomes an empty one. The size passed to a list is at least 1: rows
// (1, 2) and (3) give an outer size of 2 and row sizes of 2 and 1.
smart_ptr<Rows> CopyRows(Rows* source) {
    if (!source) return nullptr;
    smart_ptr<Rows> copy(new Rows(source->get_Count() > 1 ? source->get_Count() : 1, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) {
        Row* row = source->get_ItemAt(i).get();
        smart_ptr<Row> out(new Row(row && row->get_Count() > 1 ? row->get_Count() : 1, kOwnItems));
        for (std::uint32_t k = 1; row && k <= row->get_Count(); ++k) out->AddItem(CopyChild(row->get_ItemAt(k).get()));
        copy->AddItem(out);
    }
    return copy;
}

}  // namespace

Node_QueryValues::Node_QueryValues(smart_ptr<Rows> rows) : mRows(std::move(rows)) {}

// Only the written rows are copied. The prepared rows and the result table stay with the original,
// so a clone has to be prepared itself before it runs.
Node_QueryValues::Node_QueryValues(Node_QueryValues const& other)
    : Node_QueryExpr(other), mRows(CopyRows(other.mRows.get())) {}

Node_QueryValues::~Node_QueryValues() {
    try {
        // An xException from the drop ends here, because an exception leaving a destructor would
        // terminate the program.
        DropResultTable(mResult, mReaders);
    } catch (xException const&) {
    }
}

smart_ptr<I_Node> Node_QueryValues::Clone() { return smart_ptr<I_Node>(new Node_QueryValues(*this)); }

// The first written row sets the degree, which is 0 without rows; DoPreprocessSql holds the other
// rows to it.
std::uint32_t Node_QueryValues::get_ColumnCount() const {
    return mRows && mRows->get_Count() > 0 && mRows->get_ItemAt(1) ? mRows->get_ItemAt(1)->get_Count() : 0;
}

// Answers from the prepared rows, so it is false before preparation. One typed value settles the
// column: for (NULL, 1), (NULL, 2) column 1 gives true and column 2 false. A column out of range
// gives false.
bool Node_QueryValues::get_ColumnIsBareNull(std::uint32_t column) const {
    if (!mPrepared || mPrepared->get_Count() == 0) return false;
    for (std::uint32_t i = 1; i <= mPrepared->get_Count(); ++i) {
        Row* row = mPrepared->get_ItemAt(i).get();
        I_ENode* value = row && column >= 1 && column <= row->get_Count() ? row->get_ItemAt(column).get() : nullptr;
        if (!value || !value->get_IsOfNoType()) return false;
    }
    return true;
}

void Node_QueryValues::DoDump(I_OStream& stream) {
    print(stream, "QueryValues");
    stream.IndentRight();
    for (std::uint32_t i = 1; mRows && i <= mRows->get_Count(); ++i) {
        print(stream, "Row");
        stream.IndentRight();
        Row* row = mRows->get_ItemAt(i).get();
        for (std::uint32_t k = 1; row && k <= row->get_Count(); ++k)
            print(stream, smart_ptr<I_Node>(dynamic_cast<I_Node*>(row->get_ItemAt(k).get())));
        stream.IndentLeft();
    }
    stream.IndentLeft();
}

void Node_QueryValues::DoPreprocessSql(SqlEnvironment& env) {
    if (!mRows || mRows->get_Count() == 0) throw xSyntaxOrAccessSQLError(0x42000);
    std::uint32_t const degree = get_ColumnCount();
    {
        StNodeRegistry scope;
        mPrepared = CopyRows(mRows.get());
    }
    for (std::uint32_t i = 1; i <= mPrepared->get_Count(); ++i) {
        Row* row = mPrepared->get_ItemAt(i).get();
        // The length is checked before the row's items are preprocessed. For (1, 2), (3) the
        // degree is 2: the first row passes and is preprocessed, then the second throws.
        if (!row || row->get_Count() != degree) throw xCardinalitySQLError(0x21503);
        for (std::uint32_t k = 1; k <= row->get_Count(); ++k) {
            smart_ptr<I_ENode> item = row->get_ItemAt(k);
            // A non-null return takes the item's place in the prepared row; null keeps the item as
            // it is.
            if (smart_ptr<I_ENode> replacement = item ? item->Preprocess(&env) : nullptr)
                row->get_ItemAt(k) = replacement;
        }
    }
}

void Node_QueryValues::DoExecuteSql(SqlEnvironment& env, Node_Explain*) {
    smart_ptr<I_Cursor> values(new CursorOnValues(env.get_SqlDatabase(), mPrepared, env.mText, nullptr));
    I_DatabaseEx* db = env.get_Database();
    if (!db) throw xSyntaxOrAccessSQLError(0x42000);
    // The rows become a result table, which ORDER BY, LIMIT, DISTINCT and
    // the set operations read as any other.
    DropResultTable(mResult, mReaders);
    // Kept with the table because the next run and the destructor pass both to DropResultTable,
    // when this environment is no longer at hand.
    mReaders = env.get_SqlDatabase();
    mResult = CreateResultTable(*db, *values);
    CopyTableData(*values, *mResult);
    smart_ptr<Table_Indirect> result(new Table_Indirect(mResult, String(), 0, 4));
    result->AppendAllOriginalFields();
    result->put_Where(nullptr);
    env.mCursor = smart_ptr<I_Cursor>(new Cursor(env.get_SqlDatabase(), smart_ptr<I_TableEx>(result.get()),
                                                 env.mCursorLocation, env.mLockType, env.mCursorDirection, env.mText));
    mCursor = env.mCursor.get();
}

}  // namespace orx::zsql
