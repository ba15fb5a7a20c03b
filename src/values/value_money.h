// The money value (type code 37): a double amount with the default
// precision and scale of doubles, in the same text and binary forms.
#pragma once

#include "values/value_approximate.h"

namespace orx {

using Value_money = Value_Approximate<double, kTypeMoney>;
using Value_money_null = Value_Approximate_Null<double, kTypeMoney>;

extern template class Value_Approximate<double, kTypeMoney>;
extern template class Value_Approximate_Null<double, kTypeMoney>;

// A new money value; a nullable one starts NULL.
smart_ptr<I_Value> MakeMoneyValue(bool nullable);

}  // namespace orx
