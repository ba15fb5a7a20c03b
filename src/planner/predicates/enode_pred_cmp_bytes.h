// The comparisons of a BLOB or picture column (_Bytes): both operands read
// as bytes (expressions/node_bytes.h), ordered as SQLite orders BLOBs: by
// the first byte that differs, then the shorter first. A NULL operand
// answers 0 with the NULL flag.
#pragma once

#include <string>

#include "expressions/node_bytes.h"
#include "planner/predicates/enode_pred_typed.h"

namespace orx {

template <std::uint32_t Kind>
class ENode_Pred_Bytes_T : public ENode_Pred_Relation<Kind> {
    using Base = ENode_Pred_Relation<Kind>;

public:
    ENode_Pred_Bytes_T(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right) : Base(std::move(left), std::move(right)) {
        this->put_Name("Compare_Bytes");
    }
    ENode_Pred_Bytes_T(ENode_Pred_Bytes_T const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Bytes_T(*this)); }

    // The planner finds no records of a BLOB by a key: every one is tested.
    smart_ptr<I_ENode::RangeList> toRange() const override { return nullptr; }
    smart_ptr<I_Value> toValue() override { return ENode_Pred_CmpOp::toValue(); }

    int long_val(RecID id) override {
        if ((this->mIsNull = !ReadNodeBytes(*this->Arg(1), id, mLeft))) return 0;
        if ((this->mIsNull = !ReadNodeBytes(*this->Arg(2), id, mRight))) return 0;
        int const c = CompareBytes(mLeft, mRight);
        return Base::Holds(c > 0 ? kCmpGreater : c < 0 ? kCmpLess : kCmpEqual) ? 1 : 0;
    }

protected:
    bool ReadsIn(std::uint32_t) const override { return true; }

private:
    std::string mLeft, mRight;
};

}  // namespace orx
