/*
 * Answers row IN and NOT IN over a subquery's rows by searching sorted key positions instead of
 * comparing row with row. Reset splits the rows into one ValueLookupSet a column. Find turns the
 * tested row into a position, an absent bit or an unkeyed bit for each column, and calls Build to
 * regroup the rows when a column was rebuilt since. Projection makes and keeps a group's sorted
 * positions, which Holds searches. The column lookups must come before Build, which reads the
 * positions those lookups settle.
 */
#include "sql/query/subquery_row_set.h"

#include <algorithm>
#include <bit>

namespace orx::zsql {

namespace {

// Lexicographic order of two rows of `width` positions.
bool RowLess(std::uint32_t const* a, std::uint32_t const* b, std::size_t width) {
    return std::lexicographical_compare(a, a + width, b, b + width);
}

}  // namespace

void SubqueryRowSet::Reset(std::vector<Row> const* rows, std::size_t degree) {
    mRows = rows;
    mDegree = degree;
    mBuilt = false;
    mColumnCells.assign(degree, {});
    for (auto& cells : mColumnCells) cells.reserve(rows->size());
    for (Row const& row : *rows)
        for (std::size_t k = 0; k < degree; ++k) mColumnCells[k].push_back(row[k]);
    mColumns.resize(degree);
    // Each set gets the address of its cell list, so the lists are filled first and mColumnCells
    // keeps its size until the next Reset.
    for (std::size_t k = 0; k < degree; ++k) mColumns[k].Reset(&mColumnCells[k]);
    mBuiltFrom.assign(degree, 0);
    mPositions.clear();
    mGroups.clear();
    mProjections.clear();
    mOnlyKeyed = nullptr;
}

SubqueryRowSet::Answer SubqueryRowSet::Find(std::vector<I_ENode*> const& tested, RecID id,
                                            std::vector<I_Collator*> const& collators) {
    // A Mask has one bit a column, so wider rows go back to the caller; refusing degree 0 also
    // keeps Holds from dividing by a zero width.
    if (!mRows || tested.size() != mDegree || collators.size() != mDegree || mDegree == 0 || mDegree > 64)
        return Answer::kNotServed;
    using Place = ValueLookupSet::Place;
    // Every column is looked at, so that each is built for the reading its
    // tested value takes before the rows' positions are read.
    mProbe.assign(mDegree, 0);
    Mask unkeyed = 0, absent = 0;
    for (std::size_t k = 0; k < mDegree; ++k) {
        std::size_t at = 0;
        switch (mColumns[k].Where(tested[k], id, collators[k], at)) {
            case Place::kAt: mProbe[k] = static_cast<std::uint32_t>(at); break;
            case Place::kAbsent: absent |= Mask{1} << k; break;
            case Place::kNoKey: unkeyed |= Mask{1} << k; break;
            case Place::kNotServed: return Answer::kNotServed;
        }
    }
    // Positions taken from an earlier generation of a column cannot be compared with the probe
    // just read from the new one.
    bool stale = !mBuilt;
    for (std::size_t k = 0; k < mDegree && !stale; ++k) stale = mColumns[k].Generation() != mBuiltFrom[k];
    if (stale) Build();
    // Shifting by all 64 bits is undefined, so that degree has its own case; degree 2 gives binary
    // 11.
    Mask const all = mDegree == 64 ? ~Mask{0} : (Mask{1} << mDegree) - 1;
    // With a key on both sides of every pair no comparison is unknown, so one search decides.
    if (mOnlyKeyed && unkeyed == 0)
        return absent == 0 && Holds(*mOnlyKeyed, mDegree, all) ? Answer::kFound : Answer::kMissing;
    bool unknown = false;
    // Row (5, NULL) is in group 10 (binary). Tested (5, 7) leaves `on` = 01, and the fives agree:
    // unknown. Tested (6, 7), with 6 no key of the first column, has that bit in `absent`: the
    // group is skipped.
    for (auto const& [rowUnkeyed, rows] : mGroups) {
        // The pairs that can differ: the columns where both sides have keys.
        Mask const on = all & ~rowUnkeyed & ~unkeyed;
        // The tested value is no key of that column: every such row differs.
        if (on & absent) continue;
        bool const exact = rowUnkeyed == 0 && unkeyed == 0;
        if (exact && Holds(Projection(0, all), mDegree, all)) return Answer::kFound;
        // An unknown does not end the loop, as a later group may still hold an equal row. The test
        // of `on` == 0 goes first: no pair is left to differ, and Holds needs a width above 0.
        if (!exact && !unknown) unknown = on == 0 || Holds(Projection(rowUnkeyed, on), std::popcount(on), on);
    }
    return unknown ? Answer::kUnknown : Answer::kMissing;
}

bool SubqueryRowSet::Holds(std::vector<std::uint32_t> const& keys, std::size_t width, Mask on) const {
    // Packed in ascending column order, as Projection packs its keys.
    std::uint32_t probe[64];
    std::size_t n = 0;
    for (std::size_t k = 0; k < mDegree; ++k)
        if (on & (Mask{1} << k)) probe[n++] = mProbe[k];
    // The first row not below the probe, by halving.
    std::size_t lo = 0, hi = keys.size() / width;
    while (lo < hi) {
        std::size_t const mid = lo + (hi - lo) / 2;
        if (RowLess(keys.data() + mid * width, probe, width)) lo = mid + 1;
        else hi = mid;
    }
    return lo < keys.size() / width && std::equal(probe, probe + width, keys.begin() + lo * width);
}

std::vector<std::uint32_t> const& SubqueryRowSet::Projection(Mask unkeyed, Mask on) {
    // Map nodes stay put when others are added, so the references returned here, and mOnlyKeyed,
    // last until mProjections is cleared.
    auto [it, made] = mProjections.try_emplace({unkeyed, on});
    if (!made) return it->second;
    std::vector<std::size_t> const& rows = mGroups[unkeyed];
    std::size_t const width = std::popcount(on);
    std::vector<std::uint32_t> keys;
    keys.reserve(rows.size() * width);
    for (std::size_t r : rows)
        for (std::size_t k = 0; k < mDegree; ++k)
            if (on & (Mask{1} << k)) keys.push_back(mPositions[r * mDegree + k]);
    std::vector<std::size_t> order(rows.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return RowLess(keys.data() + a * width, keys.data() + b * width, width);
    });
    std::vector<std::uint32_t>& sorted = it->second;
    sorted.reserve(keys.size());
    for (std::size_t i : order) sorted.insert(sorted.end(), keys.begin() + i * width, keys.begin() + (i + 1) * width);
    return sorted;
}

void SubqueryRowSet::Build() {
    mBuilt = true;
    for (std::size_t k = 0; k < mDegree; ++k) mBuiltFrom[k] = mColumns[k].Generation();
    mGroups.clear();
    mProjections.clear();
    mOnlyKeyed = nullptr;
    std::size_t const rows = mRows->size();
    // The 0 of an unkeyed cell is a filler that is not compared: `on` leaves out the group's
    // unkeyed columns.
    mPositions.assign(rows * mDegree, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        Mask unkeyed = 0;
        for (std::size_t k = 0; k < mDegree; ++k) {
            std::size_t const at = mColumns[k].CellPosition(r);
            if (at == ValueLookupSet::kNoPosition) unkeyed |= Mask{1} << k;
            else mPositions[r * mDegree + k] = static_cast<std::uint32_t>(at);
        }
        mGroups[unkeyed].push_back(r);
    }
    Mask const all = mDegree == 64 ? ~Mask{0} : (Mask{1} << mDegree) - 1;
    mOnlyKeyed = mGroups.size() == 1 && mGroups.begin()->first == 0 ? &Projection(0, all) : nullptr;
}

}  // namespace orx::zsql
