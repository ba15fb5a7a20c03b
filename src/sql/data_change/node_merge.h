// Node_Merge: MERGE [INTO] target [alias] USING source [alias] [join
// specification] WHEN ... THEN ..., with one action for each kind of WHEN
// clause:
// WHEN MATCHED (a source record and a target record meet the condition)
// THEN UPDATE SET ... or DELETE; WHEN NOT MATCHED [BY TARGET] (a source
// record no target record meets) THEN INSERT; WHEN NOT MATCHED BY SOURCE (a
// target record no source record meets) THEN UPDATE SET ... or DELETE.
//
// The join specification says which pairs match: ON a condition (the
// whole condition is the match test: a pair that fails any part of it is
// no match, so both of its records go to their NOT MATCHED actions),
// USING (columns) (the equalities of the columns of both names), ON a link
// name, or nothing written (the one link between the two tables): a pair
// of records the link links. The source is a table or a view; a view's
// rows are copied as a derived table's are, afresh at each run.
// Every match is found before the first change, so the actions see the
// tables as they were; a target record met by two source records is
// refused (xCardinalitySQLError 0x21502) before anything changes, as is a
// second WHEN clause of one kind (xFeatureError 0xA000). In the values of
// an action the source's and the target's fields stand for the records of
// the pair; those of an INSERT see the source alone. The inserts come
// after the other actions; a subquery of the inserted row that reads the
// target is read for every source record before the first insert, as
// INSERT ... SELECT reads its rows. Each run reads the subqueries' tables
// anew. The statement is one change-log scope (data_change_frame.h); its
// affected count is the records updated, deleted and inserted.
#pragma once

#include <cstdint>
#include <vector>

#include "sql/data_change/values_run_anew.h"
#include "kernel/objects/i_trigger.h"
#include "links/i_link.h"
#include "planner/joins/join_compound_keys.h"
#include "sql/data_change/node_insert.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_JoinSpec;
class Node_Table_NonJoin;

enum EMergeActionType : std::uint32_t {
    kMergeMatched = 1,
    kMergeNotMatchedByTarget = 2,
    kMergeNotMatchedBySource = 3,
};

class Node_Merge_Action : public SqlNode {
public:
    explicit Node_Merge_Action(EMergeActionType kind) : mKind(kind) {}
    Node_Merge_Action(Node_Merge_Action const& other) : SqlNode(other), mKind(other.mKind) {}

    EMergeActionType get_Kind() const { return mKind; }
    void put_Tables(I_TableEx* source, I_TableEx* target) {
        mSource = source;
        mTarget = target;
    }
    // Applies the action to the pair (0 for the side that is missing); the
    // tables are positioned on the pair's records.
    virtual void DoAction(RecID source, RecID target) = 0;
    // The trigger event of the action.
    virtual ETriggerEvent get_Event() const = 0;
    // Before the action's pairs of a run, once the actions before it ran:
    // its values' subqueries read their tables anew. `sources`: the source
    // records of the insert action's pairs, in order (empty for the others).
    virtual void StartRecords(std::vector<RecID> const& /*sources*/) {}

protected:
    void DumpKind(I_OStream& stream, char const* header);

    EMergeActionType mKind;
    I_TableEx* mSource = nullptr;  // not owned
    I_TableEx* mTarget = nullptr;  // not owned
};

class Node_Merge_Action_Delete : public Node_Merge_Action {
public:
    using Node_Merge_Action::Node_Merge_Action;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Node_Merge_Action_Delete(*this)); }
    void Dump(I_OStream& stream) override { DumpKind(stream, "Merge_Action_Delete"); }
    void DoAction(RecID source, RecID target) override;
    ETriggerEvent get_Event() const override { return kTriggerDelete; }
};

