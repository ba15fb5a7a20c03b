// I_IndexStyle: a named, database-wide set of settings for the indexes of
// string and text fields (how short a word may be and still be indexed,
// which words are never indexed), shared by the fields that use it.
#pragma once

#include <cstdint>

#include "zshared/system/i_property_container.h"
#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_IndexStyle : public I_Unknown {
public:
    static constexpr unsigned int kIID = 0x7A8;

    virtual std::uint32_t get_ID() const = 0;
    virtual String get_Name() const = 0;
    virtual bool get_IsTemporary() const = 0;
    virtual void put_Name(String const& name) = 0;

    // The settings, found by name with letter case ignored.
    virtual std::uint32_t get_Count() const = 0;
    virtual smart_ptr<I_Property> get_Property(std::uint32_t index) const = 0;  // from 1
    virtual smart_ptr<I_Property> get_Property(char16_t const* name) const = 0;
    virtual smart_ptr<I_Property> get_Property(String const& name) const = 0;

    virtual void Add(smart_ptr<I_Property> property) = 0;
    virtual void Remove(smart_ptr<I_Property> property) = 0;
    virtual void Remove(char16_t const* name) = 0;
    virtual void Remove(String const& name) = 0;
    virtual void Clear() = 0;

    // A style has no sub-items in the schema.
    virtual smart_ptr<I_Unknown> CreateElementInstance() = 0;
    virtual void WriteProperties() = 0;
    virtual void ReadProperties() = 0;
};

}  // namespace orx
