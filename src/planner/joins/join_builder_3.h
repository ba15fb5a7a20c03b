// Join_Builder_3: one join step after the first. It extends every row of
// the join result built so far by a record of one more table (several rows
// for several matches, none or a row with 0 by the join type), always by
// one link search from the row's record of the step's left table (or, for
// a key of several tables, of the first of them it has: JoinSearch). A filter
// step (both tables already joined) keeps the rows whose two records are
// linked. The rows so far are read, never changed: the step adds its own
// to them (JoinRows), its right table appended to their joined tables.
#pragma once

#include <memory>
#include <vector>

#include "planner/plan/i_node_explain.h"
#include "planner/joins/join_description.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_row_judge.h"
#include "planner/joins/join_rows.h"
#include "planner/joins/join_search.h"

namespace orx {

class Join_Builder_3 : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    // The rows live through the builder.
    Join_Builder_3(JoinRows& rows, smart_ptr<JoinPair> pair);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // xMethodError 0x9050B when the step's left table is not one of the
    // rows' columns.
    void Build(Node_Explain* explain);
    // Each row the step makes is judged as it is made, a batch at a time,
    // and kept where the judge passes it (the judge's columns: those of the
    // rows so far, then the step's table); a row with no record on one
    // side is kept unjudged. An outer step keeps its rule over the pairs
    // judged: a row so far (LEFT, FULL) or a record of the right selection
    // (RIGHT, FULL) in no pair kept comes once without partner.
    void put_Judge(JoinRowJudge* judge) { mJudge = judge; }

private:
    void DoInnerJoin(Node_Explain* explain) { DoInnerJoin_NestedLoops(explain); }
    void DoInnerJoin_NestedLoops(Node_Explain* explain);
    void DoLeftOuterJoin(Node_Explain* explain);
    void DoRightOuterJoin(Node_Explain* explain);
    void DoFullOuterJoin(Node_Explain* explain);
    void DoCrossJoin(Node_Explain* explain);
    void DoInnerJoinFilter(Node_Explain* explain);
    void AppendLeftSelection();
    void AppendRightFilteredOutRecords();

    // Walks the rows so far with the row in mRow; f gets the left RecID.
    template <class F>
    void ForEachRow(F&& f);
    smart_ptr<ArraySet> Linked(RecID left) const;
    // Writes the row (mRow) with each record it pairs with that is in
    // `right`, noting it in `matched` when given; true when it wrote any.
    bool WriteLinked(Set const& right, Set* matched = nullptr);
    void WriteWith(RecID right) {
        if (mJudge)
            Pend(mRow + 1, right);
        else
            mRows.Add(mRow + 1, right);
    }
    void Pend(RecID from, RecID right);
    // The rows pending, judged: those kept added to the step's, the rows so
    // far and right records they hold noted as met.
    void JudgePending();
    // The step's rows all judged, those its outer rule keeps without
    // partner written, and its explain entry finished with its rows.
    void Finish(JoinExplainStep& step, String const& action);
    // A row of zeros with r last.
    void WriteAlone(RecID right) { mRows.Add(0, right); }
    // Rows of zeros with r last, for each unmatched record of the right selection.
    void WriteUnmatched(Set const& matched);

    JoinRows& mRows;
    smart_ptr<JoinPair> mPair;
    smart_ptr<JoinOperand> mRightOperand;
    smart_ptr<TableOrAlias> mLeftRef;
    smart_ptr<TableOrAlias> mRightRef;
    std::uint32_t mLeftColumn = 0;
    RecID mRow = 0;  // from 0
    std::unique_ptr<JoinSearch> mSearch;
    JoinRowJudge* mJudge = nullptr;
    std::vector<RecID> mPendingFrom, mPendingIds;
    // A judged outer step's sides it keeps: the rows so far met by a pair
    // kept (empty: the left is not kept), the right records met (null:
    // the right is not kept, or its records without partner are written).
    std::vector<bool> mMet;
    smart_ptr<Set> mMatched;
};

}  // namespace orx
