/*
 * Adds up the group's numbers for SUM and AVG in an accumulator chosen by the kind of the
 * argument. Preprocess must run first: it refuses arguments that do not add and stores the first
 * argument's kind in mSumKind, which the result type, the field type and CalculateValue all read.
 * SUM keeps integers in 64 bits and throws on overflow, while AVG adds them in 128 bits and
 * divides once at the end. Both count the values they add, and a count of zero makes the result
 * NULL.
 */
#include "sql/aggregates/enode_func_sum_avg.h"

#include "expressions/enode.h"
#include "kernel/errors/exceptions.h"
#include "values/value_approximate.h"
#include "values/value_money.h"
#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

// Maps the argument's result type to a way of adding. An argument of type NULL passes as an
// integer instead of being refused; types outside the four cases reach the throw, whose text names
// the aggregate and the type.
ESumKind SumKindOf(I_ENode& argument, char const* aggregate) {
    switch (argument.get_ResultType()) {
        case I_ENode::kInt:
        case I_ENode::kNull: {
            // A BIGINT UNSIGNED field tells it by its field, not its value type.
            std::uint32_t const type = argument.get_ResultValueType();
            return type == kTypeUShort || type == kTypeUMedium || type == kTypeULong || ReadsAsUnsigned64(argument)
                       ? ESumKind::kUnsigned
                       : ESumKind::kSigned;
        }
        case I_ENode::kDouble: return ESumKind::kReal;
        case I_ENode::kMoney: return ESumKind::kMoney;
        default: break;
    }
    throw xSyntaxOrAccessSQLError(0x42511, String(aggregate) << " of " << argument.get_ResultTypeStr());
}

ENode_Func_SumBase::ENode_Func_SumBase(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText,
                                       char const* name)
    : ENode_Func_Agr(std::move(arg), distinct, kind, std::move(argText)) {
    put_Name(name);
    put_ArgLimits(1, 3);
    put_Descriptions("arg1, arg2 [, arg3]", "");
}

smart_ptr<I_ENode> ENode_Func_SumBase::Preprocess(Environment* env) {
    smart_ptr<I_ENode> replacement = ENode_Func_Agr::Preprocess(env);
    // Each argument present must be a number, but only the first one decides how the sum is kept.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) {
        ESumKind const kind = SumKindOf(*Arg(i), get_NodeName());
        if (i == 1) mSumKind = kind;
    }
    // SetFuncResultType chooses by mSumKind, so a type set before the loop would rest on the
    // default kSigned.
    put_ResultType(0);
    return replacement;
}

ENode_Func_Sum::ENode_Func_Sum(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
    : ENode_Func_SumBase(std::move(arg), distinct, kind, std::move(argText), "SUM") {}

// Signed and unsigned sums share the result type kInt; DefineFieldParameters is where they part,
// into kTypeLLong and kTypeULLong.
std::uint32_t ENode_Func_Sum::SetFuncResultType() {
    std::uint32_t const type = mSumKind == ESumKind::kReal    ? kDouble
                               : mSumKind == ESumKind::kMoney ? kMoney
                                                              : kInt;
    put_ResultType(type);
    return type;
}

std::uint32_t ENode_Func_Sum::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    switch (mSumKind) {
        case ESumKind::kSigned: return kTypeLLong;
        case ESumKind::kUnsigned: return kTypeULLong;
        case ESumKind::kReal: return kTypeDouble;
        case ESumKind::kMoney: return kTypeMoney;
    }
    return kTypeLLong;
}

namespace {

[[noreturn]] void Overflow() { throw xDataSQLError(0x22003, "SUM"); }

// Wraps a double as a money value or as a plain double; SUM and AVG both use it, so the two keep
// money as money in the same way.
smart_ptr<I_Value> RealValue(double sum, bool money) {
    smart_ptr<I_Value> value =
        money ? MakeMoneyValue(true)
              : smart_ptr<I_Value>(new Value_double_null(gDoubleDefaultPrecision, gDoubleDefaultScale));
    value->put_Double(sum);
    value->put_IsNull(false);
    return value;
}

}  // namespace

void ENode_Func_Sum::CalculateValue() {
    std::uint32_t count = 0;
    smart_ptr<I_Value> value;
    switch (mSumKind) {
        case ESumKind::kSigned: {
            long long sum = 0;
            ForEachNumber<long long>([&](long long x) {
                // Each running total is checked, not just the last one: 9223372036854775807
                // followed by 1 throws here.
                if (__builtin_add_overflow(sum, x, &sum)) Overflow();
                ++count;
            });
            value = internal::CreateValue(kTypeLLong, internal::kValueNullable);
            value->put_LLong(sum);
            break;
        }
        case ESumKind::kUnsigned: {
            unsigned long long sum = 0;
            // Read through get_ULLong and not as long long, whose range ends at 2^63 - 1, half of
            // what the unsigned kind can hold.
            ForEachValue(1, false, [&](I_Value const& v) {
                if (__builtin_add_overflow(sum, v.get_ULLong(), &sum)) Overflow();
                ++count;
            });
            value = internal::CreateValue(kTypeULLong, internal::kValueNullable);
            value->put_ULLong(sum);
            break;
        }
        case ESumKind::kReal:
        case ESumKind::kMoney: {
            double sum = 0;
            count = AddValues<double>(sum);
            value = RealValue(sum, mSumKind == ESumKind::kMoney);
            break;
        }
    }
    // The count decides, not the sum: 5 and -5 add to 0 and answer 0, while a group with no value
    // answers NULL.
    if (count == 0) {
        SetNullResult();
        return;
    }
    value->put_IsNull(false);
    SetResult(value);
}

ENode_Func_Avg::ENode_Func_Avg(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
    : ENode_Func_SumBase(std::move(arg), distinct, kind, std::move(argText), "AVG") {}

// An average of integers is seldom an integer, so both integer kinds give a double: 1 and 2
// average to 1.5.
std::uint32_t ENode_Func_Avg::SetFuncResultType() {
    std::uint32_t const type = mSumKind == ESumKind::kMoney ? kMoney : kDouble;
    put_ResultType(type);
    return type;
}

std::uint32_t ENode_Func_Avg::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return mSumKind == ESumKind::kMoney ? kTypeMoney : kTypeDouble;
}

void ENode_Func_Avg::CalculateValue() {
    std::uint32_t count = 0;
    long double average = 0;
    switch (mSumKind) {
        case ESumKind::kSigned: {
            // Up to 2^32 - 1 counted values of at most 2^63 in size stay below 2^95, so this sum
            // cannot overflow. Two values of 9223372036854775807 have an average here, where SUM
            // throws.
            __int128 sum = 0;
            count = AddValues<long long>(sum);
            if (count) average = static_cast<long double>(sum) / count;
            break;
        }
        case ESumKind::kUnsigned: {
            // The same bound with values below 2^64: the sum stays under 2^96.
            unsigned __int128 sum = 0;
            count = AddUnsigned(sum);
            if (count) average = static_cast<long double>(sum) / count;
            break;
        }
        case ESumKind::kReal:
        case ESumKind::kMoney: {
            double sum = 0;
            count = AddValues<double>(sum);
            // The test on the count keeps an empty group from dividing by zero; the NULL for it is
            // set after the switch.
            if (count) average = static_cast<long double>(sum) / count;
            break;
        }
    }
    if (count == 0) {
        SetNullResult();
        return;
    }
    SetResult(RealValue(static_cast<double>(average), mSumKind == ESumKind::kMoney));
}

}  // namespace orx::zsql
