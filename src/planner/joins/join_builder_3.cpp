/*
 * Extends the rows joined so far by one more table, writing new rows between BeginStep and EndStep
 * while the old ones are only read. Build finds the left table's column and picks a method by join
 * type; that method walks the old rows through ForEachRow, which leaves the current row in mRow
 * for the writing helpers. Without a judge a pair goes straight into the rows; with one it waits
 * in a batch until JudgePending passes or drops it. Finish has to close each method, since it
 * judges the last batch and then adds the rows an outer rule still owes.
 */
#include "planner/joins/join_builder_3.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_value_keys.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

Join_Builder_3::Join_Builder_3(JoinRows& rows, smart_ptr<JoinPair> pair)
    : mRows(rows), mPair(std::move(pair)), mRightOperand(mPair->mRight), mLeftRef(mPair->mLeft->mTableRef),
      mRightRef(mPair->mRight->mTableRef) {}

void Join_Builder_3::Build(Node_Explain* explain) {
    mLeftColumn = mRows.FindIndex(mLeftRef.get());
    // Thrown before BeginStep, so the rows are still untouched when the left table is not among
    // them.
    if (mLeftColumn == 0) throw xMethodError(0x9050B, "Join", "pairs");
    mRows.BeginStep();
    if (mJudge) {
        // For a judged step the sides to keep come from mKeeps, while the switch below goes by
        // mJoinType. The flags and the set must exist before the first pair is judged, because
        // JudgePending marks them.
        EJoinType const keeps = mPair->mKeeps;
        if (keeps == kJoin_LeftOuter || keeps == kJoin_FullOuter) mMet.assign(mRows.get_RowCount(), false);
        if ((keeps == kJoin_RightOuter || keeps == kJoin_FullOuter) && mRightOperand->mSelection)
            mMatched = mRightOperand->mSelection->MakeNewEmpty();
    }
    switch (mPair->mJoinType) {
        case kJoin_LeftOuter: DoLeftOuterJoin(explain); break;
        case kJoin_RightOuter: DoRightOuterJoin(explain); break;
        case kJoin_FullOuter: DoFullOuterJoin(explain); break;
        case kJoin_Inner: DoInnerJoin(explain); break;
        case kJoin_Cross: DoCrossJoin(explain); break;
        case kJoin_Filter: DoInnerJoinFilter(explain); break;
        default: break;
    }
    JudgePending();
    mRows.EndStep(mRightRef);
}

// The two vectors run in parallel: entry i pairs row number mPendingFrom[i], counted from 1, with
// record mPendingIds[i].
void Join_Builder_3::Pend(RecID from, RecID right) {
    mPendingFrom.push_back(from);
    mPendingIds.push_back(right);
    if (mPendingFrom.size() >= JoinRowJudge::kBatch) JudgePending();
}

void Join_Builder_3::JudgePending() {
    std::size_t const n = mPendingFrom.size();
    // Without a judge nothing is ever pending, since WriteWith then adds its rows directly.
    if (n == 0 || !mJudge) return;
    std::uint32_t const before = mRows.get_ColumnCount();
    std::uint32_t const width = before + 1;
    // The judge reads the batch as a flat array, so a different column count would shift every
    // record after the first row.
    if (mJudge->get_Columns() != width) throw xMethodError(0x9050B, "Join", "condition");
    std::vector<std::vector<RecID> const*> columns(before);
    for (std::uint32_t c = 0; c < before; ++c) columns[c] = &mRows.Column(c + 1);
    std::vector<RecID> rows(n * width);
    for (std::size_t i = 0; i < n; ++i) {
        RecID const from = mPendingFrom[i];
        // With two columns so far the width is 3: pair 5 starts at position 15, holds the old
        // row's records at 15 and 16 and the new record at 17. All values are copied before the
        // judge runs, so rows added in its callback do not disturb its input.
        RecID* row = rows.data() + i * width;
        for (std::uint32_t c = 0; c < before; ++c) row[c] = from ? (*columns[c])[from - 1] : 0;
        row[before] = mPendingIds[i];
    }
    mJudge->ForEachKept(rows.data(), static_cast<RecID>(n), before, [&](RecID i) {
        RecID const from = mPendingFrom[i];
        mRows.Add(from, mPendingIds[i]);
        // mMet is empty when the left side is not kept, so the size test also skips the marking in
        // that case.
        if (from != 0 && from <= mMet.size()) mMet[from - 1] = true;
        if (mMatched && mPendingIds[i] != 0) mMatched->Include(mPendingIds[i]);
    });
    mPendingFrom.clear();
    mPendingIds.clear();
}

