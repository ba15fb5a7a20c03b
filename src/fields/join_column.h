// A field of a join result shows, for each row of the join, the value of
// the record that stands in its column of that row; the missing side of an
// outer row shows NULL. Its record ids are the join's rows, so reads and
// searches by record id go through the row to the column's record, and a
// search answers through the field that owns those records.
#pragma once

#include <cstdint>

#include "zshared/containers/bit_set.h"

namespace orx {

class I_FieldEx;
class I_TableStorage_Join;

class JoinColumn {
public:
    // The join column the field shows; empty (false) for a field of any
    // other table, a field calculated over the whole row, or a column the
    // join does not have.
    static JoinColumn Of(I_FieldEx const& field);

    explicit operator bool() const { return mJoin != nullptr; }
    // The field whose records the column shows (it owns the storage); null
    // when there is none to search.
    I_FieldEx* get_Source() const { return mSource; }

    // The record of the row's column: 0 for the missing side of an outer
    // row or a row the join does not have. Row 0 stays 0.
    RecID RecordOf(RecID row) const;
    // The records that the rows (every row when null) show, as a set of
    // the source's records.
    smart_ptr<BitSet> Records(BitSet const* rows) const;
    // The rows (every row when null) whose record is in `found`, and those
    // without a record when `missingMatches`; null when none is.
    smart_ptr<BitSet> Rows(BitSet const* found, BitSet const* rows, bool missingMatches) const;
    // A search of the source among the rows' records (find(source,
    // records)), answered as the rows.
    template <class Find>
    smart_ptr<BitSet> Search(BitSet const* rows, bool missingMatches, Find const& find) const {
        smart_ptr<BitSet> records = Records(rows);
        smart_ptr<BitSet> found = find(*mSource, records);
        return Rows(found.get(), rows, missingMatches);
    }

private:
    I_TableStorage_Join* mJoin = nullptr;
    std::uint32_t mColumn = 0;
    I_FieldEx* mSource = nullptr;
};

}  // namespace orx
