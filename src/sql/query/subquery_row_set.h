// SubqueryRowSet: the rows of an uncorrelated subquery of two or more
// columns, kept so that row IN (subquery) and row NOT IN (subquery)
// (= ANY, <> ALL) answer a tested row without comparing it with every row.
//
// Each column is a ValueLookupSet: its cells sorted in the reading the
// tested value beside them takes. A row is kept as the positions of its
// cells' keys, the rows grouped by the columns whose cell has no key (a
// NULL, or a value the reading does not order, such as a NaN: a pair
// holding one is unknown) and sorted by their positions. The tested row
// equals a row when it has a key in every column and the positions agree
// (true); otherwise a row whose keyed columns, less the tested row's
// unkeyed ones, agree with it leaves the answer unknown; else false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "planner/predicates/value_lookup_set.h"

namespace orx::zsql {

class SubqueryRowSet {
public:
    using Row = std::vector<smart_ptr<I_ENode>>;

    enum class Answer : std::uint8_t {
        kFound,      // a row equals the tested row
        kUnknown,    // none does, but a row's comparison is unknown
        kMissing,    // every row differs from it
        kNotServed,  // compare with every row
    };

    // The rows, each of `degree` cells, a NULL as none; kept by reference
    // until the next Reset.
    void Reset(std::vector<Row> const* rows, std::size_t degree);
    // The tested row is `tested[k]` read for the record, its texts compared
    // by `collators[k]`.
    Answer Find(std::vector<I_ENode*> const& tested, RecID id, std::vector<I_Collator*> const& collators);

private:
    using Mask = std::uint64_t;  // a bit a column
    void Build();
    // The sorted positions of the rows without a key in `unkeyed`, taken
    // on the columns of `on` (a few such lists are made as tested rows
    // ask for them).
    std::vector<std::uint32_t> const& Projection(Mask unkeyed, Mask on);
    bool Holds(std::vector<std::uint32_t> const& keys, std::size_t width, Mask on) const;

    std::vector<Row> const* mRows = nullptr;
    std::size_t mDegree = 0;
    std::vector<std::vector<smart_ptr<I_ENode>>> mColumnCells;
    std::vector<ValueLookupSet> mColumns;
    // The builds of the columns the positions were taken from.
    std::vector<std::uint64_t> mBuiltFrom;
    bool mBuilt = false;
    // Each row's positions (0 where it has no key), mDegree a row, and the
    // rows by the columns they have no key in.
    std::vector<std::uint32_t> mPositions;
    std::map<Mask, std::vector<std::size_t>> mGroups;
    std::map<std::pair<Mask, Mask>, std::vector<std::uint32_t>> mProjections;
    // The rows with a key in every column, when no other row is there.
    std::vector<std::uint32_t> const* mOnlyKeyed = nullptr;
    std::vector<std::uint32_t> mProbe;
};

}  // namespace orx::zsql
