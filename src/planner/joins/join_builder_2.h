// Join_Builder_2: the join of exactly two tables over one link. The side
// with the smaller selection drives (Prepare exchanges the caller's operand
// contents and flips the pair's recursion direction and left/right outer
// type when it must), yet every row is written in the pair's own column
// order: the first column always holds the table the pair names on the left.
//
// Inner and left/right outer joins choose between nested loops over the
// link (one link search per driving record) and a merge of the link's two
// index iterators in key order (ChooseInnerJoinAlg); a full outer join and
// any join over a binary link for the outer forms always take the loops.
// One builder serves one pair on the caller's thread.
#pragma once

#include <cstdint>
#include <memory>

#include "indexes/i_index_iterator.h"
#include "planner/plan/i_node_explain.h"
#include "planner/joins/join_description.h"
#include "planner/joins/join_key_probe.h"
#include "storage/tables/table_storage_join.h"

namespace orx {

class Link2Ex_Imp;

// Which two-table algorithm the joins take: 0 the builder's own choice,
// 1 nested loops, 2 the index merge (where the link has iterators). Set
// only by tests and benchmarks that compare the algorithms.
enum class EJoinAlgorithm : std::uint32_t { kChoose = 0, kNestedLoops = 1, kSortMerge = 2 };
void put_ForcedJoinAlgorithm(EJoinAlgorithm alg);
EJoinAlgorithm get_ForcedJoinAlgorithm();

class Join_Builder_2 : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Join_Builder_2(smart_ptr<JoinPair> pair);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    void Build(Node_Explain* explain);
    smart_ptr<TableStorage_Join> get_Storage() const { return smart_ptr<TableStorage_Join>(mResult.get()); }

    // 1 nested loops, 2 index merge; keeps the iterators for the merge.
    std::uint32_t ChooseInnerJoinAlg();

private:
    void Prepare();
    static smart_ptr<TableStorage_Join_Array> NewJoinSet(I_TableEx* table);
    void TakeSelections();
    // The pair-adding rule: (driving, other) in the pair's column order.
    void Add(RecID driving, RecID other) {
        if (mSwapped)
            mResult->AddPair(other, driving);
        else
            mResult->AddPair(driving, other);
    }
    // Adds (left, r) for each record r linked to `left` that is in the right
    // selection, noting r in `matched` when given; true when it added any.
    bool AddLinkedPairs(RecID left, Set* matched = nullptr);
    smart_ptr<ArraySet> FindLinked(RecID left) const;
    // The probe of the right selection's keys, made at the first search
    // where it serves (JoinKeyProbe), else null.
    JoinKeyProbe* Probe();
    String Explain(char const* algorithm) const;

    void DoCrossJoin(Node_Explain* explain);
    void DoInnerJoin(Node_Explain* explain);
    void DoInnerJoin_IndexSearch(Node_Explain* explain);

