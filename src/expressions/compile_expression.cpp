// Compiling expression texts against a table.
#include "kernel/objects/compile_expression.h"

#include <atomic>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "kernel/process/client_context.h"
#include "schema/i_goods.h"
#include "storage/tables/table_or_alias.h"
#include "tables/i_table_ex.h"

namespace orx {
namespace {

std::atomic<ParseCommandAlg> sParser{&ParseCommand_Alg};

// The wrapper that makes a value expression a condition.
bool IsExpressionCondition(I_ENode const* node) {
    auto const* f = dynamic_cast<ENode_Func const*>(node);
    return f && f->get_ChildCount() == 1 && std::string(f->get_NodeName()) == "Pred_Expr";
}

}  // namespace

void put_ParseCommand_Alg(ParseCommandAlg parser) { sParser.store(parser ? parser : &ParseCommand_Alg); }

ParseCommandAlg get_ParseCommand_Alg() { return sParser.load(); }

smart_ptr<I_ENode> ParseCommand(I_DatabaseEx* db, char16_t const* text) {
    ParseCommandAlg parser = sParser.load();
    if (!parser || !text) return nullptr;
    try {
        return parser(db, text);
    } catch (...) {
        // A text that does not parse is no error here: the callers decide.
        return nullptr;
    }
}

smart_ptr<I_ENode> CompileExpression(I_TableEx* table, String const& text, smart_ptr<ArrayOfPtrs<I_Goods*>>& goods) {
    I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
    if (db) SetCurrentDb(static_cast<I_Database*>(db->QueryInterface(I_Database::kIID)));
    Environment env(db);
    if (table) env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(table))));
    // The caller gets a list, empty where the tree depends on nothing (the
    // environment makes its own with its first goods).
    goods = new ArrayOfPtrs<I_Goods*>(0, kNotOwnItems);
    smart_ptr<I_ENode> node = ParseCommand(db, text.c_str());
    // An aggregate has no value for one record: no tree.
    if (!node || node->get_IsAggregative()) return nullptr;
    if (smart_ptr<I_ENode> replacement = node->Preprocess(&env)) node = replacement;
    if (IsExpressionCondition(node.get())) node = node->get_Child(1);
    if (env.get_Goods()) goods = env.get_Goods();
    return node;
}

}  // namespace orx
