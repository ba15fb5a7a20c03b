// The process-wide lists of SQL user variables and system variables. Empty
// before start-up; start-up makes them (room for 10, owning their items) and
// shutdown releases them.
#pragma once

#include <mutex>

#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class ENode_ParameterDef;

using VariableList = ArrayOfSmartPtrs<smart_ptr<ENode_ParameterDef>>;

extern smart_ptr<VariableList> gUserVariables;
extern smart_ptr<VariableList> gSysVariables;

// Guards the two lists: variables are appended on first use from any
// client thread, and a client's end walks the user variables.
std::recursive_mutex& SqlVariablesMutex();

}  // namespace orx
