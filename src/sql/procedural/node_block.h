// Node_Block: a statement list of procedural SQL. Every list is one: a
// BEGIN ... END block, the body of a procedure, a function or a trigger,
// each branch of IF and CASE and each loop body. A block holds its
// statements, the parameters of the routine it is the body of and the
// variables its DECLAREs add; it prepares each statement in an environment
// of its own, chained to the environment of the statement that holds the
// block, so that names resolve outwards through the enclosing blocks; it
// runs the statements in order and adds up what they report.
//
// A block is prepared once and run any number of times (a loop body on
// every turn); its environments live as long as its prepared state. A
// statement typed for the kinds its variables held (SET @v = 1 on one turn,
// SET @v = 0.5 on the next) is prepared again alone before it runs where
// one of them took another kind.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "expressions/parameter_def.h"
#include "expressions/variable_kinds.h"
#include "sql/clone_tree.h"
#include "sql/sql_environment.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_ConditionDef;
class Node_CursorDef;
class Node_EcxeptionWhen;
class Node_VariableDef;

using StatementArray = ArrayOfSmartPtrs<smart_ptr<SqlNode>>;
using ArgumentArray = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// Whether the statement prepares again itself, through its blocks and
// conditions, what read a variable that took another kind since it was
// prepared (a block, IF and CASE, a loop): what holds it need not.
bool PreparesKindsItself(SqlNode const& statement);

class Node_Block : public SqlNode, public I_BlockLink {
public:
    // upper: the block the list stands in (null for an outermost one);
    // beginEnd: the list is a BEGIN ... END block.
    Node_Block(Node_Block* upper, bool beginEnd);
    Node_Block(Node_Block const& other);
    ~Node_Block() override;

    smart_ptr<I_Node> Clone() override;
    // "Block", then one level deeper every statement.
    void Dump(I_OStream& stream) override;

    // Appends a statement; a null one is passed over.
    void AddStatement(smart_ptr<SqlNode> statement);
    std::uint32_t get_StatementCount() const { return mStatements->get_Count(); }
    // The statement at the 1-based position.
    SqlNode* get_Statement(std::uint32_t position) const { return mStatements->get_ItemAt(position).get(); }
    // The environment the statement at the 1-based position was prepared
    // and runs in; null before preparation.
    SqlEnvironment* get_StatementEnvironment(std::uint32_t position) const;
    bool get_BeginEnd() const { return mBeginEnd; }
    // A BEGIN ... END block's label: LEAVE of it ends the block.
    void put_Label(String label) { mLabel = std::move(label); }
    String const& get_Label() const { return mLabel; }
    Node_Block* get_Upper() const { return mUpper; }

    // The routine's parameters (a body's); two of one name: xZephrineError
    // 0x93501. A null list is passed over.
    void put_ArgumentDeclarations(smart_ptr<ParameterDefList> parameters);
    smart_ptr<ParameterDefList> const& get_Declarations() const { return mDeclarations; }
    std::uint32_t get_ParamCount() const { return mParamCount; }
    // The call's argument expressions go to the parameters by position;
    // the parameters after the last argument take their defaults. Too few:
    // xCardinalitySQLError 0x21501; too many: 0x21502.
    void put_ArgumentDefinitions(smart_ptr<ArgumentArray> const& arguments);
    // The same for constants of the caller's own (a kept function body
    // called again), after put_ArgumentDefinitions took as many: no checks.
    void RebindArgumentConstants(ArgumentArray const& constants);
    // How many parameters from the 1-based position on have a default; one
    // without a default there: xCardinalitySQLError 0x21501.
    std::uint32_t GetDefaultParamCountStartingFrom(std::uint32_t position) const;
    std::uint16_t get_RequiredParamCount() const { return mRequired; }
    std::uint16_t get_TotalParamCount() const { return mTotal; }
    String const& get_ParamListText() const { return mParamText; }

    // The EXCEPTION part: it is offered every error of the statements but
    // the semantic ones and LEAVE, ITERATE and RETURN.
    void put_ExceptionWhen(smart_ptr<Node_EcxeptionWhen> handler);

    // A DECLARE of this block, after its own statement was prepared: the
    // name of a parameter or of an earlier variable is refused (0x93501).
    void put_VariableDefinition(Node_VariableDef& declaration);
    // A DECLARE CURSOR of this block; a second cursor of one name: 0x93501.
    void put_CursorDefinition(Node_CursorDef& declaration);
    // A DECLARE CONDITION of this block; a second one of one name: 0x93501.
    void put_ConditionDefinition(Node_ConditionDef& declaration);

    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

    // ---- I_BlockLink
    I_BlockLink* get_EnclosingBlock() const override { return mUpper; }
    void put_EnclosingBlock(I_BlockLink* block) override { mUpper = dynamic_cast<Node_Block*>(block); }

private:
    // A statement that reads variables whose kind follows their value,
    // and what it needs to be prepared again alone where one changed kind:
    // the kinds it was prepared for and its environment as it was before
    // it was prepared.
    // A statement whose FROM calls a procedure is prepared when the run
    // first reaches it (atRun), from its environment before.
    struct KindedStatement {
        VariableKinds kinds;
        std::unique_ptr<SqlEnvironment> before;
        bool atRun = false;
    };

    void InitStatement(SqlEnvironment& env, SqlNode& statement);
    // Gives this unprepared outermost block, and each block in it, an
    // unprepared copy of itself as its source.
    void KeepUnpreparedTwin();
    // Whether the statement at the 0-based position can be prepared again
    // from the block it was copied from.
    bool PreparesAgainAlone(std::uint32_t index, SqlNode const& statement) const;
    // Whether later statements or the block need nothing of the statement's
    // preparation before it runs: no declaration or handler.
    static bool MayPrepareAtRun(SqlNode const& statement);
    // The statement at the 0-based position, prepared again from the
    // source's unprepared statement (or, without one, itself again) for the
    // variables' kinds now.
    void PrepareAgain(std::uint32_t index);
    void InitEnvironment(SqlEnvironment& env);
    // The environment of the statement that runs now: where a block nested
    // in it chains its own.
    SqlEnvironment* get_CurrentEnvironment() const;

    smart_ptr<StatementArray> mStatements;
    smart_ptr<Node_EcxeptionWhen> mHandler;
    Node_Block* mUpper = nullptr;
    bool mBeginEnd = false;
    smart_ptr<ParameterDefList> mDeclarations;
    std::uint32_t mParamCount = 0;
    smart_ptr<CursorDefList> mCursorDefs;  // not owned: their DECLAREs own them
    smart_ptr<ConditionDefList> mConditionDefs;  // not owned: their DECLAREs own them
    std::vector<std::unique_ptr<SqlEnvironment>> mEnvironments;
    std::vector<std::unique_ptr<KindedStatement>> mKinded;  // by position, as mEnvironments
    // The environment of the statement prepared at its run, for a block
    // nested in it; null otherwise.
    SqlEnvironment* mPreparing = nullptr;
    // The unprepared block this one was copied from, whose statements are
    // copied again for a statement prepared again; null when it was
    // prepared itself.
    smart_ptr<Node_Block> mSource;
    bool mPrepared = false;
    std::uint16_t mRequired = 0;
    std::uint16_t mTotal = 0;
    String mParamText;
    String mLabel;
};

using BlockRef = smart_ptr<Node_Block>;

// Two entries of one name in the list: xZephrineError 0x93501 with the name.
void CheckArrayForUniqueNames(ParameterDefList const& definitions);

}  // namespace orx::zsql
