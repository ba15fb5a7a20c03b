#include "sql/prepare_sp.h"

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_stored_procedure.h"
#include "sql/clone_tree.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"

namespace orx::zsql {

smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& env, String& name, smart_ptr<ProcedureArguments> args) {
    I_DatabaseEx* db = env.get_Database();
    smart_ptr<I_StoredProcedure> procedure = db ? db->get_StoredProcedure(name) : nullptr;
    if (!procedure) throw xStoredProcedureError(0x92501, name);
    return PrepareSP(env, procedure, true, std::move(args));
}

smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& env, smart_ptr<I_StoredProcedure> procedure, bool bindArguments,
                               smart_ptr<ProcedureArguments> args) {
    (void)bindArguments;
    (void)args;
    smart_ptr<I_Node> cached = procedure->get_Query();
    auto* body = cached ? static_cast<I_SqlNode*>(cached->QueryInterface(I_SqlNode::kIID)) : nullptr;
    if (!body) {
        // Read from the schema: the stored CREATE text gives the body.
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        smart_ptr<I_SqlNode> statement = parser->ParseSingleCommand(env.get_SqlDatabase(), procedure->get_Text());
        if (!statement) throw xZSQL_Semantic(0x55503, procedure->get_Name(), procedure->get_Text());
        // Only a procedure or function definition holds a body; the
        // definition statements are not among the library's statements.
        throw xFeatureError(0x0A000, String("procedure definition"));
    }
    smart_ptr<I_SqlNode> copy = CloneTree(smart_ptr<I_SqlNode>(body));
    if (!copy) throw xFeatureError(0x0A000, String("procedure body copy"));
    copy->PreprocessSql(env);
    // The arguments go to a block body's parameters; the block statement is
    // not among the library's statements yet, so no body takes any.
    return copy;
}

}  // namespace orx::zsql
