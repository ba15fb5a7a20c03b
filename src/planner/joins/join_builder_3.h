// Join_Builder_3: one join step after the first. It extends every row of
// the join result built so far by a record of one more table (several rows
// for several matches, none or a row with 0 by the join type), always by
// one link search from the row's record of the step's left table (or, for
// a key of several tables, of the first of them it has: JoinSearch). A filter
// step (both tables already joined) keeps the rows whose two records are
// linked. The input is read, never changed; the output shares its list of
// joined tables and appends the step's right table to it.
#pragma once

#include <memory>
#include <vector>

#include "planner/plan/i_node_explain.h"
#include "planner/joins/join_description.h"
#include "planner/joins/join_search.h"
#include "storage/tables/table_storage_join.h"

namespace orx {

class Join_Builder_3 : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    Join_Builder_3(smart_ptr<TableStorage_Join> input, smart_ptr<JoinPair> pair);
    void* QueryInterface(unsigned int) const override { return nullptr; }

    // xMethodError 0x9050B when the input is no in-memory join result or
    // the step's left table is not one of its columns.
    void Build(Node_Explain* explain);
    smart_ptr<TableStorage_Join> get_Storage() const { return smart_ptr<TableStorage_Join>(mOutput.get()); }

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

    // Walks the input rows with the row in mRow; f gets the left RecID.
    template <class F>
    void ForEachRow(F&& f);
    smart_ptr<ArraySet> Linked(RecID left) const;
    // Writes the row (in mRow) with each record it pairs with that is in
    // `right`, noting it in `matched` when given; true when it wrote any.
    bool WriteLinked(Set const& right, Set* matched = nullptr);
    void WriteWith(RecID right) {
        mRow.back() = right;
        mOutput->Write(mRow.data());
    }
    // Rows of zeros with r last, for each unmatched record of the right selection.
    void WriteUnmatched(Set const& matched);

    smart_ptr<TableStorage_Join_Array> mInput;
    smart_ptr<JoinPair> mPair;
    smart_ptr<JoinOperand> mRightOperand;
    smart_ptr<TableStorage_Join_Array> mOutput;
    smart_ptr<TableOrAlias> mLeftRef;
    smart_ptr<TableOrAlias> mRightRef;
    std::uint32_t mLeftColumn = 0;
    std::vector<RecID> mRow;
    std::unique_ptr<JoinSearch> mSearch;
};

}  // namespace orx
