// The foreign keys of a table over one of its fields alone: the links on
// values whose single pointer field it is. A conversion of the field
// carries them over to the new field, and checks first that they can be.
#pragma once
#include <cstdint>
#include <vector>

namespace orx {

class I_FieldEx;
class I_LinkOnValues;
class I_TableEx;
class String;

std::vector<I_LinkOnValues*> OneFieldForeignKeysOver(I_TableEx const& table, I_FieldEx const& field);

// The value category (VALUE_CATEGORY) of a field of the type: the kind by
// which a key compares its values. vcUnknownType for a type of none.
std::uint32_t ValueCategoryOfType(std::uint32_t type);

// xLinkError 0x81508 unless a pointer field of the type and value category
// can name the key's records: values of the key's own category, and no
// ObjectPtr (a link of its own).
void CheckKindsForForeignKey(I_FieldEx const& key, std::uint32_t pointerType, std::uint32_t pointerCategory,
                             String const& pointerName);

// xLinkError 0x81509 unless a pointer field of the maximum length holds
// every value of the key's: a longer key would be cut, naming no key.
void CheckLengthForForeignKey(I_FieldEx const& key, std::uint32_t pointerMaxLength, String const& pointerName);

// The same for each of the keys over the field alone (OneFieldForeignKeysOver),
// were the field converted to the type: a conversion after which a key
// could not find its parents would take rows naming none.
void CheckForeignKeysFollowType(std::vector<I_LinkOnValues*> const& keys, I_FieldEx const& field,
                                std::uint32_t type);
// The same for the length, were the field converted to a text of the
// maximum length.
void CheckForeignKeysFitLength(std::vector<I_LinkOnValues*> const& keys, I_FieldEx const& field,
                               std::uint32_t maxLength);

}  // namespace orx
