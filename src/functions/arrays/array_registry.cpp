// The names of the array functions, in the order the registry lists them.
#include "expressions/functions/func_factory.h"
#include "functions/arrays/array_building.h"
#include "functions/arrays/array_search.h"
#include "functions/json/json_functions.h"

namespace orx {
namespace {

// Each instantiation is a plain function with the same signature, so one kind of function pointer
// can stand for the constructor of each class registered below. T must therefore have a
// constructor that takes no arguments.
template <class T>
ENode_Func* Make() {
    // The node is handed over as a raw pointer and nothing here keeps it, so ownership passes to
    // whoever calls the maker.
    return new T;
}

}  // namespace

// The string is the name the function is registered under; the ENode_Func_Length_Array constructor
// passes the same text to put_Name, so a rename has to touch both.
ORX_REGISTER_FUNC("array_length", Make<ENode_Func_Length_Array>);
ORX_REGISTER_FUNC("array_append", Make<ENode_Func_Array_Append>);
ORX_REGISTER_FUNC("array_concat", Make<ENode_Func_Array_Concat>);
ORX_REGISTER_FUNC("array_prepend", Make<ENode_Func_Array_Prepend>);
ORX_REGISTER_FUNC("array_position", Make<ENode_Func_Array_Position>);
ORX_REGISTER_FUNC("array_positions", Make<ENode_Func_Array_Positions>);
ORX_REGISTER_FUNC("array_contains", Make<ENode_Func_Array_Contains>);
ORX_REGISTER_FUNC("array_overlap", Make<ENode_Func_Array_Overlap>);
ORX_REGISTER_FUNC("array_remove", Make<ENode_Func_Array_Remove>);
ORX_REGISTER_FUNC("array_replace", Make<ENode_Func_Array_Replace>);
ORX_REGISTER_FUNC("array_set", Make<ENode_Func_Array_Set>);
ORX_REGISTER_FUNC("array_to_string", Make<ENode_Func_Array_To_String>);
ORX_REGISTER_FUNC("array_to_json", Make<ENode_Func_Array_To_JSON>);
ORX_REGISTER_FUNC("json_to_array", Make<ENode_Func_JSON_To_Array>);
ORX_REGISTER_FUNC("array_fill", Make<ENode_Func_Array_Fill>);

}  // namespace orx
