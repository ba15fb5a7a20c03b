// Dumper_XML_Writer: the XML text writer under every XML dump and the FOR
// XML text: element and container-tag writers over the text of a Dumper.
// Every text it is given for an element or an attribute is escaped here,
// so no name or value can change the markup.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "features/dumper.h"
#include "zshared/strings/string.h"

namespace orx {

// An attribute of a tag: its name and its text (escaped when written).
struct XmlAttribute {
    char const* name;
    String value;
};

class Dumper_XML_Writer : public Dumper {
public:
    Dumper_XML_Writer(bool formatted, OS_Type os) : Dumper(formatted, os) {}

    using Dumper::Write;
    // The text with the markup characters as entities, and tab, line feed and
    // carriage return as character references (an attribute keeps them
    // then). A character no XML document can hold (another control
    // character, a lone surrogate, U+FFFE, U+FFFF) is refused with
    // xFeatureError 0xA000: names and schema texts have no other form here.
    void WriteEscaped(String const& text);
    // A text value as a dump keeps it: as it stands when no unit needs an
    // entity, else entity-escaped inside a CDATA section (the loader
    // decodes the entities again).
    void WriteEncodedText(char16_t const* begin, char16_t const* end);
    // A rendering for reading rather than for loading back puts U+FFFD in
    // the place of such a character instead.
    void put_SubstituteInvalid(bool on) { mSubstituteInvalid = on; }

    // <name>text</name> on a line of its own.
    void PrintElement(char const* name, String const& text);
    void PrintElement(char const* name, long long value);
    void PrintElementUnsigned(char const* name, unsigned long long value);
    void PrintElement(char const* name, bool value) { PrintElement(name, static_cast<long long>(value ? 1 : 0)); }

    // <tag a="v" ...> and a line end; closed by CloseTag, or at once with
    // selfClose (" />").
    void OpenTag(char const* tag, std::initializer_list<XmlAttribute> attributes = {}, bool selfClose = false);
    void CloseTag(char const* tag);

private:
    bool mSubstituteInvalid = false;
};

// The opening tag now, the closing tag at the level of then when the guard
// goes; a failure while closing is dropped so that one in flight stays.
class StContainerTag {
public:
    StContainerTag(Dumper_XML_Writer& writer, char const* tag, std::initializer_list<XmlAttribute> attributes = {});
    ~StContainerTag();
    StContainerTag(StContainerTag const&) = delete;
    StContainerTag& operator=(StContainerTag const&) = delete;

private:
    Dumper_XML_Writer& mWriter;
    char const* mTag;
};

// Whether the text holds a character that no XML document can carry.
bool ContainInvalidXMLChar(String const& text);

}  // namespace orx
