// CursorOnValues: the result cursor of statements whose rows are values the
// statement computes itself, not records of stored tables (property reads,
// VALUES lists, SELECT without FROM, key-value reads). Its table is an
// in-memory table over the rows: of expressions, evaluated as each row is
// loaded, or of values. It is client side, takes no record locks and stands
// on its first row once made; a change through it is the in-memory table's
// to answer (it takes none). Executing it again makes the table afresh from
// the rows it keeps.
#pragma once

#include "sql/cursor.h"
#include "tables/derived/table_on_enodes.h"
#include "tables/derived/table_on_values.h"

namespace orx::zsql {

class CursorOnValues : public Cursor {
public:
    using ExpressionRows = TableOnENodes::Rows;
    using ValueRows = TableOnValues::Rows;
    using ColumnNames = TableOnValues_imp::ColumnNames;

    CursorOnValues(I_SqlDatabaseEx* db, smart_ptr<ExpressionRows> rows, StatementText query, smart_ptr<ColumnNames> names);
    CursorOnValues(I_SqlDatabaseEx* db, smart_ptr<ValueRows> rows, StatementText query, smart_ptr<ColumnNames> names);
    ~CursorOnValues() override;

    // Made at construction: nothing is left to do.
    void Init() override {}
    // A new in-memory table (with an empty name) over the kept rows takes
    // the place of the cursor's table.
    void MakeCursorTable() override;

private:
    CursorOnValues(I_SqlDatabaseEx* db, smart_ptr<ExpressionRows> expressions, smart_ptr<ValueRows> values,
                   StatementText query, smart_ptr<ColumnNames> names);

    smart_ptr<ExpressionRows> mExpressionRows;
    smart_ptr<ValueRows> mValueRows;
    smart_ptr<ColumnNames> mColumnNames;
};

}  // namespace orx::zsql
