// The process-wide registry of built-in SQL functions: lower-case name to
// the maker of the function's node. Start-up fills it, shutdown empties it;
// it does not change while statements run.
#pragma once

#include <cstdint>
#include <map>

#include "zshared/string.h"

namespace orx {

class ENode_Func;

// One registry entry: the maker (a new, unprepared node the caller owns) and
// the element type and count of an array result (0 and 0 for built-ins).
struct MakeFuncDesc {
    using Maker = ENode_Func* (*)();
    Maker mMaker = nullptr;
    std::uint32_t mArrayResultType = 0;
    std::uint32_t mArrayItemCount = 0;
};

using FuncFactoryMap = std::map<String, MakeFuncDesc>;

extern FuncFactoryMap gFuncFactory;

// Registers `maker` under the lower-cased name in `map`; false, and nothing
// changed, when the name is present already.
bool RegisterFunc(String const& name, MakeFuncDesc::Maker maker, FuncFactoryMap& map,
                  std::uint32_t arrayResultType = 0, std::uint32_t arrayItemCount = 0);

// Fills gFuncFactory with the built-in functions that this build provides.
void register_standart_funcs();

}  // namespace orx
