/*
 * Runs the procedural statements that give variables their values: DECLARE, SET of one target, and
 * a query's row into a list of names. Preparation resolves the names into definitions or
 * expressions that the node keeps, and each run then works on those. DECLARE and SET pass their
 * expression through ValueNow, while the list form reads from the cursor its query leaves in the
 * environment. SET and the list form also record an entry in the EXPLAIN tree when they are given
 * a parent node.
 */
#include "sql/procedural/node_variables.h"

#include "expressions/constants/enode_const.h"
#include "expressions/dump_helpers.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/make_enode_const.h"
#include "expressions/name_lists.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/procedural/copy_enode.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

namespace {

// The entry of a statement in the EXPLAIN tree, closed by End.
class StExplainEntry {
public:
    // Without a parent no entry is made and End does nothing, so callers need not test for
    // EXPLAIN. There is no closing destructor: a statement that throws leaves its entry without
    // end time and action.
    StExplainEntry(Node_Explain* parent, char const* target, String const& detail) {
        if (!parent) return;
        mEntry = parent->MakeNewChild();
        mEntry->put_Target(String(target));
        mEntry->put_Detail(detail);
        mEntry->put_StartTime(GetMiliseconds());
    }
    void End(char const* action) {
        if (!mEntry) return;
        mEntry->put_EndTime(GetMiliseconds());
        mEntry->put_Action(String(action));
    }

private:
    Node_Explain* mEntry = nullptr;
};

// The value of the expression now, as a constant of its type (NULL node
// for NULL): the variable keeps the value, not the expression.
smart_ptr<I_ENode> ValueNow(I_ENode& expression) {
    // A missing value and a value that is NULL are treated alike. The constant's type comes from
    // the value, its custom type from the expression.
    smart_ptr<I_Value> value = expression.toValue();
    if (!value || value->get_IsNull()) return smart_ptr<I_ENode>(new ENode_Null);
    return make_enode_const_helper(value->get_Type(), smart_ptr<I_Value const>(value.get()), nullptr,
                                   expression.get_CustomType());
}

}  // namespace

// ---- DECLARE

Node_VariableDef::Node_VariableDef(String name, smart_ptr<ENode_TypeDef> type, smart_ptr<ENode> defaultValue)
    : mName(std::move(name)), mType(std::move(type)), mDefault(std::move(defaultValue)) {}

// The definition is not copied, so a clone has no variable until it is prepared.
Node_VariableDef::Node_VariableDef(Node_VariableDef const& other)
    : SqlNode(other), mName(other.mName), mType(CopyNode(other.mType.get())), mDefault(CopyNode(other.mDefault.get())) {}

Node_VariableDef::~Node_VariableDef() = default;

smart_ptr<I_Node> Node_VariableDef::Clone() { return smart_ptr<I_Node>(new Node_VariableDef(*this)); }

void Node_VariableDef::Dump(I_OStream& stream) {
    print(stream, "Declare Variable");
    stream.IndentRight();
    print(stream, mName);
    print(stream, smart_ptr<I_Node>(mType.get()));
    print(stream, smart_ptr<I_Node>(mDefault.get()));
    stream.IndentLeft();
}

void Node_VariableDef::PreprocessSql(SqlEnvironment& env) {
    // Each preparation makes a new definition, so a pointer taken from get_Param before it no
    // longer refers to this node's variable.
    mDefinition = new ENode_ParameterDef(mName, mType, kParamInOut, nullptr);
    mDefinition->Preprocess(&env);
    if (mDefault) {
        // Preparation may hand back another node to use in place of the default; a null result
        // keeps the present one.
        if (smart_ptr<I_ENode> prepared = mDefault->Preprocess(&env)) mDefault = smart_ptr<ENode>(dynamic_cast<ENode*>(prepared.get()));
    }
}

void Node_VariableDef::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    if (!mDefinition) return;
    mDefinition->Init();
    // The default is evaluated on each run, so a DECLARE inside a loop sees current values.
    // Without a default a typed variable gets an empty constant of its type, and one without a
    // type gets NULL.
    if (mDefault)
        mDefinition->Assign(ValueNow(*mDefault));
    else
        mDefinition->Assign(mType ? make_enode_const(mType) : smart_ptr<I_ENode>(new ENode_Null));
}

// ---- SET of one variable

Node_AssignStatementDef::Node_AssignStatementDef(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value)
    : mTarget(std::move(target)), mValue(std::move(value)) {}

