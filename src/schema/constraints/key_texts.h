// The texts of key-value keys: key structures as lists of type codes or
// names ("9,20", "ULong,VarChar"), compound keys of those structures, and
// keys as texts whose parts are joined by the database's key delimiter
// ("12.abc"). The stores, the dumps and the key-value statements share them.
#pragma once

#include <cstdint>

#include "schema/i_key_value.h"
#include "values/compound_key_text.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Localizable;

inline constexpr char16_t KEYSTRUCTURE_DELIMITER = u',';

// The longest text of a VarChar key part, in characters, and the most bytes
// of a VarBinary key part.
inline constexpr std::uint32_t kKeyTextMaxChars = 2044;
inline constexpr std::uint32_t kKeyBinaryMaxBytes = 4096;

// Whether a value type code may be a part of a compound key.
bool IsKeyPartType(std::uint32_t code);

// xFeatureError 0xA000 with the text when a structure is given (an empty
// one counts as given).
void ThrowIfNotNull(smart_ptr<KeyStructure> const& structure, char const* text);

// An empty key of the structure, every part nullable: numbers, VarChar parts
// as text values (2044 characters when maxAllocated, else 0) and VarBinary
// parts (4096 bytes when maxAllocated, else 0). A code that cannot be a key
// part: xFeatureError 0xA000 "This type as KEY".
smart_ptr<I_ValueCompound> CreateCompoundValue(smart_ptr<KeyStructure> const& structure,
                                               I_Localizable* localizable, bool maxAllocated);

// The codes joined by ",": as type names when byName, else as numbers.
String KeyStructureToList(KeyStructure const& structure, bool byName);
// The structure of a list (pieces trimmed of blanks); null for an empty text.
// With check, a code that cannot be a key part is refused with xFeatureError
// 0xA000 "Type <code> as a KEY".
smart_ptr<KeyStructure> KeyStructureFromList(String const& text, bool byName, bool check);

// Fills the key's parts from the text cut at the delimiter (pieces trimmed
// of blanks) and answers the number of pieces, those without a part
// included; an empty text changes nothing and answers 0. A number part takes
// its piece only when it is a decimal number within the part's type (an
// empty piece is 0); any other piece is refused with xKeyValueError 0x69507
// (the store's name, the text, the reason), so that no two texts name one key.
int KeyToCompoundValue(String const& text, I_ValueCompound& key, char16_t delimiter,
                       String const& storeName = String());

}  // namespace orx
