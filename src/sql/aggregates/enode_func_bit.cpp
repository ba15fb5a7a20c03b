/*
 * Folds a group's integers into one 64-bit pattern by AND, OR or XOR. Preprocess admits only
 * integer or NULL arguments; CalculateValue then relies on the base walk to drop NULLs and on
 * SetResult to keep the pattern for the accessors.
 */
#include "sql/aggregates/enode_func_bit.h"

#include "kernel/errors/exceptions.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

// DISTINCT is fixed to false, so duplicates reach the fold: AND and OR are unaffected, but under
// XOR equal values cancel in pairs (5 ^ 5 = 0).
ENode_Func_Bit::ENode_Func_Bit(smart_ptr<I_ENode> arg, std::uint32_t kind, String argText, EBitOp op)
    : ENode_Func_Agr(std::move(arg), false, kind, std::move(argText)), mOp(op) {
    put_Name(op == EBitOp::kAnd ? "BitAnd" : op == EBitOp::kOr ? "BitOr" : "BitXor");
    put_ArgLimits(1, 1);
    put_Descriptions("arg1", "");
}

std::uint32_t ENode_Func_Bit::SetFuncResultType() {
    put_ResultType(kInt);
    return kInt;
}

std::uint32_t ENode_Func_Bit::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return kTypeULLong;
}

smart_ptr<I_ENode> ENode_Func_Bit::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Func_Agr::Preprocess(env);
    std::uint32_t const type = Arg(1)->get_ResultType();
    if (type != kInt && type != kNull)
        throw xSyntaxOrAccessSQLError(0x42511, String(get_NodeName()) << " of " << Arg(1)->get_ResultTypeStr());
    return replacement;
}

void ENode_Func_Bit::CalculateValue() {
    // Each start value is neutral for its operator, so the first value passes unchanged: 6 and 3
    // give 2 by AND, 7 by OR, 5 by XOR.
    unsigned long long bits = mOp == EBitOp::kAnd ? ~0ULL : 0ULL;
    bool const unsignedArg = Arg(1)->get_ResultValueType() == kTypeULLong;
    ForEachValue(1, false, [&](I_Value const& v) {
        unsigned long long const x = unsignedArg ? v.get_ULLong() : static_cast<unsigned long long>(v.get_LLong());
        switch (mOp) {
            case EBitOp::kAnd: bits &= x; break;
            case EBitOp::kOr: bits |= x; break;
            case EBitOp::kXor: bits ^= x; break;
        }
    });
    smart_ptr<I_Value> value = internal::CreateValue(kTypeULLong, internal::kValueNullable);
    value->put_ULLong(bits);
    value->put_IsNull(false);
    SetResult(value);
}

}  // namespace orx::zsql
