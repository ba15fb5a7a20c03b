/*
 * Ties error codes to the statements that name, catch and raise them, and adds PRINT. GetSqlState
 * turns a declared condition name or five hexadecimal digits into a number; a WHEN list stores
 * such numbers when prepared, and RAISE throws one with its message. The EXCEPTION part needs
 * mCurrentCode set before each run, and mHandled tells afterwards whether a handler took the
 * error. A RAISE without a designation reads the error being handled from system variables and
 * throws it again.
 */
#include "sql/procedural/node_handlers.h"

#include <cstdlib>
#include <string>

#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "planner/plan/i_node_explain.h"
#include "sql/procedural/copy_enode.h"
#include "sql/procedural/node_flow.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

namespace {

bool IsUserError(std::uint32_t code) { return code >= kUserErrorRangeStart && code <= kUserErrorRangeEnd; }

// The text of an expression now; empty for NULL.
String TextOf(I_ENode& expression) {
    std::unique_ptr<String> text = expression.str_val(0, -1);
    return text ? *text : String();
}

}  // namespace

std::uint32_t GetSqlState(String const& designation) {
    std::string const text = designation.toUtf8();
    char* end = nullptr;
    long const value = std::strtol(text.c_str(), &end, 16);
    // The whole text must be hexadecimal, five characters long and not zero: "56501" gives
    // 0x56501, while "5650", "00000" and "5650G" are refused with 0x62507.
    if (!text.empty() && end && *end == '\0') {
        if (designation.length() != 5 || value == 0) throw xValueError(0x62507, designation);
        return static_cast<std::uint32_t>(value);
    }
    throw xValueError(0x62507, designation);
}

namespace {

ConditionDef const* FindCondition(SqlEnvironment& env, String const& name) {
    // Goes outwards from the statement's environment, so an inner declaration hides an outer one
    // of the same name. The walk ends at the first parent that is not an SQL environment.
    for (SqlEnvironment* e = &env; e; e = dynamic_cast<SqlEnvironment*>(e->get_Parent())) {
        if (!e->mConditionDefs) continue;
        ConditionDefList const& list = *e->mConditionDefs;
        // Read from the end, so the later of two equal names in one list wins; an empty list
        // starts at 0 and is passed over.
        for (std::uint32_t i = list.get_Count(); i >= 1; --i)
            if (SameLabel(list.get_ItemAt(i)->mName, name)) return list.get_ItemAt(i);
    }
    return nullptr;
}

}  // namespace

// A declared name goes first: a name of hexadecimal letters ("bad") would
// otherwise read as a number.
std::uint32_t GetSqlState(SqlEnvironment& env, String const& designation) {
    if (ConditionDef const* condition = FindCondition(env, designation)) return condition->mCode;
    return GetSqlState(designation);
}

// ---- DECLARE CONDITION

Node_ConditionDef::Node_ConditionDef(String name, String designation) : mDesignation(std::move(designation)) {
    mDefinition.mName = std::move(name);
}

// The code is not copied; the copy gets its own when it is prepared.
Node_ConditionDef::Node_ConditionDef(Node_ConditionDef const& other) : SqlNode(other), mDesignation(other.mDesignation) {
    mDefinition.mName = other.mDefinition.mName;
}

smart_ptr<I_Node> Node_ConditionDef::Clone() { return smart_ptr<I_Node>(new Node_ConditionDef(*this)); }

void Node_ConditionDef::Dump(I_OStream& stream) {
    print(stream, "Declare Condition");
    stream.IndentRight();
    print(stream, mDefinition.mName);
    print(stream, mDesignation);
    stream.IndentLeft();
}

// Uses the form without an environment, so a condition must be declared by its digits and cannot
// refer to another condition's name.
void Node_ConditionDef::PreprocessSql(SqlEnvironment&) { mDefinition.mCode = GetSqlState(mDesignation); }

// ---- the EXCEPTION part

Node_EcxeptionWhen::Node_EcxeptionWhen()
    : mWhens(new ArrayOfSmartPtrs<smart_ptr<ErrorCodeName_List>>(10, kOwnItems)), mThens(new StatementArray(10, kOwnItems)) {}

