// The one rule by which two rows of the same degree compare, pair by pair,
// in SQL's three-valued logic (also rows of one value):
//
// - = is false when some pair is unequal, else unknown when some pair holds
//   a NULL, else true; <> is its negation. So (NULL, 1) = (2, 3) is false.
// - <, <=, >, >= order the rows lexicographically: the first pair that is
//   not equal decides; a NULL met before it makes the answer unknown, so
//   (1, NULL) < (2, 0) is true and (1, NULL) < (1, 2) unknown. All pairs
//   equal: <= and >= true, < and > false.
// - IS DISTINCT FROM compares NULL as a value (two NULLs are the same, a
//   NULL and a value are not) and is never unknown; IS NOT DISTINCT FROM is
//   its negation.
//
// A pair whose values do not compare (a NaN) counts as a NULL pair, except
// for distinctness, where a NaN is one value as NULL is: two NaNs are not
// distinct, a NaN and a number are (as GROUP BY, DISTINCT and a unique key
// take NaNs as one, while = takes a NaN as equal to nothing).
#pragma once

#include <cstddef>
#include <cstdint>

#include "planner/predicates/enode_pred.h"
#include "planner/predicates/enode_pred_cmp_op.h"

namespace orx::zsql {

// The distinctness kinds beside the EPredType relations 1 to 6.
inline constexpr std::uint32_t kRowDistinct = 21, kRowNotDistinct = 22;

// What one pair answers: its three-way order (kCmpLess: the left value is
// less), and how many of its two values are NULL (the order then means
// nothing).
struct PairOrder {
    std::uint32_t order = kCmpEqual;
    unsigned nulls = 0;
};

// Whether a three-way answer satisfies the relation (1 to 6).
bool OrderHolds(std::uint32_t op, std::uint32_t order);

// The truth of `left kind right` over `degree` pairs; pair(k, countNulls)
// answers pair k (from 0). Only for distinctness must it tell one NULL
// from two (countNulls set); otherwise any count above 0 will do. Pairs
// are asked in order, and no further than the answer needs.
template <class PairFn>
ETruthValue CompareRows(std::uint32_t kind, std::size_t degree, PairFn&& pair) {
    switch (kind) {
        case kPredEqual:
        case kPredNotEqual: {
            bool unknown = false;
            for (std::size_t k = 0; k < degree; ++k) {
                PairOrder const p = pair(k, false);
                if (p.nulls > 0 || p.order == kCmpNotComparable)
                    unknown = true;
                else if (p.order != kCmpEqual)
                    return kind == kPredEqual ? kTruthFalse : kTruthTrue;
            }
            if (unknown) return kTruthUnknown;
            return kind == kPredEqual ? kTruthTrue : kTruthFalse;
        }
        case kPredLess:
        case kPredLessEqual:
        case kPredGreater:
        case kPredGreaterEqual:
            for (std::size_t k = 0; k < degree; ++k) {
                PairOrder const p = pair(k, false);
                if (p.nulls > 0 || p.order == kCmpNotComparable) return kTruthUnknown;
                if (p.order != kCmpEqual) return OrderHolds(kind, p.order) ? kTruthTrue : kTruthFalse;
            }
            return kind == kPredLessEqual || kind == kPredGreaterEqual ? kTruthTrue : kTruthFalse;
        case kRowDistinct:
        case kRowNotDistinct:
            for (std::size_t k = 0; k < degree; ++k) {
                PairOrder const p = pair(k, true);
                bool const distinct = p.nulls == 1 || (p.nulls == 0 && p.order != kCmpEqual);
                if (distinct) return kind == kRowDistinct ? kTruthTrue : kTruthFalse;
            }
            return kind == kRowDistinct ? kTruthFalse : kTruthTrue;
        default:
            return kTruthUnknown;
    }
}

// A pair's order as distinctness reads it (and a sort by it): an order of
// kCmpNotComparable where a value is a NaN becomes kCmpEqual for two NaNs,
// else the NaN after the number, as ORDER BY puts it; any other order stays.
std::uint32_t DistinctnessOrder(std::uint32_t order, I_ENode* left, I_ENode* right, RecID id);

// The text of a kind in a dump: "<", ..., "IS DISTINCT FROM".
char const* RowComparisonText(std::uint32_t kind);

}  // namespace orx::zsql
