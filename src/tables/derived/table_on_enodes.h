// TableOnENodes: an in-memory table over rows of expressions, evaluated for
// record 0 each time a row is loaded, so a row read again shows what its
// expressions give then. The first row's result types give the columns; a
// string column widens when a later result is longer. Column i shows
// expression i of the current row; a row shorter than the first shows NULL
// past its end. The table holds the rows for its life.
#pragma once

#include "expressions/i_enode.h"
#include "tables/derived/table_on_values_imp.h"

namespace orx {

class TableOnENodes : public TableOnValues_imp {
public:
    using Row = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;
    using Rows = ArrayOfSmartPtrs<smart_ptr<Row>>;

    // The columns are made here (xFeatureError 0xA000 "Not enum8 or
    // enum16" for an enumeration of another size); no row is evaluated
    // until the first move.
    TableOnENodes(I_DatabaseEx* db, smart_ptr<Rows> rows, String name, smart_ptr<ColumnNames> names);
    ~TableOnENodes() override;

    // The type a row's expression gives its column as one source of it
    // among the rows (kTypeEmpty for a bare NULL, or an expression whose
    // result is NULL; kTypeString with `maxLength` for a text of a limit).
    static std::uint32_t SourceType(I_ENode& node, std::uint32_t* maxLength = nullptr);

    // The row just loaded stands for the next load of that same row, once:
    // a cursor that read its first row at its making hands it to its
    // caller's first read without evaluating it again, so a function of the
    // row that writes runs once. Any other load evaluates the row.
    void KeepLoadedRowOnce() { mKeepLoaded = mLoadedRow != 0; }

protected:
    void MakeFields() override;
    void LoadRecord() override;

private:
    smart_ptr<Rows> mRows;
    // The row the columns hold as evaluated, 0 for none.
    RecID mLoadedRow = 0;
    bool mKeepLoaded = false;
};

}  // namespace orx
