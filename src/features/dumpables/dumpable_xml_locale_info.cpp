// The language settings of an object in an XML dump.
#include "features/dumpables/dumpable_xml_locale_info.h"

#include <charconv>

#include "features/dumper_xml_writer.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/locale_icu.h"
#include "kernel/text/known_converters.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/string.h"

namespace orx {

namespace {

// Writes the language settings an object has of its own and reads them back in two stages. Between
// the "LocaleInfo" tags OnStart and OnEnd check and collect the values, returning whether the
// element was theirs; ApplyTo then puts them on the object and leaves the collector empty.
// Settings that are absent stay unset throughout, so an object's own settings remain distinct from
// those it merely takes over.
int AttributeOf(std::string_view name) {
    for (int a = 0; a < kCollationAttributeCount; ++a)
        if (name == CollationAttributeName(a)) return a;
    return -1;
}

// A decimal integer between blanks; none for any other text.
std::optional<int> Integer(std::string const& text) {
    // Trimmed by hand because std::from_chars skips no leading blanks. " 17 " gives 17, while
    // "17x" gives none as the parse stops before the end; so do blank text and a number too large
    // for int.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    int value = 0;
    auto r = std::from_chars(text.data() + b, text.data() + e, value);
    if (b == e || r.ec != std::errc() || r.ptr != text.data() + e) return std::nullopt;
    return value;
}

}  // namespace

// Null for a null object, which CheckDumpable and Dump treat like an object without settings.
I_Localizable* LocalizableOf(I_Unknown const* object) {
    return object ? static_cast<I_Localizable*>(object->QueryInterface(IID_I_Localizable)) : nullptr;
}

// ---- writing -----------------------------------------------------------------------------

void XmlLocaleInfo::CheckDumpable(I_Unknown const* object) {
    I_Localizable const* loc = LocalizableOf(object);
    // A locale that is not the object's own is not written by Dump, so it needs no check.
    if (!loc || !loc->get_HasOwnLocale()) return;
    String const name = loc->get_LocaleName();
    // The test is the one OnEnd makes on load, so an unknown name is already refused when dumping.
    if (!IsKnownLocale(name.getBufferA()))
        throw xFeatureError(0xA000, (String("XML dump of the locale ") << name).toUtf8().c_str());
}

void XmlLocaleInfo::Dump(Dumper_XML_Writer& out, I_Unknown const* object) {
    I_Localizable const* loc = LocalizableOf(object);
    if (!loc || !loc->get_HasOwnSettings()) return;
    // Its children stand at its own indentation, the attributes one deeper.
    StContainerTag tag(out, "LocaleInfo");
    // Each setting is written only if it is the object's own. Writing one taken over from
    // elsewhere would make it the object's own after loading.
    if (loc->get_HasOwnLocale()) out.PrintElement("LocaleName", loc->get_LocaleName());
    if (loc->get_HasOwnCollationAttributes()) {
        StContainerTag attributes(out, "CollationAttributes");
        I_Dumper::StNewLevel deeper(out);
        for (int a = 0; a < kCollationAttributeCount; ++a) {
            auto const attr = static_cast<UColAttribute>(a);
            if (loc->get_HasOwnCollationAttribute(attr))
                out.PrintElement(CollationAttributeName(a), static_cast<long long>(loc->get_CollationAttribute(attr)));
        }
    }
    if (loc->get_HasOwnIOConverter()) out.PrintElement("IOEncoding", loc->get_IOEncoding());
    if (loc->get_HasOwnStorageConverter()) out.PrintElement("StorageEncoding", loc->get_StorageEncoding());
}

// ---- loading ------------------------------------------------------------------------------

bool XmlLocaleInfo::OnStart(std::string_view name) {
    // A new "LocaleInfo" starts from nothing, so values left from an earlier one cannot mix in.
    if (name == "LocaleInfo") {
        *this = XmlLocaleInfo();
        mInside = true;
        return true;
    }
    // Inside the element, unknown names are claimed too, which keeps them from the caller's own
    // handling.
    return mInside;
}

bool XmlLocaleInfo::OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    // False leaves the element to the caller, so a "LocaleName" outside "LocaleInfo" is not taken.
    if (!mInside) return false;
    if (name == "LocaleInfo") {
        mInside = false;
        mRead = true;
    } else if (name == "LocaleName") {
        if (!IsKnownLocale(text.c_str())) loader.Fail("a locale ICU does not know: \"" + text + "\"");
        mLocale = text;
    } else if (name == "IOEncoding" || name == "StorageEncoding") {
        if (!IsKnownEncoding(text.c_str()))
            loader.Fail("an encoding ICU does not know in " + std::string(name) + ": \"" + text + "\"");
        (name == "IOEncoding" ? mIOEncoding : mStorageEncoding) = text;
    } else if (int const a = AttributeOf(name); a >= 0) {
        // The value is checked against its own attribute, since a number valid for one may not be
        // for another. Null from Integer fails in the same test.
        std::optional<int> value = Integer(text);
        if (!value || !IsCollationAttributeValue(static_cast<UColAttribute>(a), *value))
            loader.Fail("a value out of the range of the collation attribute " + std::string(name) + ": \"" + text +
                        "\"");
        mAttributes[a] = value;
    }
    // "CollationAttributes" and what this version does not know are read over.
    return true;
}

void XmlLocaleInfo::ApplyTo(Loader_XML& loader, I_Localizable& object) {
    bool attributes = false;
    // True as soon as one attribute was read.
    for (std::optional<int> const& a : mAttributes) attributes = attributes || a.has_value();
    // Without a locale there is no collator to take them.
    if (attributes && !mLocale && !object.get_Locale()) loader.Fail("collation attributes of an object without a locale");
    // The values are moved out and the collector reset before the object is touched, so a second
    // call has nothing left to apply, even if one of the puts throws.
    XmlLocaleInfo read = std::move(*this);
    *this = XmlLocaleInfo();
    // The locale goes first: the attributes need the collator that comes with it.
    if (read.mLocale) object.put_LocaleName(read.mLocale->c_str());
    // Only attributes that were read are put; the object's others are not touched.
    for (int a = 0; a < kCollationAttributeCount; ++a)
        if (read.mAttributes[a])
            object.put_CollationAttribute(static_cast<UColAttribute>(a), static_cast<UColAttributeValue>(*read.mAttributes[a]));
    if (read.mStorageEncoding) object.put_StorageEncoding(read.mStorageEncoding->c_str());
    if (read.mIOEncoding) object.put_IOEncoding(read.mIOEncoding->c_str());
}

}  // namespace orx
