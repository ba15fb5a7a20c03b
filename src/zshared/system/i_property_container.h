// I_Property and I_PropertyContainer: named settings that travel with the
// creation of schema objects (a field's index name, its method text, an
// array's item type). A property carries a number, a text or an object.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_Property : public I_Unknown {
public:
    virtual String get_Name() const = 0;
    virtual long long get_LongValue() const = 0;
    virtual String get_StringValue() const = 0;
    // The object a property carries, or null.
    virtual smart_ptr<I_Unknown> get_Object() const = 0;
};

// Looks properties up by name, letter case ignored.
class I_PropertyContainer : public I_Unknown {
public:
    virtual std::uint32_t get_Count() const = 0;
    virtual smart_ptr<I_Property> get_Property(String const& name) const = 0;
    virtual smart_ptr<I_Property> get_PropertyAt(std::uint32_t index) const = 0;  // from 1
    virtual void Add(smart_ptr<I_Property> property) = 0;
    // Removes the property of that name; false when there was none.
    virtual bool Remove(String const& name) = 0;
};

}  // namespace orx
