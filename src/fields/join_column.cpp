/*
 * Translates between the rows of a join and the records one of its columns points at. Of binds a
 * field to its join storage and source field, Records gathers the source records behind a set of
 * rows, and Rows carries a set of found records back to the rows that hold them.
 */
#include "fields/join_column.h"

#include "fields/i_field_ex.h"
#include "storage/tables/i_table_storage_join.h"
#include "tables/i_table_ex.h"

namespace orx {

JoinColumn JoinColumn::Of(I_FieldEx const& field) {
    JoinColumn c;
    std::uint32_t column = field.get_JoinColumnIndex();
    if (column == 0) return c;
    I_TableEx* table = field.get_TableEx();
    // A selection over a join numbers its own rows and reads its records
    // through its own buffer.
    if (!table || table->get_IsIndirectTable()) return c;
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    auto* join = storage ? static_cast<I_TableStorage_Join*>(storage->QueryInterface(I_TableStorage_Join::kIID))
                         : nullptr;
    // Columns count from 1 here, 0 meaning none: with 3 columns, 3 passes and 4 is turned away.
    if (!join || column > join->get_ColumnCount()) return c;
    c.mJoin = join;
    c.mColumn = column;
    I_FieldEx* source = field.get_Brother();
    // Stays null for a field that is its own brother; Records needs it set.
    c.mSource = source != &field && source && source->get_TableEx() ? source : nullptr;
    return c;
}

RecID JoinColumn::RecordOf(RecID row) const {
    // Row 1 of column 1 is read at (0, 0).
    if (row == 0 || row > mJoin->get_RecordCount()) return 0;
    return mJoin->GetRowColumn(row - 1, mColumn - 1);
}

smart_ptr<BitSet> JoinColumn::Records(BitSet const* rows) const {
    smart_ptr<BitSet> records = mSource->get_TableEx()->SelectNoneRecords();
    auto take = [&](RecID row) {
        // Rows sharing a record add it once.
        if (RecID r = RecordOf(row); r != 0 && r <= records->get_MaxValue()) records->Include(r);
    };
    if (rows) {
        rows->ForEach(take);
    } else {
        for (RecID row = 1, n = mJoin->get_RecordCount(); row <= n; ++row) take(row);
    }
    return records;
}

smart_ptr<BitSet> JoinColumn::Rows(BitSet const* found, BitSet const* rows, bool missingMatches) const {
    RecID count = mJoin->get_RecordCount();
    smart_ptr<BitSet> result(new BitSet(count));
    bool any = false;
    auto test = [&](RecID row) {
        if (row == 0 || row > count) return;
        RecID r = mJoin->GetRowColumn(row - 1, mColumn - 1);
        // A row without a record follows missingMatches alone, so found may be null. Rows holding
        // 5, 0, 7 with found {5} give row 1, plus row 2 when missingMatches is set.
        if (r == 0 ? missingMatches : found && r <= found->get_MaxValue() && found->Contains(r)) {
            result->Include(row);
            any = true;
        }
    };
    if (rows) {
        rows->ForEach(test);
    } else {
        for (RecID row = 1; row <= count; ++row) test(row);
    }
    return any ? result : nullptr;
}

}  // namespace orx
