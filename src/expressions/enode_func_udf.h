// ENode_Func_UDF: the node of a call of an SQL function defined in a
// database (CREATE FUNCTION). It is made with its declared result type by
// one of the make_user_defined_func_* makers, which CREATE FUNCTION enters
// into the database's own function map; the procedural SQL layer runs the
// body. Unlike every built-in function it answers false to get_IsStandard,
// so DROP FUNCTION may remove it.
#pragma once

#include "expressions/enode_func.h"

namespace orx {

class ENode_Func_UDF : public ENode_Func {
public:
    explicit ENode_Func_UDF(std::uint32_t resultType);
    ENode_Func_UDF(ENode_Func_UDF const& other) = default;
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ENode_Func_UDF(*this)); }

    bool get_IsStandard() const override { return false; }
    std::uint32_t get_ResultType() const override { return mDeclaredType; }
    std::uint32_t SetFuncResultType() override { return mResultType = mDeclaredType; }
    // Functions run their body; the call may differ from one read to the next.
    bool is_const() const override { return false; }

private:
    std::uint32_t mDeclaredType;
};

ENode_Func* make_user_defined_func_null();
ENode_Func* make_user_defined_func_int();
ENode_Func* make_user_defined_func_double();
ENode_Func* make_user_defined_func_str();
ENode_Func* make_user_defined_func_datetime();
ENode_Func* make_user_defined_func_date();
ENode_Func* make_user_defined_func_time();
ENode_Func* make_user_defined_func_money();
ENode_Func* make_user_defined_func_array();
ENode_Func* make_user_defined_func_variant();

}  // namespace orx
