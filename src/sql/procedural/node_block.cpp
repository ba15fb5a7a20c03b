#include "sql/procedural/node_block.h"

#include <optional>


#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/procedural/node_cursors.h"
#include "sql/procedural/node_flow.h"
#include "sql/procedural/node_handlers.h"
#include "sql/procedural/node_procedure.h"
#include "sql/procedural/node_variables.h"
#include "sql/query/copy_node.h"
#include "sql/prepare_at_run.h"
#include "sql/system_variables.h"
#include "sql/statement_runs.h"
#include "tables/changes/change_log.h"

namespace orx::zsql {

namespace {

void CheckNewName(ParameterDefList const& definitions, ENode_ParameterDef const& added) {
    for (std::uint32_t i = 1; i <= definitions.get_Count(); ++i)
        if (definitions.get_ItemAt(i)->get_Name() == added.get_Name())
            throw xZephrineError(0x93501, added.get_Name());
}

}  // namespace

void CheckArrayForUniqueNames(ParameterDefList const& definitions) {
    for (std::uint32_t i = 1; i <= definitions.get_Count(); ++i)
        for (std::uint32_t j = i + 1; j <= definitions.get_Count(); ++j)
            if (definitions.get_ItemAt(i)->get_Name() == definitions.get_ItemAt(j)->get_Name())
                throw xZephrineError(0x93501, definitions.get_ItemAt(j)->get_Name());
}

Node_Block::Node_Block(Node_Block* upper, bool beginEnd)
    : mStatements(new StatementArray(10, kOwnItems)), mUpper(upper), mBeginEnd(beginEnd) {}

// The copy keeps the flag and the counts, copies statements and
// declarations, and starts unprepared; its upper block is repaired after
// the whole tree is copied (FixNodeBlocks).
Node_Block::Node_Block(Node_Block const& other)
    : SqlNode(other),
      I_BlockLink(),
      mStatements(CopyNodeList(other.mStatements.get())),
      mHandler(CopyNode(other.mHandler.get())),
      mUpper(other.mUpper),
      mBeginEnd(other.mBeginEnd),
      mParamCount(other.mParamCount),
      mRequired(other.mRequired),
      mTotal(other.mTotal),
      mLabel(other.mLabel) {
    // The source of a copy is the unprepared tree (a routine's cached
    // body, a plan's pristine copy): its statements serve again for a
    // statement whose variables changed kind.
    if (!other.mPrepared) mSource = BlockRef(const_cast<Node_Block*>(&other));
    // Only the parameters travel: the variables are added again when the
    // copy is prepared.
    if (other.mDeclarations && other.mParamCount > 0) {
        mDeclarations = new ParameterDefList(10, kOwnItems);
        for (std::uint32_t i = 1; i <= other.mParamCount; ++i)
            mDeclarations->AddItem(CopyNode(other.mDeclarations->get_ItemAt(i).get()));
    }
    Get_Node_Block_Registry().Register(const_cast<Node_Block*>(&other), this);
}

Node_Block::~Node_Block() = default;

void Node_Block::put_ExceptionWhen(smart_ptr<Node_EcxeptionWhen> handler) { mHandler = std::move(handler); }

smart_ptr<I_Node> Node_Block::Clone() { return smart_ptr<I_Node>(new Node_Block(*this)); }

void Node_Block::Dump(I_OStream& stream) {
    print(stream, "Block");
    stream.IndentRight();
    if (!mLabel.isEmpty()) print(stream, String("Label: ") << mLabel);
    for (std::uint32_t i = 1; i <= mStatements->get_Count(); ++i)
        print(stream, smart_ptr<I_Node>(mStatements->get_ItemAt(i).get()));
    print(stream, smart_ptr<I_Node>(mHandler.get()));
    stream.IndentLeft();
}

void Node_Block::AddStatement(smart_ptr<SqlNode> statement) {
    if (statement) mStatements->AddItem(std::move(statement));
}

void Node_Block::put_ArgumentDeclarations(smart_ptr<ParameterDefList> parameters) {
    if (!parameters) return;
    CheckArrayForUniqueNames(*parameters);
    mDeclarations = std::move(parameters);
    mParamCount = mDeclarations->get_Count();
}

std::uint32_t Node_Block::GetDefaultParamCountStartingFrom(std::uint32_t position) const {
    std::uint32_t count = 0;
    for (std::uint32_t i = position; i <= mParamCount; ++i) {
        if (!mDeclarations->get_ItemAt(i)->get_Default()) throw xCardinalitySQLError(0x21501);
        ++count;
    }
    return count;
}

void Node_Block::put_ArgumentDefinitions(smart_ptr<ArgumentArray> const& arguments) {
    std::uint32_t const n = mParamCount;
    if (n == 0) {
        if (arguments && arguments->get_Count() > 0) throw xCardinalitySQLError(0x21502);
        return;
    }
    std::uint32_t const k = arguments ? arguments->get_Count() : 0;
    if (k > n) throw xCardinalitySQLError(0x21502);
    if (k < n) GetDefaultParamCountStartingFrom(k + 1);
    for (std::uint32_t i = 1; i <= n; ++i) {
        ENode_ParameterDef& parameter = *mDeclarations->get_ItemAt(i);
        parameter.Init();
        if (i <= k)
            parameter.Assign(arguments->get_ItemAt(i));
        else
            parameter.Assign(smart_ptr<I_ENode>(parameter.get_Default().get()));
    }
}

void Node_Block::RebindArgumentConstants(ArgumentArray const& constants) {
    std::uint32_t const k = constants.get_Count();
    for (std::uint32_t i = 1; i <= mParamCount; ++i) {
        ENode_ParameterDef& parameter = *mDeclarations->get_ItemAt(i);
        if (i <= k) {
            parameter.BindConstant(constants.get_ItemAt(i));
        } else {
            parameter.Init();
            parameter.Assign(smart_ptr<I_ENode>(parameter.get_Default().get()));
        }
    }
}

void Node_Block::put_VariableDefinition(Node_VariableDef& declaration) {
    smart_ptr<ENode_ParameterDef> definition = declaration.get_Param();
    if (!definition) return;
    if (mDeclarations) {
        CheckNewName(*mDeclarations, *definition);
        mDeclarations->AddItem(definition);
    } else {
        mDeclarations = new ParameterDefList(10, kOwnItems);
        mDeclarations->AddItem(definition);
    }
}

void Node_Block::put_CursorDefinition(Node_CursorDef& declaration) {
    ProcedureCursorDef* definition = declaration.get_CursorDef();
    if (mCursorDefs) {
        for (std::uint32_t i = 1; i <= mCursorDefs->get_Count(); ++i)
            if (mCursorDefs->get_ItemAt(i)->mName == definition->mName) throw xZephrineError(0x93501, definition->mName);
    } else {
        mCursorDefs = new CursorDefList(10, kNotOwnItems);
    }
    mCursorDefs->AddItem(definition);
}

void Node_Block::put_ConditionDefinition(Node_ConditionDef& declaration) {
    ConditionDef* definition = declaration.get_ConditionDef();
    if (mConditionDefs) {
        for (std::uint32_t i = 1; i <= mConditionDefs->get_Count(); ++i)
            if (SameLabel(mConditionDefs->get_ItemAt(i)->mName, definition->mName))
                throw xZephrineError(0x93501, definition->mName);
    } else {
        mConditionDefs = new ConditionDefList(10, kNotOwnItems);
    }
    mConditionDefs->AddItem(definition);
}

void Node_Block::KeepUnpreparedTwin() {
    std::vector<std::pair<I_BlockLink*, I_BlockLink*>> pairs;
    smart_ptr<I_SqlNode> twin = CloneTree(smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(this)), pairs);
    for (auto const& [source, copy] : pairs) {
        auto* ours = dynamic_cast<Node_Block*>(source);
        auto* theirs = dynamic_cast<Node_Block*>(copy);
        if (!ours || !theirs) continue;
        // The twin is held from here: it holds nothing of ours.
        theirs->mSource = nullptr;
        if (!ours->mPrepared && !ours->mSource) ours->mSource = BlockRef(theirs);
    }
}

