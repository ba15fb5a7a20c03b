#include "planner/joins/join_builder_3.h"

#include <algorithm>

#include "kernel/errors/exceptions.h"
#include "planner/joins/join_explain_step.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

Join_Builder_3::Join_Builder_3(smart_ptr<TableStorage_Join> input, smart_ptr<JoinPair> pair)
    : mInput(dynamic_cast<TableStorage_Join_Array*>(input.get())), mPair(std::move(pair)),
      mRightOperand(mPair->mRight), mLeftRef(mPair->mLeft->mTableRef), mRightRef(mPair->mRight->mTableRef) {}

void Join_Builder_3::Build(Node_Explain* explain) {
    if (!mInput) throw xMethodError(0x9050B, "Join", "input");
    mLeftColumn = mInput->FindIndex(mLeftRef.get());
    if (mLeftColumn == 0) throw xMethodError(0x9050B, "Join", "pairs");
    mOutput = smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(*mInput));
    mRow.assign(mOutput->get_ColumnCount(), 0);
    switch (mPair->mJoinType) {
        case kJoin_LeftOuter: DoLeftOuterJoin(explain); break;
        case kJoin_RightOuter: DoRightOuterJoin(explain); break;
        case kJoin_FullOuter: DoFullOuterJoin(explain); break;
        case kJoin_Inner: DoInnerJoin(explain); break;
        case kJoin_Cross: DoCrossJoin(explain); break;
        case kJoin_Filter: DoInnerJoinFilter(explain); break;
        default: break;
    }
    mOutput->AppendOriginalTable(mRightRef);
}

template <class F>
void Join_Builder_3::ForEachRow(F&& f) {
    RecID count = mInput->get_RecordCount();
    if (count == 0 || mInput->First() == 0) return;
    for (RecID n = 1; n <= count; ++n) {
        mInput->Read(mRow.data());
        f(mRow[mLeftColumn - 1]);
        mInput->Next();
    }
}

smart_ptr<ArraySet> Join_Builder_3::Linked(RecID left) const {
    if (left == 0 || !mPair->mLink) return nullptr;
    smart_ptr<ArraySet> linked = mPair->mLink->FindLinked(left, mLeftRef->get_Table(), mRightRef->get_Table(),
                                                          mPair->mRecursion);
    return linked && !linked->get_IsEmpty() ? linked : nullptr;
}

JoinKeyProbe* Join_Builder_3::Probe(Set const& right) {
    if (mProbed != &right) {
        mProbed = &right;
        mProbe = nullptr;
        I_TableEx const* from = mLeftRef->get_Table();
        I_TableEx const* to = mRightRef->get_Table();
        if (mInput->get_RecordCount() > 1 && JoinKeyProbe::Serves(mPair->mLink.get(), from, to)) {
            // The keys are sorted from the smaller side: the rows' records
            // of the left table or the right selection.
            smart_ptr<ArraySet> driving = mInput->GetColumn(mLeftColumn);
            RecID* ids = driving->get_Items();
            RecID* end = ids + driving->get_Count();
            std::sort(ids, end);
            end = std::unique(ids, end);
            // Record 0 (an earlier outer row's missing side) meets nothing,
            // and would end the walk of the set.
            if (ids != end && *ids == 0) ++ids;
            auto const distinct = static_cast<RecID>(end - ids);
            if (distinct < right.get_Count()) {
                smart_ptr<ArraySet> records(new ArraySet(ids, distinct));
                mProbe = JoinKeyProbe::MakeFromDriving(mPair->mLink.get(), from, to, *records, right);
            } else {
                mProbe = JoinKeyProbe::Make(mPair->mLink.get(), from, to, right);
            }
        }
    }
    return mProbe.get();
}

bool Join_Builder_3::WriteLinked(RecID left, Set const& right, Set* matched) {
    if (JoinKeyProbe* probe = Probe(right)) {
        RecID const* first = nullptr;
        RecID const* last = nullptr;
        if (!probe->Find(left, first, last)) return false;
        for (; first != last; ++first) {
            WriteWith(*first);
            if (matched) matched->Include(*first);
        }
        return true;
    }
    smart_ptr<ArraySet> linked = Linked(left);
    if (!linked) return false;
    bool written = false;
    for (RecID r : *linked)
        if (right.Contains(r)) {
            WriteWith(r);
            if (matched) matched->Include(r);
            written = true;
        }
    return written;
}