// The name and the user variable flag are copied because a prepared target is no longer a field
// descriptor, so preparing the clone would not derive them again.
Node_AssignStatementDef::Node_AssignStatementDef(Node_AssignStatementDef const& other)
    : SqlNode(other),
      mName(other.mName),
      mUserVariable(other.mUserVariable),
      mTarget(CopyENode(other.mTarget.get())),
      mValue(CopyENode(other.mValue.get())) {}

Node_AssignStatementDef::~Node_AssignStatementDef() = default;

smart_ptr<I_Node> Node_AssignStatementDef::Clone() { return smart_ptr<I_Node>(new Node_AssignStatementDef(*this)); }

void Node_AssignStatementDef::Dump(I_OStream& stream) {
    print(stream, "AssignStatementNode");
    stream.IndentRight();
    PrintENode(stream, mTarget);
    PrintENode(stream, mValue);
    stream.IndentLeft();
}

void Node_AssignStatementDef::PreprocessSql(SqlEnvironment& env) {
    if (!mValue) mValue = new ENode_Null;
    if (smart_ptr<I_ENode> prepared = mValue->Preprocess(&env)) mValue = prepared;
    // Noted after preparation, because that step may have replaced the expression.
    mAnew.Note(mValue.get());
    auto* descriptor = dynamic_cast<ENode_Field_Desc*>(mTarget.get());
    if (!descriptor) return;  // prepared before: the target is resolved
    mName = descriptor->get_FieldName();
    // "x" is resolved as an ordinary name, "@x" becomes a user variable, and "@@x" is refused
    // below by its second character.
    mUserVariable = mName.length() > 0 && mName.c_str()[0] == u'@';
    if (!mUserVariable) {
        if (smart_ptr<I_ENode> resolved = mTarget->Preprocess(&env)) mTarget = resolved;
        return;
    }
    if (mName.length() > 1 && mName.c_str()[1] == u'@') throw xZephrineError(0x93503, mName);
    mTarget = GetUserVariable(&env, mName);
}

void Node_AssignStatementDef::ExecuteSql(SqlEnvironment&, Node_Explain* explain) {
    StExplainEntry entry(explain, "VAR", mName);
    // Comes before the evaluation, so that the subqueries noted in preparation are dealt with
    // before ValueNow reads the expression.
    mAnew.Forget(mValue.get());
    mTarget->Assign(ValueNow(*mValue));
    entry.End("ASSIGN");
}

// ---- a list of variables from a query

Node_AssignCursorDef::Node_AssignCursorDef(smart_ptr<VariableName_List> names, smart_ptr<SqlNode> query)
    : mNames(std::move(names)), mQuery(std::move(query)) {}

Node_AssignCursorDef::Node_AssignCursorDef(Node_AssignCursorDef const& other)
    : SqlNode(other), mNames(CopyNode(other.mNames.get())), mQuery(CopyNode(other.mQuery.get())) {}

Node_AssignCursorDef::~Node_AssignCursorDef() = default;

smart_ptr<I_Node> Node_AssignCursorDef::Clone() { return smart_ptr<I_Node>(new Node_AssignCursorDef(*this)); }

void Node_AssignCursorDef::Dump(I_OStream& stream) {
    print(stream, "AssignCursorNode");
    stream.IndentRight();
    print(stream, smart_ptr<I_Node>(mNames.get()));
    print(stream, smart_ptr<I_Node>(mQuery.get()));
    stream.IndentLeft();
}

void Node_AssignCursorDef::PreprocessSql(SqlEnvironment& env) {
    // The query is required: it is used here, in ExecuteSql and in CleanUpSql without a test for
    // null.
    mQuery->PreprocessSql(env);
    mVariables = Get_Params(&env, mNames);
}

void Node_AssignCursorDef::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    StExplainEntry entry(explain, "CURSOR", String());
    // The row is read at once: no record locks, which a query that builds
    // its result (a grouping) would meet on its own records.
    env.mCursorLocation = kClientSide;
    env.mLockType = kNoLocks;
    env.mCursorDirection = kScrollable;
    mQuery->ExecuteSql(env, explain);
    // The cursor is taken out of the environment, so it does not stay there as the result of the
    // assignment; the local reference keeps it for the fetch.
    smart_ptr<I_Cursor> cursor = env.mCursor;
    env.mCursor = nullptr;
    if (cursor) {
        // The check comes before the fetch, so a row that does not fit is refused before the first
        // variable is written. Without a cursor the variables keep their values.
        CheckCursorForVariable(*cursor, *mVariables, true);
        FetchCursorRowToVariables(*cursor, *mVariables);
    }
    entry.End("ASSIGN");
}

void Node_AssignCursorDef::CleanUpSql() { mQuery->CleanUpSql(); }

}  // namespace orx::zsql
