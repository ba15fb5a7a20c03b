// One field in an XML dump: its description and its values.
#include "features/dumpables/dumpable_xml_field.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "database/i_database_ex.h"
#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumper_xml_writer.h"
#include "fields/field_imp.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_approximate.h"
#include "fields/i_fld_array.h"
#include "fields/text/string_field.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "fields/i_fld_string.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link.h"
#include "schema/i_type.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"
#include "zshared/values/value_string.h"
#include "zshared/system/i_index_style.h"
#include "zshared/system/property_container.h"
#include "zshared/strings/type_names.h"
#include "zshared/strings/xml_encoding.h"

namespace orx {

namespace {

// Asks a field whether it offers an interface, in place of a switch on its type code. The callers
// test the answer for null and take that as "this setting is not for this field".
template <class I>
I* As(I_FieldEx const& field) {
    return static_cast<I*>(field.QueryInterface(I::kIID));
}

// kTypeText counts as a string for its values, but DumpStructure gives it no MaxLength and
// CreateField no Prop_MaxLen: there it goes with the blobs and takes a segment size.
bool IsStringType(std::uint32_t t) { return t == kTypeString || t == kTypeVarChar || t == kTypeText; }
// DumpStructure and CreateField use this test too, to give both kinds a MaxLength, so it decides
// more than the form of a value.
bool IsBinaryType(std::uint32_t t) { return t == kTypeFixedBinary || t == kTypeVarBinary; }
// Values written as their byte image: binaries, variants and arrays.
bool IsImageType(std::uint32_t t) { return IsBinaryType(t) || t == kTypeVariant || t == kTypeArray; }
// DumpData and LoadValue both go by this test. A type code added to it or taken away changes how
// values are written and how they are read, and a dump made before such a change would then be
// read in the wrong form.
bool IsBlobType(std::uint32_t t) { return t == kTypeBLOB || t == kTypePicture || t == 26 || t == 27; }
bool IsFloatType(std::uint32_t t) { return t == kTypeFloat || t == kTypeDouble || t == kTypeDouble2; }
// A range test: it holds as long as the type codes from kTypeByte to kTypeULLong are integer types
// without a gap for something else.
bool IsIntegerType(std::uint32_t t) { return t >= kTypeByte && t <= kTypeULLong; }

// A plain decimal number between blanks into the number (an integer, or a
// floating-point number in the range of doubles); false for any other text
// (the caller's other reader takes it then).
template <class Number>
bool ParseNumber(std::string const& text, Number& number) {
    // Blanks are the bytes up to 0x20. The cast matters where char is signed: a byte of a UTF-8
    // sequence would be negative there and pass for a blank.
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    // The number must fill the text between the blanks. " 12 " gives 12; "12abc" stops after two
    // characters and fails; an empty text fails by b < e; "9223372036854775808" does not fit a
    // long long and fails by its error code.
    auto r = std::from_chars(text.data() + b, text.data() + e, number);
    return b < e && r.ec == std::errc() && r.ptr == text.data() + e;
}

// Cuts the same blanks as ParseNumber, at both ends and not inside. A text of blanks alone becomes
// empty, since b runs up to e and the second loop then has nothing to do.
std::string Trimmed(std::string const& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// Drops blanks inside the text as well, which hexadecimal data needs: DumpData puts the digits of
// a blob on an indented line of their own, so line ends and indentation arrive with them.
std::string WithoutSpace(std::string const& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (static_cast<unsigned char>(c) > ' ') out += c;
    return out;
}

// For the settings of a description, where speed does not matter. The values of records go through
// ParseNumber first, which makes no String.
long long Number(std::string const& text) { return String::fromUtf8(Trimmed(text)).parseLLong(); }

bool Flag(std::string const& text) { return Number(text) != 0; }

// A string a text element cannot carry even escaped (a lone surrogate,
// U+FFFE, U+FFFF) goes as its UTF-16 units in hexadecimal.
bool NeedsUnitsForm(char16_t const* p, int n) {
    // A high surrogate followed by a low one is a pair, and the extra step skips its second half.
    // D83D DE00 passes, D83D alone answers true, and so does a DE00 met first. An empty string
    // answers false.
    for (int i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c == 0xFFFE || c == 0xFFFF) return true;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) ++i;
            else return true;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

// Two bytes a unit, low byte first, put together by shifts so that the dump does not depend on the
// byte order of the machine: the unit 0x0041 gives the bytes 41 00. UnitsFromHex relies on this
// order.
std::string UnitsToHex(String const& s) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(s.length()) * 2);
    for (int i = 0; i < s.length(); ++i) {
        bytes.push_back(static_cast<std::uint8_t>(s[i] & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(s[i] >> 8));
    }
    return DataToHexString(bytes.data(), bytes.size());
}

// Joins the bytes in pairs, the low one first: 41 00 gives 0x0041. A last byte without a partner
// is dropped, so five bytes give two units.
String UnitsFromHex(std::string const& text) {
    std::vector<std::uint8_t> bytes = DataFromHexString(WithoutSpace(text));
    std::u16string units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return String(std::u16string_view(units));
}

// For hexadecimal digits. The text goes on as a C string, so it must hold no zero character.
void WriteAscii(Dumper_XML_Writer& out, std::string const& text) { out.Write(text.c_str()); }

// Plain ASCII but for entities, none of which stands for U+0000.
bool IsAsciiWithEntities(std::string const& text) {
    // The search for "&#0" is wider than it need be: "&#065;" is refused too, though it stands for
    // "A". That costs nothing but time, as LoadValue then takes its general route through a
    // String.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
    return text.find("&#") == std::string::npos || (text.find("&#0") == std::string::npos &&
                                                     text.find("&#x0") == std::string::npos &&
                                                     text.find("&#X0") == std::string::npos);
}

// The text of ASCII `text` with its entities decoded, into `out` (room for
// text.size() units); answers its length.
std::size_t DecodeAscii(std::string const& text, char16_t* out) {
    // The text must have at most 256 characters, which the caller checks against the size of its
    // own buffer. The two sizes have to be changed together.
    char16_t wide[256];
    for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<char16_t>(text[i]);
    // No terminator is counted on in the output: the caller passes the decoded text on as a range,
    // using the length answered here.
    return RemoveXmlEncoding_(wide, wide + text.size(), out);
}

// An empty text passes, so LoadValue stores it as a range of no units.
bool IsPlainAscii(std::string const& text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '&' || c == '\0') return false;
    return true;
}

// Infinity and NaN take the words std::to_string has for them; a finite number takes the shortest
// digits that read back as the same double, so 0.1 stays "0.1".
String DoubleText(double d) {
    if (!std::isfinite(d)) return String(std::to_string(d).c_str());
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
    return String(buffer, static_cast<int>(r.ptr - buffer));
}

// The name of the user type an enumeration field takes its identifiers
// from; empty when it has none.
String EnumTypeName(I_FieldEx const& field) {
    // A missing container, property, object or interface ends in an empty name instead of a
    // failure. The smart pointer `object` stays in scope while the plain pointer taken from it is
    // used.
    smart_ptr<I_PropertyContainer> props = field.get_Properties();
    smart_ptr<I_Property> p = props ? props->get_Property(String("EnumType")) : nullptr;
    smart_ptr<I_Unknown> object = p ? p->get_Object() : nullptr;
    auto* type = object ? static_cast<I_Type*>(object->QueryInterface(IID_I_Type)) : nullptr;
    return type ? type->get_TypeName() : String();
}

// A default is either a fixed value or an expression, and the expression is reached through
// Field_Imp alone. Either one makes DumpData write a NULL out explicitly.
bool HasDefault(I_FieldEx const& field) {
    if (field.get_DefaultValue()) return true;
    auto const* imp = dynamic_cast<Field_Imp const*>(&field);
    return imp && !imp->get_DefaultExpression().isEmpty();
}

}  // namespace