void Node_Block::PreprocessSql(SqlEnvironment& env) {
    // A tree prepared as it was parsed keeps an unprepared twin of its
    // blocks; a copy has its source.
    if (!mUpper && !mPrepared && !mSource) KeepUnpreparedTwin();
    mPrepared = true;
    mCursorDefs = nullptr;
    mConditionDefs = nullptr;
    // A prepared block prepared again starts from its parameters.
    if (mDeclarations && mDeclarations->get_Count() > mParamCount) {
        smart_ptr<ParameterDefList> parameters(new ParameterDefList(10, kOwnItems));
        for (std::uint32_t i = 1; i <= mParamCount; ++i) parameters->AddItem(mDeclarations->get_ItemAt(i));
        mDeclarations = mParamCount ? parameters : nullptr;
    }
    if (mParamCount > 0) {
        mTotal = static_cast<std::uint16_t>(mParamCount);
        mRequired = 0;
        mParamText = String();
        bool defaultSeen = false;
        for (std::uint32_t i = 1; i <= mParamCount; ++i) {
            ENode_ParameterDef& parameter = *mDeclarations->get_ItemAt(i);
            parameter.Preprocess(&env);
            if (i > 1) mParamText << " ,";
            mParamText << parameter.get_Name() << " " << parameter.get_ResultTypeStr();
            if (smart_ptr<ENode> const& value = parameter.get_Default()) {
                std::unique_ptr<String> text = value->str_val(0, -1);
                if (text) {
                    mParamText << " = '" << *text << "'";
                } else {
                    mParamText << " = NULL";
                }
                defaultSeen = true;
            } else {
                if (defaultSeen) throw xStoredProcedureError(0x92505, parameter.get_Name());
                ++mRequired;
            }
        }
    }
    mEnvironments.clear();
    mEnvironments.reserve(mStatements->get_Count());
    mKinded.clear();
    mKinded.reserve(mStatements->get_Count());
    for (std::uint32_t i = 1; i <= mStatements->get_Count(); ++i) InitStatement(env, *mStatements->get_ItemAt(i));
    // The handler's environment comes last: its statements see every
    // variable of the block.
    if (mHandler) InitStatement(env, *mHandler);
}