void Join_Builder_3::WriteUnmatched(Set const& matched) {
    std::fill(mRow.begin(), mRow.end(), 0);
    smart_ptr<Set> rest = Difference(*mRightOperand->mSelection, matched);
    if (rest) ForEachInSet(*rest, [&](RecID r) { WriteWith(r); });
}

void Join_Builder_3::DoInnerJoin_NestedLoops(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (Set const* right = mRightOperand->mSelection.get())
        ForEachRow([&](RecID l) { WriteLinked(l, *right); });
    String action = mPair->BuildExplainString();
    action << "(Nested Loops)";
    step.Finish(action, mInput->get_RecordCount());
}

void Join_Builder_3::DoLeftOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    Set const* right = mRightOperand->mSelection.get();
    if (!right) {
        AppendLeftSelection();
    } else {
        ForEachRow([&](RecID l) {
            // A left join keeps every row: without a partner in the right
            // selection the row goes on with no record of the new table.
            if (!WriteLinked(l, *right)) WriteWith(0);
        });
    }
    step.Finish(mPair->BuildExplainString(), mInput->get_RecordCount());
}

void Join_Builder_3::DoRightOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (Set const* right = mRightOperand->mSelection.get()) {
        smart_ptr<Set> matched = right->MakeNewEmpty();
        ForEachRow([&](RecID l) { WriteLinked(l, *right, matched.get()); });
        WriteUnmatched(*matched);
    }
    AppendRightFilteredOutRecords();
    step.Finish(mPair->BuildExplainString(), mInput->get_RecordCount());
}

void Join_Builder_3::DoFullOuterJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    Set const* right = mRightOperand->mSelection.get();
    if (!right) {
        AppendLeftSelection();
    } else {
        smart_ptr<Set> matched = right->MakeNewEmpty();
        ForEachRow([&](RecID l) {
            if (!WriteLinked(l, *right, matched.get())) WriteWith(0);
        });
        WriteUnmatched(*matched);
    }
    AppendRightFilteredOutRecords();
    step.Finish(mPair->BuildExplainString(), mInput->get_RecordCount());
}

void Join_Builder_3::DoCrossJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (Set const* right = mRightOperand->mSelection.get())
        ForEachRow([&](RecID) { ForEachInSet(*right, [&](RecID r) { WriteWith(r); }); });
    step.Finish(mPair->BuildExplainString(), mInput->get_RecordCount());
}

void Join_Builder_3::DoInnerJoinFilter(Node_Explain* explain) {
    JoinExplainStep step(explain);
    std::uint32_t rightColumn = mInput->FindIndex(mRightRef.get());
    if (rightColumn == 0) throw xMethodError(0x9050B, "Join", "pairs");
    RecID lastLeft = 0;
    smart_ptr<ArraySet> linked;
    ForEachRow([&](RecID l) {
        if (l != lastLeft || !linked) {
            linked = Linked(l);
            lastLeft = l;
        }
        RecID r = mRow[rightColumn - 1];
        // The new column repeats the right record, so it agrees with the
        // table reference appended for it.
        if (r != 0 && linked && linked->Contains(r)) WriteWith(r);
    });
    step.Finish(mPair->BuildExplainString(), mInput->get_RecordCount());
}

void Join_Builder_3::AppendLeftSelection() {
    ForEachRow([&](RecID) { WriteWith(0); });
}

void Join_Builder_3::AppendRightFilteredOutRecords() {
    smart_ptr<BitSet> all =
        FilteredOutRecords(mRightRef.get(), mRightOperand->mSelection.get(), mRightOperand->mTable.get());
    if (!all) return;
    std::fill(mRow.begin(), mRow.end(), 0);
    ForEachInSet(*all, [&](RecID r) { WriteWith(r); });
}

}  // namespace orx
