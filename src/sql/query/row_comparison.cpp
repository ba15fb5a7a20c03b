#include "sql/query/row_comparison.h"

namespace orx::zsql {

bool OrderHolds(std::uint32_t op, std::uint32_t order) {
    switch (op) {
        case kPredLess: return order == kCmpLess;
        case kPredLessEqual: return order == kCmpLess || order == kCmpEqual;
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
