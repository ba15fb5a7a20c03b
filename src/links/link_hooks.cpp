/*
 * Defines the hook, null before any layer's dynamic initialisers can run.
 */
#include "links/link_hooks.h"

namespace orx {

CreateKeyValueForLinkFn pCreateKeyValue_ForLink = nullptr;

}  // namespace orx
