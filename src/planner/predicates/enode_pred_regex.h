// ENode_Pred_RegEx: expr [NOT] REGEX pattern, true when the regular
// expression (ICU's syntax) is found anywhere in the value. A NULL value or
// pattern makes it unknown, and so does a pattern that does not compile
// (0 for REGEX and NOT REGEX alike); a match that runs past its bound of
// steps answers false.
#pragma once

#include "kernel/text/regex.h"
#include "planner/predicates/enode_pred_cmp_op.h"

namespace orx {

class ENode_Pred_RegEx : public ENode_Pred_CmpOp {
public:
    ENode_Pred_RegEx(smart_ptr<I_ENode> tested, smart_ptr<I_ENode> pattern, bool negated);
    ENode_Pred_RegEx(ENode_Pred_RegEx const& other) = default;

    bool is_const() const override;
    int long_val(RecID id) override;
    smart_ptr<I_ENode> OptimiseSelf() override { return Optimise_Constants(); }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_RegEx(*this)); }
    std::uint32_t get_PredType() const override { return kPredRegEx; }
    bool get_Not() const { return mNot; }

    smart_ptr<I_ENode> Optimise_Constants();

private:
    bool mNot;
    // The last pattern compiled, so that a constant pattern compiles once.
    RegEx mRegex;
    String mPattern;
};

}  // namespace orx
