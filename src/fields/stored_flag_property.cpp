/*
 * Stores the flag as three schema properties under one object ID, its value as the text "1", or
 * writes nothing when the field has no schema.
 */
#include "fields/stored_flag_property.h"

#include "zshared/values/field_types.h"

namespace orx {

char const* const gForceIndexedProperty = "FORCE_INDEXED";

void StoredFlagProperty::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    schema->SetProperty(mSchemaObjectID, kProp_PropertyName, mName, true);
    schema->SetProperty(mSchemaObjectID, kProp_PropertyType, static_cast<long long>(kTypeBoolean), true);
    schema->SetProperty(mSchemaObjectID, kProp_PropertyValue, String("1"), true);
}

}  // namespace orx
