/*
 * Carries out DECLARE CURSOR, OPEN, CLOSE and FETCH of procedural SQL. Preparing the declaration
 * fills a definition with a query, or with the variable that holds a query text; the other
 * statements find that definition by name through the chain of environments each time they run.
 * They share its mCursor, which is null while the cursor is closed: OPEN sets it, FETCH moves it
 * and copies the row into variables, CLOSE releases it. A query whose preparation is postponed
 * waits in the definition, with its own environment, until an OPEN prepares it.
 */
#include "sql/procedural/node_cursors.h"

#include <string>

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "sql/prepare_at_run.h"
#include "sql/query/copy_node.h"
#include "sql/query/node_select.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "sql/statement_runs.h"

namespace orx::zsql {

namespace {

// Times one cursor statement as a child row of the plan; without a plan it does nothing. End is
// called last, so a statement that throws leaves its row with a start time but no action or end
// time.
class StCursorEntry {
public:
    StCursorEntry(Node_Explain* parent, String const& name) {
        if (!parent) return;
        mEntry = parent->MakeNewChild();
        mEntry->put_Target(String("CURSOR"));
        mEntry->put_Detail(name);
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

ProcedureCursorDef& Visible(SqlEnvironment& env, String const& name) {
    ProcedureCursorDef* definition = Get_CursorDef(env, name);
    if (!definition) throw xDBError(0x51500, name);
    return *definition;
}

// The cursor must be open: an unknown name gives 0x51500, a known but closed cursor 0x56502.
ProcedureCursorDef& VisibleOpen(SqlEnvironment& env, String const& name) {
    ProcedureCursorDef& definition = Visible(env, name);
    if (!definition.mCursor) throw xCursorError(0x56502, name);
    return definition;
}

// A cursor's query runs with the settings that let FETCH move both ways.
// It holds no record locks: a query that builds its result (a grouping)
// writes the records it would lock.
void ScrollableSettings(SqlEnvironment& env) {
    env.mCursorLocation = kClientSide;
    env.mLockType = kNoLocks;
    env.mCursorDirection = kScrollable;
}

}  // namespace

// Searches from the innermost environment outwards, so a cursor of an inner block hides one of the
// same name further out. Environments without a cursor list are skipped; null means no environment
// on the chain declares the name.
ProcedureCursorDef* Get_CursorDef(SqlEnvironment& env, String const& name) {
    for (SqlEnvironment* e = &env; e; e = dynamic_cast<SqlEnvironment*>(e->get_Parent())) {
        if (!e->mCursorDefs) continue;
        CursorDefList const& list = *e->mCursorDefs;
        for (std::uint32_t i = 1; i <= list.get_Count(); ++i)
            if (list.get_ItemAt(i)->mName == name) return static_cast<ProcedureCursorDef*>(list.get_ItemAt(i));
    }
    return nullptr;
}

// ---- DECLARE CURSOR

Node_CursorDef::Node_CursorDef(String name, smart_ptr<SqlNode> query) : mName(std::move(name)), mQuery(std::move(query)) {}

Node_CursorDef::Node_CursorDef(String name, String variable) : mName(std::move(name)), mVariable(std::move(variable)) {}

// The definition is not copied: the copy has to be prepared itself before its cursor can be
// opened.
Node_CursorDef::Node_CursorDef(Node_CursorDef const& other)
    : SqlNode(other), mName(other.mName), mVariable(other.mVariable), mQuery(CopyNode(other.mQuery.get())) {}

Node_CursorDef::~Node_CursorDef() = default;

smart_ptr<I_Node> Node_CursorDef::Clone() { return smart_ptr<I_Node>(new Node_CursorDef(*this)); }

void Node_CursorDef::Dump(I_OStream& stream) {
    print(stream, "Declare Cursor");
    stream.IndentRight();
    print(stream, mName);
    if (mQuery)
        print(stream, smart_ptr<I_Node>(mQuery.get()));
    else
        print(stream, mVariable);
    stream.IndentLeft();
}

// Takes an unprepared query and the environment as it was before the failed attempt. mDeclaredIn
// points into that environment, so OPEN later runs the query there.
void ProcedureCursorDef::WaitForOpen(smart_ptr<I_SqlNode> query, std::unique_ptr<SqlEnvironment> before) {
    mQueryNode = std::move(query);
    mWaiting = std::move(before);
    mDeclaredIn = mWaiting.get();
}

void ProcedureCursorDef::PrepareWaitingQuery() {
    // Nothing waits when the query was prepared at its declaration or by an earlier OPEN, so
    // repeated calls are harmless.
    if (!mWaiting) return;
    // Here the run has reached the OPEN: the query's calls run now.
    StPrepareAtRun now(false);
    StStatementPreparation preparation;
    mQueryNode->PreprocessSql(*mWaiting);
    // Handed over only once the preparation succeeded. The environment object itself does not
    // move, so mDeclaredIn stays valid.
    mPreparedIn = std::move(mWaiting);
}

void ProcedureCursorDef::Forget() {
    mCursor = nullptr;
    mQueryNode = nullptr;
    mQueryExpr = nullptr;
    mDeclaredIn = nullptr;
    mWaiting = nullptr;
    mPreparedIn = nullptr;
}

void Node_CursorDef::PreprocessSql(SqlEnvironment& env) {
    // Preparing the declaration again starts from nothing: a cursor still open from an earlier
    // preparation is dropped.
    mDefinition.Forget();
    mDefinition.mName = mName;
    mDefinition.mDeclaredIn = &env;
    if (mQuery) {
        // A report is made at the OPEN of a cursor over a text only.
        if (auto* select = dynamic_cast<Node_Select*>(mQuery.get()); select && select->get_ForReport())
            throw xFeatureError(0xA504, String("Statically defined query"),
                                String("Dynamic query definition (define some variable with query text)"));
        // The copies must be taken before the attempt, because preparation changes both the query
        // and the environment. They are made only where postponing is allowed.
        smart_ptr<SqlNode> written = PrepareAtRun::Allowed() ? CopyNode(mQuery.get()) : nullptr;
        std::unique_ptr<SqlEnvironment> before = written ? std::make_unique<SqlEnvironment>(env) : nullptr;
        try {
            mQuery->PreprocessSql(env);
        } catch (PrepareAtRun::Postponed const&) {
            // The half-prepared query is discarded for its untouched copy, which the definition
            // and this node then share.
            mQuery->CleanUpSql();
            mQuery = written;
            mDefinition.WaitForOpen(smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(mQuery.get())), std::move(before));
            return;
        }
        mDefinition.mQueryNode = smart_ptr<I_SqlNode>(static_cast<I_SqlNode*>(mQuery.get()));
    } else {
        // The expression is kept, not its value, so the variable may be given its text after the
        // declaration.
        mDefinition.mQueryExpr = Get_Param(&env, mVariable);
        if (!mDefinition.mQueryExpr) throw xDBError(0x51500, mVariable);
    }
}

void Node_CursorDef::CleanUpSql() {
    mDefinition.mCursor = nullptr;
    // A waiting query was not prepared yet, so it has nothing to clean up.
    if (mQuery && !mDefinition.get_WaitsForOpen()) mQuery->CleanUpSql();
}

// ---- OPEN, CLOSE

void Node_CursorOpen::PreprocessSql(SqlEnvironment& env) {
    ProcedureCursorDef* definition = Get_CursorDef(env, mName);
    // An unknown name is passed over here and reported when the OPEN runs.
    if (!definition || !definition->get_WaitsForOpen()) return;
    // Where postponing is allowed, the OPEN is put off together with the query it depends on.
    if (PrepareAtRun::Allowed()) throw PrepareAtRun::Postponed{};
    definition->PrepareWaitingQuery();
}

void Node_CursorOpen::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    StCursorEntry entry(explain, mName);
    ProcedureCursorDef& definition = Visible(env, mName);
    if (definition.mCursor) throw xCursorError(0x56501, mName);
    // An OPEN prepared before its run (none of a block) prepares it here.
    definition.PrepareWaitingQuery();
    if (definition.mQueryExpr) {
        // The text is read again at every OPEN.
        std::unique_ptr<String> text = definition.mQueryExpr->str_val(0, -1);
        String const query = text ? *text : String();
        smart_ptr<I_SqlNode> statement;
        {
            // The lease ends with this scope, so the parser is back in the pool before the query
            // is prepared and run.
            SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
            statement = parser->ParseSingleCommand(env.get_SqlDatabase(), query);
        }
        if (!statement) throw xSyntaxOrAccessSQLError(0x42000);
        SqlEnvironment own(env);
        own.mText = query;
        ScrollableSettings(own);
        statement->PreprocessSql(own);
        // The text's query begins its run: rows its preparation read ahead
        // (a procedure's of its FROM) serve it, as for a text the database runs.
        StatementRuns::NoteStart();
        statement->ExecuteSql(own, explain);
        // Stored only after the run succeeded, so a failing text leaves the cursor closed. The
        // query is kept because CLOSE has to clean it up.
        definition.mQueryNode = statement;
        definition.mCursor = own.mCursor;
    } else {
        // A declared query runs in the environment it was prepared in, not in that of the OPEN,
        // which may stand in a nested block.
        SqlEnvironment& declared = definition.mDeclaredIn ? *definition.mDeclaredIn : env;
        ScrollableSettings(declared);
        // Cleared before the run so that a cursor left from earlier is not taken for this result,
        // and again afterwards so that the definition alone keeps it.
        declared.mCursor = nullptr;
        definition.mQueryNode->ExecuteSql(declared, explain);
        definition.mCursor = declared.mCursor;
        declared.mCursor = nullptr;
    }
    // The statement ran but produced no cursor, so there is nothing to fetch from.
    if (!definition.mCursor) throw xSyntaxOrAccessSQLError(0x42000);
    // The result belongs to the named cursor; the OPEN itself hands none to its environment.
    env.mCursor = nullptr;
    entry.End("Open cursor");
}

void Node_CursorClose::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    StCursorEntry entry(explain, mName);
    ProcedureCursorDef& definition = VisibleOpen(env, mName);
    definition.mCursor = nullptr;
    // A text's query is parsed again by the next OPEN: its result goes now.
    if (definition.mQueryExpr && definition.mQueryNode) {
        definition.mQueryNode->CleanUpSql();
        definition.mQueryNode = nullptr;
    }
    entry.End("Close cursor");
}

