// A custom property a field stores of itself: one item of kind Property
// below the field's item with its name, the type of a boolean and the value
// true. A field forced to be indexed keeps "FORCE_INDEXED" so, until its
// index setting is written again.
#pragma once

#include "fields/schema_child.h"
#include "zshared/strings/string.h"

namespace orx {

// The name of the property that marks a field indexed only because a sort
// or search asked for it.
extern char const* const gForceIndexedProperty;

class StoredFlagProperty : public SchemaChild {
public:
    StoredFlagProperty(String name, I_SchemaStorable* owner) : SchemaChild(owner), mName(std::move(name)) {}

    String const& get_Name() const { return mName; }
    SysItemKind get_Object_Kind() const override { return kSysItem_Property; }
    void WriteProperties() override;

private:
    String mName;
};

}  // namespace orx
