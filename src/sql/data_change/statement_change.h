// The data change a statement is making on this thread, innermost first:
// its table and, for an UPDATE, the fields its SET list names. A trigger
// of UPDATE OF columns asks it whether the update that fires it sets one
// of its columns (a trigger body's own statements are inner changes).
#pragma once

#include <vector>

#include "expressions/name_lists.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class StStatementChange {
public:
    // `set`: the fields an UPDATE sets; null for any other change.
    StStatementChange(I_TableEx const* table, std::vector<I_FieldEx*> const* set);
    ~StStatementChange();
    StStatementChange(StStatementChange const&) = delete;
    StStatementChange& operator=(StStatementChange const&) = delete;

    // True when the innermost change is an UPDATE of the table that sets
    // none of the columns (names compared without regard to ASCII case);
    // false for any other change, and when no statement runs one (the host
    // changing records itself).
    static bool UpdateSetsNone(I_TableEx const* table, ColumnName_List const& columns);

private:
    I_TableEx const* mTable;
    std::vector<I_FieldEx*> const* mSet;
    StStatementChange* mOuter;
};

}  // namespace orx::zsql
