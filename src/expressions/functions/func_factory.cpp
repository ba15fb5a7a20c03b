// The function registry.
#include "expressions/functions/func_factory.h"

#include "database/i_database_ex.h"
#include "expressions/functions/enode_func.h"
#include "kernel/errors/exceptions.h"

namespace orx {

// Maps function names to node makers and builds call nodes from them. Registrars collect the
// built-in names in a list at load time, and register_standart_funcs later copies that list into
// the global map. Registration and removal lower-case the name themselves, while CreateFunc
// expects a key already in lower case.
FuncFactoryMap gFuncFactory;

namespace {

String LowerCase(String const& name) {
    String key = name;
    if (!key.isEmpty()) key.body()->ToLower();
    return key;
}

}  // namespace

bool RegisterFunc(String const& name, MakeFuncDesc::Maker maker, FuncFactoryMap& map,
                  std::uint32_t arrayResultType, std::uint32_t arrayItemCount) {
    auto [it, added] = map.try_emplace(LowerCase(name), MakeFuncDesc{maker, arrayResultType, arrayItemCount});
    (void)it;
    return added;
}

ENode_Func* CreateFunc(String const& key, FuncFactoryMap const& map) {
    auto it = map.find(key);
    // An entry with a null maker counts as absent.
    if (it == map.end() || it->second.mMaker == nullptr) return nullptr;
    ENode_Func* node = it->second.mMaker();
    if (node == nullptr) return nullptr;
    node->put_NodeName(key);
    // An item count of 0 means the entry describes no array result.
    if (it->second.mArrayItemCount != 0) node->put_ArrayResult(it->second.mArrayResultType, it->second.mArrayItemCount);
    return node;
}

bool UnRegisterFunc(String const& name, FuncFactoryMap& map) {
    String key = LowerCase(name);
    // The map entry does not tell whether a function is built in, so a trial node is made to ask
    // it. The refusal comes before the erase and leaves the map unchanged.
    smart_ptr<ENode_Func> trial(CreateFunc(key, map));
    if (!trial) return false;
    if (trial->get_IsStandard()) throw xUDFError(0x94502, key);
    map.erase(key);
    return true;
}

smart_ptr<ENode_Func> make_func(char const* name, smart_ptr<ArgumentList> arguments, I_DatabaseEx* database) {
    // The spelling as written is kept for the error; a null name is treated as an empty one.
    String written(name ? name : "");
    String key = LowerCase(written);
    smart_ptr<ENode_Func> node(CreateFunc(key, gFuncFactory));
    if (!node && database != nullptr)
        if (FuncFactoryMap* own = database->get_FuncFactory()) node = CreateFunc(key, *own);
    if (!node) throw xMethodError(0x9050E, written);
    node->AssignArgs(std::move(arguments));
    return node;
}

std::vector<BuiltinFunc>& BuiltinFuncRegistrations() {
    // Built on first use, so registrars in other source files can add to it during static
    // initialisation, whatever order they run in.
    static std::vector<BuiltinFunc> registrations;
    return registrations;
}

FuncRegistrar::FuncRegistrar(char const* name, MakeFuncDesc::Maker maker) {
    BuiltinFuncRegistrations().push_back(BuiltinFunc{name, maker});
}

void register_standart_funcs() {
    // For a name registered twice, the first maker stays.
    for (BuiltinFunc const& f : BuiltinFuncRegistrations()) RegisterFunc(String(f.mName), f.mMaker, gFuncFactory);
}

}  // namespace orx
