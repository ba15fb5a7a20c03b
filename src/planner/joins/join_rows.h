// JoinRows: the rows of a run of join steps, each step extending the rows
// of the one before. A step's rows are kept as what it adds, never as a copy
// of what it extends: for each row, the row of the step before it extends
// (0: a row of zeros, an outer join's record without partner) and the record
// of the step's table. A step that extends each row once, in order, keeps
// nothing but its records. So n steps over r rows cost n * r, where writing
// every row out whole cost n * n / 2 * r.
//
// A step reads the records of a column (the left side of its link) over
// the rows so far: a column is carried to them from the step that wrote it
// through the steps since that changed the rows, and remembered there. A
// row of a step that changed the rows also knows its row some steps back
// (skew-binary jumps over those steps), so that a column written many such
// steps before is carried in a few jumps a row, not a pass a step: n steps
// each reading a column of a table joined long before cost n log n, not
// n * n / 2.
// Flatten writes the rows out whole once, as the join storage of one flat
// array the rest of the join reads.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "storage/tables/table_storage_join.h"

namespace orx {

class JoinRows {
public:
    // The rows so far are the base's (read, never changed); its list of
    // joined tables is shared and each step's table appended to it.
    explicit JoinRows(smart_ptr<TableStorage_Join_Array> base);

    std::uint32_t get_ColumnCount() const { return mBaseColumns + static_cast<std::uint32_t>(mLevels.size()); }
    RecID get_RowCount() const { return mLevels.empty() ? mBaseRows : static_cast<RecID>(mLevels.back().ids.size()); }
    // The tables of the columns so far, in column order.
    TableOrAliasList const& get_Tables() const { return *mTables; }
    // The first column (from 1) of the table; 0 when it has none.
    std::uint32_t FindIndex(TableOrAlias const* table) const;
    // The records of a column (from 1) over the rows so far, one a row.
    std::vector<RecID> const& Column(std::uint32_t column);
    // The record of a column (from 1) in a row (from 0) so far.
    RecID At(std::uint32_t column, RecID row) { return Column(column)[row]; }

    // A step writes its rows between Begin and End, reading the rows so far
    // meanwhile: each the row so far `from` (from 1; 0: no row, its columns
    // 0) with the record `id` of the step's table.
    void BeginStep();
    void Add(RecID from, RecID id) {
        mNext.from.push_back(from);
        mNext.ids.push_back(id);
    }
    void EndStep(smart_ptr<TableOrAlias> table);
    // The rows the step has written so far.
    RecID get_StepRowCount() const { return static_cast<RecID>(mNext.ids.size()); }

    // The rows so far, whole, in a storage of their own.
    smart_ptr<TableStorage_Join_Array> Flatten() const;

private:
    struct Level {
        std::vector<RecID> from;  // empty when row r extends row r + 1 of the step before, every row
        std::vector<RecID> ids;
        // Where `from` is not empty and the level's jump reaches further
        // than the step before: each row's row at that level (see mJumpTo).
        std::vector<RecID> jump;
    };
    // A column's records over the rows of the steps up to `level` (0: the base).
    struct Carried {
        std::size_t level = 0;
        bool made = false;
        std::vector<RecID> ids;
    };

    smart_ptr<TableStorage_Join_Array> mBase;
    std::uint32_t mBaseColumns;
    RecID mBaseRows;
    std::shared_ptr<TableOrAliasList> mTables;
    std::unordered_map<TableOrAlias const*, std::uint32_t> mColumnOf;
    std::vector<Level> mLevels;
    // The levels (from 1) whose rows are not those of the level before, ascending.
    std::vector<std::size_t> mChanged;
    // For the a-th of those (from 1; 0: the base), the one before it whose
    // rows its jumps reach (a - 1 where it has no jumps of its own).
    std::vector<std::size_t> mJumpTo{0};
    // The row (from 1; 0: none) of the row at the a-th changed level that
    // the `to`-th (to <= a) has.
    RecID RowBack(std::size_t a, RecID row, std::size_t to) const;
    // One jump of the row at the a-th changed level.
    RecID Jump(std::size_t a, RecID row) const;
    Level const& ChangedLevel(std::size_t a) const { return mLevels[mChanged[a - 1] - 1]; }
    std::vector<Carried> mCarried;
    Level mNext;
};

}  // namespace orx