bool PreparesKindsItself(SqlNode const& statement) {
    // Statements holding blocks are prepared again through their blocks'
    // own statements, IF and loop conditions through KindedExpression.
    return dynamic_cast<Node_Block const*>(&statement) || dynamic_cast<Node_If const*>(&statement) ||
           dynamic_cast<Node_LoopBase const*>(&statement);
}

bool Node_Block::PreparesAgainAlone(std::uint32_t index, SqlNode const& statement) const {
    if (!mSource || mSource->mPrepared || index >= mSource->mStatements->get_Count() ||
        index >= mStatements->get_Count() || mStatements->get_ItemAt(index + 1).get() != &statement)
        return false;
    // Declarations are what later statements found; a RETURN, which a kept
    // function holds, prepares its value again itself.
    return !PreparesKindsItself(statement) && MayPrepareAtRun(statement) &&
           !dynamic_cast<Node_Return const*>(&statement);
}

bool Node_Block::MayPrepareAtRun(SqlNode const& statement) {
    // Declarations are what later statements find. A RETURN, which a kept
    // function holds, is prepared again where it stands.
    return !dynamic_cast<Node_VariableDef const*>(&statement) && !dynamic_cast<Node_CursorDef const*>(&statement) &&
           !dynamic_cast<Node_ConditionDef const*>(&statement) && !dynamic_cast<Node_EcxeptionWhen const*>(&statement);
}

