// The enumeration comparisons (_Enum): both operands are read as numbers of
// one enumeration type (a text operand by the item it names), taken from the
// left operand's custom type or else the right one's, and compared unsigned.
#pragma once

#include "expressions/constants/enode_enum.h"
#include "planner/predicates/enode_pred_typed.h"
#include "schema/i_type.h"

namespace orx {

// The enumeration type of the first operand that has one, or null.
smart_ptr<I_Type_Enumerated> EnumTypeOf(I_ENode* left, I_ENode* right);

template <std::uint32_t Kind>
class ENode_Pred_Enum_T : public ENode_Pred_Relation<Kind> {
    using Base = ENode_Pred_Relation<Kind>;

public:
    ENode_Pred_Enum_T(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : Base(left, right), mEnumType(EnumTypeOf(left.get(), right.get())) {
        this->put_Name(TypedComparisonName(Kind, kReadEnum));
    }
    // The copy shares the type.
    ENode_Pred_Enum_T(ENode_Pred_Enum_T const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Enum_T(*this)); }

    bool ReadsIn(std::uint32_t cmp) const override { return cmp == 8; }

    int long_val(RecID id) override {
        I_ENode* left = this->Arg(1);
        I_ENode* right = this->Arg(2);
        std::uint32_t l = enum_val(*left, mEnumType, id);
        if ((this->mIsNull = left->is_null())) return 0;
        std::uint32_t r = enum_val(*right, mEnumType, id);
        if ((this->mIsNull = right->is_null())) return 0;
        return Base::Holds(l > r ? kCmpGreater : l < r ? kCmpLess : kCmpEqual) ? 1 : 0;
    }

    smart_ptr<I_Type_Enumerated> const& get_EnumType() const { return mEnumType; }

private:
    smart_ptr<I_Type_Enumerated> mEnumType;
};

#define ORX_ENUM_COMPARISON(Family, Kind) using ENode_Pred_##Family##_Enum = ENode_Pred_Enum_T<Kind>;
ORX_ENUM_COMPARISON(Less, kPredLess)
ORX_ENUM_COMPARISON(LessEqual, kPredLessEqual)
ORX_ENUM_COMPARISON(NotEqual, kPredNotEqual)
ORX_ENUM_COMPARISON(GreaterEqual, kPredGreaterEqual)
ORX_ENUM_COMPARISON(Greater, kPredGreater)
ORX_ENUM_COMPARISON(Equal, kPredEqual)
#undef ORX_ENUM_COMPARISON

}  // namespace orx
