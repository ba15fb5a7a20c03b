// ENode_Pred_Like: value [NOT] LIKE pattern [ESCAPE c], matched on UTF-16
// code units ("%" any run, "_" one unit, the escape unit makes the next one
// literal; the backslash when no escape is given or it is NULL or empty).
// ENode_Pred_ILike matches through the collator of the string field it
// tests, so that it answers as the field's collation does for equal texts;
// on anything else it is exact, as LIKE.
//
// A NULL value or pattern makes both forms unknown (0), so NOT of either
// selects no NULL row. Operands: value, pattern and, when given, escape.
#pragma once

#include "planner/predicates/enode_pred_primary.h"

namespace orx {

class ENode_Pred_Like : public ENode_Pred_Primary {
public:
    ENode_Pred_Like(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool negated);
    ENode_Pred_Like(ENode_Pred_Like const& other) = default;

    bool is_const() const override;
    int long_val(RecID id) override;
    // The VALUE keyword is no value to match: xFieldError 0x80502.
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_ENode> OptimiseSelf() override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Like(*this)); }
    std::uint32_t get_PredType() const override { return kPredLike; }
    bool get_Not() const { return mNot; }

    // The escape unit for the record: the escape operand's first unit, else
    // the backslash.
    char16_t EscapeFor(RecID id);

protected:
    // The matcher's collator; null matches exactly.
    virtual I_Collator* MatchCollator() const { return nullptr; }

private:
    bool mNot;
};

class ENode_Pred_ILike : public ENode_Pred_Like {
public:
    ENode_Pred_ILike(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern, smart_ptr<I_ENode> escape, bool negated);
    // A copy finds its collator again when prepared.
    ENode_Pred_ILike(ENode_Pred_ILike const& other) : I_Unknown(), ENode_Pred_Like(other) {}

    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_ILike(*this)); }
    std::uint32_t get_PredType() const override { return kPredILike; }

protected:
    I_Collator* MatchCollator() const override { return mFieldCollator; }

private:
    I_Collator* mFieldCollator = nullptr;
};

}  // namespace orx

namespace orx::zsql {

smart_ptr<I_ENode> make_enode_pred_like(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern,
                                        smart_ptr<I_ENode> escape, bool negated);
smart_ptr<I_ENode> make_enode_pred_ilike(smart_ptr<I_ENode> value, smart_ptr<I_ENode> pattern,
                                         smart_ptr<I_ENode> escape, bool negated);

}  // namespace orx::zsql
