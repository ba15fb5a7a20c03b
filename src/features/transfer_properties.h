// Reading the named options of exports and imports from a property container.
#pragma once

#include "zshared/system/i_property_container.h"
#include "zshared/strings/string.h"

namespace orx {

// The property's text, or none when the container lacks it.
inline bool ReadTextProperty(I_PropertyContainer const& props, char const* name, String& out) {
    smart_ptr<I_Property> p = props.get_Property(String(name));
    if (!p) return false;
    out = p->get_StringValue();
    return true;
}

// A flag given as a number or as the text "true".
inline bool ReadBoolProperty(I_PropertyContainer const& props, char const* name, bool& out) {
    smart_ptr<I_Property> p = props.get_Property(String(name));
    if (!p) return false;
    String text = p->get_StringValue();
    out = text.isEmpty() ? p->get_LongValue() != 0 : text.caseCompare(String("true")) == 0 || text == String("1");
    return true;
}

}  // namespace orx
