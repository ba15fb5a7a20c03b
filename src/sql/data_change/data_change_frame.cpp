/*
 * Helpers that the data-changing statements call in two phases. In preparation a target name
 * becomes a table, the table may join the environment's references, and expressions are replaced
 * by their prepared forms. At each run the right is checked, statement triggers fire around the
 * row work, and an explain step is timed. Nothing is kept here between calls: state lives in the
 * environment, the table or the step object.
 */
#include "sql/data_change/data_change_frame.h"

#include "sql/data_change/instead_of_target.h"

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/client_context.h"
#include "planner/plan/i_node_explain.h"
#include "storage/tables/table_or_alias.h"
#include "tables/changes/cascaded_statement_triggers.h"

namespace orx::zsql {

I_TableEx* ResolveTargetTable(SqlEnvironment& env, String const& name) {
    // With no place to hold an INSTEAD OF target, a view is refused before its triggers are looked
    // up, so the event passed here decides nothing.
    return ResolveTargetOrView(env, name, kTriggerInsert, nullptr);
}

void CheckRight(SqlEnvironment& env, EPrivilege right, char const* statement) {
    CheckRight(env.get_Database(), right, statement);
}

void CheckRight(I_DatabaseEx* database, EPrivilege right, char const* statement) {
    I_ClientHandler* client = GetCurrentClientHandler();
    if (!client) return;
    // The kernel's database answers both faces; the server knows the public one.
    if (!client->get_HasRight(dynamic_cast<I_Database const*>(database), right))
        throw xConnectionError(0x82519, String(statement));
}

// Call it before PreparedNode, as Node_DeleteSearched does: the names in the condition are
// resolved against these references.
void AddTargetReference(SqlEnvironment& env, I_TableEx* table) {
    env.get_Tables()->AddItem(smart_ptr<TableOrAlias>(new TableOrAlias(smart_ptr<I_TableEx>(table))));
}

smart_ptr<I_ENode> PreparedNode(smart_ptr<I_ENode> node, SqlEnvironment& env) {
    if (!node) return nullptr;
    smart_ptr<I_ENode> replacement = node->Preprocess(&env);
    // Preprocess answers null when the node stays as it is, so callers must store the result back
    // over their own pointer.
    return replacement ? replacement : node;
}

std::unique_ptr<String> TextOrNull(I_ENode* node) {
    if (!node) return nullptr;
    std::unique_ptr<String> text = node->str_val(0, -1);
    // Asked only after str_val, since the null state belongs to the evaluation just made.
    if (node->is_null()) return nullptr;
    return text;
}

smart_ptr<I_Node> Shown(I_ENode* node) { return smart_ptr<I_Node>(dynamic_cast<I_Node*>(node)); }

smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> CopyExprs(ArrayOfSmartPtrs<smart_ptr<I_ENode>>* source) {
    if (!source) return nullptr;
    // Room for at least 10 items: a list of 3 gets 10, a list of 25 gets 25. Items count from 1.
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> copy(
        new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(source->get_Count() > 10 ? source->get_Count() : 10, kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyChild(source->get_ItemAt(i).get()));
    return copy;
}

void RefuseNull(I_TableEx const& table, I_FieldEx const& field) {
    throw xConstraintError(0x23504, String(table.get_Name()) << "." << field.get_Name(), String("NOT NULL"),
                           String("NOT NULL"));
}

void RefuseArrayElementTargets(ArrayOfSmartPtrs<smart_ptr<ENode_Field>> const* fields, char const* change) {
    // An absent list passes, as does a plain field without an index expression.
    for (std::uint32_t k = 1; fields && k <= fields->get_Count(); ++k)
        if (auto* d = dynamic_cast<ENode_Field_Desc*>(fields->get_ItemAt(k).get()); d && d->get_IndexExpression())
            throw xFeatureError(0xA000, String(change) << " of an array element");
}

void FireStatementTrigger(I_TableEx& table, ETriggerEvent event, ETriggerActionTime time) {
    // The tables the statement's rules reached fire theirs first.
    if (time == kTriggerAfter) StCascadedStatementTriggers::FireAfterBefore(table);
    // The false asks for the statement-level trigger, not the row one; record 0 stands for no
    // record.
    if (I_Trigger* trigger = table.get_Trigger(static_cast<std::uint16_t>(event), time, false)) trigger->Execute(0);
}

// Without a parent the step stays null, and nested nodes handed get() then record nothing either.
StExplainStep::StExplainStep(Node_Explain* parent) : mStep(parent ? parent->MakeNewChild() : nullptr) {
    if (mStep) mStep->put_StartTime(GetMiliseconds());
}

void StExplainStep::End(char const* action, std::uint32_t rows) {
    if (!mStep) return;
    mStep->put_EndTime(GetMiliseconds());
    mStep->put_Action(String(action));
    mStep->put_Rows(rows, true);
}

}  // namespace orx::zsql
