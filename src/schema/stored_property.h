// StoredProperty: a custom property of a schema object, a value a user
// named with SET PROPERTY. It lives in its owner's custom-property container
// and is itself a schema object: one "Property" item below the owner's,
// with the items "Name", "Type" (always 19, a string) and "Value". Every
// value is held as its text. Setters never write: the value reaches the
// schema when the property is written.
#pragma once

#include "kernel/objects/schema_storable_impl.h"
#include "zshared/system/i_property_container.h"
#include "zshared/containers/noncopyable.h"

namespace orx {

class StoredProperty final : public I_Property, public I_SchemaStorable_Impl, noncopyable {
    ORX_IMPLEMENT_REFCOUNT
public:
    static constexpr unsigned int kIID_Property = 1601;

    // Without a name: the form the schema reader fills.
    StoredProperty();
    explicit StoredProperty(String name);

    void* QueryInterface(unsigned int iid) const override;

    smart_ptr<I_Property> Clone() const { return nullptr; }
    // Every value is a text.
    std::uint32_t get_Type() const { return 2; }
    String get_Name() const override { return mName; }
    bool get_Boolean() const { return mValue.parseLLong() != 0; }
    void put_Boolean(bool value);
    std::int32_t get_Long() const { return static_cast<std::int32_t>(mValue.parseLLong()); }
    void put_Long(std::int32_t value);
    String get_String() const { return mValue; }
    void put_String(char16_t const* text);
    void put_String(String const& text);
    smart_ptr<I_Unknown> get_I_Unknown() const { return nullptr; }
    void put_I_Unknown(smart_ptr<I_Unknown>) {}
    smart_ptr<I_Unknown> get_Collection() const { return nullptr; }
    void put_Collection(smart_ptr<I_Unknown>) {}

    // I_Property as the property containers read it.
    long long get_LongValue() const override { return get_Long(); }
    String get_StringValue() const override { return mValue; }
    smart_ptr<I_Unknown> get_Object() const override { return nullptr; }

    // A property has no children and no custom properties of its own.
    smart_ptr<I_SchemaStorable> CreateElementInstance(SysItemKind, std::uint32_t) override { return nullptr; }
    I_PropertyContainer* get_CustomProperties() const override { return nullptr; }
    void WriteProperties() override;
    void ReadProperties() override;

private:
    // xDBError 0x51503 when the property's open schema is read-only.
    void CheckWritable() const;

    String mName;
    String mValue;
};

}  // namespace orx
