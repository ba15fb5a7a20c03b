// The outer joins of two tables: the matched pairs as an inner join finds
// them, and a row with 0 on the other side for each record of a preserved
// side without a partner in the other selection. The records a side's
// narrowing condition took out of its table come back once, as rows
// without partner, the first time an outer join meets that table.
#include "indexes/i_index.h"
#include "planner/joins/join_builder_2.h"
#include "planner/joins/join_explain_step.h"
#include "zshared/containers/set_algebra.h"

namespace orx {

// ---- rows without partner ------------------------------------------------------

void Join_Builder_2::AppendLeftSelection(Set const* set) {
    // A null set adds no rows, so callers need not test for one.
    if (set) ForEachInSet(*set, [&](RecID l) { Add(l, 0); });
}

void Join_Builder_2::AppendRightSelection(Set const* set) {
    if (set) ForEachInSet(*set, [&](RecID r) { Add(0, r); });
}

smart_ptr<Set> Join_Builder_2::FilteredOut(JoinOperand const& side) {
    smart_ptr<BitSet> out = FilteredOutRecords(side.mTableRef.get(), side.mSelection.get(), side.mTable.get());
    return smart_ptr<Set>(out.get());
}

// The temporary smart_ptr lives until the whole expression ends, which keeps the raw pointer valid
// while the rows are added.
void Join_Builder_2::AppendLeftFilteredOutRecords() { AppendLeftSelection(FilteredOut(*mLeft).get()); }

void Join_Builder_2::AppendRightFilteredOutRecords() { AppendRightSelection(FilteredOut(*mRight).get()); }

// Marks both tables, including a side whose filtered-out records this join did not append. The
// entries call it last, after their appends, and also when there was nothing to join.
void Join_Builder_2::SetNoRestoreFlags() {
    if (mLeft->mTableRef) mLeft->mTableRef->put_NoRestore(true);
    if (mRight->mTableRef) mRight->mTableRef->put_NoRestore(true);
}

// `matched` must hold each right record that already has a pair; one missing from it would come
// out again beside 0.
void Join_Builder_2::AppendUnmatchedRight(Set const& matched) {
    smart_ptr<Set> rest = Difference(*mRightSelection, matched);
    AppendRightSelection(rest.get());
}

// The entries take 2 as the merge and any other answer as nested loops, so a link of kind 2 is not
// merged here.
std::uint32_t Join_Builder_2::ChooseOuterJoinAlg() {
    if (mLink && mLink->get_Kind() == 2) return 1;
    return ChooseInnerJoinAlg();
}

// ---- entries ---------------------------------------------------------------------

void Join_Builder_2::DoLeftOuterJoin(Node_Explain* explain) {
    // A null left selection gives no rows at all, while a null right one leaves each selected left
    // record beside 0.
    if (mLeftSelection) {
        if (!mRightSelection)
            AppendLeftSelection(mLeftSelection.get());
        else if (ChooseOuterJoinAlg() == 2)
            DoLeftOuterJoin_IndexedSortMerge(explain);
        else
            DoLeftOuterJoin_IndexedSearch(explain);
        // These records lie outside mLeftSelection, so none of the branches above has given them a
        // row.
        AppendLeftFilteredOutRecords();
    }
    SetNoRestoreFlags();
}

void Join_Builder_2::DoRightOuterJoin(Node_Explain* explain) {
    if (mRightSelection) {
        if (!mLeftSelection)
            AppendRightSelection(mRightSelection.get());
        else if (ChooseOuterJoinAlg() == 2)
            DoRightOuterJoin_IndexedSortMerge(explain);
        else
            DoRightOuterJoin_IndexedSearch(explain);
        AppendRightFilteredOutRecords();
    }
    SetNoRestoreFlags();
}

void Join_Builder_2::DoFullOuterJoin(Node_Explain* explain) {
    // Both sides are preserved, so one selection is enough to give rows. With both present the
    // join goes straight to nested loops, without asking ChooseOuterJoinAlg.
    if (mLeftSelection || mRightSelection) {
        if (!mLeftSelection)
            AppendRightSelection(mRightSelection.get());
        else if (!mRightSelection)
            AppendLeftSelection(mLeftSelection.get());
        else
            DoFullOuterJoin_IndexedSearch(explain);
        AppendRightFilteredOutRecords();
        AppendLeftFilteredOutRecords();
    }
    SetNoRestoreFlags();
}

// ---- nested loops ------------------------------------------------------------------

void Join_Builder_2::DoLeftOuterJoin_IndexedSearch(Node_Explain* explain) {
    JoinExplainStep step(explain);
    ForEachInSet(*mLeftSelection, [&](RecID l) {
        // With left {1, 2}, right {5, 6} and record 1 linked to both, the rows are (1,5), (1,6),
        // (2,0).
        if (!AddLinkedPairs(l)) Add(l, 0);
    });
    step.Finish(Explain("(Nested Loops)"), mResult->get_RecordCount());
}

// The loop still drives from the left, so which right records lack a partner is known only after
// its end. With left {1, 2} both linked to 5 and right {5, 6}, it adds (1,5), (2,5), and the
// difference then adds (0,6).
void Join_Builder_2::DoRightOuterJoin_IndexedSearch(Node_Explain* explain) {
    JoinExplainStep step(explain);
    smart_ptr<Set> matched = mRightSelection->MakeNewEmpty();
    ForEachInSet(*mLeftSelection, [&](RecID l) { AddLinkedPairs(l, matched.get()); });
    AppendUnmatchedRight(*matched);
    step.Finish(Explain("(Nested Loops)"), mResult->get_RecordCount());
}

void Join_Builder_2::DoFullOuterJoin_IndexedSearch(Node_Explain* explain) {
    JoinExplainStep step(explain);
    smart_ptr<Set> matched = mRightSelection->MakeNewEmpty();
    ForEachInSet(*mLeftSelection, [&](RecID l) {
        // A left record without partner in the right selection stays, as
        // in the left outer join.
        if (!AddLinkedPairs(l, matched.get())) Add(l, 0);
    });
    AppendUnmatchedRight(*matched);
    step.Finish(Explain("(Nested Loops)"), mResult->get_RecordCount());
}

// ---- index merges ------------------------------------------------------------------

void Join_Builder_2::DoLeftOuterJoin_IndexedSortMerge(Node_Explain* explain) {
    JoinExplainStep step(explain);
    mCurLeft = mLeftIterator->FirstPair();
    mCurRight = mRightIterator->FirstPair();
    if (mCurLeft == 0 || mCurRight == 0) {
        // An empty index on either side leaves every left record without partner.
        AppendLeftSelection(mLeftSelection.get());
    } else {
        mLeftUnique = mLeftIterator->get_IsUnique();
        mRightUnique = mRightIterator->get_IsUnique();
        if (mLeftUnique && !mRightUnique && mLeftWithoutIndex) {
            DoLeftOuterJoin_IndexedSortMerge_UN_RecID_Index();
        } else {
            // mMetLeft gathers the selected records met while walking the left index. A selected
            // record the index does not hold gets its row from the difference below, and would be
            // lost without it.
            mMetLeft = mLeftSelection->MakeNewEmpty();
            DoLeftOuterJoin_IndexedSortMerge_NN();
            smart_ptr<Set> unmet = Difference(*mLeftSelection, *mMetLeft);
            AppendLeftSelection(unmet.get());
        }
    }
    step.Finish(Explain("(Sort Merge)"), mResult->get_RecordCount());
}

// The left record id itself is the key, so no left index is walked. Ids must ascend because the
// right iterator only searches forward. With left 1, 3, 9, 10 and right keys 3, 3, 7: 1 finds
// nothing but larger keys remain, giving (1,0); 3 gives two pairs; 9 runs off the end, so 9 and 10
// both get 0.
void Join_Builder_2::DoLeftOuterJoin_IndexedSortMerge_UN_RecID_Index() {
    PrepareKeys(*mLeftIterator, *mRightIterator);
    smart_ptr<SetIterator> it = AscendingLeftRecords();
    for (RecID l = it->First(); l != 0; l = it->Next()) {
        mCurLeft = l;
        bool atEnd = false;
        RecID r = mRightIterator->FindForward(RecIDKey(l), &atEnd);
        if (r == 0 && atEnd) {
            for (; l != 0; l = it->Next()) Add(l, 0);
            return;
        }
        // A key group can be found and still add nothing, when all its records are outside the
        // right selection. So `added`, not r, decides on the row with 0.
        bool added = false;
        if (r != 0)
            ForKeyGroup(*mRightIterator, r, [&](RecID x) {
                if (!mRightSelection->Contains(x)) return;
                Add(l, x);
                added = true;
            });
        if (!added) Add(l, 0);
    }
}

// Merges two indexes in key order where left keys may repeat. It relies on the caller having
// placed both iterators on their first pair and having emptied mMetLeft.
void Join_Builder_2::DoLeftOuterJoin_IndexedSortMerge_NN() {
    PrepareKeys(*mLeftIterator, *mRightIterator);
    mLeftRemaining = mLeftSelection->get_Count();
    smart_ptr<I_IndexIterator> saved = mRightIterator->Clone();
    RecID l = mCurLeft;
    // mLeftRemaining ends the walk once as many selected entries were met as the selection has
    // records, sparing the rest of the index.
    while (l != 0 && mLeftRemaining != 0) {
        if (mLeftSelection->Contains(l)) {
            --mLeftRemaining;
            mMetLeft->Include(l);
            I_Value const* key = ReadKey(*mLeftIterator);
            bool added = false;
            // A null key is not searched for: it equals nothing, so its record falls through to
            // the row with 0.
            if (key && !key->get_IsNull()) {
                bool atEnd = false;
                RecID r = mCurRight = mRightIterator->FindForward(*key, &atEnd);
                if (r == 0 && atEnd) {
                    // No right key is left: every further left record is without partner.
                    Add(l, 0);
                    // Each record is still noted in mMetLeft, or the caller's difference would add
                    // it a second time.
                    for (l = mLeftIterator->NextPair(); l != 0; l = mLeftIterator->NextPair())
                        if (mLeftSelection->Contains(l) && mMetLeft->Include(l)) Add(l, 0);
                    return;
                }
                // Saved before ForKeyGroup moves the iterator through the group.
                saved->Assign(*mRightIterator);
                if (r != 0)
                    ForKeyGroup(*mRightIterator, r, [&](RecID x) {
                        if (!mRightSelection->Contains(x)) return;
                        Add(l, x);
                        added = true;
                    });
            }
            if (!added) Add(l, 0);
        }
        bool newLeftKey = false;
        l = mCurLeft = mLeftIterator->NextPair(&newLeftKey);
        // An equal left key must meet the same right group again. If left 4 and 5 both have key 3
        // and right 8 and 9 hold it, the iterator has passed 9 after record 4; going back to the
        // saved place lets 5 find 8 and 9 too. Where the previous record was skipped, the saved
        // place belongs to an earlier key, from which the forward search still gets there.
        if (l != 0 && !newLeftKey) mRightIterator->Assign(*saved);
    }
}

void Join_Builder_2::DoRightOuterJoin_IndexedSortMerge(Node_Explain* explain) {
    JoinExplainStep step(explain);
    mCurLeft = mLeftIterator->FirstPair();
    mCurRight = mRightIterator->FirstPair();
    if (mCurLeft == 0 || mCurRight == 0) {
        AppendRightSelection(mRightSelection.get());
    } else {
        mLeftUnique = mLeftIterator->get_IsUnique();
        mRightUnique = mRightIterator->get_IsUnique();
        // Merges only where left record ids can serve as keys against a right index with repeated
        // keys; other cases go through the nested loops.
        if (mLeftUnique && !mRightUnique && mLeftWithoutIndex)
            DoRightOuterJoin_IndexedSortMerge_UN_RecID_Index();
        else
            DoRightOuterJoin_IndexedSearch(nullptr);
    }
    step.Finish(Explain("(Sort Merge)"), mResult->get_RecordCount());
}

void Join_Builder_2::DoRightOuterJoin_IndexedSortMerge_UN_RecID_Index() {
    PrepareKeys(*mLeftIterator, *mRightIterator);
    smart_ptr<Set> matched = mRightSelection->MakeNewEmpty();
    smart_ptr<SetIterator> it = AscendingLeftRecords();
    for (RecID l = it->First(); l != 0; l = it->Next()) {
        bool atEnd = false;
        RecID r = mRightIterator->FindForward(RecIDKey(l), &atEnd);
        // Later left ids are larger still and can have no partner. Unlike the left join, this one
        // owes them no row, so it simply stops; right records not reached come from the difference
        // below.
        if (r == 0 && atEnd) break;
        if (r != 0)
            ForKeyGroup(*mRightIterator, r, [&](RecID x) {
                if (!mRightSelection->Contains(x)) return;
                Add(l, x);
                matched->Include(x);
            });
    }
    AppendUnmatchedRight(*matched);
}

}  // namespace orx
