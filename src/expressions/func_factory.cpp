// The built-in function registry.
#include "expressions/func_factory.h"

namespace orx {

FuncFactoryMap gFuncFactory;

bool RegisterFunc(String const& name, MakeFuncDesc::Maker maker, FuncFactoryMap& map,
                  std::uint32_t arrayResultType, std::uint32_t arrayItemCount) {
    String key = name;
    if (!key.isEmpty()) key.body()->ToLower();
    auto [it, added] = map.try_emplace(std::move(key), MakeFuncDesc{maker, arrayResultType, arrayItemCount});
    (void)it;
    return added;
}

void register_standart_funcs() {
    // The function nodes are not part of this build yet: an empty registry
    // answers "no such function" rather than pretending to know one.
}

}  // namespace orx
