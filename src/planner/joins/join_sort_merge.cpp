// The inner join of two tables by merging the link's two index iterators,
// both walked forward once in ascending key order: the side that reads
// keys copies each entry's key, the other side searches forward to it.
// Remaining counters end a walk once every record of the driving
// selection has been met. A NULL key matches nothing, nor does a NaN.
#include "indexes/i_index.h"
#include "planner/joins/join_builder_2.h"
#include "planner/joins/join_explain_step.h"
#include "values/exact_number.h"
#include "zshared/values/field_types.h"

namespace orx {

void Join_Builder_2::PrepareKeys(I_IndexIterator& reader, I_IndexIterator& searcher) {
    mReadKey = reader.get_BaseValue();
    smart_ptr<I_Value> other = searcher.get_BaseValue();
    bool const same = other->get_Type() == mReadKey->get_Type() && other->get_MaxChars() == mReadKey->get_MaxChars();
    mSearchKey = same ? mReadKey : other->Clone(false);
    // Integers of other widths may wrap, texts of other lengths be cut;
    // other pairs (a record id into an ObjectPtr) convert as they are.
    std::uint32_t const read = mReadKey->get_Type(), search = other->get_Type();
    mKeysMayNotFit = !same && ((IsIntegerFieldType(read) && IsIntegerFieldType(search)) ||
                               (mReadKey->get_Category() == vcStringType && other->get_Category() == vcStringType));
}

I_Value const* Join_Builder_2::ReadKey(I_IndexIterator& reader) {
    reader.get_Value(*mReadKey);
    // A NaN sits beside the other NaNs in the index, but equals none.
    if (EqualsNothing(*mReadKey)) return nullptr;
    if (mSearchKey.get() == mReadKey.get()) return mReadKey.get();
    // A key the searching side's type cannot hold whole meets none of its
    // keys: cut or wrapped it would meet another key, and out of order.
    if (mKeysMayNotFit) return AssignsExactly(*mSearchKey, *mReadKey) ? mSearchKey.get() : nullptr;
    mSearchKey->Assign(*mReadKey);
    return mSearchKey.get();
}

I_Value const& Join_Builder_2::RecIDKey(RecID id) {
    mReadKey->put_ULong(id);
    if (mSearchKey.get() != mReadKey.get()) mSearchKey->Assign(*mReadKey);
    return *mSearchKey;
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge(Node_Explain* explain) {
    JoinExplainStep step(explain);
    mCurLeft = mLeftIterator->FirstPair();
    if (mCurLeft != 0) mCurRight = mRightIterator->FirstPair();
    if (mCurLeft != 0 && mCurRight != 0) {
        mLeftUnique = mLeftIterator->get_IsUnique();
        mRightUnique = mRightIterator->get_IsUnique();
        bool binary = mLink->get_Kind() == 2;
        if (mLeftUnique && mRightUnique && binary)
            DoInnerJoin_IndexedSortMerge_UU_BLink();
        else if (mLeftUnique && (mRightUnique || !mLeftWithoutIndex))
            DoInnerJoin_IndexedSortMerge_UN();
        else if (mLeftUnique)
            DoInnerJoin_IndexedSortMerge_UN_RecID_Index();
        else if (mRightUnique)
            DoInnerJoin_IndexedSortMerge_NU();
        else if (binary)
            DoInnerJoin_IndexedSortMerge_NN_BLink();
        else
            DoInnerJoin_IndexedSortMerge_NN();
    }
    step.Finish(Explain("(Sort Merge)"), mResult->get_RecordCount());
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_UN() {
    PrepareKeys(*mLeftIterator, *mRightIterator);
    mLeftRemaining = mLeftSelection->get_Count();
    for (RecID l = mCurLeft; l != 0 && mLeftRemaining != 0; l = mCurLeft = mLeftIterator->NextDistinctValue()) {
        if (!mLeftSelection->Contains(l)) continue;
        --mLeftRemaining;
        I_Value const* key = ReadKey(*mLeftIterator);
        if (!key || key->get_IsNull()) continue;
        if (!MergeKeyGroup(*mRightIterator, *key, [&](RecID x) {
                if (mRightSelection->Contains(x)) Add(l, x);
            }))
            return;
    }
}

smart_ptr<SetIterator> Join_Builder_2::AscendingLeftRecords() const {
    auto const* list = dynamic_cast<ArraySet const*>(mLeftSelection.get());
    if (!list || list->get_IsSorted()) return mLeftSelection->MakeNewIterator();
    smart_ptr<ArraySet> sorted(new ArraySet(*list));
    sorted->Sort(true);
    return sorted->MakeNewIterator();
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_UN_RecID_Index() {
    PrepareKeys(*mLeftIterator, *mRightIterator);
    smart_ptr<SetIterator> it = AscendingLeftRecords();
    for (RecID l = it->First(); l != 0; l = it->Next()) {
        if (!MergeKeyGroup(*mRightIterator, RecIDKey(l), [&](RecID x) {
                if (mRightSelection->Contains(x)) Add(l, x);
            }))
            return;
    }
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_NU() {
    PrepareKeys(*mRightIterator, *mLeftIterator);
    mRightRemaining = mRightSelection->get_Count();
    for (RecID r = mCurRight; r != 0 && mRightRemaining != 0;
         r = mCurRight = mRightIterator->NextDistinctValue()) {
        if (!mRightSelection->Contains(r)) continue;
        --mRightRemaining;
        I_Value const* key = ReadKey(*mRightIterator);
        if (!key || key->get_IsNull()) continue;
        if (!MergeKeyGroup(*mLeftIterator, *key, [&](RecID x) {
                if (mLeftSelection->Contains(x)) Add(x, r);
            }))
            return;
    }
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_NN() {
    PrepareKeys(*mLeftIterator, *mRightIterator);
    mLeftRemaining = mLeftSelection->get_Count();
    mRightRemaining = mRightSelection->get_Count();
    smart_ptr<I_IndexIterator> saved = mRightIterator->Clone();
    RecID l = mCurLeft;
    while (l != 0 && mLeftRemaining != 0) {
        if (mLeftSelection->Contains(l)) {
            --mLeftRemaining;
            I_Value const* key = ReadKey(*mLeftIterator);
            if (key && !key->get_IsNull()) {
                bool atEnd = false;
                RecID r = mCurRight = mRightIterator->FindForward(*key, &atEnd);
                if (atEnd) return;
                saved->Assign(*mRightIterator);
                if (r != 0)
                    ForKeyGroup(*mRightIterator, r, [&](RecID x) {
                        if (mRightSelection->Contains(x)) Add(l, x);
                    });
            }
        }
        bool newLeftKey = false;
        l = mCurLeft = mLeftIterator->NextPair(&newLeftKey);
        // The next left record of the same key meets the same right group.
        if (l != 0 && !newLeftKey) mRightIterator->Assign(*saved);
    }
}

// A binary link's column side walks the link-left records in record order
// with their linked link-right records as keys: the pairs come from that
// one iterator. It is the right iterator when the join's left table is the
// link's left table, else the left one; in that second case its records
// belong to the join's right table, so each entry is read the other way
// round, and the left remaining count (which counts the join's left
// records) is not used.
void Join_Builder_2::DoInnerJoin_IndexedSortMerge_UU_BLink() {
    bool leftIsLinkLeft = mLink->get_Table(1) == mLeft->mTable.get();
    I_IndexIterator& it = leftIsLinkLeft ? *mRightIterator : *mLeftIterator;
    AddBinaryLinkPairs(it, it.FirstPair(), leftIsLinkLeft);
}

void Join_Builder_2::DoInnerJoin_IndexedSortMerge_NN_BLink() { AddBinaryLinkPairs(*mLeftIterator, mCurLeft, false); }

void Join_Builder_2::AddBinaryLinkPairs(I_IndexIterator& it, RecID first, bool countLeft) {
    bool entriesAreLeft = it.get_Index() != nullptr || mLink->get_Table(1) == mLeft->mTable.get();
    smart_ptr<I_Value> key = it.get_BaseValue();
    mLeftRemaining = mLeftSelection->get_Count();
    for (RecID e = first; e != 0 && (!countLeft || mLeftRemaining != 0); e = it.NextPair()) {
        it.get_Value(*key);
        RecID k = key->get_IsNull() ? 0 : key->get_ULong();
        RecID l = entriesAreLeft ? e : k;
        RecID r = entriesAreLeft ? k : e;
        if (!mLeftSelection->Contains(l)) continue;
        if (countLeft) --mLeftRemaining;
        mCurLeft = l;
        mCurRight = r;
        if (r != 0 && mRightSelection->Contains(r)) Add(l, r);
    }
}

}  // namespace orx
