/*
 * Reads, sets and removes named values in an owner's property container, and can capture one and
 * restore it later. Setting changes the container first and the schema after it, and only when the
 * owner already has a schema item. Keep is called before a change and its result handed to
 * PutBack, which touches the container and the property object but not the schema.
 */
#include "schema/custom_properties.h"

#include "kernel/errors/exceptions.h"

namespace orx {

namespace {

I_PropertyContainer& ContainerOf(I_SchemaStorable const& owner) {
    I_PropertyContainer* properties = owner.get_CustomProperties();
    if (!properties) throw xFeatureError(0xA000, String("Custom properties"));
    return *properties;
}

}  // namespace

smart_ptr<StoredProperty> GetCustomProperty(I_SchemaStorable const& owner, String const& name) {
    I_PropertyContainer* properties = owner.get_CustomProperties();
    smart_ptr<I_Property> p = properties ? properties->get_Property(name) : nullptr;
    // A property of another class answers null, just like a missing one.
    return smart_ptr<StoredProperty>(p ? dynamic_cast<StoredProperty*>(p.get()) : nullptr);
}

void SetCustomProperty(I_SchemaStorable& owner, String const& name, String const* value) {
    I_Schema* schema = owner.get_Schema();
    if (schema && schema->get_IsOpen() && schema->get_IsReadOnly()) throw xDBError(0x51503);
    I_PropertyContainer& properties = ContainerOf(owner);
    smart_ptr<StoredProperty> property = GetCustomProperty(owner, name);
    if (!value) {
        // Removing an absent name is no error, though an owner without a container has already
        // thrown above.
        if (!property) return;
        properties.Remove(name);
        // The local smart pointer keeps the property alive after Remove, so its item can still be
        // dropped. Id 0 means no item was written.
        if (schema && property->get_SchemaObjectID() != 0) schema->DropElement(*property);
        return;
    }
    if (!property) {
        property = new StoredProperty(name);
        properties.Add(smart_ptr<I_Property>(property.get()));
    }
    property->put_ParentObject(&owner);
    property->put_String(*value);
    if (owner.get_SchemaObjectID() != 0) property->WriteToSchema(false, false);
}

KeptCustomProperty KeepCustomProperty(I_SchemaStorable const& owner, String const& name) {
    KeptCustomProperty kept;
    kept.container = smart_ptr<I_PropertyContainer>(owner.get_CustomProperties());
    kept.name = name;
    kept.property = GetCustomProperty(owner, name);
    if (kept.property) {
        kept.schemaID = kept.property->get_SchemaObjectID();
        kept.text = kept.property->get_String();
    }
    return kept;
}

void PutBackCustomProperty(KeptCustomProperty const& kept) {
    if (!kept.container) return;
    smart_ptr<I_Property> now = kept.container->get_Property(kept.name);
    // The same object still in place stays there, and only its id and text are reset. A different
    // object under the name goes first, to make room for the kept one, or for nothing if none was
    // kept.
    if (now && now.get() != static_cast<I_Property*>(kept.property.get())) kept.container->Remove(kept.name);
    if (!kept.property) return;
    if (now.get() != static_cast<I_Property*>(kept.property.get()))
        kept.container->Add(smart_ptr<I_Property>(kept.property.get()));
    kept.property->put_SchemaObjectID(kept.schemaID);
    kept.property->put_String(kept.text);
}

}  // namespace orx
