// SQL cursors of procedural SQL: DECLARE name CURSOR FOR a query (or for
// the variable that holds a query's text), OPEN, FETCH in every direction
// into variables, and CLOSE. A cursor is found by name through the blocks
// around the statement, the innermost first.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/name_lists.h"
#include "sql/cursor_variables.h"
#include "sql/procedural/node_named_statement.h"
#include "sql/sql_environment.h"
#include "sql/sql_node.h"

namespace orx::zsql {

// none 0, NEXT 1, PRIOR 2, FIRST 3, LAST 4, ABSOLUTE n 5, RELATIVE n 6,
// FORWARD 7, BACKWARD 8.
enum ECursor_FetchDirection : std::uint32_t {
    kFetchCurrent = 0,
    kFetchNext = 1,
    kFetchPrior = 2,
    kFetchFirst = 3,
    kFetchLast = 4,
    kFetchAbsolute = 5,
    kFetchRelative = 6,
    kFetchForward = 7,
    kFetchBackward = 8,
};

// The run-time state of a declared cursor: the query (or its text's
// variable), the open cursor, and the environment it was declared in,
// where its query runs.
//
// A query whose preparation would call a procedure of its FROM (see
// PrepareAtRun) is prepared when the run reaches its first OPEN, in an
// environment of its own made as the declaration's was: prepared with the
// block, it would call before the statements ahead of the OPEN ran, and
// the OPEN would call again.
class ProcedureCursorDef : public CursorDef {
public:
    SqlEnvironment* mDeclaredIn = nullptr;

    bool get_WaitsForOpen() const { return mWaiting != nullptr; }
    // Keeps the unprepared query to be prepared in `before` at its OPEN.
    void WaitForOpen(smart_ptr<I_SqlNode> query, std::unique_ptr<SqlEnvironment> before);
    // The waiting query prepared now; nothing for one prepared.
    void PrepareWaitingQuery();
    void Forget();

private:
    std::unique_ptr<SqlEnvironment> mWaiting;
    std::unique_ptr<SqlEnvironment> mPreparedIn;
};

// The visible cursor of the name: the environment's own, then outwards
// through the enclosing statements' environments; null when none.
ProcedureCursorDef* Get_CursorDef(SqlEnvironment& env, String const& name);

class Node_CursorDef : public SqlNode {
public:
    Node_CursorDef(String name, smart_ptr<SqlNode> query);
    Node_CursorDef(String name, String variable);
    Node_CursorDef(Node_CursorDef const& other);
    ~Node_CursorDef() override;

    smart_ptr<I_Node> Clone() override;
    // "Declare Cursor", then the name and the query.
    void Dump(I_OStream& stream) override;

    ProcedureCursorDef* get_CursorDef() { return &mDefinition; }

    // A variable that does not exist: xDBError 0x51500.
    void PreprocessSql(SqlEnvironment& env) override;
    // Closes a cursor left open.
    void CleanUpSql() override;

private:
    String mName;
    String mVariable;
    smart_ptr<SqlNode> mQuery;
    ProcedureCursorDef mDefinition;
};

// OPEN: an open cursor is refused (xCursorError 0x56501); a text variable
// without a statement: xSyntaxOrAccessSQLError 0x42000. The OPEN of a
// cursor whose query waits for it is prepared when the run reaches it,
// and prepares the query then.
class Node_CursorOpen : public Node_NamedStatement<Node_CursorOpen> {
public:
    static constexpr char const* kDumpTitle = "Procedure Cursor Open";
    using Node_NamedStatement::Node_NamedStatement;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// CLOSE: a cursor that is not open is refused (xCursorError 0x56502).
class Node_CursorClose : public Node_NamedStatement<Node_CursorClose> {
public:
    static constexpr char const* kDumpTitle = "Procedure Cursor Close";
    using Node_NamedStatement::Node_NamedStatement;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// FETCH [direction] [FROM] name INTO variables. A movement that fails
// (past either end) is xCursorError 0x56503 with the cursor's name and the
// movement; the variables keep their values then.
class Node_CursorFetch : public SqlNode {
public:
    Node_CursorFetch(String name, std::uint32_t direction, std::int32_t offset, smart_ptr<VariableName_List> names);
    Node_CursorFetch(Node_CursorFetch const& other);
    smart_ptr<I_Node> Clone() override;
    // "Procedure Cursor Fetch", then the name, the direction, the offset and the names.
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    std::uint32_t mDirection;
    std::int32_t mOffset;
    smart_ptr<VariableName_List> mNames;
    smart_ptr<VariableList> mVariables;
};

}  // namespace orx::zsql
