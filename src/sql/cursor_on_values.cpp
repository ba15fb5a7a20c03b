/*
 * Builds a client-side, scrollable cursor that takes no locks over rows held in memory. Each
 * public constructor passes its kind of rows on and leaves the other kind null, and
 * MakeCursorTable goes by that null to choose the table class. The table has to be in place before
 * the cursor can step to its first row, and it is let go before the shared rows and names.
 */
#include "sql/cursor_on_values.h"

namespace orx::zsql {

CursorOnValues::CursorOnValues(I_SqlDatabaseEx* db, smart_ptr<ExpressionRows> rows, StatementText query,
                               smart_ptr<ColumnNames> names)
    : CursorOnValues(db, std::move(rows), nullptr, std::move(query), std::move(names)) {}

CursorOnValues::CursorOnValues(I_SqlDatabaseEx* db, smart_ptr<ValueRows> rows, StatementText query,
                               smart_ptr<ColumnNames> names)
    : CursorOnValues(db, nullptr, std::move(rows), std::move(query), std::move(names)) {}

CursorOnValues::CursorOnValues(I_SqlDatabaseEx* db, smart_ptr<ExpressionRows> expressions, smart_ptr<ValueRows> values,
                               StatementText query, smart_ptr<ColumnNames> names)
    : Cursor(db, kClientSide, kNoLocks, kScrollable, std::move(query)), mExpressionRows(std::move(expressions)),
      mValueRows(std::move(values)), mColumnNames(std::move(names)) {
    MakeCursorTable();
    FirstRecord();
    // A TableOnENodes is made just when there are expression rows, so this test is what makes the
    // cast below valid.
    if (smart_ptr<I_TableEx> table = mExpressionRows ? get_Table() : nullptr)
        static_cast<TableOnENodes*>(table.get())->KeepLoadedRowOnce();
}

CursorOnValues::~CursorOnValues() {
    // The table's columns go before the rows they were made from.
    put_Table(nullptr);
    mColumnNames = nullptr;
    mExpressionRows = nullptr;
    mValueRows = nullptr;
}

void CursorOnValues::MakeCursorTable() {
    I_DatabaseEx* base = get_DatabaseEx();
    smart_ptr<I_TableEx> table;
    if (mValueRows)
        table = smart_ptr<I_TableEx>(new TableOnValues(base, mValueRows, String(), mColumnNames));
    else
        table = smart_ptr<I_TableEx>(new TableOnENodes(base, mExpressionRows, String(), mColumnNames));
    put_Table(table);
}

}  // namespace orx::zsql