class Node_Merge_Action_Update : public Node_Merge_Action {
public:
    Node_Merge_Action_Update(EMergeActionType kind, smart_ptr<FieldList> fields, smart_ptr<ExprList> values);
    Node_Merge_Action_Update(Node_Merge_Action_Update const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Node_Merge_Action_Update(*this)); }
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void DoAction(RecID source, RecID target) override;
    ETriggerEvent get_Event() const override { return kTriggerUpdate; }
    void StartRecords(std::vector<RecID> const& sources) override;

private:
    smart_ptr<FieldList> mFields;
    smart_ptr<ExprList> mValues;
    ValuesRunAnew mValuesRunAnew;
    // The fields the SET list writes, for the change each pair makes.
    std::vector<I_FieldEx*> mSet;
};

class Node_Merge_Action_Insert : public Node_Merge_Action {
public:
    Node_Merge_Action_Insert(EMergeActionType kind, smart_ptr<Node_Insert_Action> insert);
    Node_Merge_Action_Insert(Node_Merge_Action_Insert const& other);
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Node_Merge_Action_Insert(*this)); }
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void DoAction(RecID source, RecID target) override;
    ETriggerEvent get_Event() const override { return kTriggerInsert; }
    void StartRecords(std::vector<RecID> const& sources) override;

private:
    smart_ptr<Node_Insert_Action> mInsert;
};

using MergeActionList = ArrayOfSmartPtrs<smart_ptr<Node_Merge_Action>>;

class Node_Merge : public SqlNode {
public:
    // spec: as written; null when nothing is.
    Node_Merge(String target, String targetAlias, String source, String sourceAlias, smart_ptr<Node_JoinSpec> spec,
               smart_ptr<MergeActionList> actions);
    Node_Merge(Node_Merge const& other);
    ~Node_Merge() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

private:
    void PreprocessMatch(SqlEnvironment& env, std::uint32_t sourceAt, std::uint32_t targetAt);
    // Makes mMatchSpec from the condition's equalities, where it has any.
    void MatchThroughEqualities(SqlEnvironment& env, std::uint32_t sourceAt, std::uint32_t targetAt);
    // The equalities of a value over the source and one over the target,
    // whose values key the candidates.
    void MatchThroughValues(std::uint32_t sourceAt, std::uint32_t targetAt);
    // The INSERT actions (inserts) or the others, into their slots.
    void PreprocessActions(SqlEnvironment& env, bool inserts);
    std::uint32_t Run();

    String mTargetName;
    String mTargetAlias;
    smart_ptr<Node_Table_NonJoin> mSourceItem;
    smart_ptr<Node_JoinSpec> mSpec;
    smart_ptr<MergeActionList> mActions;
    // Prepared: the match test, a condition or a link (followed from the source).
    smart_ptr<I_ENode> mOn;
    smart_ptr<I_Link> mLink;
    ERecursionDirection mDirection = kFromParentToChild;
    // ON a condition or USING: the link over its equalities of a source and
    // a target field, through which the candidates of a source record are
    // found (the whole condition then decides); null when it has none.
    smart_ptr<Node_JoinSpec> mMatchSpec;
    // The equalities of a value over each table (s.k + 1 = t.k, s.e = t.s,
    // each of m.k = s.k AND m.g = s.g): without mMatchSpec, or where its
    // link would scan an unindexed target for each source record, the
    // target records are filed by the values of the target's sides once a
    // run, and a source record's candidates are those that share its
    // values on every one (none: not so matched). mOnIsKeys: the condition
    // is those equalities alone, so candidates of exact keys need no test.
    std::vector<JoinCompoundKeys::Equality> mKeyEqualities;
    bool mOnIsKeys = false;
    // The condition's other conjuncts (s.v >= m.v beside m.k = s.k): where
    // the keys are exact, the candidates they meet need only these judged.
    std::vector<smart_ptr<I_ENode>> mBesideKeys;
    I_TableEx* mTarget = nullptr;  // not owned
    I_TableEx* mSource = nullptr;  // the source item's table
    Node_Merge_Action* mSlots[4] = {};
};

}  // namespace orx::zsql
