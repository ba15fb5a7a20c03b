// BIT_AND, BIT_OR, BIT_XOR, BIT_NOT and BIT_COUNT, and the shift operators
// << and >>: integer functions over the integer reads of their arguments,
// in 32 bits for long_val and 64 bits for llong_val (a double argument is
// truncated toward zero by its own read first). A shift uses the low 5 (6)
// bits of its count; >> copies the sign bit. NULL in, NULL out; the second
// argument is not read after a NULL first one.
// Threading: see expressions/i_enode.h.
#pragma once

#include "expressions/functions/enode_func_typed.h"

namespace orx {

class ENode_Func_BitBase : public ENode_Func_Int {
public:
    using ENode_Func_Int::ENode_Func_Int;
    std::uint32_t get_Family() const override { return kFamilyBitwise; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;

protected:
    virtual std::uint32_t Compute32(std::uint32_t x, std::uint32_t y) const = 0;
    virtual std::uint64_t Compute64(std::uint64_t x, std::uint64_t y) const = 0;
    void Init(char const* name, std::uint16_t arguments, char const* description);
};

#define ORX_BIT_FUNC_CLASS(Name, Constructor)                                              \
    class Name : public ENode_Func_BitBase {                                                \
    public:                                                                                 \
        Constructor;                                                                        \
        Name(Name const& other) = default;                                                  \
        smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new Name(*this)); }  \
                                                                                            \
    protected:                                                                              \
        std::uint32_t Compute32(std::uint32_t x, std::uint32_t y) const override;           \
        std::uint64_t Compute64(std::uint64_t x, std::uint64_t y) const override;           \
    };

ORX_BIT_FUNC_CLASS(ENode_Func_BitAnd, ENode_Func_BitAnd())
ORX_BIT_FUNC_CLASS(ENode_Func_BitOr, ENode_Func_BitOr())
ORX_BIT_FUNC_CLASS(ENode_Func_BitXor, ENode_Func_BitXor())
ORX_BIT_FUNC_CLASS(ENode_Func_BitNot, ENode_Func_BitNot())
ORX_BIT_FUNC_CLASS(ENode_Func_BitCount, ENode_Func_BitCount())
ORX_BIT_FUNC_CLASS(ENode_Func_ShiftLeft, ENode_Func_ShiftLeft(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y))
ORX_BIT_FUNC_CLASS(ENode_Func_ShiftRight, ENode_Func_ShiftRight(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y))

#undef ORX_BIT_FUNC_CLASS

}  // namespace orx
