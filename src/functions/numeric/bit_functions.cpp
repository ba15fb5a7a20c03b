// The bit functions and shifts.
#include "functions/numeric/bit_functions.h"

#include <bit>

#include "expressions/functions/func_factory.h"
#include "functions/operator_makers.h"

namespace orx {

// Evaluates bitwise functions and shifts through one shared pair of getters and a small
// Compute32/Compute64 pair for each operation. A getter reads the arguments in its own width,
// passes NULL on, and hands the bits as unsigned numbers to the matching Compute method, whose
// result it casts back to signed. The Compute methods hold no state and never see a NULL.
// Constructors fix the argument count through Init, and the registrations at the end connect names
// and operators to the classes.
void ENode_Func_BitBase::Init(char const* name, std::uint16_t arguments, char const* description) {
    put_Name(name);
    put_ArgLimits(arguments, arguments);
    put_Descriptions(arguments == 1 ? "X" : "X, Y", description);
}

int ENode_Func_BitBase::long_val(RecID id) {
    auto x = static_cast<std::uint32_t>(Arg(1)->long_val(id));
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    // With one argument y stays 0, and BitNot and BitCount ignore it.
    std::uint32_t y = 0;
    if (get_ChildCount() >= 2) {
        y = static_cast<std::uint32_t>(Arg(2)->long_val(id));
        mIsNull = Arg(2)->is_null();
        if (mIsNull) return 0;
    }
    return static_cast<int>(Compute32(x, y));
}

long long ENode_Func_BitBase::llong_val(RecID id) {
    // A separate 64-bit read, not a widened long_val, so the high half of X takes part.
    auto x = static_cast<std::uint64_t>(Arg(1)->llong_val(id));
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    std::uint64_t y = 0;
    if (get_ChildCount() >= 2) {
        y = static_cast<std::uint64_t>(Arg(2)->llong_val(id));
        mIsNull = Arg(2)->is_null();
        if (mIsNull) return 0;
    }
    return static_cast<long long>(Compute64(x, y));
}

ENode_Func_BitAnd::ENode_Func_BitAnd() { Init("BitAnd", 2, "Returns the bit AND for arguments X and Y."); }
ENode_Func_BitOr::ENode_Func_BitOr() { Init("BitOr", 2, "Returns the bit OR for arguments X and Y."); }
ENode_Func_BitXor::ENode_Func_BitXor() { Init("BitXor", 2, "Returns the bit XOR for arguments X and Y."); }
ENode_Func_BitNot::ENode_Func_BitNot() { Init("BitNot", 1, "Returns the inverted bits of argument X."); }
ENode_Func_BitCount::ENode_Func_BitCount() {
    Init("BitCount", 1, "Returns the count of bits that are set in the argument X.");
}
// The operator maker supplies both operands, so they go to the base before Init sets the name and
// the limits.
ENode_Func_ShiftLeft::ENode_Func_ShiftLeft(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y)
    : ENode_Func_BitBase(std::move(x), std::move(y)) {
    Init("ShiftLeft", 2, "Shifts bits of the argument X to the left.");
}
ENode_Func_ShiftRight::ENode_Func_ShiftRight(smart_ptr<I_ENode> x, smart_ptr<I_ENode> y)
    : ENode_Func_BitBase(std::move(x), std::move(y)) {
    Init("ShiftRight", 2, "Shifts bits of the argument X to the right.");
}

std::uint32_t ENode_Func_BitAnd::Compute32(std::uint32_t x, std::uint32_t y) const { return x & y; }
std::uint64_t ENode_Func_BitAnd::Compute64(std::uint64_t x, std::uint64_t y) const { return x & y; }
std::uint32_t ENode_Func_BitOr::Compute32(std::uint32_t x, std::uint32_t y) const { return x | y; }
std::uint64_t ENode_Func_BitOr::Compute64(std::uint64_t x, std::uint64_t y) const { return x | y; }
std::uint32_t ENode_Func_BitXor::Compute32(std::uint32_t x, std::uint32_t y) const { return x ^ y; }
std::uint64_t ENode_Func_BitXor::Compute64(std::uint64_t x, std::uint64_t y) const { return x ^ y; }
// For example ~5 is 0xFFFFFFFA, which long_val returns as -6.
std::uint32_t ENode_Func_BitNot::Compute32(std::uint32_t x, std::uint32_t) const { return ~x; }
std::uint64_t ENode_Func_BitNot::Compute64(std::uint64_t x, std::uint64_t) const { return ~x; }
// The count depends on the width read: -1 gives 32 through long_val and 64 through llong_val.
std::uint32_t ENode_Func_BitCount::Compute32(std::uint32_t x, std::uint32_t) const {
    return static_cast<std::uint32_t>(std::popcount(x));
}
std::uint64_t ENode_Func_BitCount::Compute64(std::uint64_t x, std::uint64_t) const {
    return static_cast<std::uint64_t>(std::popcount(x));
}
// A count of 0 leaves X as it is.
std::uint32_t ENode_Func_ShiftLeft::Compute32(std::uint32_t x, std::uint32_t y) const { return x << (y & 31); }
// The mask keeps the count below the width, since C++ leaves larger shifts undefined. A count of
// 65 therefore shifts by 1, and -1 shifts by 63.
std::uint64_t ENode_Func_ShiftLeft::Compute64(std::uint64_t x, std::uint64_t y) const { return x << (y & 63); }
// The signed cast makes the shift copy the sign bit: -8 >> 1 is -4, where an unsigned shift would
// give 2147483644.
std::uint32_t ENode_Func_ShiftRight::Compute32(std::uint32_t x, std::uint32_t y) const {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(x) >> (y & 31));
}
std::uint64_t ENode_Func_ShiftRight::Compute64(std::uint64_t x, std::uint64_t y) const {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(x) >> (y & 63));
}

namespace {

template <class T>
ENode_Func* Make() {
    return new T;
}

}  // namespace

// Function names create nodes without operands; the shifts below are registered as operators
// instead.
ORX_REGISTER_FUNC("bit_and", Make<ENode_Func_BitAnd>);
ORX_REGISTER_FUNC("bit_or", Make<ENode_Func_BitOr>);
ORX_REGISTER_FUNC("bit_xor", Make<ENode_Func_BitXor>);
ORX_REGISTER_FUNC("bit_not", Make<ENode_Func_BitNot>);
ORX_REGISTER_FUNC("bit_count", Make<ENode_Func_BitCount>);
// a << b, a >> b
ORX_REGISTER_OPERATOR(kENode_ShiftLeft, MakeBinaryOperator<ENode_Func_ShiftLeft>);
ORX_REGISTER_OPERATOR(kENode_ShiftRight, MakeBinaryOperator<ENode_Func_ShiftRight>);

}  // namespace orx
