// BIT_AND, BIT_OR and BIT_XOR over the 64-bit patterns of the group's
// non-NULL values (signed values sign-extended). The result is an unsigned
// 64-bit number and never NULL: a group without a value gives the start
// value, all bits set for BIT_AND, 0 for the others.
#pragma once

#include "sql/aggregates/enode_func_agr.h"

namespace orx::zsql {

enum class EBitOp { kAnd, kOr, kXor };

class ENode_Func_Bit : public ENode_Func_Agr {
public:
    ENode_Func_Bit(smart_ptr<I_ENode> arg, std::uint32_t kind, String argText, EBitOp op);
    ENode_Func_Bit(ENode_Func_Bit const& other) = default;
    std::uint32_t SetFuncResultType() override;
    std::uint32_t DefineFieldParameters(std::uint16_t& flags, std::uint32_t& maxLength) const override;
    smart_ptr<I_ENode> Preprocess(Environment* env) override;
    void CalculateValue() override;

private:
    EBitOp mOp;
};

#define ORX_BIT_AGGREGATE(Name, Op)                                                           \
    class Name : public ENode_Func_Bit {                                                      \
    public:                                                                                   \
        Name(smart_ptr<I_ENode> arg, std::uint32_t kind, String argText)                      \
            : ENode_Func_Bit(std::move(arg), kind, std::move(argText), Op) {}                 \
        Name(Name const& other) = default;                                                    \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }     \
        static AggrFuncInfo get_Info();                                                       \
    };

ORX_BIT_AGGREGATE(ENode_Func_Bit_And, EBitOp::kAnd)
ORX_BIT_AGGREGATE(ENode_Func_Bit_Or, EBitOp::kOr)
ORX_BIT_AGGREGATE(ENode_Func_Bit_Xor, EBitOp::kXor)

#undef ORX_BIT_AGGREGATE

}  // namespace orx::zsql
