// The error side of procedural SQL: the EXCEPTION part of a BEGIN ... END
// block with its WHEN lists and OTHERS, RAISE, which throws a user error
// or again the error being handled, and PRINT, which writes a value as an
// output message of the query.
#pragma once

#include <cstdint>

#include "expressions/name_lists.h"
#include "sql/procedural/node_block.h"
#include "sql/query/subquery.h"

namespace orx::zsql {

// User errors: the codes RAISE may throw with a designation.
inline constexpr std::uint32_t kUserErrorRangeStart = 0x70000;
inline constexpr std::uint32_t kUserErrorRangeEnd = 0x7FFFF;

// The code of a designation: five hexadecimal digits (not all zero) are
// their own code; a text of hexadecimal digits of another length, and
// any other text (no error table is searched by name), is refused with
// xValueError 0x62507 naming it.
std::uint32_t GetSqlState(String const& designation);
// The same, where a name may also be a condition declared in the blocks
// around the statement of env (the innermost first; a declared name goes
// before the reading as digits).
std::uint32_t GetSqlState(SqlEnvironment& env, String const& designation);

// DECLARE name CONDITION FOR code: a name for an error code, which the
// handlers and RAISE statements of its block and of the blocks inside it
// may write in its place (an inner block's condition hides an outer one
// of its name). The code is five hexadecimal digits, else xValueError
// 0x62507 when prepared; two of one name in one block: 0x93501.
class Node_ConditionDef : public SqlNode {
public:
    Node_ConditionDef(String name, String designation);
    Node_ConditionDef(Node_ConditionDef const& other);
    smart_ptr<I_Node> Clone() override;
    // "Declare Condition", then the name and the code as written.
    void Dump(I_OStream& stream) override;

    ConditionDef* get_ConditionDef() { return &mDefinition; }

    void PreprocessSql(SqlEnvironment& env) override;
    // Declares; nothing runs.
    void ExecuteSql(SqlEnvironment&, Node_Explain*) override {}

private:
    String mDesignation;
    ConditionDef mDefinition;
};

class Node_EcxeptionWhen : public SqlNode {
public:
    Node_EcxeptionWhen();
    Node_EcxeptionWhen(Node_EcxeptionWhen const& other);
    ~Node_EcxeptionWhen() override;

    smart_ptr<I_Node> Clone() override;
    // "Exceptions Catch Block", then per WHEN "when" and its list, "then"
    // and its statements, then "OTHERS" and its statements.
    void Dump(I_OStream& stream) override;

    // Called in pairs, the list first.
    void AddWhen(smart_ptr<ErrorCodeName_List> codes);
    void AddThen(smart_ptr<SqlNode> statements);
    void put_Others(smart_ptr<SqlNode> statements) { mOthers = std::move(statements); }

    void put_CurrentCode(std::uint32_t code) { mCurrentCode = code; }
    // Whether the last run ran a branch: the error was handled.
    bool get_Handled() const { return mHandled; }

    void PreprocessSql(SqlEnvironment& env) override;
    // Every WHEN list that holds the code runs, in order; OTHERS only
    // when none did.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

private:
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<ErrorCodeName_List>>> mWhens;
    smart_ptr<StatementArray> mThens;
    smart_ptr<SqlNode> mOthers;
    std::uint32_t mCurrentCode = 0;
    bool mHandled = false;
};

// RAISE [designation [, message]]. A designation is a code, or a variable
// holding one (read when the RAISE runs); its code must be a user error
// (xStoredProcedureError 0x92504 otherwise). Without a designation the
// error being handled is thrown again; none: 0x92504 "0".
class Node_RaiseError : public SqlNode {
public:
    Node_RaiseError(String designation, smart_ptr<I_ENode> message);
    Node_RaiseError(Node_RaiseError const& other);
    ~Node_RaiseError() override;

    smart_ptr<I_Node> Clone() override;
    // "RaiseError", then the designation and the message.
    void Dump(I_OStream& stream) override;

    void PreprocessSql(SqlEnvironment& env) override { Prepare(env, true); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    // Resolves what can be resolved now: the constant parts while
    // preparing, the variable parts while running.
    void Prepare(SqlEnvironment& env, bool preparing);

    String mDesignation;
    smart_ptr<I_ENode> mMessage;
    smart_ptr<I_ENode> mVariable;
    std::uint32_t mCode = 0;
    String mText;
    SubqueriesRunAnew mAnew;  // of the message
};

// PRINT value: the value's text ("NULL" for NULL) as an output message.
class Node_PrintExpr : public SqlNode {
public:
    explicit Node_PrintExpr(smart_ptr<I_ENode> value) : mValue(std::move(value)) {}
    Node_PrintExpr(Node_PrintExpr const& other);
    smart_ptr<I_Node> Clone() override;
    // "Print Expr", then the value.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    smart_ptr<I_ENode> mValue;
    SubqueriesRunAnew mAnew;
};

}  // namespace orx::zsql
