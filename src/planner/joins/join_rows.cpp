#include "planner/joins/join_rows.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"

namespace orx {

JoinRows::JoinRows(smart_ptr<TableStorage_Join_Array> base)
    : mBase(std::move(base)), mBaseColumns(mBase->get_ColumnCount()), mBaseRows(mBase->get_RecordCount()),
      mTables(mBase->get_OriginalTablesOrder()) {
    if (!mTables || mTables->size() < mBaseColumns) throw xMethodError(0x9050B, "Join", "input");
    // The steps append to a list of the base's columns alone.
    if (mTables->size() != mBaseColumns)
        mTables = std::make_shared<TableOrAliasList>(mTables->begin(), mTables->begin() + mBaseColumns);
    // The first of a table's columns answers for it, as the storage's search does.
    for (std::size_t i = 0; i < mTables->size() && i < mBaseColumns; ++i)
        mColumnOf.emplace((*mTables)[i].get(), static_cast<std::uint32_t>(i + 1));
    mCarried.resize(mBaseColumns);
}

std::uint32_t JoinRows::FindIndex(TableOrAlias const* table) const {
    auto it = mColumnOf.find(table);
    return it == mColumnOf.end() ? 0 : it->second;
}

std::vector<RecID> const& JoinRows::Column(std::uint32_t column) {
    Carried& carried = mCarried.at(column - 1);
    if (carried.made && carried.level == mLevels.size()) return carried.ids;
    if (!carried.made) {
        carried.made = true;
        if (column <= mBaseColumns) {
            carried.level = 0;
            carried.ids.resize(mBaseRows);
            for (RecID r = 0; r < mBaseRows; ++r) carried.ids[r] = mBase->GetRowColumn(r, column - 1);
        } else {
            carried.level = column - mBaseColumns;
            carried.ids = mLevels[carried.level - 1].ids;
        }
    }
    // Through the later steps that changed the rows; the others keep them.
    auto const since = static_cast<std::size_t>(std::upper_bound(mChanged.begin(), mChanged.end(), carried.level) -
                                                mChanged.begin());
    std::size_t const last = mChanged.size();
    if (since < last) {
        RecID const rows = get_RowCount();
        std::vector<RecID> next(rows);
        for (RecID r = 0; r < rows; ++r) {
            RecID const back = RowBack(last, r + 1, since);
            next[r] = back ? carried.ids[back - 1] : 0;
        }
        carried.ids = std::move(next);
    }
    carried.level = mLevels.size();
    return carried.ids;
}

RecID JoinRows::Jump(std::size_t a, RecID row) const {
    if (row == 0) return 0;
    Level const& level = ChangedLevel(a);
    return mJumpTo[a] + 1 == a ? level.from[row - 1] : level.jump[row - 1];
}

RecID JoinRows::RowBack(std::size_t a, RecID row, std::size_t to) const {
    while (a > to && row != 0) {
        if (mJumpTo[a] >= to) {
            row = Jump(a, row);
            a = mJumpTo[a];
        } else {
            row = ChangedLevel(a).from[row - 1];
            --a;
        }
    }
    return row;
}

void JoinRows::BeginStep() {
    mNext = Level();
    mNext.ids.reserve(get_RowCount());
    mNext.from.reserve(get_RowCount());
}

void JoinRows::EndStep(smart_ptr<TableOrAlias> table) {
    RecID const rows = get_RowCount();
    bool same = mNext.from.size() == rows;
    for (std::size_t r = 0; same && r < mNext.from.size(); ++r) same = mNext.from[r] == r + 1;
    if (same) {
        std::vector<RecID>().swap(mNext.from);
    } else {
        mChanged.push_back(mLevels.size() + 1);
    }
    mLevels.push_back(std::move(mNext));
    if (!same) {
        // The a-th changed level jumps to its parent's jump's jump where the
        // parent's jump is as long as that one, else to its parent: any
        // level back is then a few jumps away.
        std::size_t const a = mChanged.size(), parent = a - 1;
        std::size_t to = parent;
        if (parent >= 1 && parent - mJumpTo[parent] == mJumpTo[parent] - mJumpTo[mJumpTo[parent]])
            to = mJumpTo[mJumpTo[parent]];
        mJumpTo.push_back(to);
        if (to != parent) {
            Level& level = mLevels.back();
            level.jump.resize(level.from.size());
            for (std::size_t r = 0; r < level.from.size(); ++r)
                level.jump[r] = Jump(mJumpTo[parent], Jump(parent, level.from[r]));
        }
    }
    mNext = Level();
    std::uint32_t const column = get_ColumnCount();
    mColumnOf.emplace(table.get(), column);
    mTables->push_back(std::move(table));
    mCarried.emplace_back();
}

smart_ptr<TableStorage_Join_Array> JoinRows::Flatten() const {
    std::uint32_t const columns = get_ColumnCount();
    RecID const rows = get_RowCount();
    smart_ptr<TableStorage_Join_Array> flat(new TableStorage_Join_Array(mBase->get_Table(), columns));
    flat->put_OriginalTablesOrder(mTables);
    smart_ptr<ArraySet> items(new ArraySet(0));
    items->SetItemsCount(static_cast<RecID>(static_cast<std::uint64_t>(rows) * columns));
    RecID* out = items->get_Items();
    // Each row from its last step back to the base, a record a step.
    for (RecID r = 0; r < rows; ++r) {
        RecID* row = out + static_cast<std::size_t>(r) * columns;
        RecID at = r + 1;  // the row (from 1) of the level walked; 0: none
        for (std::size_t level = mLevels.size(); level > 0 && at != 0; --level) {
            Level const& step = mLevels[level - 1];
            row[mBaseColumns + level - 1] = step.ids[at - 1];
            if (!step.from.empty()) at = step.from[at - 1];
        }
        // The items start as 0, the columns of no row included.
        if (at != 0)
            for (std::uint32_t c = 0; c < mBaseColumns; ++c) row[c] = mBase->GetRowColumn(at - 1, c);
    }
    flat->SetRecords(items);
    return flat;
}

}  // namespace orx
