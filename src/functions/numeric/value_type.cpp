// value_type.
#include "functions/numeric/value_type.h"

#include "expressions/functions/func_factory.h"
#include "fields/convert_data.h"

namespace orx {

// Reports the type code of the single field beneath its argument, looked up per record and
// returned as a 64-bit integer.
ENode_Func_Type::ENode_Func_Type() {
    put_Name("Type");
    put_ArgLimits(1, 1);
    put_Descriptions("X", "Returns the type of the field.");
}

// The record id goes to GetValueType because the type may differ between records; without a field
// the result is 0 with mIsNull set.
long long ENode_Func_Type::llong_val(RecID id) {
    I_FieldEx* field = get_ChildCount() > 0 ? Arg(1)->GetSingleField() : nullptr;
    mIsNull = field == nullptr;
    return mIsNull ? 0 : static_cast<long long>(GetValueType(field, id));
}

namespace {
ENode_Func* make_value_type() { return new ENode_Func_Type; }
}  // namespace

ORX_REGISTER_FUNC("value_type", make_value_type);

}  // namespace orx