// ---- writing ----------------------------------------------------------------------

bool Dumpable_XML_Field::CanDump(I_FieldEx const& field) {
    // An enumeration field is refused when its type has no name to be found by: the description
    // carries the type as that name, and CreateField looks it up in the database being loaded.
    std::uint32_t t = field.get_Type();
    if (t == kTypeEnum8 || t == kTypeEnum16) return !EnumTypeName(field).isEmpty();
    // An array of enumerations would need its type's name, which the
    // description does not carry.
    if (auto* a = As<I_FldArray>(field)) return a->get_ItemsType() != kTypeEnum8 && a->get_ItemsType() != kTypeEnum16;
    return true;
}

// Settings that a field does not have, or that hold nothing, are mostly left out, and the loader's
// members then keep their starting values. The order of the children does not matter to the
// loader, which gathers them and makes the field when "FieldDesc" ends.
void Dumpable_XML_Field::DumpStructure(Dumper_XML_Writer& out, I_FieldEx& field) {
    std::uint32_t type = field.get_Type();
    StContainerTag tag(out, "FieldDesc", {{"Name", field.get_Name()}});
    I_Dumper::StNewLevel level(out);
    // The name is written in a fixed language, and OnEnd reads it with the same "en_US", so a dump
    // does not depend on the language set where it is made or loaded.
    out.PrintElement("Type", TypeCode2String(type, "en_US"));
    if (type == kTypeEnum8 || type == kTypeEnum16)
        if (String name = EnumTypeName(field); !name.isEmpty()) out.PrintElement("TypeName", name);
    out.PrintElement("Indexed", field.get_Indexed());
    if (field.get_Indexed() && !field.get_IndexName().isEmpty()) out.PrintElement("IndexName", field.get_IndexName());
    out.PrintElement("Unique", field.get_Unique());
    out.PrintElement("Nullable", field.get_Nullable());
    if (auto* s = As<I_FldString>(field)) out.PrintElement("IndexByWords", s->get_IndexByWords());
    out.PrintElement("IndexHashed", field.get_IndexHashed());
    // The three interfaces are tried in turn in one chain, so a field gets at most one
    // "Compressed" element.
    if (auto* b = As<I_FldBlob>(field)) out.PrintElement("Compressed", b->get_Compressed());
    else if (auto* v = As<I_FldVariant>(field)) out.PrintElement("Compressed", v->get_Compressed());
    else if (auto* a = As<I_FldArray>(field)) out.PrintElement("Compressed", a->get_Compressed());
    if (field.get_Identity()) out.PrintElement("Identity", true);
    if (auto* p = As<I_FldObjectPtr>(field)) {
        // A field without a target writes an empty name, which CreateField takes as no target: it
        // neither looks for a table nor adds a pending entry.
        I_TableEx* target = p->get_Target();
        out.PrintElement("Target", target ? target->get_Name() : String());
        out.PrintElement("DeletionControl", static_cast<long long>(p->get_OnDelete()));
        // The field makes its link: with the link's name, two of them in one
        // database cannot both take the same made-up one.
        if (auto* link = static_cast<I_Link*>(field.QueryInterface(I_Link::kIID)))
            out.PrintElement("LinkName", link->get_LinkName());
    }
    if (type == kTypeString || type == kTypeVarChar || IsBinaryType(type))
        out.PrintElementUnsigned("MaxLength", field.get_MaxLength());
    if (auto* b = As<I_FldBlob>(field)) out.PrintElementUnsigned("SegmentSize", b->get_SegmentSize());
    if (auto* a = As<I_FldArray>(field)) {
        out.PrintElement("ArrayItemsType", TypeCode2String(a->get_ItemsType(), "en_US"));
        out.PrintElementUnsigned("ArrayItemsCount", a->get_DimSize());
    }
    // The method of an identity field is left out, and CreateField likewise ignores a method when
    // the identity flag is set. The flag alone stands for it.
    if (field.get_IsMethod() && !field.get_Identity()) out.PrintElement("Method", field.get_MethodText());
    // The style goes by name and is looked up again by that name on loading, so the dump does not
    // name a temporary one.
    if (smart_ptr<I_Unknown> s = field.get_IndexStyle())
        if (auto* style = static_cast<I_IndexStyle*>(s->QueryInterface(I_IndexStyle::kIID)); style && !style->get_IsTemporary())
            out.PrintElement("IndexStyleName", style->get_Name());
    if (auto* a = As<I_FldApproximate>(field)) {
        out.PrintElement("Precision", static_cast<long long>(a->get_Precision()));
        out.PrintElement("Scale", static_cast<long long>(a->get_Scale()));
    }
    // A default that is NULL is marked by an attribute, because an empty element already means a
    // default of empty text.
    if (smart_ptr<I_Value> d = field.get_DefaultValue()) {
        if (d->get_IsNull()) out.OpenTag("DefaultValue", {{"null", String("1")}}, true);
        else out.PrintElement("DefaultValue", d->get_String());
    }
    if (auto* imp = dynamic_cast<Field_Imp*>(&field); imp && !imp->get_DefaultExpression().isEmpty())
        out.PrintElement("DefaultExpression", imp->get_DefaultExpression());
    XmlLocaleInfo::Dump(out, &field);
    DumpCustomProperties(out, &field);
}