// The last batch has to be judged first, or rows whose partner is still pending would count as
// unmet. With three old rows of which 1 and 3 were met, row 2 is added with record 0. These rows
// go past the judge, and the explain entry is finished last so that its count includes them.
void Join_Builder_3::Finish(JoinExplainStep& step, String const& action) {
    JudgePending();
    for (std::size_t row = 0; row < mMet.size(); ++row)
        if (!mMet[row]) mRows.Add(static_cast<RecID>(row + 1), 0);
    mMet.clear();
    // Still set only if WriteUnmatched has not run in this step; that call clears it, so the right
    // records without partner are not written twice.
    if (mMatched) WriteUnmatched(*mMatched);
    step.Finish(action, mRows.get_StepRowCount());
}

template <class F>
void Join_Builder_3::ForEachRow(F&& f) {
    // mRow counts from 0, while the rows are numbered from 1 when added, hence the mRow + 1 in
    // WriteWith. The record passed to f may be 0, where an earlier outer step found no partner.
    RecID const count = mRows.get_RowCount();
    for (mRow = 0; mRow < count; ++mRow) f(mRows.At(mLeftColumn, mRow));
}

smart_ptr<ArraySet> Join_Builder_3::Linked(RecID left) const {
    if (left == 0 || !mPair->mLink) return nullptr;
    smart_ptr<ArraySet> linked = mPair->mLink->FindLinked(left, mLeftRef->get_Table(), mRightRef->get_Table(),
                                                          mPair->mRecursion);
    // An empty set is turned into null, so the caller has one test for having no partner.
    return linked && !linked->get_IsEmpty() ? linked : nullptr;
}

// The search object is made at the first row and kept for the whole step. With a judge, true means
// only that partners were found: if all of them are dropped later, the row comes back through mMet
// in Finish.
bool Join_Builder_3::WriteLinked(Set const& right, Set* matched) {
    if (!mSearch) mSearch = std::make_unique<JoinSearch>(*mPair, mRows);
    return mSearch->ForEachPartner(mRow, right, [&](RecID r) {
        WriteWith(r);
        // A judged pair meets its record once it is kept.
        if (matched && !mJudge) matched->Include(r);
    });
}

void Join_Builder_3::WriteUnmatched(Set const& matched) {
    // A judged step's records are met by its pairs kept, all judged first.
    smart_ptr<Set> const met = mMatched;
    // The local pointer keeps the set alive after mMatched is cleared, even when `matched` refers
    // to that same set. Clearing must follow JudgePending, which still adds the last records met
    // through mMatched.
    if (met) {
        JudgePending();
        mMatched = nullptr;
    }
    smart_ptr<Set> rest = Difference(*mRightOperand->mSelection, met ? *met : matched);
    if (rest) ForEachInSet(*rest, [&](RecID r) { WriteAlone(r); });
}

void Join_Builder_3::DoInnerJoin_NestedLoops(Node_Explain* explain) {
    JoinExplainStep step(explain);
    // Without a right selection the step gives no rows, but Finish still runs.
    if (Set const* right = mRightOperand->mSelection.get())
        ForEachRow([&](RecID) { WriteLinked(*right); });
    String action = mPair->BuildExplainString();
    action << "(Nested Loops)";
    Finish(step, action);
}

void Join_Builder_3::DoLeftOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    Set const* right = mRightOperand->mSelection.get();
    if (!right) {
        AppendLeftSelection();
    } else {
        ForEachRow([&](RecID) {
            // A left join keeps every row: without a partner in the right
            // selection the row goes on with no record of the new table.
            if (!WriteLinked(*right)) WriteWith(0);
        });
    }
    Finish(step, mPair->BuildExplainString());
}

