#include "database/key_value_hooks.h"

namespace orx {

CreateKeyValueForDatabaseFn pCreateKeyValue_ForDatabase = nullptr;
CreateKeyValueForDatabase2Fn pCreateKeyValue_ForDatabase2 = nullptr;
KeyStructureFromListFn pKeyStructureFromList = nullptr;

}  // namespace orx