    // Index merges.
    void DoInnerJoin_IndexedSortMerge(Node_Explain* explain);
    void DoInnerJoin_IndexedSortMerge_UN();
    void DoInnerJoin_IndexedSortMerge_UN_RecID_Index();
    // The left selection's records in ascending order, each once: the
    // merges by record id walk the right index forward only.
    smart_ptr<SetIterator> AscendingLeftRecords() const;
    void DoInnerJoin_IndexedSortMerge_NU();
    void DoInnerJoin_IndexedSortMerge_NN();
    void DoInnerJoin_IndexedSortMerge_UU_BLink();
    void DoInnerJoin_IndexedSortMerge_NN_BLink();
    // The pairs of a binary link read from one iterator, from entry
    // `first` to its end; `countLeft` ends the walk once every record of
    // the left selection has been met (only when the entries are them).
    void AddBinaryLinkPairs(I_IndexIterator& it, RecID first, bool countLeft);
    // The key objects: the reading side's own, and the one the searching
    // side takes (the same object when the types and lengths agree).
    void PrepareKeys(I_IndexIterator& reader, I_IndexIterator& searcher);
    // The key read as the searching side takes it; null when that side's
    // type cannot hold it exactly, so that it meets nothing.
    I_Value const* ReadKey(I_IndexIterator& reader);
    // The key of a side walked by record ids, for the searching side.
    I_Value const& RecIDKey(RecID id);
    // Calls f for `first` and each following entry of its key; false when
    // the index ended on the way.
    template <class F>
    static bool ForKeyGroup(I_IndexIterator& it, RecID first, F&& f) {
        for (bool newKey = false; !newKey;) {
            f(first);
            first = it.NextPair(&newKey);
            if (first == 0) return false;
        }
        return true;
    }
    // Searches `searcher` forward to `key` and calls f for each entry of the
    // key group it lands on; false once the searcher has ended, when no later
    // key can match.
    template <class F>
    static bool MergeKeyGroup(I_IndexIterator& searcher, I_Value const& key, F&& f) {
        bool atEnd = false;
        RecID first = searcher.FindForward(key, &atEnd);
        if (first == 0) return !atEnd;
        return ForKeyGroup(searcher, first, f);
    }

    // Outer joins.
    void DoLeftOuterJoin(Node_Explain* explain);
    void DoRightOuterJoin(Node_Explain* explain);
    void DoFullOuterJoin(Node_Explain* explain);
    void DoLeftOuterJoin_IndexedSearch(Node_Explain* explain);
    void DoRightOuterJoin_IndexedSearch(Node_Explain* explain);
    void DoFullOuterJoin_IndexedSearch(Node_Explain* explain);
    void DoLeftOuterJoin_IndexedSortMerge(Node_Explain* explain);
    void DoRightOuterJoin_IndexedSortMerge(Node_Explain* explain);
    void DoLeftOuterJoin_IndexedSortMerge_NN();
    void DoLeftOuterJoin_IndexedSortMerge_UN_RecID_Index();
    void DoRightOuterJoin_IndexedSortMerge_UN_RecID_Index();
    // The outer algorithm by the inner-join rule, but loops over a binary link.
    std::uint32_t ChooseOuterJoinAlg();
    void AppendLeftSelection(Set const* set);
    void AppendRightSelection(Set const* set);
    void AppendLeftFilteredOutRecords();
    void AppendRightFilteredOutRecords();
    // The records of the side's table its filter took out, when they are
    // to come back; null otherwise.
    static smart_ptr<Set> FilteredOut(JoinOperand const& side);
    void SetNoRestoreFlags();
    // (0, r) for every record of the right selection not in matched.
    void AppendUnmatchedRight(Set const& matched);

    smart_ptr<JoinPair> mPair;
    smart_ptr<TableStorage_Join_Array> mResult;
    smart_ptr<I_Link> mLink;
    EJoinType mJoinType;
    smart_ptr<JoinOperand> mLeft;
    smart_ptr<JoinOperand> mRight;
    bool mSwapped = false;
    smart_ptr<Set> mLeftSelection;
    smart_ptr<Set> mRightSelection;
    RecID mLeftRemaining = 0;
    RecID mRightRemaining = 0;
    Link2Ex_Imp* mLink2 = nullptr;
    smart_ptr<I_IndexIterator> mLeftIterator;
    smart_ptr<I_IndexIterator> mRightIterator;
    bool mLeftWithoutIndex = false;
    smart_ptr<I_Value> mReadKey;
    smart_ptr<I_Value> mSearchKey;
    bool mKeysMayNotFit = false;
    bool mLeftUnique = false;
    bool mRightUnique = false;
    RecID mCurLeft = 0;
    RecID mCurRight = 0;
    // The left records a left outer merge has written: the rest, whose key
    // no index holds (NULL), are added without partner afterwards.
    smart_ptr<Set> mMetLeft;
    std::unique_ptr<JoinKeyProbe> mProbe;
    bool mProbeTried = false;
};

}  // namespace orx
