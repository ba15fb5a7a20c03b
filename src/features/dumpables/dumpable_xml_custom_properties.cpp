/*
 * Carries the custom properties of schema objects through an XML dump and back. On the way out
 * each name is turned into an attribute name by CustomPropertyAttribute, and on the way in
 * CustomPropertyName undoes this, so the two must agree on the escape form. A load either gathers
 * properties in XmlCustomProperties until their object exists, or sets each at once through
 * CustomPropertiesHandler, which uses the same class for a single property.
 */
#include "features/dumpables/dumpable_xml_custom_properties.h"

#include "database/i_schema_storable.h"
#include "features/dumper_xml_writer.h"
#include "kernel/errors/exceptions.h"
#include "schema/custom_properties.h"
#include "zshared/strings/hex_string.h"
#include "zshared/system/i_property_container.h"

namespace orx {
namespace {

// A null object, or one that does not answer to I_SchemaStorable, gives null, which the callers
// take as having no properties.
I_PropertyContainer* PropertiesOf(I_Unknown const* object) {
    auto* storable = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    return storable ? storable->get_CustomProperties() : nullptr;
}

bool IsAsciiNameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }

bool IsAsciiNameChar(char16_t c) { return IsAsciiNameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.'; }

}  // namespace

void CheckCustomProperties(I_Unknown const* object) {
    I_PropertyContainer* props = PropertiesOf(object);
    // Positions run from 1 to the count inclusive. The test of props stands in the condition so
    // that an object without a container passes with no turn of the loop.
    for (std::uint32_t i = 1; props && i <= props->get_Count(); ++i)
        if (smart_ptr<I_Property> p = props->get_PropertyAt(i); p && ContainInvalidXMLChar(p->get_StringValue()))
            throw xFeatureError(0xA000, (String("XML dump of the custom property ") << p->get_Name()
                                                                                      << " holding a character XML does not carry")
                                            .toUtf8()
                                            .c_str());
}

std::string CustomPropertyAttribute(String const& name) {
    if (name.isEmpty()) return "_";
    static char const kHex[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; i < name.length(); ++i) {
        char16_t const c = name[i];
        // The first place allows fewer characters: "1a" becomes "_x0031_a", while "a1" stays as it
        // is. Likewise "a_x" becomes "a_x005F_x", so that its own "_x" is not taken for an escape
        // on reading.
        bool ok = i == 0 ? IsAsciiNameStart(c) : IsAsciiNameChar(c);
        // "_x" and four digits would read as an encoded unit: its "_" is
        // encoded itself.
        if (ok && c == u'_' && i + 1 < name.length() && name[i + 1] == u'x') ok = false;
        if (ok) {
            out += static_cast<char>(c);
            continue;
        }
        out += "_x";
        // The four digits go out highest first: a blank, 0x20, gives "_x0020_". A character made
        // of two UTF-16 units gives two escapes.
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
        out += '_';
    }
    return out;
}

String CustomPropertyName(char const* attribute) {
    std::string const text = attribute ? attribute : "";
    if (text == "_") return String();
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        // An escape is seven bytes long, so its closing "_" is at i + 6 and must lie inside the
        // text before it is looked at.
        if (text.compare(i, 2, "_x") == 0 && i + 6 < text.size() && text[i + 6] == '_') {
            int unit = 0;
            bool hex = true;
            for (std::size_t k = i + 2; hex && k < i + 6; ++k) {
                int const d = HexDigit(text[k]);
                // A negative digit spoils unit, but it also ends the loop and keeps unit from
                // being used.
                hex = d >= 0;
                unit = unit * 16 + d;
            }
            if (hex) {
                out += static_cast<char16_t>(unit);
                i += 7;
                continue;
            }
        }
        // Anything else stands for itself (a name another writer wrote).
        std::size_t end = i + 1;
        while (end < text.size() && text.compare(end, 2, "_x") != 0) ++end;
        // The run holds at least one byte, so a malformed "_x" is copied as text and the loop
        // still moves on. Cutting before an ASCII underscore never splits a UTF-8 sequence.
        String const plain = String::fromUtf8(text.substr(i, end - i));
        out.append(plain.c_str(), static_cast<std::size_t>(plain.length()));
        i = end;
    }
    return String(std::u16string_view(out));
}

void DumpCustomProperties(Dumper_XML_Writer& out, I_Unknown const* object) {
    I_PropertyContainer* props = PropertiesOf(object);
    for (std::uint32_t i = 1; props && i <= props->get_Count(); ++i) {
        smart_ptr<I_Property> p = props->get_PropertyAt(i);
        if (!p) continue;
        std::string const attribute = CustomPropertyAttribute(p->get_Name());
        out.OpenTag("CustomProperty", {{attribute.c_str(), p->get_StringValue()}});
        out.CloseTag("CustomProperty");
    }
}

void XmlCustomProperties::Collect(Loader_XML& loader, XmlAttributes const& attributes) {
    char const* name = nullptr;
    char const* value = nullptr;
    if (!attributes.First(name, value)) loader.Fail("a custom property without its name and value");
    String property = CustomPropertyName(name);
    if (property.isEmpty()) loader.Fail("a custom property without a name");
    mItems.emplace_back(std::move(property), String::fromUtf8(value));
}

void XmlCustomProperties::ApplyTo(I_Unknown* object) {
    auto* storable = object ? static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID)) : nullptr;
    if (storable)
        for (auto const& [name, value] : mItems) SetCustomProperty(*storable, name, &value);
    // The list is emptied even when the object takes no properties, so a later call cannot set
    // them on another object.
    mItems.clear();
}

void CustomPropertiesHandler::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) {
    // Other child elements are passed over without an error.
    if (name != "CustomProperty") return;
    XmlCustomProperties one;
    one.Collect(loader, attributes);
    one.ApplyTo(mObject);
}

}  // namespace orx
