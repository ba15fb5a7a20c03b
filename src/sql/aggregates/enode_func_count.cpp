/*
 * Counts the rows or the values of a group. COUNT(*) takes its number from the group's bounds
 * alone and reads no record, while COUNT of an argument walks the group and counts what the base
 * class's filters let through. Both store the number through MakeCountValue.
 */
#include "sql/aggregates/enode_func_count.h"

#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"

namespace orx::zsql {

// The type made here must stay the one that both DefineFieldParameters methods report.
smart_ptr<I_Value> MakeCountValue(std::uint32_t count) {
    smart_ptr<I_Value> value = internal::CreateValue(kTypeULong, internal::kValueNullable);
    value->put_ULong(count);
    value->put_IsNull(false);
    return value;
}

ENode_Func_CountStar::ENode_Func_CountStar(String argText) : ENode_Func_Agr(false, std::move(argText)) {
    put_Name("COUNT(*)");
    put_ArgLimits(0, 1);
    put_Descriptions("[arg1]", "");
}

std::uint32_t ENode_Func_CountStar::SetFuncResultType() {
    put_ResultType(kInt);
    return kInt;
}

std::uint32_t ENode_Func_CountStar::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return kTypeULong;
}

// Positions 3 to 7 give 5, rows with NULLs included.
void ENode_Func_CountStar::CalculateValue() { SetResult(MakeCountValue(GroupSize())); }

ENode_Func_Count::ENode_Func_Count(smart_ptr<I_ENode> arg, bool distinct, std::uint32_t kind, String argText)
    : ENode_Func_Agr(std::move(arg), distinct, kind, std::move(argText)) {
    put_Name("COUNT( fldName )");
    put_ArgLimits(1, 2);
    put_Descriptions("arg1 [, arg2]", "");
}

std::uint32_t ENode_Func_Count::SetFuncResultType() {
    put_ResultType(kInt);
    return kInt;
}

std::uint32_t ENode_Func_Count::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return kTypeULong;
}

void ENode_Func_Count::CalculateValue() {
    std::uint32_t count = 0;
    // The two typed walks spare a value object per row; other arguments, such as texts, need the
    // holder. NULLs and DISTINCT are handled inside the walks: 5, NULL, 5, 7 counts 3, or 2 with
    // DISTINCT.
    if (ArgumentIsInteger())
        ForEachNumber<long long>([&count](long long) { ++count; });
    else if (ArgumentIsReal())
        ForEachNumber<double>([&count](double) { ++count; });
    else
        ForEachValue(1, false, [&count](I_Value const&) { ++count; });
    SetResult(MakeCountValue(count));
}

}  // namespace orx::zsql
