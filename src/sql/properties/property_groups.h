// The property groups several scopes share: the localizable settings of a
// database, table or field (locale, encodings, collation attributes), the
// encryption flags (read-only) and the custom properties users store on a
// schema object.
#pragma once

#include "sql/properties/property_scope.h"

namespace orx::zsql {

// The code of a localizable name (4 to 14), or 0.
int LocalizableCode(String const& name);
// The code of an encryption flag's name (1 to 3), or 0.
int EncryptionCode(String const& name);

// A localizable setting: its value (collation attributes as their words),
// its change, and the value that puts it back (none: the parent's).
PropertyValue ReadLocalizable(I_Localizable const& object, int code);
// Refuses a collation word that names no value (xDataSQLError 0x22023).
void CheckLocalizable(int code, PropertyValue const& value);
void ApplyLocalizable(I_Localizable& object, int code, PropertyValue const& value);
PropertyValue CurrentLocalizable(I_Localizable const& object, int code);
void AddLocalizableRows(I_Localizable const& object, PropertyRows& rows);

PropertyValue ReadEncryption(Encryptable_Imp const& object, int code);
void AddEncryptionRows(Encryptable_Imp const& object, PropertyRows& rows);

// Custom properties. An object that keeps none is refused (xFeatureError
// 0xA000 "Set/Get properties of not schema-storable object").
void RequireCustomProperties(I_SchemaStorable const* object);
// The text of the property; an empty text when there is none.
PropertyValue ReadCustom(I_SchemaStorable const& object, String const& name);
// The text, or none when the object has no property of that name.
PropertyValue CurrentCustom(I_SchemaStorable const& object, String const& name);
// A text sets the property, none (NULL) removes it.
void ApplyCustom(I_SchemaStorable& object, String const& name, PropertyValue const& value);
std::uint32_t CustomCount(I_SchemaStorable const* object);
// "PropertyCount" and then a row per custom property.
void AddCustomRows(I_SchemaStorable const& object, PropertyRows& rows);

}  // namespace orx::zsql
