// SubqueryRowSet: the rows of an uncorrelated subquery of two or more
// columns, kept so that row IN (subquery) and row NOT IN (subquery)
// (= ANY, <> ALL) find the rows equal to a tested row without comparing
// it with every row.
//
// Each column is a SubqueryValueSet: its cells sorted in the reading the
// tested value beside them takes. A row whose cells all have a key there
// is kept as the positions of its keys, the rows sorted by them; a tested
// row equals such a row exactly when its values' positions are that row's.
// A row holding a NULL or a value its column's reading does not order (a
// NaN) may make the answer unknown: those few are left for the caller to
// compare pair by pair, as is any tested row holding a NULL, a NaN, or a
// value whose reading orders nothing (kNotServed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sql/query/subquery_value_set.h"

namespace orx::zsql {

class SubqueryRowSet {
public:
    using Row = std::vector<smart_ptr<I_ENode>>;

    enum class Answer : std::uint8_t {
        kFound,      // a row without NULL or unordered cells equals the tested row
        kMissing,    // none does; the rows of OtherRows() are still to compare
        kNotServed,  // compare with every row
    };

    // The rows, each of `degree` cells, a NULL as none; kept by reference
    // until the next Reset.
    void Reset(std::vector<Row> const* rows, std::size_t degree);
    // The tested row is `tested[k]` read for the record.
    Answer Find(std::vector<I_ENode*> const& tested, RecID id, I_Collator* collator);
    // The rows Find did not judge: those with a NULL or an unordered cell.
    std::vector<std::size_t> const& OtherRows() const { return mOthers; }

private:
    void Build();

    std::vector<Row> const* mRows = nullptr;
    std::size_t mDegree = 0;
    std::vector<std::vector<smart_ptr<I_ENode>>> mColumnCells;
    std::vector<SubqueryValueSet> mColumns;
    // The builds of the columns the positions were taken from.
    std::vector<std::uint64_t> mBuiltFrom;
    bool mBuilt = false;
    // The positions of the rows' keys, mDegree a row, the rows in order.
    std::vector<std::uint32_t> mKeys;
    std::vector<std::size_t> mOthers;
    std::vector<std::uint32_t> mProbe;
};

}  // namespace orx::zsql
