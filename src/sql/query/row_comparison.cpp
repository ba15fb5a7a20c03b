/*
 * Supplies the pieces row comparison rests on: testing a three-way order against a relation,
 * placing NaNs for distinctness, and naming a comparison kind. DistinctnessOrder returns an order
 * that already compares as it is, and evaluates the operands only for kCmpNotComparable.
 */
#include "sql/query/row_comparison.h"

#include <cmath>

namespace orx::zsql {

namespace {

bool IsNaNAt(I_ENode* node, RecID id) {
    std::uint32_t const type = node->get_ResultType();
    if (type != I_ENode::kDouble && type != I_ENode::kMoney) return false;
    double const value = node->double_val(id);
    return !node->is_null() && std::isnan(value);
}

}  // namespace

std::uint32_t DistinctnessOrder(std::uint32_t order, I_ENode* left, I_ENode* right, RecID id) {
    if (order != kCmpNotComparable) return order;
    bool const l = IsNaNAt(left, id), r = IsNaNAt(right, id);
    if (l && r) return kCmpEqual;
    if (l) return kCmpGreater;
    if (r) return kCmpLess;
    // Neither side is a NaN, so the pair stays not comparable.
    return order;
}

bool OrderHolds(std::uint32_t op, std::uint32_t order) {
    switch (op) {
        case kPredLess: return order == kCmpLess;
        case kPredLessEqual: return order == kCmpLess || order == kCmpEqual;
        // kCmpNotComparable satisfies this too, so a caller that wants unknown must test for it
        // first.
        case kPredNotEqual: return order != kCmpEqual;
        case kPredGreaterEqual: return order == kCmpGreater || order == kCmpEqual;
        case kPredGreater: return order == kCmpGreater;
        default: return order == kCmpEqual;
    }
}

char const* RowComparisonText(std::uint32_t kind) {
    static char const* const texts[] = {"?", "<", "<=", "<>", ">=", ">", "="};
    if (kind == kRowDistinct) return "IS DISTINCT FROM";
    if (kind == kRowNotDistinct) return "IS NOT DISTINCT FROM";
    return kind <= 6 ? texts[kind] : "?";
}

}  // namespace orx::zsql