Node_EcxeptionWhen::Node_EcxeptionWhen(Node_EcxeptionWhen const& other)
    : SqlNode(other),
      mWhens(CopyNodeList(other.mWhens.get())),
      mThens(CopyNodeList(other.mThens.get())),
      mOthers(CopyNode(other.mOthers.get())) {}

Node_EcxeptionWhen::~Node_EcxeptionWhen() = default;

smart_ptr<I_Node> Node_EcxeptionWhen::Clone() { return smart_ptr<I_Node>(new Node_EcxeptionWhen(*this)); }

void Node_EcxeptionWhen::Dump(I_OStream& stream) {
    print(stream, "Exceptions Catch Block");
    stream.IndentRight();
    for (std::uint32_t i = 1; i <= mThens->get_Count(); ++i) {
        print(stream, "when");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mWhens->get_ItemAt(i).get()));
        stream.IndentLeft();
        print(stream, "then");
        stream.IndentRight();
        print(stream, smart_ptr<I_Node>(mThens->get_ItemAt(i).get()));
        stream.IndentLeft();
    }
    if (mOthers) {
        print(stream, "OTHERS");
        print(stream, smart_ptr<I_Node>(mOthers.get()));
    }
    stream.IndentLeft();
}

void Node_EcxeptionWhen::AddWhen(smart_ptr<ErrorCodeName_List> codes) { mWhens->AddItem(std::move(codes)); }
void Node_EcxeptionWhen::AddThen(smart_ptr<SqlNode> statements) { mThens->AddItem(std::move(statements)); }

void Node_EcxeptionWhen::PreprocessSql(SqlEnvironment& env) {
    // Names are turned into codes here, so a run only compares numbers; the conditions they name
    // must already have their codes.
    for (std::uint32_t i = 1; i <= mWhens->get_Count(); ++i) {
        ErrorCodeName_List& list = *mWhens->get_ItemAt(i);
        // A list prepared before keeps its codes.
        if (list.get_Codes()->get_Count() == 0)
            for (std::uint32_t k = 1; k <= list.get_Count(); ++k)
                if (String const* name = list.get_Name(k)) list.AddULong(GetSqlState(env, *name));
        if (i <= mThens->get_Count()) mThens->get_ItemAt(i)->PreprocessSql(env);
    }
    if (mOthers) mOthers->PreprocessSql(env);
}

void Node_EcxeptionWhen::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    Node_Explain* entry = explain ? explain->MakeNewChild() : nullptr;
    if (entry) entry->put_StartTime(GetMiliseconds());
    mHandled = false;
    // Taken and cleared before any handler runs, so the code serves one run only and a later run
    // without a new one starts from 0.
    std::uint32_t const code = mCurrentCode;
    mCurrentCode = 0;
    for (std::uint32_t i = 1; i <= mWhens->get_Count() && i <= mThens->get_Count(); ++i) {
        if (!mWhens->get_ItemAt(i)->get_Codes()->Include(code)) continue;
        // Set before the statements run, so it stays true when the handler itself throws.
        mHandled = true;
        mThens->get_ItemAt(i)->ExecuteSql(env, explain);
    }
    if (mOthers && !mHandled) {
        mHandled = true;
        mOthers->ExecuteSql(env, explain);
    }
    if (entry) {
        entry->put_EndTime(GetMiliseconds());
        entry->put_Action(String("ERROR HANDLERS"));
    }
}

void Node_EcxeptionWhen::CleanUpSql() {
    for (std::uint32_t i = 1; i <= mThens->get_Count(); ++i) mThens->get_ItemAt(i)->CleanUpSql();
    if (mOthers) mOthers->CleanUpSql();
}

// ---- RAISE

Node_RaiseError::Node_RaiseError(String designation, smart_ptr<I_ENode> message)
    : mDesignation(std::move(designation)), mMessage(std::move(message)) {}

Node_RaiseError::Node_RaiseError(Node_RaiseError const& other)
    : SqlNode(other), mDesignation(other.mDesignation), mMessage(CopyENode(other.mMessage.get())) {}

Node_RaiseError::~Node_RaiseError() = default;

smart_ptr<I_Node> Node_RaiseError::Clone() { return smart_ptr<I_Node>(new Node_RaiseError(*this)); }