// ---- FETCH

Node_CursorFetch::Node_CursorFetch(String name, std::uint32_t direction, std::int32_t offset,
                                   smart_ptr<VariableName_List> names)
    : mName(std::move(name)), mDirection(direction), mOffset(offset), mNames(std::move(names)) {}

// The resolved variables are not copied: the copy finds its own when it is prepared.
Node_CursorFetch::Node_CursorFetch(Node_CursorFetch const& other)
    : SqlNode(other),
      mName(other.mName),
      mDirection(other.mDirection),
      mOffset(other.mOffset),
      mNames(CopyNode(other.mNames.get())) {}

smart_ptr<I_Node> Node_CursorFetch::Clone() { return smart_ptr<I_Node>(new Node_CursorFetch(*this)); }

void Node_CursorFetch::Dump(I_OStream& stream) {
    print(stream, "Procedure Cursor Fetch");
    stream.IndentRight();
    print(stream, mName);
    print(stream, static_cast<int>(mDirection));
    print(stream, static_cast<int>(mOffset));
    print(stream, smart_ptr<I_Node>(mNames.get()));
    stream.IndentLeft();
}

void Node_CursorFetch::PreprocessSql(SqlEnvironment& env) { mVariables = Get_Params(&env, mNames); }

void Node_CursorFetch::ExecuteSql(SqlEnvironment& env, Node_Explain* explain) {
    StCursorEntry entry(explain, mName);
    I_Cursor& cursor = *VisibleOpen(env, mName).mCursor;
    // Checked before the move, so a mismatch that throws leaves the cursor on its row.
    CheckCursorForVariable(cursor, *mVariables, false);
    bool moved = true;
    String movement;
    switch (mDirection) {
        case kFetchNext:
        case kFetchForward:
            moved = cursor.NextRecord();
            movement = String("NextRecord");
            break;
        case kFetchPrior:
        case kFetchBackward:
            moved = cursor.PrevRecord();
            movement = String("PrevRecord");
            break;
        case kFetchFirst:
            moved = cursor.FirstRecord();
            movement = String("FirstRecord");
            break;
        case kFetchLast:
            moved = cursor.LastRecord();
            movement = String("Last");
            break;
        case kFetchAbsolute:
            // Zero and negative offsets fail without moving; the cast alone would turn -1 into
            // position 4294967295.
            moved = mOffset > 0 && cursor.put_Position(static_cast<std::uint32_t>(mOffset));
            movement = String(("put_Position( " + std::to_string(mOffset) + ")").c_str());
            break;
        case kFetchRelative: {
            // The unsigned sum wraps, which makes negative offsets work: from position 5 with
            // offset -2, 5 + 4294967294 gives 3. Going back beyond the start wraps to a huge
            // position instead: from 2 with -5 the target is 4294967293.
            std::uint32_t const target = cursor.get_Position() + static_cast<std::uint32_t>(mOffset);
            moved = cursor.put_Position(target);
            movement = String(("put_Position( " + std::to_string(target) + ")").c_str());
            break;
        }
        default:
            // Any other direction moves nothing and counts as moved, so the fetch goes on from the
            // current position.
            break;
    }
    // Thrown before the variables are assigned, so they keep their values; the cursor stays open.
    if (!moved) throw xCursorError(0x56503, mName, movement);
    FetchCursorRowToVariables(cursor, *mVariables);
    entry.End("Fetch cursor");
}

}  // namespace orx::zsql
