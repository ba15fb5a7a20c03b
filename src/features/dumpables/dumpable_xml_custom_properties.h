// The custom properties of a schema object in an XML dump: one
// "CustomProperty" element a property, its only attribute named by the
// property and holding its value. A name that is no XML name in ASCII (a
// blank, a letter beyond ASCII, a leading digit) is written with _xHHHH_
// for each UTF-16 unit that may not stand there, and read back the same.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "features/loader_xml.h"
#include "zshared/strings/string.h"

namespace orx {

class Dumper_XML_Writer;
class I_Unknown;

// xFeatureError 0xA000 when a property's value holds a character no XML
// document carries: refused before a file is made.
void CheckCustomProperties(I_Unknown const* object);

// The object's "CustomProperty" elements, in the order of its properties.
void DumpCustomProperties(Dumper_XML_Writer& out, I_Unknown const* object);

// A property name as the attribute name that carries it, and back.
std::string CustomPropertyAttribute(String const& name);
String CustomPropertyName(char const* attribute);

// The properties of "CustomProperty" elements met while an object's
// description is read, set once the object exists.
class XmlCustomProperties {
public:
    // The property of a "CustomProperty" start tag; one without an
    // attribute ends the load (xXMLParserError 0x87000).
    void Collect(Loader_XML& loader, XmlAttributes const& attributes);
    // Sets each on the object, in the order met, and forgets them.
    void ApplyTo(I_Unknown* object);

private:
    std::vector<std::pair<String, String>> mItems;
};

// The handler of an element whose children are the custom properties of an
// object made at its start tag (a "KeyValue" element): each is set at once.
class CustomPropertiesHandler : public Dumpable_XML {
public:
    explicit CustomPropertiesHandler(I_Unknown* object) : mObject(object) {}
    void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) override;

private:
    I_Unknown* mObject;
};

}  // namespace orx
