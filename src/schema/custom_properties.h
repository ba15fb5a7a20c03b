// Custom properties of any schema object (a database, a table, a field, a
// type, a sequence...): values a user names with SET PROPERTY and reads with
// GET PROPERTY, kept in the object's custom-property container and written
// as "Property" items below the object's item.
#pragma once

#include "database/i_schema_storable.h"
#include "schema/stored_property.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// The custom property of that name (letter case ignored), or null.
smart_ptr<StoredProperty> GetCustomProperty(I_SchemaStorable const& owner, String const& name);

// A value makes the property (or replaces its value) and writes it at once
// when the owner has an item; no value (null) removes the property and its
// item. A read-only open schema refuses first (xDBError 0x51503); an object
// that keeps no custom properties refuses with xFeatureError 0xA000.
void SetCustomProperty(I_SchemaStorable& owner, String const& name, String const* value);

// A custom property as it stood before a change, to put back as it was (a
// ROLLBACK in place): the owner's container, the property itself with its
// item and its text, or no property of that name. Putting it back writes
// nothing: the record undo puts the items back.
struct KeptCustomProperty {
    smart_ptr<I_PropertyContainer> container;
    String name;
    smart_ptr<StoredProperty> property;
    std::uint32_t schemaID = 0;
    String text;
};
KeptCustomProperty KeepCustomProperty(I_SchemaStorable const& owner, String const& name);
void PutBackCustomProperty(KeptCustomProperty const& kept);

}  // namespace orx