// Writes the opening of the element once, with the field's name escaped, so that the records need
// not repeat that work. It stops before the closing quote of the name: DumpData goes on with a
// plain end, null="1" or enc="hex". The field is kept as a plain pointer and must outlive the
// form.
Dumpable_XML_Field::DataForm Dumpable_XML_Field::PrepareData(I_FieldEx& field) {
    Dumper_XML_Writer start(false, kOsDefault);
    start.Write(u"<f n=\"");
    start.WriteEscaped(field.get_Name());
    return DataForm{&field, field.get_Type(), HasDefault(field), start.get_Text()};
}

// A value has three states in a record: no element for a NULL, an element with null="1" for a NULL
// in a field with a default, and an element for a value, empty when the value is. LoadValue must
// choose its form by the same type tests as this method.
void Dumpable_XML_Field::DumpData(Dumper_XML_Writer& out, DataForm const& form) {
    I_FieldEx& field = *form.field;
    if (field.get_IsNull()) {
        // Blanking gives a field with a default its default: the NULL says
        // so itself.
        if (!form.hasDefault) return;
        out.WriteIndent();
        out.Write(std::u16string_view(form.start));
        out.Write(u"\" null=\"1\" />");
        out.WriteNewLine();
        return;
    }
    std::uint32_t const type = form.type;
    out.WriteIndent();
    out.Write(std::u16string_view(form.start));
    // Tells which ending fits. While it is false the name's quote and the tag are still open, so
    // the end must be `" />`; a branch that has written its `">` sets it and gets the closing tag.
    bool written = false;
    if (IsImageType(type)) {
        smart_ptr<I_Value> v = field.get_Value();
        auto* binary = v ? static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary)) : nullptr;
        if (binary) {
            // The room is the larger of the two lengths the value reports; what is written is the
            // number of bytes get_Data says it delivered.
            std::vector<std::uint8_t> bytes(std::max(v->get_Length(), v->get_ByteLength()));
            std::size_t n = binary->get_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            if (n > 0) {
                out.Write(u"\">");
                WriteAscii(out, DataToHexString(bytes.data(), n));
                written = true;
            }
        }
    } else if (IsBlobType(type)) {
        if (auto* blob = As<I_FldBlob>(field)) {
            // The string is cut to what ReadData delivered, so a short read does not add zero
            // bytes to the dump.
            std::string data(blob->get_DataSize(), '\0');
            data.resize(blob->ReadData(data.data(), static_cast<std::uint32_t>(data.size())));
            if (!data.empty()) {
                out.Write(u"\">");
                out.WriteNewLine();
                {
                    I_Dumper::StNewLevel deeper(out);
                    out.WriteIndent();
                }
                WriteAscii(out, DataToHexString(reinterpret_cast<std::uint8_t const*>(data.data()), data.size()));
                out.WriteNewLine();
                out.WriteIndent();
                written = true;
            }
        }
    } else if (IsStringType(type)) {
        // `v` and `copy` are declared here, outside the test, because `units` points into one of
        // them and must stay valid until the text is written.
        smart_ptr<I_Value> v = field.get_Value();
        // A text value's own units where it keeps them, else a copy.
        auto const* text = v ? static_cast<Value_string const*>(v->QueryInterface(IID_Value_string)) : nullptr;
        String copy = !text && v ? v->get_String() : String();
        char16_t const* units = text ? reinterpret_cast<char16_t const*>(text->begin()) : copy.c_str();
        int n = text ? static_cast<int>(text->get_Length()) : copy.length();
        if (n > 0) {
            if (NeedsUnitsForm(units, n)) {
                // LoadValue has to be told of this form by its `hex` argument; the digits alone
                // could just as well be the text of a string.
                out.Write(u"\" enc=\"hex\">");
                WriteAscii(out, UnitsToHex(String(units, n)));
            } else {
                out.Write(u"\">");
                out.WriteEncodedText(units, units + n);
            }
            written = true;
        }
    } else if (IsIntegerType(type)) {
        smart_ptr<I_Value> v = field.get_Value();
        if (v) {
            char buffer[32];
            // The unsigned type needs its own getter: 18446744073709551615 does not fit a signed
            // long long. std::to_chars writes no terminator, so one is set after the digits; 20
            // characters are the most either kind needs, well within the buffer.
            auto r = type == kTypeULLong ? std::to_chars(buffer, buffer + sizeof buffer, v->get_ULLong())
                                         : std::to_chars(buffer, buffer + sizeof buffer, v->get_LLong());
            *r.ptr = '\0';
            out.Write(u"\">");
            out.Write(buffer);
            written = true;
        }
    } else {
        smart_ptr<I_Value> v = field.get_Value();
        double d = v && IsFloatType(type) ? v->get_Double() : 0.0;
        if (v && IsFloatType(type) && std::isfinite(d)) {
            // The shortest text that reads back as the same number.
            char buffer[64];
            // One place is held back for the terminator that Write needs and std::to_chars does
            // not set.
            auto r = std::to_chars(buffer, buffer + sizeof buffer - 1, d);
            *r.ptr = '\0';
            out.Write(u"\">");
            out.Write(buffer);
            written = true;
        } else if (v) {
            // A floating-point value gets here when it is infinite or not a number. Other types
            // give their own text, which LoadValue hands back to put_String.
            String s = IsFloatType(type) ? DoubleText(d) : v->get_String();
            if (!s.isEmpty()) {
                out.Write(u"\">");
                out.WriteEscaped(s);
                written = true;
            }
        }
    }
    // With nothing written the element is closed empty: the value is there but has no content,
    // which differs from NULL.
    out.Write(written ? u"</f>" : u"\" />");
    out.WriteNewLine();
}

