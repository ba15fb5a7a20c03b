// The two-table join: preparation, the dispatch by join type, the cross
// join, the nested loops of an inner join and the choice of algorithm. The
// index merges are in join_sort_merge.cpp, the outer joins in
// join_outer.cpp.
#include "planner/joins/join_builder_2.h"

#include <atomic>
#include <cmath>

#include "indexes/i_index.h"
#include "indexes/kinds/index_string.h"
#include "kernel/objects/index_usability.h"
#include "links/link2ex_imp.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_value_keys.h"
#include "storage/files/i_page_file.h"

namespace orx {

namespace {
// Shared by the whole process and read anew on each ChooseInnerJoinAlg call, so a change reaches
// the next choice and not a join that has already picked its algorithm.
std::atomic<std::uint32_t> gForcedAlgorithm{0};

// An index that is no I_PageFile, or a null one, counts as 0 pages. ChooseInnerJoinAlg takes that
// 0 in two ways: for the right index it leads to nested loops, for the left index it lets the
// merge win.
std::uint32_t LogicalPages(I_Index const* index) {
    auto const* pages = dynamic_cast<I_PageFile const*>(index);
    return pages ? pages->get_LogicalPageCount() : 0;
}
}  // namespace

void put_ForcedJoinAlgorithm(EJoinAlgorithm alg) { gForcedAlgorithm = static_cast<std::uint32_t>(alg); }
EJoinAlgorithm get_ForcedJoinAlgorithm() { return static_cast<EJoinAlgorithm>(gForcedAlgorithm.load()); }

// mPair is declared before the members that are read through it, so it is filled first; the moved
// parameter must not be read here. The operands stay shared with the pair, so the caller sees what
// Prepare exchanges in them.
Join_Builder_2::Join_Builder_2(smart_ptr<JoinPair> pair)
    : mPair(std::move(pair)), mLink(mPair->mLink), mJoinType(mPair->mJoinType), mLeft(mPair->mLeft),
      mRight(mPair->mRight) {}

smart_ptr<TableStorage_Join_Array> Join_Builder_2::NewJoinSet(I_TableEx* table) {
    return smart_ptr<TableStorage_Join_Array>(new TableStorage_Join_Array(table, 2));
}

// Makes the left operand the smaller side by exchanging the operands' contents, not the operand
// pointers. With 1000 left and 10 right records they are exchanged; equal counts stay, and a
// missing selection counts as 0. The join type is turned only in the builder's own copy, while the
// recursion direction is turned in the pair, where FindLinked reads it. Inner, cross and full
// joins are symmetric, so their type stays.
void Join_Builder_2::Prepare() {
    mResult = NewJoinSet(nullptr);
    RecID leftCount = mLeft->mSelection ? mLeft->mSelection->get_Count() : 0;
    RecID rightCount = mRight->mSelection ? mRight->mSelection->get_Count() : 0;
    if (leftCount <= rightCount) return;
    std::swap(mLeft->mTableRef, mRight->mTableRef);
    std::swap(mLeft->mTable, mRight->mTable);
    std::swap(mLeft->mSelection, mRight->mSelection);
    mPair->mRecursion = mPair->mRecursion == kFromParentToChild ? kFromChildToParent : kFromParentToChild;
    if (mJoinType == kJoin_RightOuter)
        mJoinType = kJoin_LeftOuter;
    else if (mJoinType == kJoin_LeftOuter)
        mJoinType = kJoin_RightOuter;
    mSwapped = true;
}

void Join_Builder_2::TakeSelections() {
    mLeftSelection = mLeft->mSelection;
    mRightSelection = mRight->mSelection;
}

// Prepare has to come first: the selections taken and the join type tested below are those after
// the exchange. A type without a case gives a result with no rows that still names both tables.
void Join_Builder_2::Build(Node_Explain* explain) {
    Prepare();
    TakeSelections();
    switch (mJoinType) {
        case kJoin_LeftOuter: DoLeftOuterJoin(explain); break;
        case kJoin_RightOuter: DoRightOuterJoin(explain); break;
        case kJoin_FullOuter: DoFullOuterJoin(explain); break;
        case kJoin_Inner: DoInnerJoin(explain); break;
        case kJoin_Cross: DoCrossJoin(explain); break;
        default: break;
    }
    // After an exchange mRight holds what the pair named on the left, so it is appended first.
    // This has to match the order in which Add writes the two records, or the columns would stand
    // under the wrong tables.
    JoinOperand const& first = mSwapped ? *mRight : *mLeft;
    JoinOperand const& second = mSwapped ? *mLeft : *mRight;
    mResult->AppendOriginalTable(first.mTableRef);
    mResult->AppendOriginalTable(second.mTableRef);
}

String Join_Builder_2::Explain(char const* algorithm) const {
    String text = mPair->BuildExplainString();
    text << algorithm;
    return text;
}

smart_ptr<ArraySet> Join_Builder_2::FindLinked(RecID left) const {
    // Record 0 is the missing side of an earlier outer row: nothing is linked to it.
    if (left == 0 || !mLink) return nullptr;
    return mLink->FindLinked(left, mLeft->mTable.get(), mRight->mTable.get(), mPair->mRecursion);
}

void Join_Builder_2::DoCrossJoin(Node_Explain* explain) {
    JoinExplainStep step(explain);
    if (!mLeftSelection || !mRightSelection) return;
    Set const& right = *mRightSelection;
    JoinValueKeys keys;
    TableOrAlias const* const left = mLeft->mTableRef.get();
    // The driving table is the only one whose records are at hand, as column 1; 0 marks a
    // reference to another table. When Build returns false, the full product below is written: 10
    // by 20 records give 200 pairs.
    if (keys.Build(*mPair, mRight->mTableRef.get(), right,
                   [&](TableOrAlias const* ref) { return ref == left ? 1u : 0u; })) {
        keys.NoteExact(*mPair);
        keys.ComputeEarlierInRuns(*mLeftSelection);
        ForEachInSet(*mLeftSelection, [&](RecID l) {
            // The column number can be ignored: there is only column 1, and its record is l.
            keys.ForEachPartner([&](std::uint32_t) { return l; }, [&](RecID r) { Add(l, r); });
        });
        step.Finish(Explain("(Hashed Values)"), mResult->get_RecordCount());
        return;
    }
    ForEachInSet(*mLeftSelection, [&](RecID l) { ForEachInSet(right, [&](RecID r) { Add(l, r); }); });
    step.Finish(mPair->BuildExplainString(), mResult->get_RecordCount());
}

void Join_Builder_2::DoInnerJoin(Node_Explain* explain) {
    if (!mLeftSelection || !mRightSelection) return;
    if (ChooseInnerJoinAlg() == 2)
        DoInnerJoin_IndexedSortMerge(explain);
    else
        DoInnerJoin_IndexSearch(explain);
}

void Join_Builder_2::DoInnerJoin_IndexSearch(Node_Explain* explain) {
    JoinExplainStep step(explain);
    ForEachInSet(*mLeftSelection, [&](RecID l) { AddLinkedPairs(l); });
    step.Finish(Explain("(Nested Loops)"), mResult->get_RecordCount());
}

JoinKeyProbe* Join_Builder_2::Probe() {
    // The flag is kept apart from the pointer so that a null outcome is remembered too, and not
    // worked out again for every driving record.
    if (!mProbeTried) {
        mProbeTried = true;
        // One driving record scans the column once either way. The keys
        // are sorted from the smaller side, the other read against them.
        RecID const driving = mLeftSelection ? mLeftSelection->get_Count() : 0;
        // With a single driving record no probe is made, and AddLinkedPairs searches the link
        // instead. After Prepare the driving side is not the larger one, so 10 records against
        // 1000 go to MakeFromDriving, and equal counts go to Make.
        if (driving > 1 && mRightSelection)
            mProbe = driving < mRightSelection->get_Count()
                         ? JoinKeyProbe::MakeFromDriving(mLink.get(), mLeft->mTable.get(), mRight->mTable.get(),
                                                         *mLeftSelection, *mRightSelection)
                         : JoinKeyProbe::Make(mLink.get(), mLeft->mTable.get(), mRight->mTable.get(),
                                              *mRightSelection);
    }
    return mProbe.get();
}

bool Join_Builder_2::AddLinkedPairs(RecID left, Set* matched) {
    if (JoinKeyProbe* probe = Probe()) {
        RecID const* first = nullptr;
        RecID const* last = nullptr;
        // The probe's answer is final: a record it does not find has no partner, and the link is
        // not searched for it.
        if (!probe->Find(left, first, last)) return false;
        // The probe holds the right selection's records only.
        for (; first != last; ++first) {
            Add(left, *first);
            if (matched) matched->Include(*first);
        }
        return true;
    }
    smart_ptr<ArraySet> linked = FindLinked(left);
    if (!linked) return false;
    bool added = false;
    for (RecID r : *linked) {
        // The link search is given the tables and not the selections, so records outside the right
        // selection are dropped here. That selection must not be null; DoInnerJoin checks it
        // before the loops start.
        if (!mRightSelection->Contains(r)) continue;
        Add(left, r);
        if (matched) matched->Include(r);
        added = true;
    }
    return added;
}

namespace {

// Texts a collation takes as equal are keys of their own in such an index,
// while a merge meets one key group at a time: it would miss partners.
bool HoldsExactCollatedKeys(I_IndexIterator const& it) {
    // A side without an index gives a null pointer, which the cast passes on as null, so such a
    // side counts as holding no exact keys.
    auto* text = dynamic_cast<Index_String const*>(it.get_Index());
    return text && text->get_HasExactKeys();
}

// An integer key against a real one: a merge meets keys converted into one
// type (3.5 meets 3, 2^53 + 1 meets 2^53), a search by value only equals.
bool MixesIntegerAndReal(I_IndexIterator const& left, I_IndexIterator const& right) {
    auto type = [](I_IndexIterator const& it) -> std::uint32_t {
        // Only an index over a single field gives a type to compare; no index, or one over several
        // fields, gives 0.
        I_Index* index = it.get_Index();
        I_FieldEx* field = index && index->get_FieldCount() == 1 ? index->get_FieldEx(1) : nullptr;
        return field ? field->get_Type() : 0;
    };
    std::uint32_t const l = type(left), r = type(right);
    return (IsIntegerFieldType(l) && IsRealFieldType(r)) || (IsRealFieldType(l) && IsIntegerFieldType(r));
}

}  // namespace

// First come the tests that rule the merge out, then those that weigh its cost. Forced loops
// return at once, but a forced merge is honoured only after the link, the iterators and the key
// kinds allow it. The selections are taken here again, so the choice does not depend on Build
// having run.
std::uint32_t Join_Builder_2::ChooseInnerJoinAlg() {
    TakeSelections();
    EJoinAlgorithm forced = get_ForcedJoinAlgorithm();
    mLink2 = dynamic_cast<Link2Ex_Imp*>(mLink.get());
    if (forced == EJoinAlgorithm::kNestedLoops || !mLink2) return 1;
    I_TableEx* leftTable = mLeft->mTable.get();
    I_TableEx* rightTable = mRight->mTable.get();
    if (leftTable == rightTable) return 1;
    mLeftIterator = mLink2->get_IndexIterator(leftTable, 1);
    mRightIterator = mLink2->get_IndexIterator(rightTable, 0);
    if (!mLeftIterator || !mRightIterator) return 1;
    if (HoldsExactCollatedKeys(*mLeftIterator) || HoldsExactCollatedKeys(*mRightIterator)) return 1;
    if (MixesIntegerAndReal(*mLeftIterator, *mRightIterator)) return 1;
    I_Index* idx = mLeftIterator->get_Index();
    // Set ahead of every return of 2, so a merge always finds it up to date.
    mLeftWithoutIndex = idx == nullptr;
    if (forced == EJoinAlgorithm::kSortMerge) return 2;
    if (mLink->get_Kind() == 2 && mLink->get_Table(1) == rightTable && mLink2->get_LeftType() == 1 &&
        mLink2->get_RightType() == 1)
        return 1;
    RecID leftCount = mLeftSelection ? mLeftSelection->get_Count() : 0;
    if (!idx) {
        if (mLink->get_Kind() != 0) return 2;
        I_Index* rightIndex = mRightIterator->get_Index();
        std::uint32_t x = rightIndex ? LogicalPages(rightIndex) : 0;
        // An empty right index: there is nothing to merge with.
        if (x == 0) return 1;
        // k is the number of binary digits of x, taken as the cost of one search, and x as the
        // cost of reading the whole right index. For x = 1000, k is 10 and x / k is 100, so 101
        // driving records merge and 100 loop. x is at least 1 here, which keeps the logarithm
        // finite and k above 0.
        auto k = static_cast<std::uint32_t>(std::floor(std::log2(static_cast<double>(x)) + 1.0));
        return x / k < leftCount ? 2 : 1;
    }
    // A single-field index has to pass the usability test or the loops are taken; an index over
    // several fields goes straight to the page count.
    if (idx->get_FieldCount() == 1) {
        if (I_FieldEx* field = idx->get_FieldEx(1))
            if (!IsIndexSearchAvailable(field, idx, nullptr, kSearchUseIndex, 0, "Index-merge join")) return 1;
    }
    // One pass over the left index is weighed against one search per driving record: 50 pages
    // merge with 50 records and loop with 49.
    return LogicalPages(idx) <= leftCount ? 2 : 1;
}

}  // namespace orx
