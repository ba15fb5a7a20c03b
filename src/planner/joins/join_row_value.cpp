/*
 * Ties the fields of a key expression to the columns of a join's rows, and gives the fields back
 * to their tables at the end.
 */
#include "planner/joins/join_row_value.h"

#include <algorithm>

#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/functions/enode_func_case.h"

namespace orx {

void JoinRowValue::CollectFields(I_ENode& node, std::vector<ENode_Field*>& fields) {
    if (auto* field = dynamic_cast<ENode_Field*>(&node)) fields.push_back(field);
    ForEachOperand(&node, [&fields](I_ENode* operand) { CollectFields(*operand, fields); });
}

JoinRowValue::JoinRowValue(I_ENode& value, std::vector<smart_ptr<TableOrAlias>> const& tables,
                           std::function<std::size_t(TableOrAlias const*)> const& columnOf)
    : mValue(value), mBound(static_cast<std::uint32_t>(tables.size())) {
    CollectFields(value, mFields);
    // Bind writes just the positions listed in mColumns; the others keep this 0.
    std::fill(mBound.get(), mBound.get() + mBound.count(), 0u);
    for (std::size_t at = 0; at < tables.size(); ++at) {
        if (!tables[at]) continue;
        std::size_t const column = columnOf(tables[at].get());
        // One table without a column clears this for good. Its pair is still added, holding
        // kNoColumn, so get_Placed must be checked before Bind.
        mPlaced = mPlaced && column != kNoColumn;
        mColumns.emplace_back(at, column);
    }
}

JoinRowValue::~JoinRowValue() {
    // These are plain pointers into the expression, which must therefore outlive this object.
    for (ENode_Field* field : mFields) field->SetOwnValueMode(false);
}

}  // namespace orx
