#include "sql/prepare_sp.h"

#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_consumer.h"
#include "schema/i_stored_procedure.h"
#include "sql/clone_tree.h"
#include "sql/procedural/node_procedure.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"

namespace orx::zsql {

namespace {

constexpr std::uint32_t kBodyDoesNotCompile = 0x55503;
constexpr std::uint32_t kLimitRanOut = 0x55502;

// The body sees its own parameters and variables, never the caller's.
// A body that no longer compiles (a table it names dropped, a column
// renamed) is refused under the routine's name, the missing object's own
// error text beside it: that error alone would not say which routine broke.
// A refusal of a routine called inside the body already names that one,
// and a limit that ran out (0x55502) names where it did.
void PrepareBody(SqlEnvironment& env, I_SqlNode& body, I_StoredProcedure* record, String const& name) {
    SqlEnvironment own(env);
    own.put_Params(nullptr);
    own.put_Parent(nullptr);
    own.mCursorDefs = nullptr;
    own.mConditionDefs = nullptr;
    try {
        body.PreprocessSql(own);
    } catch (xException const& e) {
        if (e.get_ErrorCode() == kBodyDoesNotCompile || e.get_ErrorCode() == kLimitRanOut) throw;
        throw xZSQL_Semantic(kBodyDoesNotCompile, name, e.get_ErrorString());
    }
    if (!record) return;
    if (auto* block = dynamic_cast<Node_Block*>(&body)) {
        record->put_ExpectedArgsCount(block->get_RequiredParamCount(), block->get_TotalParamCount());
        record->put_ArgumentsDesc(block->get_ParamListText());
    }
    if (auto* consumer = static_cast<I_Consumer*>(record->QueryInterface(I_Consumer::kIID))) SetDependency(own, *consumer);
}

// A constant argument goes as a copy: an assignment to its parameter
// must not change the calling statement's literal.
smart_ptr<ProcedureArguments> Bound(smart_ptr<ProcedureArguments> const& args) {
    if (!args) return args;
    smart_ptr<ProcedureArguments> bound(new ProcedureArguments(args->get_Count() + 1, kOwnItems));
    for (std::uint32_t i = 1; i <= args->get_Count(); ++i) {
        smart_ptr<I_ENode> const& argument = args->get_ItemAt(i);
        bound->AddItem(argument && argument->is_const() ? argument->CloneORX() : argument);
    }
    return bound;
}

}  // namespace

smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& env, String& name, smart_ptr<ProcedureArguments> args) {
    I_DatabaseEx* db = env.get_Database();
    smart_ptr<I_StoredProcedure> procedure = db ? db->get_StoredProcedure(name) : nullptr;
    if (!procedure) throw xStoredProcedureError(0x92501, name);
    return PrepareSP(env, procedure, true, std::move(args));
}

smart_ptr<I_SqlNode> PrepareSP(SqlEnvironment& env, smart_ptr<I_StoredProcedure> procedure, bool bindArguments,
                               smart_ptr<ProcedureArguments> args) {
    smart_ptr<I_Node> cached = procedure->get_Query();
    auto* body = cached ? static_cast<I_SqlNode*>(cached->QueryInterface(I_SqlNode::kIID)) : nullptr;
    smart_ptr<I_SqlNode> copy;
    if (body) {
        copy = CloneTree(smart_ptr<I_SqlNode>(body));
        if (!copy) throw xFeatureError(0x0A000, String("procedure body copy"));
        PrepareBody(env, *copy, nullptr, procedure->get_Name());
    } else {
        // Read from the schema: the stored CREATE text gives the body.
        smart_ptr<I_SqlNode> statement;
        {
            SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
            statement = parser->ParseSingleCommand(env.get_SqlDatabase(), procedure->get_Text());
        }
        auto* definition = statement ? dynamic_cast<Node_Procedure_Def*>(statement.get()) : nullptr;
        if (!definition || !definition->get_SPBody())
            throw xZSQL_Semantic(0x55503, procedure->get_Name(), procedure->get_Text());
        I_DatabaseEx* db = env.get_Database();
        if (procedure->get_IsUDF()) UnRegister(db, procedure->get_Name());
        BlockRef pristine = definition->get_SPBody();
        procedure->put_Query(smart_ptr<I_Node>(pristine.get()));
        definition->Register(db);
        copy = CloneTree(smart_ptr<I_SqlNode>(pristine.get()));
        if (!copy) throw xFeatureError(0x0A000, String("procedure body copy"));
        PrepareBody(env, *copy, procedure.get(), procedure->get_Name());
    }
    if (bindArguments)
        if (auto* block = dynamic_cast<Node_Block*>(copy.get())) block->put_ArgumentDefinitions(Bound(args));
    return copy;
}

}  // namespace orx::zsql