void Node_Block::PrepareAgain(std::uint32_t index) {
    KindedStatement& kinded = *mKinded[index];
    smart_ptr<SqlNode> fresh = mStatements->get_ItemAt(index + 1);
    // A statement whose preparation stopped at its call is prepared again
    // from its source where it has one; else as it stands.
    bool const copied = PreparesAgainAlone(index, *fresh);
    if (copied) {
        smart_ptr<I_SqlNode> copy = CloneTree(smart_ptr<I_SqlNode>(mSource->mStatements->get_ItemAt(index + 1).get()));
        fresh = smart_ptr<SqlNode>(dynamic_cast<SqlNode*>(copy.get()));
        if (!fresh) return;
    }
    auto own = std::make_unique<SqlEnvironment>(*kinded.before);
    own->mNode = smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(fresh.get()));
    {
        // Here the run has reached the statement: its calls run now.
        StPrepareAtRun now(false);
        mPreparing = own.get();
        try {
            StStatementPreparation preparation;
            fresh->PreprocessSql(*own);
        } catch (...) {
            mPreparing = nullptr;
            throw;
        }
        mPreparing = nullptr;
    }
    // One that cannot be prepared again alone keeps its first preparation.
    kinded.kinds = copied ? VariableKinds(own->get_VariablesRead()) : VariableKinds();
    kinded.atRun = false;
    if (copied) {
        mStatements->get_ItemAt(index + 1)->CleanUpSql();
        mStatements->get_ItemAt(index + 1) = fresh;
    }
    mEnvironments[index] = std::move(own);
}

SqlEnvironment* Node_Block::get_StatementEnvironment(std::uint32_t position) const {
    return position >= 1 && position <= mEnvironments.size() ? mEnvironments[position - 1].get() : nullptr;
}

SqlEnvironment* Node_Block::get_CurrentEnvironment() const {
    if (mPreparing) return mPreparing;
    return mEnvironments.empty() ? nullptr : mEnvironments.back().get();
}

void Node_Block::InitEnvironment(SqlEnvironment& env) {
    if (mUpper) {
        // The parameters and variables here first, then the enclosing
        // statement's, and so outwards.
        env.put_Params(mDeclarations);
        env.put_Parent(mUpper->get_CurrentEnvironment());
        env.mCursorDefs = mCursorDefs;
        env.mConditionDefs = mConditionDefs;
    } else {
        if (mDeclarations) env.put_Params(mDeclarations);
        if (mCursorDefs) env.mCursorDefs = mCursorDefs;
        if (mConditionDefs) env.mConditionDefs = mConditionDefs;
    }
}

void Node_Block::InitStatement(SqlEnvironment& env, SqlNode& statement) {
    mEnvironments.push_back(std::make_unique<SqlEnvironment>(env));
    SqlEnvironment& own = *mEnvironments.back();
    own.mNode = smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(&statement));
    if (dynamic_cast<Node_Procedure_Def*>(&statement))
        throw xFeatureError(0xA000, String("CREATE PROCEDURE or FUNCTION inside a block"));
    InitEnvironment(own);
    std::uint32_t const index = static_cast<std::uint32_t>(mEnvironments.size() - 1);
    std::unique_ptr<SqlEnvironment> before =
        PreparesAgainAlone(index, statement) ? std::make_unique<SqlEnvironment>(own) : nullptr;
    bool atRun = false;
    try {
        // A cursor's query waits for its OPEN itself.
        StPrepareAtRun wait(&statement != mHandler.get() &&
                            (MayPrepareAtRun(statement) || dynamic_cast<Node_CursorDef const*>(&statement)));
        StStatementPreparation preparation;
        statement.PreprocessSql(own);
    } catch (PrepareAtRun::Postponed const&) {
        atRun = true;
        // Made as `own` was, before its preparation began.
        before = std::make_unique<SqlEnvironment>(env);
        before->mNode = own.mNode;
        InitEnvironment(*before);
    }
    if (atRun)
        mKinded.push_back(std::make_unique<KindedStatement>(KindedStatement{VariableKinds(), std::move(before), true}));
    else if (before && !own.get_VariablesRead().empty())
        mKinded.push_back(std::make_unique<KindedStatement>(
            KindedStatement{VariableKinds(own.get_VariablesRead()), std::move(before)}));
    else
        mKinded.push_back(nullptr);
    if (auto* declaration = dynamic_cast<Node_VariableDef*>(&statement)) put_VariableDefinition(*declaration);
    if (auto* cursor = dynamic_cast<Node_CursorDef*>(&statement)) put_CursorDefinition(*cursor);
    if (auto* condition = dynamic_cast<Node_ConditionDef*>(&statement)) put_ConditionDefinition(*condition);
    // A later statement sees the variable declared here.
    env.TakeReadsOf(own);
}

