// The short-string comparisons (_Str): both operands have a bounded length,
// so each writes its text for the record into a buffer of the node's own,
// sized when the node is made; a scan allocates nothing per record.
// Prepared, a member whose length varies gives way to its _Text twin. A
// placeholder's bound length is its text's of each run: a buffer grows when
// its operand's length has grown past it, so a longer text bound for a run
// is compared whole, not cut to the first run's length; past the buffers'
// largest size the run compares the whole texts as the _Text twin does.
#pragma once

#include <memory>

#include "planner/predicates/enode_pred_typed.h"

namespace orx {

// The two buffers: each operand's max_length for record 0 plus 2 code units.
class ENode_Pred_CmpOp_Str {
public:
    ENode_Pred_CmpOp_Str(I_ENode* left, I_ENode* right);
    ENode_Pred_CmpOp_Str(ENode_Pred_CmpOp_Str const& other);
    ENode_Pred_CmpOp_Str& operator=(ENode_Pred_CmpOp_Str const&) = delete;

    // Whether two operands of bounded length can have buffers: lengths
    // past this size compare as whole texts instead.
    static bool FitsBuffers(I_ENode* left, I_ENode* right);

protected:
    // Grows the buffer of an operand whose length passed its room; false
    // when an operand is now longer than any buffer is made for.
    bool FitBuffers(I_ENode* left, I_ENode* right);
    // The collation of the two buffers as the operands left them.
    int CollateBuffers(I_Collator* collator);

    int mLeftCapacity = 0;
    int mRightCapacity = 0;
    std::unique_ptr<char16_t[]> mLeftBuffer;
    std::unique_ptr<char16_t[]> mRightBuffer;
};

template <std::uint32_t Kind>
class ENode_Pred_Str_T : public ENode_Pred_Relation<Kind>, public ENode_Pred_CmpOp_Str {
    using Base = ENode_Pred_Relation<Kind>;

public:
    ENode_Pred_Str_T(smart_ptr<I_ENode> left, smart_ptr<I_ENode> right)
        : Base(left, right), ENode_Pred_CmpOp_Str(left.get(), right.get()) {
        this->put_Name(TypedComparisonName(Kind, kReadStr));
    }
    ENode_Pred_Str_T(ENode_Pred_Str_T const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Pred_Str_T(*this)); }

    bool ReadsIn(std::uint32_t cmp) const override { return cmp == 3; }

    int long_val(RecID id) override {
        I_ENode* left = this->Arg(1);
        I_ENode* right = this->Arg(2);
        if (!FitBuffers(left, right)) {
            std::uint32_t const c = CompareWholeTexts(id, left, right, this->get_Collator(), this->mIsNull);
            return !this->mIsNull && Base::Holds(c) ? 1 : 0;
        }
        left->str_val(id, mLeftBuffer.get(), mLeftCapacity);
        if ((this->mIsNull = left->is_null())) return 0;
        right->str_val(id, mRightBuffer.get(), mRightCapacity);
        if ((this->mIsNull = right->is_null())) return 0;
        int c = CollateBuffers(this->get_Collator());
        return Base::Holds(c > 0 ? kCmpGreater : c < 0 ? kCmpLess : kCmpEqual) ? 1 : 0;
    }

    // The comparison's own value is a number, not a bounded text: prepared,
    // it always gives way to the whole-text twin.
    std::uint32_t setup_length_type() override { return this->mLengthType = 2; }

    smart_ptr<I_ENode> Preprocess(Environment* env) override {
        if (smart_ptr<I_ENode> replacement = Base::Preprocess(env)) return replacement;
        if (this->GetLengthType() != 2) return nullptr;
        return smart_ptr<I_ENode>(static_cast<I_ENode*>(new ENode_Pred_Typed<Kind, kReadText>(
            this->get_Child(1), this->get_Child(2), this->get_Collator())));
    }
};

#define ORX_STR_COMPARISON(Family, Kind) using ENode_Pred_##Family##_Str = ENode_Pred_Str_T<Kind>;
ORX_STR_COMPARISON(Less, kPredLess)
ORX_STR_COMPARISON(LessEqual, kPredLessEqual)
ORX_STR_COMPARISON(NotEqual, kPredNotEqual)
ORX_STR_COMPARISON(GreaterEqual, kPredGreaterEqual)
ORX_STR_COMPARISON(Greater, kPredGreater)
ORX_STR_COMPARISON(Equal, kPredEqual)
#undef ORX_STR_COMPARISON

}  // namespace orx
