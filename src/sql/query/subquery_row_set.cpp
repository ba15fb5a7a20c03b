#include "sql/query/subquery_row_set.h"

#include <algorithm>
#include <numeric>

namespace orx::zsql {

void SubqueryRowSet::Reset(std::vector<Row> const* rows, std::size_t degree) {
    mRows = rows;
    mDegree = degree;
    mBuilt = false;
    mColumnCells.assign(degree, {});
    for (auto& cells : mColumnCells) cells.reserve(rows->size());
    for (Row const& row : *rows)
        for (std::size_t k = 0; k < degree; ++k) mColumnCells[k].push_back(row[k]);
    mColumns.resize(degree);
    for (std::size_t k = 0; k < degree; ++k) mColumns[k].Reset(&mColumnCells[k]);
    mBuiltFrom.assign(degree, 0);
    mKeys.clear();
    mOthers.clear();
}

SubqueryRowSet::Answer SubqueryRowSet::Find(std::vector<I_ENode*> const& tested, RecID id, I_Collator* collator) {
    if (!mRows || tested.size() != mDegree || mDegree == 0) return Answer::kNotServed;
    using Place = SubqueryValueSet::Place;
    // Every column is looked at, so that each is built for the reading its
    // tested value takes before the rows' positions are read.
    mProbe.resize(mDegree);
    bool absent = false;
    for (std::size_t k = 0; k < mDegree; ++k) {
        std::size_t at = 0;
        switch (mColumns[k].Where(tested[k], id, collator, at)) {
            case Place::kAt: mProbe[k] = static_cast<std::uint32_t>(at); break;
            case Place::kAbsent: absent = true; break;
            case Place::kNoKey:
            case Place::kNotServed: return Answer::kNotServed;
        }
    }
    bool stale = !mBuilt;
    for (std::size_t k = 0; k < mDegree && !stale; ++k) stale = mColumns[k].Generation() != mBuiltFrom[k];
    if (stale) Build();
    if (absent) return Answer::kMissing;
    std::size_t const count = mKeys.size() / mDegree;
    auto rowLess = [this](std::size_t row, std::vector<std::uint32_t> const& probe) {
        auto const* keys = mKeys.data() + row * mDegree;
        return std::lexicographical_compare(keys, keys + mDegree, probe.begin(), probe.end());
    };
    // The first row not below the probe, by halving.
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        std::size_t const mid = lo + (hi - lo) / 2;
        if (rowLess(mid, mProbe)) lo = mid + 1;
        else hi = mid;
    }
    if (lo < count && std::equal(mProbe.begin(), mProbe.end(), mKeys.begin() + lo * mDegree)) return Answer::kFound;
    return Answer::kMissing;
}

void SubqueryRowSet::Build() {
    mBuilt = true;
    for (std::size_t k = 0; k < mDegree; ++k) mBuiltFrom[k] = mColumns[k].Generation();
    mKeys.clear();
    mOthers.clear();
    std::vector<std::uint32_t> keys;
    std::size_t const rows = mRows->size();
    keys.reserve(rows * mDegree);
    for (std::size_t r = 0; r < rows; ++r) {
        std::size_t const start = keys.size();
        bool keyed = true;
        for (std::size_t k = 0; k < mDegree && keyed; ++k) {
            std::size_t const at = mColumns[k].CellPosition(r);
            if (at == SubqueryValueSet::kNoPosition) keyed = false;
            else keys.push_back(static_cast<std::uint32_t>(at));
        }
        if (!keyed) {
            keys.resize(start);
            mOthers.push_back(r);
        }
    }
    std::size_t const count = keys.size() / mDegree;
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        auto const* ka = keys.data() + a * mDegree;
        auto const* kb = keys.data() + b * mDegree;
        return std::lexicographical_compare(ka, ka + mDegree, kb, kb + mDegree);
    });
    mKeys.reserve(keys.size());
    for (std::size_t i : order) mKeys.insert(mKeys.end(), keys.begin() + i * mDegree, keys.begin() + (i + 1) * mDegree);
}

}  // namespace orx::zsql
