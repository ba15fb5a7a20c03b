// The function registry: SQL function calls are resolved by name. The
// process-wide map gFuncFactory binds the lower-case name of every built-in
// function to the maker of its node; each database keeps a map of the same
// kind for the SQL functions defined in it. A name is looked up in the
// built-in map first, then in the database's, so a built-in name hides a
// database's function of the same name.
//
// Plugging in: a function's own source file registers its names with
// ORX_REGISTER_FUNC (a static registrar); register_standart_funcs, called
// once by start-up, enters every registered name into gFuncFactory. So new
// functions never touch this file.
//
// Threading: gFuncFactory is written only by start-up and shutdown, when no
// statement runs, and read without a lock from any thread in between. A
// database's map changes under that database's own serialisation.
#pragma once

#include <cstdint>
#include <vector>

#include "expressions/i_func_map.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class ENode_Func;
class I_DatabaseEx;
class I_ENode;

extern FuncFactoryMap gFuncFactory;

// Registers `maker` under the lower-cased name; false, and nothing
// changed, when the name is present already.
bool RegisterFunc(String const& name, MakeFuncDesc::Maker maker, FuncFactoryMap& map,
                  std::uint32_t arrayResultType = 0, std::uint32_t arrayItemCount = 0);
// A new node from the entry of `key` exactly as given (no lower-casing),
// named by the key; null when absent.
ENode_Func* CreateFunc(String const& key, FuncFactoryMap const& map);
// Removes a function defined in a database; false when the name has none.
// A built-in function (get_IsStandard) is refused with xUDFError 0x94502.
bool UnRegisterFunc(String const& name, FuncFactoryMap& map);

using ArgumentList = ArrayOfSmartPtrs<smart_ptr<I_ENode>>;

// The node of a call: looked up lower-cased in gFuncFactory, then in the
// database's map; its arguments assigned (which checks their count). An
// unknown name is refused with xMethodError 0x9050E naming it as written.
smart_ptr<ENode_Func> make_func(char const* name, smart_ptr<ArgumentList> arguments, I_DatabaseEx* database);

// Fills gFuncFactory with every registered built-in name; called once by
// start-up. A second call adds nothing.
void register_standart_funcs();

// ---- plugging functions in -------------------------------------------------------
struct BuiltinFunc {
    char const* mName;
    MakeFuncDesc::Maker mMaker;
};

// Every built-in name registered so far, in registration order.
std::vector<BuiltinFunc>& BuiltinFuncRegistrations();

// Adds one built-in name at load time (see ORX_REGISTER_FUNC).
class FuncRegistrar {
public:
    FuncRegistrar(char const* name, MakeFuncDesc::Maker maker);
};

#define ORX_FUNC_CAT_(a, b) a##b
#define ORX_FUNC_CAT(a, b) ORX_FUNC_CAT_(a, b)
// Registers the SQL name (lower case) with its maker, from the function's
// own source file: ORX_REGISTER_FUNC("abs", make_abs);
#define ORX_REGISTER_FUNC(name, maker) \
    static ::orx::FuncRegistrar ORX_FUNC_CAT(sFuncRegistrar_, __LINE__)(name, maker)

}  // namespace orx
