/*
 * Splits a condition into its AND parts and collects the table positions of the stored columns
 * compared in them. TablesNeedingARecord hands both operands of a comparison to
 * StoredColumnsTable, which resolves a copy of the operand against the environment and answers 0
 * for whatever does not resolve to a stored column.
 */
#include "sql/query/records_needed.h"

#include <algorithm>

#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_cmp_op.h"
#include "sql/query/node_join_spec.h"
#include "sql/sql_environment.h"
#include "zshared/containers/node_registry.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

namespace {

// The table position of a qualified column of a stored field, or 0.
std::uint32_t StoredColumnsTable(SqlEnvironment& env, I_ENode* operand) {
    auto* desc = dynamic_cast<ENode_Field_Desc*>(operand);
    if (!desc || desc->get_TableName().isEmpty() || desc->get_IsPointedFldName() || desc->get_IndexExpression() ||
        desc->get_ColumnPosition() != 0)
        return 0;
    smart_ptr<I_ENode> resolved;
    try {
        smart_ptr<I_ENode> copy;
        {
            StNodeRegistry scope;
            // Preprocess runs on a copy, so the condition as written is left for the statement's
            // own preparation.
            copy = CopyChild(operand);
        }
        resolved = copy->Preprocess(&env);
        if (!resolved) resolved = copy;
    } catch (xException const&) {
        return 0;
    }
    auto* field = dynamic_cast<ENode_Field*>(resolved.get());
    I_FieldEx* stored = field ? field->get_Field() : nullptr;
    if (!stored || stored->get_IsMethod() || stored->get_Type() == kTypeRecID || stored->get_Type() == kTypeOID)
        return 0;
    return field->get_JoinColumnIndex();
}

}  // namespace

std::vector<std::uint32_t> TablesNeedingARecord(SqlEnvironment& env, I_ENode* written) {
    std::vector<std::uint32_t> tables;
    Conditions parts;
    SplitConjuncts(smart_ptr<I_ENode>(written), parts);
    for (auto const& part : parts) {
        auto* comparison = dynamic_cast<ENode_Pred_CmpOp*>(part.get());
        // A part that is not a comparison of two operands may hold on a missing record, as x IS
        // NULL does, so it adds no table.
        if (!comparison || comparison->get_ChildCount() != 2) continue;
        std::uint32_t const kind = comparison->get_PredType();
        if (kind < kPredLess || kind > kPredEqual) continue;
        for (std::uint32_t i = 1; i <= 2; ++i)
            if (std::uint32_t const p = StoredColumnsTable(env, comparison->get_Child(i).get())) tables.push_back(p);
    }
    // With stored columns of a at 1 and b at 2, a.x = b.y AND a.z > 1 collects 1, 2, 1, which
    // becomes 1, 2.
    std::sort(tables.begin(), tables.end());
    tables.erase(std::unique(tables.begin(), tables.end()), tables.end());
    return tables;
}

}  // namespace orx::zsql
