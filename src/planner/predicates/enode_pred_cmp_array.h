// The array comparisons (_Array): both operands answer an array node for
// the record; items are compared by position with cmp_val in the left
// array's item type. Equality needs equal counts and equal items; the
// orderings are lexicographic with a prefix first. A pair of items that
// cannot be compared makes the answer unknown.
#pragma once

#include "planner/predicates/enode_pred_typed.h"

namespace orx {

// The arrays of both operands for the record, or false with the node's
// NULL flag set (no array, or a NULL one).
bool ReadArrays(I_ENode* left, I_ENode* right, RecID id, smart_ptr<I_ENode>& leftArray,
                smart_ptr<I_ENode>& rightArray, bool& isNull);
// Item `position` (from 1) of two arrays, three ways.
std::uint32_t CompareArrayItems(RecID id, std::uint32_t itemType, I_ENode* leftArray, I_ENode* rightArray,
                                std::uint32_t position);

template <std::uint32_t Kind>
class ENode_Pred_Array_T : public ENode_Pred_Relation<Kind> {
    using Base = ENode_Pred_Relation<Kind>;
    static constexpr bool kGreaterSide = Kind == kPredGreater || Kind == kPredGreaterEqual;

public:
    ENode_Pred_Array_T(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) : Base(std::move(left), std::move(right)) {
        this->put_Name(TypedComparisonName(Kind, kReadArray));
    }
    ENode_Pred_Array_T(ENode_Pred_Array_T const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Array_T(*this)); }

    bool ReadsIn(std::uint32_t cmp) const override { return cmp == 10; }

    int long_val(RecID id) override {
        smart_ptr<I_ENode> l, r;
        if (!ReadArrays(this->Arg(1), this->Arg(2), id, l, r, this->mIsNull)) return 0;
        std::uint32_t const lc = l->get_ArrayItemsCount();
        std::uint32_t const rc = r->get_ArrayItemsCount();
        if constexpr (Kind == kPredEqual || Kind == kPredNotEqual) {
            constexpr int kEqual = Kind == kPredEqual ? 1 : 0;
            if (lc != rc) return 1 - kEqual;
            std::uint32_t const itemType = this->Arg(1)->get_ArrayResultType();
            for (std::uint32_t i = 1; i <= lc; ++i) {
                std::uint32_t c = CompareArrayItems(id, itemType, l.get(), r.get(), i);
                if (c == kCmpEqual) continue;
                if (c == kCmpNotComparable) {
                    this->mIsNull = true;
                    return 0;
                }
                return 1 - kEqual;
            }
            return kEqual;
        } else {
            if (lc == 0 && rc == 0) return Kind == kPredGreaterEqual || Kind == kPredLessEqual ? 1 : 0;
            if (lc == 0) return kGreaterSide ? 0 : 1;
            if (rc == 0) return kGreaterSide ? 1 : 0;
            return CmpItems(id, l, r, lc, rc) ? 1 : 0;
        }
    }

    // Lexicographic order, the shorter first when one is a prefix of the
    // other; an incomparable pair sets the NULL flag and answers false.
    bool CmpItems(RecID id, smart_ptr<I_ENode> const& left, smart_ptr<I_ENode> const& right, std::uint32_t lc,
                  std::uint32_t rc) {
        std::uint32_t const m = lc < rc ? lc : rc;
        std::uint32_t const itemType = this->Arg(1)->get_ArrayResultType();
        std::uint32_t equal = 0;
        for (std::uint32_t i = 1; i <= m; ++i) {
            std::uint32_t c = CompareArrayItems(id, itemType, left.get(), right.get(), i);
            if (c == kCmpEqual) {
                ++equal;
            } else if (c == kCmpGreater) {
                return kGreaterSide;
            } else if (c == kCmpLess) {
                return !kGreaterSide;
            } else if (c == kCmpNotComparable) {
                this->mIsNull = true;
                return false;
            }
        }
        if (equal != m) return true;
        switch (Kind) {
            case kPredGreater: return lc > rc;
            case kPredGreaterEqual: return lc >= rc;
            case kPredLess: return lc < rc;
            default: return lc <= rc;
        }
    }
};

#define ORX_ARRAY_COMPARISON(Family, Kind) using ENode_Pred_##Family##_Array = ENode_Pred_Array_T<Kind>;
ORX_ARRAY_COMPARISON(Less, kPredLess)
ORX_ARRAY_COMPARISON(LessEqual, kPredLessEqual)
ORX_ARRAY_COMPARISON(NotEqual, kPredNotEqual)
ORX_ARRAY_COMPARISON(GreaterEqual, kPredGreaterEqual)
ORX_ARRAY_COMPARISON(Greater, kPredGreater)
ORX_ARRAY_COMPARISON(Equal, kPredEqual)
#undef ORX_ARRAY_COMPARISON

}  // namespace orx
