// The makers of a database's key-value stores. The key-value layer sets
// them while the library loads; without them the database makes no store.
#pragma once

#include <cstdint>

#include "schema/i_key_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;

// A new store of the database: with no key structure a store with a VarChar
// key, with one (also one without codes) a store with that key.
using CreateKeyValueForDatabaseFn = smart_ptr<I_KeyValue> (*)(I_DatabaseEx* database, std::int32_t id,
                                                               String const& name, smart_ptr<KeyStructure> structure,
                                                               bool inMemory);
// The store of a schema item of that kind, persistent; its key structure
// comes from the schema afterwards. Null for a kind above 5.
using CreateKeyValueForDatabase2Fn = smart_ptr<I_KeyValue> (*)(I_DatabaseEx* database, std::int32_t id,
                                                                String const& name, EKeyValueKind kind);

// The key structure of a list of type names (true, true) or codes.
using KeyStructureFromListFn = smart_ptr<KeyStructure> (*)(String const& text, bool byName, bool check);

extern CreateKeyValueForDatabaseFn pCreateKeyValue_ForDatabase;
extern KeyStructureFromListFn pKeyStructureFromList;
extern CreateKeyValueForDatabase2Fn pCreateKeyValue_ForDatabase2;

}  // namespace orx