// ---- loading values ------------------------------------------------------------------

void Dumpable_XML_Field::LoadValue(I_FieldEx& field, std::string const& text, bool hex) {
    // The type of the field, not the text, chooses the reader. Blobs are written straight to the
    // field and leave early; the other types go through the field's new value.
    std::uint32_t type = field.get_Type();
    if (IsBlobType(type)) {
        auto* blob = As<I_FldBlob>(field);
        if (!blob) return;
        std::vector<std::uint8_t> bytes = DataFromHexString(WithoutSpace(text));
        blob->WriteData(reinterpret_cast<char const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
        return;
    }
    // Asks for the new value of the record, the one to be stored. Without one the text is dropped
    // and the field stays as it was.
    smart_ptr<I_Value> v = field.get_Value(kValueAccessNew);
    if (!v) return;
    if (IsStringType(type)) {
        if (hex) {
            v->put_String(UnitsFromHex(text));
        } else if (char16_t units[256]; text.size() <= std::size(units) && IsPlainAscii(text)) {
            // Plain ASCII without an entity is its own text.
            for (std::size_t i = 0; i < text.size(); ++i) units[i] = static_cast<char16_t>(text[i]);
            // The units go as a range because the buffer has no terminator.
            v->put_String(units, units + text.size());
        } else if (char16_t decoded[256]; text.size() <= std::size(decoded) && IsAsciiWithEntities(text)) {
            // ASCII with entities (a text the dump escaped), decoded here
            // without the conversions of a String; the decoding never
            // lengthens a text.
            std::size_t n = DecodeAscii(text, decoded);
            v->put_String(decoded, decoded + n);
        } else {
            // The general route, for longer texts, for those beyond ASCII and for those with an
            // entity that may stand for U+0000: UTF-8 to a String first, then the entities.
            String raw = String::fromUtf8(text);
            String plain;
            RemoveXmlEncoding_(raw.c_str(), raw.c_str() + raw.length(), plain);
            v->put_String(plain);
        }
        // An empty element means an empty string and not NULL, so the mark is cleared whatever the
        // length of the text.
        v->put_IsNull(false);
    } else if (IsBinaryType(type)) {
        std::vector<std::uint8_t> bytes = DataFromHexString(WithoutSpace(text));
        if (auto* binary = static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary)))
            binary->put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        v->put_IsNull(false);
    } else if (type == kTypeVariant || type == kTypeArray) {
        // The image of a value of its kind, or the dump is damaged.
        std::vector<std::uint8_t> bytes = DataFromHexString(WithoutSpace(text));
        // Unlike a binary, a variant or an array has no empty image, so a text without data counts
        // as damaged here.
        auto* binary = static_cast<I_ValueBinary*>(v->QueryInterface(IID_I_ValueBinary));
        bool taken = binary && !bytes.empty();
        // A refusal by the value is turned into the parser's error below, which names the field.
        try {
            if (taken) binary->put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        } catch (xException const&) {
            taken = false;
        }
        // The value is also asked afterwards: an image that was accepted but left it NULL is an
        // error as well.
        if (!taken || v->get_IsNull())
            throw xXMLParserError(0x87000, (String("a damaged value of the field ") << field.get_Name()).toUtf8().c_str());
    } else if (IsFloatType(type)) {
        // The number text the dump writes, read without a copy; any other
        // form as the C library reads it.
        double d = 0;
        // std::from_chars takes no leading plus and reports a number out of range, so "+1.5" and
        // "1e999" reach std::strtod, which gives 1.5 and infinity.
        if (!ParseNumber(text, d)) d = std::strtod(Trimmed(text).c_str(), nullptr);
        v->put_Double(d);
    } else if (long long i = 0; IsIntegerType(type) && type != kTypeULLong && ParseNumber(text, i)) {
        v->put_LLong(i);
    } else if (unsigned long long u = 0; type == kTypeULLong && ParseNumber(text, u)) {
        v->put_ULLong(u);
    } else {
        // Enumerations, dates and other types without a reader above, and integers ParseNumber did
        // not take, such as "+5": the value makes what it can of the text.
        v->put_String(String::fromUtf8(Trimmed(text)));
    }
}

