/*
 * Defines the hooks with constant null initialisers, so no start-up code here can overwrite a hook
 * set during loading.
 */
#include "database/schema_object_hooks.h"

namespace orx {

CreateTypeInstanceFn pCreateTypeInstance = nullptr;
CreateSequenceFn pCreateSequence = nullptr;
CreateStoredSequenceFn pCreateStoredSequence = nullptr;
CreateStoredProcedureFn pCreateStoredProcedure = nullptr;
CreateStoredPropertyFn pCreateStoredProperty = nullptr;
SetCustomPropertyFn pSetCustomProperty = nullptr;

}  // namespace orx