void Node_Block::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* step = explain ? explain->MakeNewChild() : nullptr;
    if (step) {
        step->put_Target(String("Block"));
        step->put_StartTime(GetMiliseconds());
    }
    std::uint32_t const count = mStatements->get_Count();
    try {
        for (std::uint32_t i = 0; i < count; ++i) {
            // A statement prepared here on reaching it calls its routines
            // in that preparation: what they write is the statement's own,
            // undone with it when the preparation or the run is refused.
            bool const callsInPreparation = mKinded[i] && mKinded[i]->atRun;
            std::optional<StChangeScope> scope;
            if (callsInPreparation) scope.emplace(env.get_Database());
            if (mKinded[i] && (mKinded[i]->atRun || !mKinded[i]->kinds.Hold())) PrepareAgain(i);
            SqlEnvironment& own = *mEnvironments[i];
            own.mAffectedCount = 0;
            own.mText = env.mText;
            StatementRuns::NoteStart();
            mStatements->get_ItemAt(i + 1)->ExecuteSql(own, explain);
            if (scope) scope->Keep();
            env.mCursor = own.mCursor;
            env.mAffectedCount += own.mAffectedCount;
            env.mQueryFlags = static_cast<EQueryFlags>(env.mQueryFlags | own.mQueryFlags);
        }
    } catch (xLeaveIssued const& leave) {
        // A labelled LEAVE ends the block of its label only.
        if (!leave.get_Label().isEmpty()) {
            if (SameLabel(leave.get_Label(), mLabel)) return;
            throw;
        }
        // LEAVE outside a loop ends the BEGIN ... END block that is a
        // routine body or a statement of another BEGIN ... END block.
        if (mBeginEnd && (!mUpper || mUpper->mBeginEnd)) return;
        throw;
    } catch (xIterateIssued const& iterate) {
        // A labelled ITERATE goes on to the loop of its label.
        if (mBeginEnd && iterate.get_Label().isEmpty()) throw xZSQL_Semantic(0x55502, String("ITERATE"));
        throw;
    } catch (xZSQL_Semantic const&) {
        throw;
    } catch (xException const& e) {
        SetErrorInfo(env, e);
        if (!mHandler || mEnvironments.size() <= count) throw;
        SqlEnvironment& own = *mEnvironments.back();
        own.mAffectedCount = 0;
        own.mText = env.mText;
        mHandler->put_CurrentCode(e.get_ErrorCode());
        mHandler->ExecuteSql(own, explain);
        env.mCursor = own.mCursor;
        env.mAffectedCount += own.mAffectedCount;
        env.mQueryFlags = static_cast<EQueryFlags>(env.mQueryFlags | own.mQueryFlags);
        if (!mHandler->get_Handled()) throw;
    }
    if (step) {
        step->put_EndTime(GetMiliseconds());
        step->put_Action(String("EXECUTE"));
    }
}

void Node_Block::CleanUpSql() {
    for (std::uint32_t i = 1; i <= mStatements->get_Count(); ++i) mStatements->get_ItemAt(i)->CleanUpSql();
    if (mHandler) mHandler->CleanUpSql();
}

}  // namespace orx::zsql