// ---- loading the description ------------------------------------------------------------

Dumpable_XML_Field::Dumpable_XML_Field(smart_ptr<I_TableEx> table, String name, std::vector<PendingTarget>* pending)
    : mTable(std::move(table)), mName(std::move(name)), mPending(pending) {}

// Gathers the settings as their elements end and makes the field at the end of "FieldDesc", when
// they are complete. The language settings are offered the element first, and one they take goes
// no further. An element with a name not listed is passed over.
void Dumpable_XML_Field::OnEnd(Loader_XML& loader, std::string_view name, std::string const& text) {
    if (mLocale.OnEnd(loader, name, text)) return;
    // Bits are set here and not cleared, so an absent setting and one of 0 come to the same:
    // mFlags starts at 0.
    auto flag = [&](std::uint16_t bit) {
        if (Flag(text)) mFlags = static_cast<std::uint16_t>(mFlags | bit);
    };
    if (name == "Type") mType = String2TypeCode(String::fromUtf8(Trimmed(text)), "en_US");
    else if (name == "TypeName") mEnumTypeName = String::fromUtf8(text);
    else if (name == "Indexed") flag(kFieldIndexed);
    else if (name == "IndexName") mIndexName = String::fromUtf8(text);
    else if (name == "Unique") flag(kFieldUnique);
    else if (name == "Nullable") flag(kFieldNullable);
    else if (name == "MaxLength") mMaxLength = static_cast<std::uint32_t>(Number(text));
    else if (name == "Compressed") flag(kFieldCompressed);
    else if (name == "Identity") flag(kFieldIdentity);
    else if (name == "Method") mMethod = String::fromUtf8(text);
    else if (name == "IndexStyleName") mIndexStyleName = String::fromUtf8(text);
    else if (name == "IndexByWords") flag(kFieldIndexByWords);
    else if (name == "Target") mTarget = String::fromUtf8(text);
    else if (name == "LinkName") mLinkName = String::fromUtf8(text);
    else if (name == "DeletionControl") mRule = static_cast<std::int32_t>(Number(text));
    else if (name == "SegmentSize") mSegmentSize = static_cast<std::uint32_t>(Number(text));
    else if (name == "Precision") mPrecision = static_cast<std::int32_t>(Number(text)), mHasPrecision = true;
    else if (name == "Scale") mScale = static_cast<std::int32_t>(Number(text)), mHasPrecision = true;
    else if (name == "DefaultValue") mDefaultValue = String::fromUtf8(text), mHasDefaultValue = true;
    else if (name == "DefaultExpression") mDefaultExpression = String::fromUtf8(text);
    else if (name == "IndexHashed") flag(kFieldIndexHashed);
    else if (name == "ArrayItemsType") mArrayItemsType = String2TypeCode(String::fromUtf8(Trimmed(text)), "en_US");
    else if (name == "ArrayItemsCount") mArrayItemsCount = static_cast<std::uint32_t>(Number(text));
    else if (name == "FieldDesc") CreateField(loader);
}

