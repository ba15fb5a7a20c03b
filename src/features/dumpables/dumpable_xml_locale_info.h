// The language settings of a database, a table or a field in an XML dump:
// the element "LocaleInfo" with the settings the object has of its own (its
// locale, its collation attributes, its I/O and storage encodings). A load
// reads the whole element and checks every setting in it before it sets
// any, so that a damaged one ends the load and leaves the object as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "features/loader_xml.h"
#include "kernel/text/collation_attributes.h"

namespace orx {

class Dumper_XML_Writer;
class I_Localizable;
class I_Unknown;

// The object's language settings, or null when it has none.
I_Localizable* LocalizableOf(I_Unknown const* object);

class XmlLocaleInfo {
public:
    // xFeatureError 0xA000, before a file is made, when the object's own
    // locale is one no load would take back.
    static void CheckDumpable(I_Unknown const* object);
    // "LocaleInfo" when the object has settings of its own: "LocaleName",
    // "CollationAttributes" one level deeper with an element an own
    // attribute (ICU's value number), "IOEncoding", "StorageEncoding".
    static void Dump(Dumper_XML_Writer& out, I_Unknown const* object);

    // The elements of "LocaleInfo" as the object's reader meets them; true
    // for those that are its (the reader passes them on to nothing else).
    // A setting that no object could take (a locale or an encoding ICU does
    // not know, an attribute value out of the attribute's range, a number
    // that is none) ends the load at once (xXMLParserError 0x87000).
    bool OnStart(std::string_view name);
    bool OnEnd(Loader_XML& loader, std::string_view name, std::string const& text);

    // Whether a whole "LocaleInfo" was read and is not applied yet.
    bool get_Read() const { return mRead; }
    // Sets what was read on the object and forgets it. Collation
    // attributes for an object that has no locale, neither read nor
    // inherited, end the load before anything is set.
    void ApplyTo(Loader_XML& loader, I_Localizable& object);

private:
    bool mInside = false;
    bool mRead = false;
    std::optional<std::string> mLocale;
    std::optional<int> mAttributes[kCollationAttributeCount];
    std::optional<std::string> mIOEncoding;
    std::optional<std::string> mStorageEncoding;
};

}  // namespace orx
