#include "planner/joins/join_expression_keys.h"

#include <bit>
#include <cmath>
#include <limits>

#include "expressions/enode.h"
#include "planner/joins/join_explain_step.h"

namespace orx {

namespace {

// Whether a function of the tree answers anew at each call (RANDOM()): a
// key computed once a record would stand for one of its answers only.
bool CallsVolatile(I_ENode const& node) {
    if (node.is_function() && node.is_volatile()) return true;
    for (std::uint32_t i = 1; i <= node.get_ChildCount(); ++i)
        if (smart_ptr<I_ENode> child = node.get_Child(i); child && CallsVolatile(*child)) return true;
    return false;
}

}  // namespace

bool JoinExpressionKeys::Keys(I_ENode const& expression) {
    std::uint32_t const type = expression.get_ResultType();
    return (type == I_ENode::kInt || type == I_ENode::kDouble) && !CallsVolatile(expression);
}

bool JoinExpressionKeys::KeyOf(I_ENode& expression, RecID record, std::uint64_t& key) {
    // An integer's key is its exact value's nearest double: its double_val
    // may compute in doubles (2^53 + 1 plus 1 gives 2^53), and values the
    // equality takes as equal would have other keys (an unsigned 64-bit
    // value past 2^63 is read as a double: llong_val would wrap it).
    double value = expression.get_ResultType() == I_ENode::kInt && !ReadsAsUnsigned64(expression)
                       ? static_cast<double>(expression.llong_val(record))
                       : expression.double_val(record);
    if (expression.is_null()) return false;
    if (value == 0) value = 0;  // -0 equals 0
    if (std::isnan(value)) value = std::numeric_limits<double>::quiet_NaN();
    key = std::bit_cast<std::uint64_t>(value);
    return true;
}

void JoinExpressionKeys::Build(I_ENode& expression, Set const& records) {
    mRecords.clear();
    mRecords.reserve(records.get_Count());
    ForEachInSet(records, [&](RecID r) {
        std::uint64_t key = 0;
        if (KeyOf(expression, r, key)) mRecords[key].push_back(r);
    });
}

std::vector<RecID> const* JoinExpressionKeys::Find(I_ENode& expression, RecID record) const {
    std::uint64_t key = 0;
    if (!KeyOf(expression, record, key)) return nullptr;
    auto const found = mRecords.find(key);
    return found == mRecords.end() ? nullptr : &found->second;
}

}  // namespace orx
