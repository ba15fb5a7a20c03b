// The key-value stores bound to one owner, a table or a binary link: the
// owner's list and what it does with it. The lookups log their warnings
// when they find nothing and the warnings mode is on; names are compared
// without regard to case.
#pragma once

#include <cstdint>
#include <vector>

#include "schema/i_key_value.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Schema;
class I_SchemaStorable;

using KeyValueList = std::vector<smart_ptr<I_KeyValue>>;

// Positions count from 1.
I_KeyValue* KeyValueAt(KeyValueList const& stores, std::uint32_t position);
I_KeyValue* KeyValueNamed(KeyValueList const& stores, String const& name);
I_KeyValue* KeyValueWithID(KeyValueList const& stores, std::int32_t id);

// Lists a store just made and creates its files; with a schema, the store
// is written into it as a child item of `parent`. A store that fails any of
// this leaves the list and its files are thrown out; the first failure is
// the one rethrown.
void AddNewKeyValue(KeyValueList& stores, smart_ptr<I_KeyValue> const& store, I_SchemaStorable* parent,
                    I_Schema* schema);

// An owner drops only stores of its own kind: the stores of the other
// owners are refused with xFeatureError 0xA000.
void RefuseOtherOwnersKeyValue(EKeyValueKind kind, EKeyValueKind own);

// Takes the store out of the list; false when it was not listed.
bool TakeKeyValue(KeyValueList& stores, I_KeyValue const* store);

// A store just dropped learns it: every later call on it answers that it
// was dropped (xKeyValueError 0x69503 with its name).
void LetDroppedKeyValueGo(I_KeyValue& store);

}  // namespace orx
