// The XML text writer.
#include "features/dumper_xml_writer.h"

#include <cstdio>
#include <string>

#include "kernel/errors/exceptions.h"
#include "zshared/strings/xml_encoding.h"

namespace orx {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The length of the first character XML cannot carry at or after i, or the
// text's length when there is none.
int FirstInvalid(char16_t const* p, int n) {
    for (int i = 0; i < n; ++i) {
        char16_t c = p[i];
        if (c < 0x20) {
            if (c != 0x09 && c != 0x0A && c != 0x0D) return i;
        } else if (c == 0xFFFE || c == 0xFFFF) {
            return i;
        } else if (IsHigh(c)) {
            if (i + 1 < n && IsLow(p[i + 1])) ++i;
            else return i;
        } else if (IsLow(c)) {
            return i;
        }
    }
    return n;
}

}  // namespace

bool ContainInvalidXMLChar(String const& text) { return FirstInvalid(text.c_str(), text.length()) < text.length(); }

void Dumper_XML_Writer::WriteEncodedText(char16_t const* begin, char16_t const* end) {
    std::size_t const at = mText.size();
    if (!AddXmlEncoding_(begin, end, mText)) return;
    // Escaped: the section opens before the text just written.
    mText.insert(at, u"<![CDATA[");
    mText += u"]]>";
}

void Dumper_XML_Writer::WriteEscaped(String const& text) {
    char16_t const* p = text.c_str();
    int n = text.length();
    int bad = FirstInvalid(p, n);
    if (bad < n && mSubstituteInvalid) {
        std::u16string clean(p, static_cast<std::size_t>(n));
        for (int at = bad; at < n; at += 1 + FirstInvalid(clean.data() + at + 1, n - at - 1))
            clean[static_cast<std::size_t>(at)] = 0xFFFD;
        WriteEscaped(String(std::u16string_view(clean)));
        return;
    }
    if (bad < n) {
        char code[8];
        std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(p[bad]));
        throw xFeatureError(0xA000, (std::string("XML text holding the character U+") + code).c_str());
    }
    for (int i = 0; i < n; ++i) {
        char16_t c = p[i];
        switch (c) {
            case u'&': mText += u"&amp;"; break;
            case u'<': mText += u"&lt;"; break;
            case u'>': mText += u"&gt;"; break;
            case u'"': mText += u"&quot;"; break;
            case u'\t': mText += u"&#x9;"; break;
            case u'\n': mText += u"&#xA;"; break;
            case u'\r': mText += u"&#xD;"; break;
            default: mText += c; break;
        }
    }
}

void Dumper_XML_Writer::PrintElement(char const* name, String const& text) {
    WriteIndent();
    mText += u'<';
    Write(name);
    mText += u'>';
    WriteEscaped(text);
    mText += u"</";
    Write(name);
    mText += u'>';
    WriteNewLine();
    Flush();
}

void Dumper_XML_Writer::PrintElement(char const* name, long long value) {
    PrintElement(name, String(std::to_string(value).c_str()));
}

void Dumper_XML_Writer::PrintElementUnsigned(char const* name, unsigned long long value) {
    PrintElement(name, String(std::to_string(value).c_str()));
}

void Dumper_XML_Writer::OpenTag(char const* tag, std::initializer_list<XmlAttribute> attributes, bool selfClose) {
    WriteIndent();
    mText += u'<';
    Write(tag);
    for (XmlAttribute const& a : attributes) {
        mText += u' ';
        Write(a.name);
        mText += u"=\"";
        WriteEscaped(a.value);
        mText += u'"';
    }
    mText += selfClose ? u" />" : u">";
    WriteNewLine();
    Flush();
}

void Dumper_XML_Writer::CloseTag(char const* tag) {
    WriteIndent();
    mText += u"</";
    Write(tag);
    mText += u'>';
    WriteNewLine();
    Flush();
}

StContainerTag::StContainerTag(Dumper_XML_Writer& writer, char const* tag,
                               std::initializer_list<XmlAttribute> attributes)
    : mWriter(writer), mTag(tag) {
    mWriter.OpenTag(tag, attributes);
}

StContainerTag::~StContainerTag() {
    try {
        mWriter.CloseTag(mTag);
    } catch (...) {
    }
}

}  // namespace orx
