// TableOnValues: an in-memory table over rows of values, which it keeps
// alive. The first row gives the columns: number values become 64-bit
// integer columns, texts variable-length strings and bytes variable-length
// binaries as long as the longest value of their column (texts longer than a
// VarChar holds: a text column), the other kinds columns of their own type. Column i shows value i of the current row; a
// row shorter than the first shows NULL past its end.
#pragma once

#include "tables/derived/table_on_values_imp.h"
#include "zshared/values/i_value.h"

namespace orx {

class TableOnValues : public TableOnValues_imp {
public:
    using Row = ArrayOfSmartPtrs<smart_ptr<I_Value>>;
    using Rows = ArrayOfSmartPtrs<smart_ptr<Row>>;

    // The columns are made here; no row is loaded until the first move.
    TableOnValues(I_DatabaseEx* db, smart_ptr<Rows> rows, String name, smart_ptr<ColumnNames> names);
    ~TableOnValues() override;

protected:
    void MakeFields() override;
    void LoadRecord() override;

private:
    smart_ptr<Rows> mRows;
};

}  // namespace orx