void Node_RaiseError::Dump(I_OStream& stream) {
    print(stream, "RaiseError");
    stream.IndentRight();
    print(stream, mDesignation);
    PrintENode(stream, mMessage);
    stream.IndentLeft();
}

// Serves both phases: preparing is true ahead of the run and false from ExecuteSql. The code and
// the text are each read in just one phase: when prepared if fixed, at each run if they can
// change.
void Node_RaiseError::Prepare(SqlEnvironment& env, bool preparing) {
    if (preparing && mMessage) {
        if (smart_ptr<I_ENode> prepared = mMessage->Preprocess(&env)) mMessage = prepared;
        mAnew.Note(mMessage.get());
    }
    // A RAISE without a designation stops here; its code and text come from the error being
    // handled.
    if (mDesignation.isEmpty()) return;
    if (preparing) mVariable = Get_Param(&env, mDesignation);
    // Holds in exactly one phase. A designation that names a variable takes its code from the
    // variable's text at each run; digits or a condition name are resolved once, when prepared.
    if (mVariable ? !preparing : preparing) {
        mCode = GetSqlState(env, mVariable ? TextOf(*mVariable) : mDesignation);
        if (!IsUserError(mCode)) throw xStoredProcedureError(0x92504, mDesignation);
    }
    // A message that reads a table is read at each run, as the table is then.
    bool const constant = mMessage && mMessage->is_const() && !mAnew.get_Any();
    // A constant message is read when both flags are true, any other when both are false, so each
    // run sees the current values.
    if (mMessage && constant == preparing) {
        mAnew.Forget(mMessage.get());
        mText = TextOf(*mMessage);
    }
}

void Node_RaiseError::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    Prepare(env, false);
    if (mCode != 0 && !mDesignation.isEmpty()) throw xUserError(mCode, mText);
    // Again the error being handled: the block recorded it before its
    // handler ran.
    smart_ptr<I_ENode> number = GetSystemVariable(&env, String("@@LastErrorNumber"));
    std::uint32_t const code = number ? static_cast<std::uint32_t>(number->long_val(0)) : 0;
    // No error is being handled, so there is nothing to raise again.
    if (code == 0) throw xStoredProcedureError(0x92504, String("0"));
    // A user error is rebuilt from its recorded code and message; any other needs the recorded
    // exception itself.
    if (IsUserError(code)) {
        smart_ptr<I_ENode> message = GetSystemVariable(&env, String("@@LastErrorMessage"));
        throw xUserError(code, message ? TextOf(*message) : String());
    }
    smart_ptr<I_ENode> last = GetSystemVariable(&env, String("@@LastException"));
    if (!last || last->get_ResultType() != I_ENode::kPointer || last->is_null())
        throw xStoredProcedureError(0x92504, String("0"));
    // The variable holds the exception's address as an integer, so the recorded object must still
    // exist at this point.
    auto const* recorded = reinterpret_cast<xException const*>(static_cast<std::uintptr_t>(last->llong_val(0)));
    if (!recorded) throw xStoredProcedureError(0x92504, String("0"));
    throw xException(*recorded);
}

// ---- PRINT

Node_PrintExpr::Node_PrintExpr(Node_PrintExpr const& other) : SqlNode(other), mValue(CopyENode(other.mValue.get())) {}

smart_ptr<I_Node> Node_PrintExpr::Clone() { return smart_ptr<I_Node>(new Node_PrintExpr(*this)); }

void Node_PrintExpr::Dump(I_OStream& stream) {
    print(stream, "Print Expr");
    stream.IndentRight();
    PrintENode(stream, mValue);
    stream.IndentLeft();
}

void Node_PrintExpr::PreprocessSql(SqlEnvironment& env) {
    // When Preprocess returns nothing, the expression is kept as it is.
    if (smart_ptr<I_ENode> prepared = mValue->Preprocess(&env)) mValue = prepared;
    mAnew.Note(mValue.get());
}

void Node_PrintExpr::ExecuteSql(SqlEnvironment&, Node_Explain*) {
    mAnew.Forget(mValue.get());
    std::unique_ptr<String> text = mValue->str_val(0, -1);
    // NULL is printed as the word NULL and an empty text as empty, so the two can be told apart.
    LogOutputMessage("Print", text ? text->c_str() : u"NULL", true);
}

}  // namespace orx::zsql
