/*
 * Holds a custom property's value as text and moves it to and from the schema. The setters turn
 * their argument into text in mValue after CheckWritable has passed; WriteProperties and
 * ReadProperties carry name and value between the members and the schema item.
 */
#include "schema/stored_property.h"

#include "kernel/errors/exceptions.h"

namespace orx {

StoredProperty::StoredProperty() : I_SchemaStorable_Impl(kSysItem_Property) {}

StoredProperty::StoredProperty(String name)
    : I_SchemaStorable_Impl(kSysItem_Property), mName(std::move(name)) {}

void* StoredProperty::QueryInterface(unsigned int iid) const {
    auto* self = const_cast<StoredProperty*>(this);
    switch (iid) {
        case kIID_Property: return static_cast<I_Property*>(self);
        case I_SchemaStorable::kIID: return static_cast<I_SchemaStorable*>(self);
        default: return nullptr;
    }
}

// A property without a schema, or whose schema is closed, can be set freely.
void StoredProperty::CheckWritable() const {
    I_Schema* schema = get_Schema();
    if (schema && schema->get_IsOpen() && schema->get_IsReadOnly()) throw xDBError(0x51503);
}

void StoredProperty::put_Boolean(bool value) {
    CheckWritable();
    // Stored as a digit because get_Boolean parses the text as a number and tests it for nonzero.
    mValue = String(value ? "1" : "0");
}

void StoredProperty::put_Long(std::int32_t value) {
    CheckWritable();
    mValue = String() << value;
}

void StoredProperty::put_String(char16_t const* text) {
    CheckWritable();
    // A null pointer gives an empty value.
    mValue = text ? String(text) : String();
}

void StoredProperty::put_String(String const& text) {
    CheckWritable();
    mValue = text;
}

void StoredProperty::WriteProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    schema->SetProperty(get_SchemaObjectID(), kProp_PropertyName, mName, true);
    schema->SetProperty(get_SchemaObjectID(), kProp_PropertyType, 19LL, true);
    WriteTextProperty(kProp_PropertyValue, mValue, true);
}

// The type item is not read back, since it is the same for every property.
void StoredProperty::ReadProperties() {
    I_Schema* schema = get_Schema();
    if (!schema) return;
    mName = schema->GetProperty(get_SchemaObjectID(), kProp_PropertyName);
    mValue = ReadTextProperty(kProp_PropertyValue);
}

}  // namespace orx
