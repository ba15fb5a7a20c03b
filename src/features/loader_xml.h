// Loader_XML: reads an XML dump file through Expat and hands its elements to
// a stack of handlers (Dumpable_XML): the document's handler first; a
// handler that meets the start tag of an element it leaves to another pushes
// that one, which then receives everything up to and including the
// element's end tag and is dropped after it. It is the dumper (I_Dumper)
// of a load: the document is given to LoadDump.
//
// Expat runs on a thread of its own, up to a megabyte of the file ahead of
// the handlers, which run on the caller's thread in the order of the
// document. It only tokenises: the file is read and every call on a
// database made on the caller's thread.
//
// The file is outside input. A document type declaration (and so any
// entity of its own) is refused, nesting is limited, and the text collected
// for one element is bounded; each ends the load with xXMLParserError
// 0x87000, as malformed XML and a file that ends inside its root do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/dumper.h"
#include "features/i_dumpable.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

struct XML_ParserStruct;

namespace orx {

class Dumper_XML;
class Loader_XML;

// The attributes of a start tag, found by name.
class XmlAttributes {
public:
    explicit XmlAttributes(char const** pairs) : mPairs(pairs) {}
    // The attribute's text (UTF-8), or null when the tag has none.
    char const* Find(char const* name) const;
    // The attribute's text, or xXMLParserError 0x87000 naming the element
    // when the tag has none.
    String Get(char const* name, std::string_view element) const;
    String GetOr(char const* name, String const& otherwise = String()) const;
    // The first attribute of the tag (UTF-8); false when it has none.
    bool First(char const*& name, char const*& value) const;
    // Each attribute in the order of the tag: f(name, value).
    template <class F>
    void ForEach(F f) const {
        if (mPairs)
            for (char const** p = mPairs; p[0]; p += 2) f(p[0], p[1]);
    }

private:
    char const** mPairs;
};

// A part of an XML dump (I_Dumpable): what it writes through a Dumper_XML
// it is given (nothing unless its class says what; through any other
// dumper nothing), and the handler of its elements while a dump is loaded.
class Dumpable_XML : public I_Dumpable {
    ORX_IMPLEMENT_REFCOUNT
public:
    ~Dumpable_XML() override;
    void* QueryInterface(unsigned int iid) const override;

    smart_ptr<I_Dumper> get_Dumper() const override;
    // Not counted: the dumper outlives what it writes or reads.
    void put_Dumper(I_Dumper* dumper) { mDumper = dumper; }
    // The dumper as an XML dump file, kept as this one's dumper; null (and
    // nothing kept) for another kind.
    Dumper_XML* TakeXmlDumper(smart_ptr<I_Dumper> const& dumper);
    void DumpStructure(smart_ptr<I_Dumper> dumper) override;
    void DumpStructureData(smart_ptr<I_Dumper> dumper) override;
    void DumpData(smart_ptr<I_Dumper> dumper) override;

    virtual void OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes);
    // `text`: the character data since the last tag (UTF-8), the whole
    // content of an element without children.
    virtual void OnEnd(Loader_XML& loader, std::string_view name, std::string const& text);

private:
    I_Dumper* mDumper = nullptr;
};

// A handler made for one element, counted by the loader that holds it.
template <class T, class... Args>
smart_ptr<Dumpable_XML> NewHandler(Args&&... args) {
    return smart_ptr<Dumpable_XML>(new T(std::forward<Args>(args)...));
}

// Everything inside the element it is pushed for goes nowhere.
class IgnoreHandler : public Dumpable_XML {};

// The parse error of the parser: xXMLParserError 0x87000 with Expat's text
// of it, ", line: " and the line, ", position " and the column.
[[noreturn]] void Throw_eXpat_Exception(XML_ParserStruct* parser);

class Loader_XML : public Dumper {
public:
    static constexpr int kMaxDepth = 64;
    static constexpr std::size_t kMaxText = std::size_t(1) << 30;

    // Opens the file. With no signature in the file, the encoding the caller
    // names decides (UTF-16 little-endian or UTF-8 as named, others as
    // Expat knows them; an empty name lets the first bytes decide); an
    // encoding nothing here reads is refused with xFeatureError 0xA000.
    Loader_XML(smart_ptr<I_Location> dump, String const& encoding);
    ~Loader_XML() override;
    Loader_XML(Loader_XML const&) = delete;
    Loader_XML& operator=(Loader_XML const&) = delete;

    // The file while LoadDump reads it, else empty.
    smart_ptr<I_FileIterator> get_FileStorage() const override;
    // Reads the whole file into the document's handler, a Dumpable_XML;
    // nothing is read for no document or another kind.
    void LoadDump(smart_ptr<I_Dumpable> document) override;

    // The handler of the element whose start tag is being handled.
    void Push(smart_ptr<Dumpable_XML> handler);

    // A coded failure of the document at the current line.
    [[noreturn]] void Fail(std::string const& what) const;

private:
    struct Entry {
        smart_ptr<Dumpable_XML> handler;
        int depth;
    };
    struct Parse;
    void OnStart(char const* name, char const** attributes);
    void OnEnd(char const* name, std::string const& text);
    void Load(smart_ptr<Dumpable_XML> document);

    smart_ptr<I_Location> mLocation;
    std::string mExpatEncoding;  // empty: Expat decides
    std::uint64_t mStart = 0;    // past the signature
    smart_ptr<I_FileIterator> mIterator;  // while Load runs
    // Where the element being handled stands, for a failure's text; only
    // while Load runs.
    bool mLoading = false;
    unsigned long mLine = 0;
    unsigned long mColumn = 0;
    std::vector<Entry> mStack;
    int mDepth = 0;
};

}  // namespace orx
