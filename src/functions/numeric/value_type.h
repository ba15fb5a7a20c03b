// value_type(X): the type code of the value X reads in the current record:
// the type of the one field under X, or, for a variant field, the type of
// the value stored in that record. NULL when X reads no single field (a
// constant, an expression over several fields).
#pragma once

#include "expressions/cloneable.h"
#include "expressions/functions/enode_func_typed.h"

namespace orx {

class ENode_Func_Type : public Cloneable<ENode_Func_Type, ENode_Func_Int> {
public:
    ENode_Func_Type();
    long long llong_val(RecID id) override;
};

}  // namespace orx
