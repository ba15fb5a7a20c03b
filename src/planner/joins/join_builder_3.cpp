#include "planner/joins/join_builder_3.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_expression_keys.h"
#include "planner/joins/join_row_value.h"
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
    mRows.EndStep(mRightRef);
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
    auto everyPair = [&] { ForEachInSet(*right, [&](RecID r) { WriteWith(r); }); };
    // The key over an earlier table of the rows, the other over the joined one.
    I_ENode* earlierKey = nullptr;
    I_ENode* rightKey = nullptr;
    std::uint32_t column = 0;
    for (auto const& earlier : mPair->mKeyTables)
        if (column == 0 && mPair->KeysFrom(earlier.get(), mRightRef.get(), earlierKey, rightKey))
            column = mRows.FindIndex(earlier.get());
    JoinExpressionKeys keys(mPair->mKeyReading, mPair->mKeyCollator, mPair->mKeyValues[0].get(), mPair->mKeyValues[1].get());
    if (column == 0 || !keys.Build(*rightKey, *right)) {
        ForEachRow([&](RecID) { everyPair(); });
        step.Finish(mPair->BuildExplainString(), mRows.get_RowCount());
        return;
    }
    String action = mPair->BuildExplainString();
    action << "(Hashed Values)";
    if (!mPair->mKeyEarlierTables.empty()) {
        // The earlier key reads several tables of the rows so far: its
        // value is computed once a row, over its records there (a missing
        // one NULL, as the ON reads it).
        JoinRowValue value(*earlierKey, mPair->mKeyEarlierTables, [&](TableOrAlias const* ref) {
            std::uint32_t const at = mRows.FindIndex(ref);
            return at == 0 ? JoinRowValue::kNoColumn : std::size_t{at};
        });
        if (!value.get_Placed()) throw xMethodError(0x9050B, "Join", "pairs");
        ForEachRow([&](RecID) {
            value.Bind([&](std::size_t at) { return mRows.At(static_cast<std::uint32_t>(at), mRow); });
            if (std::vector<RecID> const* partners = keys.Find(*earlierKey, 0))
                for (RecID r : *partners) WriteWith(r);
        });
        step.Finish(action, mRows.get_RowCount());
        return;
    }
    // A record an outer step left missing reads NULL in the ON: a key that
    // is NULL then meets nothing; one that is not (COALESCE(x.v, 0)) meets
    // the records its value over NULLs keys.
    std::vector<RecID> const* const missingPartners = keys.FindOverMissing(*earlierKey);
    ForEachRow([&](RecID) {
        RecID const l = mRows.At(column, mRow);
        if (l == 0) {
            if (missingPartners)
                for (RecID r : *missingPartners) WriteWith(r);
            return;
        }
        if (std::vector<RecID> const* partners = keys.Find(*earlierKey, l))
            for (RecID r : *partners) WriteWith(r);
    });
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
