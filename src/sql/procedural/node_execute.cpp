/*
 * Runs the SQL text found in a variable: preparation resolves the variable, and each run reads its
 * text afresh, binds the USING values and hands the resulting cursor and count to the environment.
 */
#include "sql/procedural/node_execute.h"

#include "expressions/dump_helpers.h"
#include "kernel/errors/exceptions.h"
#include "sql/i_sql_database.h"
#include "sql/query/copy_node.h"
#include "sql/query_result.h"
#include "sql/sql_environment.h"

namespace orx::zsql {

Node_Execute::Node_Execute(String name, smart_ptr<VariableName_List> bindNames)
    : mName(std::move(name)), mBindNames(std::move(bindNames)) {}

// The resolved variable is not copied, so a clone must be prepared before it runs.
Node_Execute::Node_Execute(Node_Execute const& other)
    : SqlNode(other), mName(other.mName), mBindNames(CopyNode(other.mBindNames.get())) {}

Node_Execute::~Node_Execute() = default;

smart_ptr<I_Node> Node_Execute::Clone() { return smart_ptr<I_Node>(new Node_Execute(*this)); }

void Node_Execute::Dump(I_OStream& stream) {
    print(stream, "Execute");
    stream.IndentRight();
    print(stream, mName);
    print(stream, smart_ptr<I_Node>(mBindNames.get()));
    stream.IndentLeft();
}

// A name that is no visible variable is refused: a typo must not become
// text that runs, nor the text of a bound value.
void Node_Execute::PreprocessSql(SqlEnvironment& env) {
    mVariable = Get_Param(&env, mName);
    if (!mVariable) throw xDBError(0x51500, mName);
}

void Node_Execute::ExecuteSql(SqlEnvironment& env, Node_Explain*) {
    std::unique_ptr<String> text = mVariable->str_val(0, -1);
    // Checked before any bind name is looked up, so an empty text is reported ahead of an unknown
    // name.
    if (!text || text->isEmpty()) throw xSyntaxOrAccessSQLError(0x42000);
    smart_ptr<BindValues> binds;
    if (mBindNames && mBindNames->get_Count() > 0) {
        binds = new BindValues(mBindNames->get_Count(), kOwnItems);
        for (std::uint32_t i = 1; i <= mBindNames->get_Count(); ++i) {
            String const name = mBindNames->get_Name(i) ? *mBindNames->get_Name(i) : String();
            // Looked up at each run rather than when prepared, so an unknown USING name is refused
            // only once the run reaches it.
            smart_ptr<I_ENode> variable = Get_Param(&env, name);
            if (!variable) throw xDBError(0x51500, name);
            binds->AddItem(variable->toValue());
        }
    }
    I_SqlDatabaseEx* db = env.get_SqlDatabase();
    // Without a database, or without a result below, the environment's cursor and count stay as
    // they were.
    if (!db) return;
    smart_ptr<QueryResult> result = db->SqlQuery(*text, kClientSide, kReadOnly, kForwardOnly, binds);
    if (!result) return;
    env.mCursor = result->get_AsCursor();
    env.mAffectedCount = result->get_AsULong();
}

}  // namespace orx::zsql
