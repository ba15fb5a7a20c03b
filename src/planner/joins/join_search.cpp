#include "planner/joins/join_search.h"

#include <algorithm>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/bit_set.h"

namespace orx {

JoinSearch::JoinSearch(JoinPair const& pair, JoinRows& rows, JoinPair::RightSide const* right)
    : mRows(rows), mRight(right ? right->mTableRef->get_Table() : pair.mRight->mTableRef->get_Table()) {
    auto add = [&](TableOrAlias* ref, I_Link* link, ERecursionDirection recursion, I_FieldEx* key) {
        Side side;
        side.column = ref ? rows.FindIndex(ref) : 0;
        if (side.column == 0) throw xMethodError(0x9050B, "Join", "pairs");
        side.table = ref->get_Table();
        side.link = link;
        side.recursion = recursion;
        side.key = key;
        if (key && key->get_Value()) side.held = key->get_Value()->Clone(false);
        mSides.push_back(std::move(side));
    };
    if (right && right->mAlternates.size() != pair.mAlternates.size()) throw xMethodError(0x9050B, "Join", "pairs");
    add(pair.mLeft->mTableRef.get(), right ? right->mLink.get() : pair.mLink.get(),
        right ? right->mRecursion : pair.mRecursion, pair.mLeftKey);
    for (JoinPair::Alternate const& alternate : right ? right->mAlternates : pair.mAlternates)
        add(alternate.mTableRef.get(), alternate.mLink.get(), alternate.mRecursion, alternate.mKey);
}

JoinSearch::Side* JoinSearch::From(RecID row, RecID& record) {
    for (std::size_t i = 0; i < mSides.size(); ++i) {
        Side& side = mSides[i];
        record = mRows.At(side.column, row);
        // Record 0 is the missing side of an earlier outer row.
        if (record == 0) continue;
        if (i + 1 < mSides.size() && side.key && side.held) {
            // What ReadValue answers is a length (0 for an empty text): the
            // value tells NULL, and a record it cannot read stays NULL.
            side.held->put_IsNull(true);
            side.key->ReadValue(record, side.held.get());
            if (side.held->get_IsNull()) continue;
        }
        return &side;
    }
    return nullptr;
}

JoinKeyProbe* JoinSearch::Probe(Side& side, Set const& searched) {
    if (side.probed == &searched) return side.probe.get();
    side.probed = &searched;
    side.probe = nullptr;
    if (mRows.get_RowCount() <= 1 || !JoinKeyProbe::Serves(side.link, side.table, mRight)) return nullptr;
    // The keys are sorted from the smaller side: the rows' records of the
    // side's table or the searched selection.
    RecID most = 0;
    smart_ptr<Set> driving = DistinctRecords(mRows.Column(side.column), most);
    if (driving->get_Count() < searched.get_Count()) {
        side.probe = JoinKeyProbe::MakeFromDriving(side.link, side.table, mRight, *driving, searched);
    } else {
        side.probe = JoinKeyProbe::Make(side.link, side.table, mRight, searched);
        // Each row's record is then looked up by its id, its key read once
        // (rows met in a join's order read their records scattered).
        if (side.probe) side.probe->SettleDriving(*driving, most);
    }
    return side.probe.get();
}

smart_ptr<Set> JoinSearch::DistinctRecords(std::vector<RecID> const& column, RecID& most) {
    most = column.empty() ? 0 : *std::max_element(column.begin(), column.end());
    // Marked in a set of bits where its words are no more than the rows
    // (a join's rows of a large table repeat and scatter its records, and a
    // sort of them all cost more than the rest of the probe); record 0, the
    // missing side of an outer row, meets nothing and is no member.
    if (most / 64 <= column.size()) {
        smart_ptr<BitSet> records(new BitSet(most));
        records->IncludeRun(column.data(), column.size());
        return records;
    }
    std::vector<RecID> sorted = column;
    RecID* ids = sorted.data();
    RecID* end = ids + sorted.size();
    std::sort(ids, end);
    end = std::unique(ids, end);
    // Record 0 would end the walk of the set.
    if (ids != end && *ids == 0) ++ids;
    return smart_ptr<Set>(new ArraySet(ids, static_cast<RecID>(end - ids)));
}

smart_ptr<ArraySet> JoinSearch::Linked(Side const& side, RecID record) const {
    if (record == 0 || !side.link) return nullptr;
    smart_ptr<ArraySet> linked = side.link->FindLinked(record, side.table, mRight, side.recursion);
    return linked && !linked->get_IsEmpty() ? linked : nullptr;
}

}  // namespace orx
