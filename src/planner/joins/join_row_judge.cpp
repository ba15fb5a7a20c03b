/*
 * Rows to be judged are first brought to the column layout of the judged table, by copying or,
 * where the columns already agree, as they stand. Their storage is then put under that table and
 * the condition is answered by the run, with the scan taking what the run leaves open, or
 * everything when there is no run. Calls share the table, its storage and the answer buffer, so
 * one must end before the next begins.
 */
#include "planner/joins/join_row_judge.h"

#include <algorithm>

namespace orx {

JoinRowJudge::JoinRowJudge(smart_ptr<Table_Join> table, smart_ptr<TableStorage_Join_Array> judged,
                           std::vector<std::uint32_t> at, smart_ptr<I_ENode> condition)
    : mTable(std::move(table)), mJudged(std::move(judged)), mAt(std::move(at)),
      mWidth(mJudged ? mJudged->get_ColumnCount() : 0) {
    // With a width of 2, mAt {1, 2} is in place; {2, 1}, or {1, 2} over a width of 3, needs the
    // copy.
    for (std::size_t j = 0; j < mAt.size(); ++j) mInPlace = mInPlace && mAt[j] == j + 1;
    mInPlace = mInPlace && mWidth == mAt.size();
    // Has to come before the scan is made, which moves the condition away.
    if (pMakeJoinRowsRun) mRun = pMakeJoinRowsRun(condition.get(), mWidth);
    mPlan = smart_ptr<Plan>(new Plan(smart_ptr<I_TableEx>(static_cast<I_TableEx*>(mTable.get()))));
    mScan = smart_ptr<PNode_Scan>(new PNode_Scan(mPlan, std::move(condition), true));
}

smart_ptr<BitSet> JoinRowJudge::Passing(RecID const* rows, RecID count) {
    if (count == 0 || !rows) return nullptr;
    tRowsJudged += count;
    std::size_t const columns = mAt.size();
    smart_ptr<ArraySet> items(new ArraySet(0));
    items->SetItemsCount(static_cast<RecID>(static_cast<std::uint64_t>(count) * mWidth));
    RecID* out = items->get_Items();
    // The items start as 0: a judged column no row names reads no record.
    for (RecID i = 0; i < count; ++i)
        for (std::size_t j = 0; j < columns; ++j)
            out[static_cast<std::size_t>(i) * mWidth + mAt[j] - 1] = rows[static_cast<std::size_t>(i) * columns + j];
    mJudged->SetRecords(items);
    return Judge(smart_ptr<I_TableStorage>(mJudged.get()), out, count);
}

smart_ptr<BitSet> JoinRowJudge::Judge(smart_ptr<I_TableStorage> storage, RecID const* rows, RecID count) {
    // Set on each call, since an in-place call leaves the caller's storage here.
    mTable->put_Storage(storage);
    if (!mRun || !rows) return mScan->Execute(nullptr, nullptr);
    // Answers of 1, 0 and -1 for three rows pass row 1, drop row 2 and leave row 3 to the scan.
    mHolds.resize(count);
    mRun->Answer(rows, count, mHolds.data());
    smart_ptr<BitSet> passing(new BitSet(count));
    smart_ptr<BitSet> left;
    for (RecID i = 0; i < count; ++i) {
        if (mHolds[i] > 0) {
            passing->Include(i + 1);
        } else if (mHolds[i] < 0) {
            // Made at the first undecided row, so null means no scan is needed.
            if (!left) left = smart_ptr<BitSet>(new BitSet(count));
            left->Include(i + 1);
        }
    }
    // The rows the run leaves go the row path, which reads them as it
    // reads every row (and raises its errors there).
    if (left)
        if (smart_ptr<BitSet> kept = mScan->Execute(left, nullptr)) passing->Union(*kept);
    return passing;
}

smart_ptr<BitSet> JoinRowJudge::Passing(smart_ptr<TableStorage_Join> const& rows) {
    auto* flat = dynamic_cast<TableStorage_Join_Array*>(rows.get());
    if (!flat || flat->get_RecordCount() == 0) return nullptr;
    if (!mInPlace) return Passing(flat->get_Rows() ? flat->get_Rows()->begin() : nullptr, flat->get_RecordCount());
    tRowsJudged += flat->get_RecordCount();
    return Judge(smart_ptr<I_TableStorage>(rows.get()), flat->get_Rows() ? flat->get_Rows()->begin() : nullptr,
                 flat->get_RecordCount());
}

}  // namespace orx
