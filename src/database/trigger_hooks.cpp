/*
 * Defines the trigger factory hook, which starts out null.
 */
#include "database/trigger_hooks.h"

namespace orx {

CreateTriggerFactoryFn pCreateTriggerFactory = nullptr;

}  // namespace orx
