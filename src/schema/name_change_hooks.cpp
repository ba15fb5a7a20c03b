/*
 * Defines the hook as a constant null, so this initialiser cannot overwrite a load-time setting.
 */
#include "schema/name_change_hooks.h"

namespace orx {

NameChangedFn pNameChanged = nullptr;

}  // namespace orx
