// Constants made from values and from type definitions: wherever the
// system holds a value (a field's stored value, a cursor cell, an array
// item, an assigned value) and needs it inside a tree, and wherever it
// declares a variable or parameter of a type and needs an empty constant of
// that type to hold later values.
#pragma once

#include <cstdint>

#include "expressions/enode.h"
#include "expressions/enode_type_def.h"

namespace orx {

// The constant of a value, by the value's type code.
smart_ptr<I_ENode> make_enode_const(smart_ptr<I_Value const> value);
// The empty constant of a declared type (NULL items for an array).
smart_ptr<I_ENode> make_enode_const(smart_ptr<ENode_TypeDef> typeDef);
// The worker, by type code: null for 14; binary, BLOB, picture and unknown
// codes are refused with xFeatureError 0xA000.
smart_ptr<I_ENode> make_enode_const_helper(std::uint32_t typeCode, smart_ptr<I_Value const> value,
                                           smart_ptr<ENode_TypeDef> typeDef, smart_ptr<I_Type> type);

}  // namespace orx
