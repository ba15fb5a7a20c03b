// The shape of a function map: lower-case SQL name to the maker of the
// function's node. The built-in map (gFuncFactory) and each database's own
// map of the SQL functions defined in it have this form.
#pragma once

#include <cstdint>
#include <map>

#include "zshared/strings/string.h"

namespace orx {

class ENode_Func;

// One entry: the maker (a new, unprepared node with a reference count of 0,
// which the caller takes over) and the element type and count of an array
// result (0 and 0 for built-ins).
struct MakeFuncDesc {
    using Maker = ENode_Func* (*)();
    Maker mMaker = nullptr;
    std::uint32_t mArrayResultType = 0;
    std::uint32_t mArrayItemCount = 0;
};

using FuncFactoryMap = std::map<String, MakeFuncDesc>;

}  // namespace orx