void Join_Builder_3::DoRightOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (Set const* right = mRightOperand->mSelection.get()) {
        smart_ptr<Set> matched = right->MakeNewEmpty();
        // For a judged step `matched` stays empty here, and WriteUnmatched uses mMatched in its
        // place.
        ForEachRow([&](RecID) { WriteLinked(*right, matched.get()); });
        WriteUnmatched(*matched);
    }
    AppendRightFilteredOutRecords();
    Finish(step, mPair->BuildExplainString());
}

void Join_Builder_3::DoFullOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    Set const* right = mRightOperand->mSelection.get();
    if (!right) {
        AppendLeftSelection();
    } else {
        smart_ptr<Set> matched = right->MakeNewEmpty();
        ForEachRow([&](RecID) {
            if (!WriteLinked(*right, matched.get())) WriteWith(0);
        });
        WriteUnmatched(*matched);
    }
    AppendRightFilteredOutRecords();
    Finish(step, mPair->BuildExplainString());
}

void Join_Builder_3::DoCrossJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    Set const* right = mRightOperand->mSelection.get();
    if (!right) {
        Finish(step, mPair->BuildExplainString());
        return;
    }
    JoinValueKeys keys;
    // A value may come from any table joined so far, so references are looked up among all
    // columns. If no keys can be built, each row meets each right record: 100 rows and 20 records
    // give 2000 pairs.
    if (!keys.Build(*mPair, mRightRef.get(), *right, [&](TableOrAlias const* ref) { return mRows.FindIndex(ref); })) {
        ForEachRow([&](RecID) { ForEachInSet(*right, [&](RecID r) { WriteWith(r); }); });
        Finish(step, mPair->BuildExplainString());
        return;
    }
    keys.NoteExact(*mPair);
    ForEachRow([&](RecID) {
        keys.ForEachPartner([&](std::uint32_t column) { return mRows.At(column, mRow); },
                            [&](RecID r) { WriteWith(r); });
    });
    String action = mPair->BuildExplainString();
    action << "(Hashed Values)";
    Finish(step, action);
}

void Join_Builder_3::DoInnerJoinFilter(Node_Explain* explain) {
    JoinExplainStep step(explain);
    // Its link pairs two records of a row; a key of several tables is no such pair.
    if (!mPair->mAlternates.empty()) throw xMethodError(0x9050B, "Join", "pairs");
    std::uint32_t rightColumn = mRows.FindIndex(mRightRef.get());
    if (rightColumn == 0) throw xMethodError(0x9050B, "Join", "pairs");
    RecID lastLeft = 0;
    smart_ptr<ArraySet> linked;
    ForEachRow([&](RecID l) {
        // Neighbouring rows with the same left record share one search: for linked records 7, 7,
        // 7, 9 the link is searched twice. The test for null covers the first row as well.
        if (l != lastLeft || !linked) {
            linked = Linked(l);
            lastLeft = l;
        }
        // A row with record 0 on either side is dropped, since a missing record is linked to
        // nothing.
        RecID r = mRows.At(rightColumn, mRow);
        // The new column repeats the right record, so it agrees with the
        // table reference appended for it.
        if (r != 0 && linked && linked->Contains(r)) WriteWith(r);
    });
    Finish(step, mPair->BuildExplainString());
}

void Join_Builder_3::AppendLeftSelection() {
    ForEachRow([&](RecID) { WriteWith(0); });
}

void Join_Builder_3::AppendRightFilteredOutRecords() {
    smart_ptr<BitSet> all =
        FilteredOutRecords(mRightRef.get(), mRightOperand->mSelection.get(), mRightOperand->mTable.get());
    // Null means there is nothing to bring back. The records are written alone and past the judge,
    // after the step's other right records.
    if (!all) return;
    ForEachInSet(*all, [&](RecID r) { WriteAlone(r); });
}

}  // namespace orx
