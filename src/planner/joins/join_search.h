// JoinSearch: the records of a step's right table that a row of the join so
// far pairs with, among a searched selection: those the step's link finds
// from the row's record of the left table. A step whose key reads several
// tables (JoinPair::mAlternates, a later USING over a column a full join
// shares) searches from the first of them of which the row has a record
// whose key is not NULL, over that table's own link, so one search a row,
// never a pass over the pairs of two tables. Each side searches through
// the key probe where one serves (JoinKeyProbe), made once a searched
// selection from the smaller of the rows' records of it and the selection.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "planner/joins/join_description.h"
#include "planner/joins/join_key_probe.h"
#include "planner/joins/join_rows.h"
#include "zshared/values/i_value.h"

namespace orx {

class JoinSearch {
public:
    // The step's sides among the columns of `rows` (read, never changed);
    // xMethodError 0x9050B when a side's table is no column of them.
    // right: one of the step's further right sides (JoinPair::mRightSides),
    // searched over its own links in place of mRight's table.
    JoinSearch(JoinPair const& pair, JoinRows& rows, JoinPair::RightSide const* right = nullptr);

    // Calls found(r) for each record r of `searched` the row (from 0, of
    // the rows so far) pairs with; false when there is none.
    template <class F>
    bool ForEachPartner(RecID row, Set const& searched, F&& found) {
        RecID record = 0;
        Side* side = From(row, record);
        if (!side) return false;
        if (JoinKeyProbe* probe = Probe(*side, searched)) {
            RecID const* first = nullptr;
            RecID const* last = nullptr;
            if (!probe->Find(record, first, last)) return false;
            for (; first != last; ++first) found(*first);
            return true;
        }
        smart_ptr<ArraySet> linked = Linked(*side, record);
        if (!linked) return false;
        bool any = false;
        for (RecID r : *linked)
            if (searched.Contains(r)) {
                found(r);
                any = true;
            }
        return any;
    }

private:
    struct Side {
        std::uint32_t column = 0;  // of the rows, from 1
        I_TableEx* table = nullptr;
        I_Link* link = nullptr;
        ERecursionDirection recursion = kFromParentToChild;
        I_FieldEx* key = nullptr;  // read for NULL when a later side stands behind it
        smart_ptr<I_Value> held;
        std::unique_ptr<JoinKeyProbe> probe;
        Set const* probed = nullptr;  // the selection the probe holds
    };
    // The side the row searches from and its record; null when none has one.
    Side* From(RecID row, RecID& record);
    JoinKeyProbe* Probe(Side& side, Set const& searched);
    // The records a column of the join rows holds, each once, 0 left out;
    // `most` the greatest.
    static smart_ptr<Set> DistinctRecords(std::vector<RecID> const& column, RecID& most);
    smart_ptr<ArraySet> Linked(Side const& side, RecID record) const;

    JoinRows& mRows;
    I_TableEx* mRight;
    std::vector<Side> mSides;
};

}  // namespace orx
