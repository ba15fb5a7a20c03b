// The node of a call of a database's own SQL function.
#include "expressions/enode_func_udf.h"

namespace orx {

ENode_Func_UDF::ENode_Func_UDF(std::uint32_t resultType) : mDeclaredType(resultType) {
    mResultType = resultType;
    put_Volatility(kVolatile);
}

ENode_Func* make_user_defined_func_null() { return new ENode_Func_UDF(I_ENode::kNull); }
ENode_Func* make_user_defined_func_int() { return new ENode_Func_UDF(I_ENode::kInt); }
ENode_Func* make_user_defined_func_double() { return new ENode_Func_UDF(I_ENode::kDouble); }
ENode_Func* make_user_defined_func_str() { return new ENode_Func_UDF(I_ENode::kString); }
ENode_Func* make_user_defined_func_datetime() { return new ENode_Func_UDF(I_ENode::kDateTime); }
ENode_Func* make_user_defined_func_date() { return new ENode_Func_UDF(I_ENode::kDate); }
ENode_Func* make_user_defined_func_time() { return new ENode_Func_UDF(I_ENode::kTime); }
ENode_Func* make_user_defined_func_money() { return new ENode_Func_UDF(I_ENode::kMoney); }
ENode_Func* make_user_defined_func_array() { return new ENode_Func_UDF(I_ENode::kArray); }
ENode_Func* make_user_defined_func_variant() { return new ENode_Func_UDF(I_ENode::kVariant); }

}  // namespace orx