// Attributes are at hand only when an element starts, so the NULL mark is noted here. The end of
// the same element still sets mHasDefaultValue with an empty text, and CreateField therefore tests
// mNullDefault first.
void Dumpable_XML_Field::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) {
    if (mLocale.OnStart(name)) return;
    if (name == "DefaultValue" && attributes.Find("null")) mNullDefault = true;
    if (name == "CustomProperty") mProperties.Collect(loader, attributes);
}

// Works in two stages: what the table must know to make the field goes into a property container
// first; language settings, default, index style and custom properties are then put on the
// finished field.
void Dumpable_XML_Field::CreateField(Loader_XML& loader) {
    // A field the table has already stays as it is.
    if (mName.isEmpty() || mTable->get_Field(mName)) return;
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    if (IsFloatType(mType) || mType == 14) {
        if (mHasPrecision) {
            // One of the two elements is enough to set mHasPrecision; the other property then goes
            // in as 0.
            props->Add(new Prop_Simple(String("Precision"), static_cast<long long>(mPrecision)));
            props->Add(new Prop_Simple(String("Scale"), static_cast<long long>(mScale)));
        }
    } else if (mType == kTypeString || mType == kTypeVarChar || IsBinaryType(mType)) {
        props->Add(new Prop_MaxLen(mMaxLength));
    } else if (IsBlobType(mType) || mType == kTypeText) {
        // 0 stands for a size the dump did not give, so no property is added and the choice is
        // left to the field.
        if (mSegmentSize > 0) props->Add(new Prop_SegmentSize(mSegmentSize));
    } else if (mType == kTypeEnum8 || mType == kTypeEnum16) {
        // A type the database lacks leaves the field without one; the field
        // then refuses as its own rules say.
        I_DatabaseEx* db = mTable->get_DatabaseEx();
        smart_ptr<I_Type> type = db && !mEnumTypeName.isEmpty() ? db->get_Type(mEnumTypeName) : nullptr;
        if (auto* e = type ? static_cast<I_Type_Enumerated*>(type->QueryInterface(IID_I_Type_Enumerated)) : nullptr)
            props->Add(new Prop_EnumType(smart_ptr<I_Unknown>(e)));
    } else if (mType == kTypeArray) {
        props->Add(new Prop_ArrayItemType(mArrayItemsType));
        props->Add(new Prop_ArrayItemCount(mArrayItemsCount));
    } else if (mType == kTypeObjectPtr) {
        I_DatabaseEx* db = mTable->get_DatabaseEx();
        // Tables are described one after another. If A points to B and B comes later, the lookup
        // finds nothing and A, the field, "B" and the rule are noted, to be set when the tables
        // exist. Without a list the field is made with no target.
        smart_ptr<I_TableEx> target = db && !mTarget.isEmpty() ? db->get_Table(mTarget) : nullptr;
        if (target) props->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(target.get())));
        else if (!mTarget.isEmpty() && mPending)
            mPending->push_back(PendingTarget{mTable.get(), mName, mTarget, mRule});
        // Added whether or not the target was found; without a "DeletionControl" element the rule
        // is 1, the starting value of mRule.
        props->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(mRule)));
        if (!mLinkName.isEmpty()) props->Add(new Prop_Simple(String("LINK_NAME"), mLinkName));
    }
    if (!mMethod.isEmpty() && !(mFlags & kFieldIdentity)) props->Add(new Prop_MethodSql(mMethod));
    if (!mIndexName.isEmpty()) props->Add(new Prop_Simple(String("INDEX_NAME"), mIndexName));
    // The flags gathered by OnEnd go in here together with the properties. A table that answers no
    // field ends the work quietly, and the steps below rely on having one.
    smart_ptr<I_FieldEx> field =
        mTable->CreateField(mName, mType, mFlags, smart_ptr<I_PropertyContainer>(props.get()));
    if (!field) return;
    if (mLocale.get_Read()) {
        // Before its records, so that its texts are kept and indexed by its
        // own rules from the first; a field that cannot take the settings
        // is not left half made.
        try {
            I_Localizable* loc = LocalizableOf(field.get());
            if (!loc) loader.Fail("language settings of the field " + mName.toUtf8() + ", which holds no text");
            mLocale.ApplyTo(loader, *loc);
        } catch (...) {
            mTable->DropField(field.get());
            throw;
        }
    }
    if (mHasDefaultValue || mNullDefault) {
        // The default is made from a copy of the field's own value, so it has the field's type and
        // put_String turns the dumped text into that type; the current value is not touched.
        smart_ptr<I_Value> value = field->get_Value();
        smart_ptr<I_Value> copy = value ? value->Clone(false) : nullptr;
        if (copy) {
            if (mNullDefault) copy->put_IsNull(true);
            else copy->put_String(mDefaultValue);
            field->put_DefaultValue(copy.get());
        }
    }
    if (!mDefaultExpression.isEmpty())
        if (auto* imp = dynamic_cast<Field_Imp*>(field.get())) imp->put_DefaultExpression(mDefaultExpression);
    if (!mIndexStyleName.isEmpty()) {
        // The style must be in the database already. If it is not, or the field is not a ZString,
        // the field keeps the style it was made with.
        I_DatabaseEx* db = mTable->get_DatabaseEx();
        smart_ptr<I_IndexStyle> style = db ? db->get_IndexStyle(mIndexStyleName) : nullptr;
        if (auto* text = dynamic_cast<ZString*>(field.get()); text && style) text->put_IndexStyle(style);
    }
    mProperties.ApplyTo(field.get());
}

}  // namespace orx
