// The maker of a database's triggers. Triggers are the SQL engine's
// objects: the engine sets the hook once while it loads and nothing clears
// it; without it a database makes no trigger.
#pragma once

#include <cstdint>

#include "kernel/objects/i_trigger.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;

using CreateTriggerFactoryFn = smart_ptr<I_Trigger> (*)(I_DatabaseEx* database, std::int32_t id, String const& name);

extern CreateTriggerFactoryFn pCreateTriggerFactory;

}  // namespace orx
