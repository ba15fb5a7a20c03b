// Reading an XML dump file through Expat.
#include "features/loader_xml.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

#include "features/dumper_xml.h"
#include "features/text_file_reading.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/database_serial.h"

namespace orx {

namespace {

constexpr std::uint32_t kChunk = 64 * 1024;

bool SameName(String const& a, char const* b) { return a.caseCompare(String(b)) == 0; }

// Where the parser stands, as a failure's message ends.
std::string AtPosition(XML_Parser p) {
    return ", line: " + std::to_string(XML_GetCurrentLineNumber(p)) + ", position " +
           std::to_string(XML_GetCurrentColumnNumber(p));
}

// The name Expat is given for a file: from its signature, else from the
// caller's name; null when no reader here knows the encoding.
char const* ExpatEncoding(char const* signature, String const& named) {
    if (signature) {
        for (char const* known : {"UTF-8", "UTF-16LE", "UTF-16BE"})
            if (std::strcmp(signature, known) == 0) return known;
        return nullptr;
    }
    if (named.isEmpty()) return "";
    if (SameName(named, "utf16") || SameName(named, "utf-16") || SameName(named, "utf-16le") ||
        SameName(named, "utf16le"))
        return "UTF-16LE";
    if (SameName(named, "utf-16be") || SameName(named, "utf16be")) return "UTF-16BE";
    if (SameName(named, "utf-8") || SameName(named, "utf8")) return "UTF-8";
    if (SameName(named, "iso-8859-1")) return "ISO-8859-1";
    if (SameName(named, "us-ascii")) return "US-ASCII";
    return nullptr;
}

}  // namespace

// ---- attributes ----------------------------------------------------------------

char const* XmlAttributes::Find(char const* name) const {
    if (!mPairs) return nullptr;
    for (char const** p = mPairs; p[0]; p += 2)
        if (std::strcmp(p[0], name) == 0) return p[1];
    return nullptr;
}

bool XmlAttributes::First(char const*& name, char const*& value) const {
    if (!mPairs || !mPairs[0]) return false;
    name = mPairs[0];
    value = mPairs[1];
    return true;
}

String XmlAttributes::Get(char const* name, std::string_view element) const {
    char const* v = Find(name);
    if (!v)
        throw xXMLParserError(0x87000, (std::string("the element ") + std::string(element) +
                                        " has no attribute " + name)
                                           .c_str());
    return String::fromUtf8(v);
}

String XmlAttributes::GetOr(char const* name, String const& otherwise) const {
    char const* v = Find(name);
    return v ? String::fromUtf8(v) : otherwise;
}

// ---- handlers ----------------------------------------------------------------------

Dumpable_XML::~Dumpable_XML() = default;

void* Dumpable_XML::QueryInterface(unsigned int iid) const {
    static InterfaceEntry const table[] = {
        {I_Dumpable::kIID, InterfaceOffset<Dumpable_XML, I_Dumpable>()},
        {0, 0},
    };
    return InterfaceTableQueryInterface(this, table, iid);
}

smart_ptr<I_Dumper> Dumpable_XML::get_Dumper() const { return smart_ptr<I_Dumper>(mDumper); }

Dumper_XML* Dumpable_XML::TakeXmlDumper(smart_ptr<I_Dumper> const& dumper) {
    auto* out = dynamic_cast<Dumper_XML*>(dumper.get());
    if (out) mDumper = out;
    return out;
}
void Dumpable_XML::DumpStructure(smart_ptr<I_Dumper>) {}
void Dumpable_XML::DumpStructureData(smart_ptr<I_Dumper>) {}
void Dumpable_XML::DumpData(smart_ptr<I_Dumper>) {}
void Dumpable_XML::OnStart(Loader_XML&, std::string_view, XmlAttributes const&) {}
void Dumpable_XML::OnEnd(Loader_XML&, std::string_view, std::string const&) {}

void Throw_eXpat_Exception(XML_ParserStruct* parser) {
    std::string text = XML_ErrorString(XML_GetErrorCode(parser));
    throw xXMLParserError(0x87000, (text + AtPosition(parser)).c_str());
}

// ---- the loader ---------------------------------------------------------------------

// A loader writes no text: formatting off.
Loader_XML::Loader_XML(smart_ptr<I_Location> dump, String const& encoding)
    : Dumper(false, kOsDefault), mLocation(std::move(dump)) {
    smart_ptr<I_FileIterator> it = OpenTextFile(mLocation);
    char const* signature = nullptr;
    try {
        signature = SkipUnicodeSignature(*it);
        mStart = it->get_Pos();
    } catch (...) {
        CloseTextFile(it);
        throw;
    }
    CloseTextFile(it);
    char const* expat = ExpatEncoding(signature, encoding);
    if (!expat) {
        String name = signature ? String(signature) : encoding;
        throw xFeatureError(0xA000, (String("XML dump encoding ") << name).toUtf8().c_str());
    }
    mExpatEncoding = expat;
}

Loader_XML::~Loader_XML() {
    if (mParser) XML_ParserFree(mParser);
}

smart_ptr<I_FileIterator> Loader_XML::get_FileStorage() const { return mIterator; }

void Loader_XML::LoadDump(smart_ptr<I_Dumpable> document) {
    auto* handler = dynamic_cast<Dumpable_XML*>(document.get());
    if (!handler) return;
    Load(smart_ptr<Dumpable_XML>(handler));
}

void Loader_XML::Push(smart_ptr<Dumpable_XML> handler) {
    handler->put_Dumper(this);
    mStack.push_back(Entry{std::move(handler), mDepth});
}

void Loader_XML::Fail(std::string const& what) const {
    std::string text = what;
    if (mParser) text += AtPosition(mParser);
    throw xXMLParserError(0x87000, text.c_str());
}

void Loader_XML::Stop(std::exception_ptr failure) {
    if (!mFailure) mFailure = std::move(failure);
    XML_StopParser(mParser, XML_FALSE);
}

void Loader_XML::StartCallback(void* self, char const* name, char const** attributes) {
    auto* loader = static_cast<Loader_XML*>(self);
    if (loader->mFailure) return;
    try {
        loader->OnStart(name, attributes);
    } catch (...) {
        loader->Stop(std::current_exception());
    }
}

void Loader_XML::EndCallback(void* self, char const* name) {
    auto* loader = static_cast<Loader_XML*>(self);
    if (loader->mFailure) return;
    try {
        loader->OnEnd(name);
    } catch (...) {
        loader->Stop(std::current_exception());
    }
}

void Loader_XML::TextCallback(void* self, char const* text, int length) {
    auto* loader = static_cast<Loader_XML*>(self);
    if (loader->mFailure) return;
    if (loader->mText.size() + static_cast<std::size_t>(length) > kMaxText) {
        try {
            loader->Fail("the text of one element is too long");
        } catch (...) {
            loader->Stop(std::current_exception());
        }
        return;
    }
    loader->mText.append(text, static_cast<std::size_t>(length));
}

void Loader_XML::DoctypeCallback(void* self, char const*, char const*, char const*, int) {
    auto* loader = static_cast<Loader_XML*>(self);
    if (loader->mFailure) return;
    try {
        loader->Fail("a document type declaration is not allowed in a dump");
    } catch (...) {
        loader->Stop(std::current_exception());
    }
}

void Loader_XML::OnStart(char const* name, char const** attributes) {
    if (++mDepth > kMaxDepth) Fail("elements nested deeper than " + std::to_string(kMaxDepth));
    mText.clear();
    XmlAttributes a(attributes);
    mStack.back().handler->OnStart(*this, name, a);
}

void Loader_XML::OnEnd(char const* name) {
    Entry& top = mStack.back();
    top.handler->OnEnd(*this, name, mText);
    mText.clear();
    if (mStack.size() > 1 && mStack.back().depth == mDepth) mStack.pop_back();
    --mDepth;
}

void Loader_XML::Load(smart_ptr<Dumpable_XML> document) {
    mStack.clear();
    document->put_Dumper(this);
    mStack.push_back(Entry{std::move(document), 0});
    mDepth = 0;
    mText.clear();
    mFailure = nullptr;
    XML_Parser p = XML_ParserCreate(mExpatEncoding.empty() ? nullptr : mExpatEncoding.c_str());
    if (!p) throw xInsufficientError(0x53000, "XML parser");
    mParser = p;
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &StartCallback, &EndCallback);
    XML_SetCharacterDataHandler(p, &TextCallback);
    XML_SetStartDoctypeDeclHandler(p, &DoctypeCallback);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    smart_ptr<I_FileIterator> it = OpenTextFile(mLocation);
    mIterator = it;
    struct StClose {
        Loader_XML& self;
        smart_ptr<I_FileIterator>& it;
        ~StClose() {
            self.mIterator = nullptr;
            CloseTextFile(it);
        }
    } close{*this, it};
    struct StFree {
        Loader_XML& self;
        ~StFree() {
            XML_ParserFree(self.mParser);
            self.mParser = nullptr;
            self.mStack.clear();
        }
    } free{*this};
    it->put_Pos(mStart);
    std::vector<char> buffer(kChunk);
    std::uint64_t const length = it->get_File()->get_Length();
    while (true) {
        std::uint64_t pos = it->get_Pos();
        std::uint64_t left = length > pos ? length - pos : 0;
        std::uint32_t n = left ? it->Read(buffer.data(), static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kChunk))) : 0;
        bool last = n == 0 || pos + n >= length;
        // A chunk's callbacks run under the serialisation held once: each
        // call on the database under them nests (a count, not a lock).
        StDatabaseSerial turn;
        if (XML_Parse(p, buffer.data(), static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            if (mFailure) std::rethrow_exception(mFailure);
            Throw_eXpat_Exception(p);
        }
        if (mFailure) std::rethrow_exception(mFailure);
        if (last) break;
    }
}

}  // namespace orx
