// Re-binding field nodes to the fields of a join result.
#include "expressions/join_rebinding.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "expressions/functions/enode_func_case.h"
#include "expressions/i_pred_after_join.h"
#include "tables/i_table_ex.h"

namespace orx {
namespace {

// The first field of the join table with the index that shares the
// field's storage.
I_FieldEx* FindJoinField(I_TableEx* joinTable, std::uint16_t index, I_FieldEx const* field) {
    if (!joinTable || !field || index == 0) return nullptr;
    for (std::uint16_t i = 1, n = joinTable->get_FieldCount(); i <= n; ++i) {
        I_FieldEx* candidate = joinTable->get_FieldEx(i);
        if (candidate && candidate->get_JoinColumnIndex() == index && AreBrothers(candidate, field)) return candidate;
    }
    return nullptr;
}

}  // namespace

smart_ptr<ENode_Field> PrepareFieldNode_AfterJoin(I_TableEx* joinTable, smart_ptr<ENode_Field> node) {
    if (!node) return nullptr;
    auto index = static_cast<std::uint16_t>(node->get_JoinColumnIndex());
    // From the home field: a node bound to a join field already finds the
    // same field again.
    I_FieldEx* field = FindJoinField(joinTable, index, node->get_HomeField());
    if (!field) return nullptr;
    node->put_Field(field);
    return node;
}

I_FieldEx* GetBrother(I_TableEx* joinTable, ENode_Field const* node) {
    if (!node) return nullptr;
    return FindJoinField(joinTable, static_cast<std::uint16_t>(node->get_JoinColumnIndex()), node->get_Field());
}

void PrepareENode_AfterJoin(I_TableEx* joinTable, smart_ptr<I_ENode> node, smart_ptr<I_ENode>, std::uint32_t) {
    std::vector<smart_ptr<I_ENode>> pending{std::move(node)};
    while (!pending.empty()) {
        smart_ptr<I_ENode> n = std::move(pending.back());
        pending.pop_back();
        if (!n) continue;
        if (auto* field = dynamic_cast<ENode_Field*>(n.get())) {
            PrepareFieldNode_AfterJoin(joinTable, field);
        } else if (auto* predicate = dynamic_cast<I_PredAfterJoin*>(n.get())) {
            predicate->PrepareLeftExpressionAfterJoin(joinTable);
            predicate->PrepareBeforeExecute();
        }
        // Operands in order (a CASE's parts too): pushed last to first.
        std::size_t const at = pending.size();
        ForEachOperand(n.get(), [&](I_ENode* operand) { pending.push_back(smart_ptr<I_ENode>(operand)); });
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(at), pending.end());
    }
}

}  // namespace orx
