/*
 * Joins the texts of the group's non-NULL values in a single walk, writing the separator before
 * each value but the first, and sets the string as a text value, or NULL if the walk met no value.
 */
#include "sql/aggregates/enode_func_group_concat.h"

#include "zshared/values/field_types.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_string.h"

namespace orx::zsql {

ENode_Func_Group_Concat::ENode_Func_Group_Concat(smart_ptr<I_ENode> arg, bool distinct, String separator,
                                                 String argText)
    : ENode_Func_Agr(std::move(arg), distinct, 0, std::move(argText)), mSeparator(std::move(separator)) {
    put_Name("GROUP_CONCAT");
    put_ArgLimits(1, kNoMaxArgs);
    put_Descriptions("arg1", "");
}

std::uint32_t ENode_Func_Group_Concat::SetFuncResultType() {
    put_ResultType(kString);
    return kString;
}

std::uint32_t ENode_Func_Group_Concat::DefineFieldParameters(std::uint16_t& flags, std::uint32_t&) const {
    flags = 1;
    return kTypeText;
}

void ENode_Func_Group_Concat::CalculateValue() {
    String text;
    // Tells whether a value was met, which the length of the text cannot: with the separator ","
    // the values "" and "a" give ",a", and a lone "" gives an empty text, not NULL.
    bool any = false;
    ForEachValue(1, false, [&](I_Value const& v) {
        if (any) text << mSeparator;
        text << v.get_String();
        any = true;
    });
    if (!any) {
        SetNullResult();
        return;
    }
    smart_ptr<I_Value> value = internal::CreateValue_Text(internal::kValueNullable, nullptr, false);
    value->put_String(text);
    value->put_IsNull(false);
    SetResult(value);
}

}  // namespace orx::zsql
