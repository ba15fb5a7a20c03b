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
    if (mLeftColumn == 0) throw xMethodError(0x9050B, "Join", "pairs");
    mRows.BeginStep();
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

void Join_Builder_3::Pend(RecID from, RecID right) {
    // A batch's rows are judged together: the condition is asked of a few
    // thousand at once, and no more of those it turns away are held.
    constexpr std::size_t kBatch = 2048;
    mPendingFrom.push_back(from);
    mPendingIds.push_back(right);
    if (mPendingFrom.size() >= kBatch) JudgePending();
}

void Join_Builder_3::JudgePending() {
    std::size_t const n = mPendingFrom.size();
    if (n == 0 || !mJudge) return;
    std::uint32_t const before = mRows.get_ColumnCount();
    std::uint32_t const width = before + 1;
    if (mJudge->get_Columns() != width) throw xMethodError(0x9050B, "Join", "condition");
    std::vector<std::vector<RecID> const*> columns(before);
    for (std::uint32_t c = 0; c < before; ++c) columns[c] = &mRows.Column(c + 1);
    std::vector<RecID> rows(n * width);
    std::vector<bool> judged(n);
    for (std::size_t i = 0; i < n; ++i) {
        RecID const from = mPendingFrom[i];
        RecID* row = rows.data() + i * width;
        bool left = false;
        for (std::uint32_t c = 0; c < before; ++c) {
            row[c] = from ? (*columns[c])[from - 1] : 0;
            left = left || row[c] != 0;
        }
        row[before] = mPendingIds[i];
        judged[i] = left && mPendingIds[i] != 0;
    }
    smart_ptr<BitSet> passing = mJudge->Passing(rows.data(), static_cast<RecID>(n));
    for (std::size_t i = 0; i < n; ++i)
        if (!judged[i] || (passing && passing->Contains(static_cast<RecID>(i + 1))))
            mRows.Add(mPendingFrom[i], mPendingIds[i]);
    mPendingFrom.clear();
    mPendingIds.clear();
}

template <class F>
void Join_Builder_3::ForEachRow(F&& f) {
    RecID const count = mRows.get_RowCount();
    for (mRow = 0; mRow < count; ++mRow) f(mRows.At(mLeftColumn, mRow));
}

smart_ptr<ArraySet> Join_Builder_3::Linked(RecID left) const {
    if (left == 0 || !mPair->mLink) return nullptr;
    smart_ptr<ArraySet> linked = mPair->mLink->FindLinked(left, mLeftRef->get_Table(), mRightRef->get_Table(),
                                                          mPair->mRecursion);
    return linked && !linked->get_IsEmpty() ? linked : nullptr;
}

bool Join_Builder_3::WriteLinked(Set const& right, Set* matched) {
    if (!mSearch) mSearch = std::make_unique<JoinSearch>(*mPair, mRows);
    return mSearch->ForEachPartner(mRow, right, [&](RecID r) {
        WriteWith(r);
        if (matched) matched->Include(r);
    });
}

void Join_Builder_3::WriteUnmatched(Set const& matched) {
    smart_ptr<Set> rest = Difference(*mRightOperand->mSelection, matched);
    if (rest) ForEachInSet(*rest, [&](RecID r) { WriteAlone(r); });
}

void Join_Builder_3::DoInnerJoin_NestedLoops(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (Set const* right = mRightOperand->mSelection.get())
        ForEachRow([&](RecID) { WriteLinked(*right); });
    String action = mPair->BuildExplainString();
    action << "(Nested Loops)";
    step.Finish(action, mRows.get_RowCount());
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
    step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
}

void Join_Builder_3::DoRightOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (Set const* right = mRightOperand->mSelection.get()) {
        smart_ptr<Set> matched = right->MakeNewEmpty();
        ForEachRow([&](RecID) { WriteLinked(*right, matched.get()); });
        WriteUnmatched(*matched);
    }
    AppendRightFilteredOutRecords();
    step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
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
    step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
}

void Join_Builder_3::DoCrossJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    Set const* right = mRightOperand->mSelection.get();
    if (!right) {
        step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
        return;
    }
    JoinValueKeys keys;
    if (!keys.Build(*mPair, mRightRef.get(), *right, [&](TableOrAlias const* ref) { return mRows.FindIndex(ref); })) {
        ForEachRow([&](RecID) { ForEachInSet(*right, [&](RecID r) { WriteWith(r); }); });
        step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
        return;
    }
    keys.NoteExact(*mPair);
    ForEachRow([&](RecID) {
        keys.ForEachPartner([&](std::uint32_t column) { return mRows.At(column, mRow); },
                            [&](RecID r) { WriteWith(r); });
    });
    String action = mPair->BuildExplainString();
    action << "(Hashed Values)";
    step.Finish(action, mRows.get_RowCount());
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
        if (l != lastLeft || !linked) {
            linked = Linked(l);
            lastLeft = l;
        }
        RecID r = mRows.At(rightColumn, mRow);
        // The new column repeats the right record, so it agrees with the
        // table reference appended for it.
        if (r != 0 && linked && linked->Contains(r)) WriteWith(r);
    });
    step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
}

void Join_Builder_3::AppendLeftSelection() {
    ForEachRow([&](RecID) { WriteWith(0); });
}

void Join_Builder_3::AppendRightFilteredOutRecords() {
    smart_ptr<BitSet> all =
        FilteredOutRecords(mRightRef.get(), mRightOperand->mSelection.get(), mRightOperand->mTable.get());
    if (!all) return;
    ForEachInSet(*all, [&](RecID r) { WriteAlone(r); });
}

}  // namespace orx
