// The control statements of procedural SQL: IF (and CASE, which the tree
// builder turns into an IF), WHILE, REPEAT ... UNTIL, LOOP, ITERATE, LEAVE
// and RETURN. Branches and bodies are statement lists (Node_Block).
// LEAVE, ITERATE and RETURN travel as exceptions outside the xException
// family, caught by the loops, the blocks and the routine calls.
//
// A loop or a BEGIN ... END block may carry a label ("outer: LOOP ... END
// LOOP outer"). ITERATE and LEAVE without a label act on the innermost
// loop; with one, on the loop (or, for LEAVE, the block) of that label
// around them, passing every construct in between. A label that names
// nothing around the statement is refused when it is prepared.
//
// A loop runs at most LoopTurnLimit() turns in one run of the statement;
// the next turn is refused with xZSQL_Semantic 0x55502, so a loop that
// never ends stops with an error instead of holding its thread.
//
// A condition that reads a variable whose kind follows its value is
// prepared again before it is read where that kind changed.
#pragma once

#include <cstdint>
#include <vector>

#include "planner/predicates/enode_pred.h"
#include "sql/procedural/kinded_expression.h"
#include "sql/procedural/node_block.h"
#include "sql/procedural/node_named_statement.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

// The process-wide limit of turns a loop makes in one run (0: none).
std::uint64_t LoopTurnLimit();
void SetLoopTurnLimit(std::uint64_t turns);

class Node_If : public SqlNode {
public:
    Node_If();
    Node_If(Node_If const& other);
    ~Node_If() override;

    smart_ptr<I_Node> Clone() override;
    // "Procedure: IF", then per branch "if" and its condition, "then" and its list.
    void Dump(I_OStream& stream) override;

    // Called in pairs, the condition first; ELSE is a condition that holds.
    void AddIf(smart_ptr<I_ENode> condition);
    void AddThen(smart_ptr<SqlNode> statements);

    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

private:
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> mConditions;
    smart_ptr<StatementArray> mLists;
    SubqueriesRunAnew mAnew;
    std::vector<KindedExpression> mKinds;  // by condition
};

// Whether two labels name one construct (letter case aside); an empty
// label names none.
bool SameLabel(String const& a, String const& b);

// What the three loops share: the body, the label and the turn count.
class Node_LoopBase : public SqlNode {
public:
    explicit Node_LoopBase(smart_ptr<SqlNode> body) : mBody(std::move(body)) {}
    Node_LoopBase(Node_LoopBase const& other);
    void CleanUpSql() override;

    void put_Label(String label) { mLabel = std::move(label); }
    String const& get_Label() const { return mLabel; }

protected:
    // Runs the body once; false when a LEAVE ended the loop. Counts the
    // turn against the limit first.
    bool RunBody(SqlEnvironment& env, Node_Explain* explain, std::uint64_t& turns, char const* what);
    // The loop's condition, read anew at each turn.
    bool Holds(I_ENode* condition) const;

    // A label line in the dump, when there is one.
    void DumpLabel(I_OStream& stream);

    // The loop's condition prepared in env, and prepared again there where
    // a variable it reads took another kind.
    void PrepareCondition(smart_ptr<I_ENode>& condition, SqlEnvironment& env);
    void RetypeCondition(smart_ptr<I_ENode>& condition, SqlEnvironment& env);

    smart_ptr<SqlNode> mBody;
    String mLabel;
    SubqueriesRunAnew mAnew;  // of the condition
    KindedExpression mKinds;  // of the condition
};

class Node_While : public Node_LoopBase {
public:
    Node_While(smart_ptr<ENode_Pred> predicate, smart_ptr<SqlNode> body);
    Node_While(Node_While const& other);
    smart_ptr<I_Node> Clone() override;
    // "Procedure: While", then the predicate and the body.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_ENode> mPredicate;
};

// The body runs at least once; ITERATE still tests the UNTIL condition.
class Node_Repeat : public Node_LoopBase {
public:
    Node_Repeat(smart_ptr<SqlNode> body, smart_ptr<ENode_Pred> predicate);
    Node_Repeat(Node_Repeat const& other);
    smart_ptr<I_Node> Clone() override;
    // "Procedure: Repeat", then the body and the predicate.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_ENode> mPredicate;
};

class Node_Loop : public Node_LoopBase {
public:
    explicit Node_Loop(smart_ptr<SqlNode> body);
    Node_Loop(Node_Loop const& other) = default;
    smart_ptr<I_Node> Clone() override;
    // "Procedure: Loop", then the body.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// ITERATE [label]: the next turn of the loop. A label must name a loop
// around the statement (else xZSQL_Semantic 0x55501 when prepared).
class Node_Iterate : public Node_NamedStatement<Node_Iterate> {
public:
    static constexpr char const* kDumpTitle = "Procedure: Iterate";
    using Node_NamedStatement::Node_NamedStatement;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// LEAVE [label]: the end of the loop, or of the block of the label (else
// xZSQL_Semantic 0x55501 when prepared).
class Node_Leave : public Node_NamedStatement<Node_Leave> {
public:
    static constexpr char const* kDumpTitle = "Procedure: Leave";
    using Node_NamedStatement::Node_NamedStatement;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// RETURN [value]: throws the value's expression node (smart_ptr<ENode>),
// or xReturnIssued without a value.
class Node_Return : public SqlNode {
public:
    explicit Node_Return(smart_ptr<ENode> value) : mValue(std::move(value)) {}
    Node_Return(Node_Return const& other);
    smart_ptr<I_Node> Clone() override;
    // "Function: Return", then the value.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    // A RETURN with a value that is the last statement of a function's body
    // may answer in place: it marks itself answered and the body ends as it
    // would after the throw, but without its cost (a throw costs more than a
    // whole call of a small function). The caller takes the mark.
    void put_AnswersInPlace(bool on) { mInPlace = on && mValue; }
    bool TakeAnswered() {
        bool const answered = mAnswered;
        mAnswered = false;
        return answered;
    }
    smart_ptr<ENode> const& get_Value() const { return mValue; }
    // The value waits for the run to reach the RETURN to be prepared (its
    // preparation would call a procedure: see PrepareAtRun); the block
    // holding it prepares it then.
    bool get_WaitsForRun() const { return mWaits; }
    // The value about to be read for this call, env the statement's own
    // (its block's for it): its subqueries run again, and it is prepared
    // again where a variable it reads took another kind.
    ENode* ValueOfThisCall(SqlEnvironment& env) {
        Retype(env);
        mAnew.Forget(mValue.get());
        return mValue.get();
    }

private:
    void Retype(SqlEnvironment& env);

    smart_ptr<ENode> mValue;
    SubqueriesRunAnew mAnew;
    KindedExpression mKinds;
    bool mInPlace = false;
    bool mAnswered = false;
    bool mWaits = false;
};

}  // namespace orx::zsql
