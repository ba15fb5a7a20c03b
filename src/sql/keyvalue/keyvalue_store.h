// What the key-value statements share: the store a statement names (the
// database's, a table's or a link's), the text of a key expression, and a
// structured key built from a text whose parts are joined by the
// database's key delimiter.
#pragma once

#include <cstdint>
#include <memory>

#include "expressions/i_enode.h"
#include "schema/i_key_value_ex.h"
#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/streams/i_stream.h"
#include "zshared/strings/string.h"
#include "zshared/values/i_value_compound.h"

namespace orx {
class I_DatabaseEx;
class I_Link;
class I_TableEx;
}  // namespace orx

namespace orx::zsql {

class SqlEnvironment;

enum class EKeyValueOwner : std::uint8_t { kDatabase, kTable, kLink };

// The database of the statement; xDBError 0x51505 without one.
I_DatabaseEx& StatementDatabase(SqlEnvironment& env);
// The table or link of that name: xTableError 0x70503 / xLinkError 0x81502
// when there is none.
smart_ptr<I_TableEx> OwnerTable(I_DatabaseEx& db, String const& name);
smart_ptr<I_Link> OwnerLink(I_DatabaseEx& db, String const& name);

// The owner's store of that name: xKeyValueError 0x69503 with the name as
// written when the owner has none (or one without the full interface).
// Looked up with the thread's warnings off.
smart_ptr<I_KeyValueEx> ResolveKeyValueStore(SqlEnvironment& env, EKeyValueOwner owner, String const& ownerName,
                                             String const& storeName);

// The expression's text for record 0, whole; null when it is NULL.
std::unique_ptr<String> TextOf(I_ENode& node);

// The key's text: its value for record 0, whole. A key without a text
// (NULL): xKeyValueError 0x69507 (store, "null", "Key must not be NULL.").
String KeyText(I_ENode& key, I_KeyValueEx const& store);

// Fills the compound key from the text cut at the delimiter; a number of
// pieces other than the key's parts: xKeyValueError 0x69507 (store, text,
// "Key must contain N parts but contains M.").
void FillStructuredKey(I_KeyValueEx const& store, String const& text, I_ValueCompound& key, char16_t delimiter);

// The selection's lines of a dump: "Like" and "RLike" when set; each key
// under "Keys".
void DumpLikeFlags(I_OStream& stream, bool like, bool rlike);
void DumpKeys(I_OStream& stream, ArrayOfSmartPtrs<smart_ptr<I_ENode>>* keys);

// The compound face of a key the store made, null for a one-text key.
I_ValueCompound* CompoundOf(smart_ptr<I_Value> const& key);

}  // namespace orx::zsql
