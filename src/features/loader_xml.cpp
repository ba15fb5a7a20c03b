// Reading an XML dump file through Expat.
#include "features/loader_xml.h"

#include <expat.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "features/dumper_xml.h"
#include "features/text_file_reading.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/database_serial.h"

namespace orx {

namespace {

constexpr std::uint32_t kChunk = 64 * 1024;

bool SameName(String const& a, char const* b) { return a.caseCompare(String(b)) == 0; }

// Where a failure stands, as its message ends.
std::string AtPosition(unsigned long line, unsigned long column) {
    return ", line: " + std::to_string(line) + ", position " + std::to_string(column);
}

std::string AtPosition(XML_Parser p) {
    return AtPosition(static_cast<unsigned long>(XML_GetCurrentLineNumber(p)),
                      static_cast<unsigned long>(XML_GetCurrentColumnNumber(p)));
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

Loader_XML::~Loader_XML() = default;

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
    throw xXMLParserError(0x87000, (mLoading ? what + AtPosition(mLine, mColumn) : what).c_str());
}

void Loader_XML::OnStart(char const* name, char const** attributes) {
    if (++mDepth > kMaxDepth) Fail("elements nested deeper than " + std::to_string(kMaxDepth));
    XmlAttributes a(attributes);
    mStack.back().handler->OnStart(*this, name, a);
}

void Loader_XML::OnEnd(char const* name, std::string const& text) {
    Entry& top = mStack.back();
    top.handler->OnEnd(*this, name, text);
    if (mStack.size() > 1 && mStack.back().depth == mDepth) mStack.pop_back();
    --mDepth;
}

// ---- the parse -------------------------------------------------------------------------

// Expat's thread: it takes the file's chunks in order, tokenises each into a
// batch of the elements' starts and ends (names, attributes and texts
// copied, and where each stands), and hands the batches back in order. A
// malformed document, a document type declaration or a text too long ends
// the batch of its chunk with the failure's text; nothing after it is read.
struct Loader_XML::Parse {
    struct Event {
        enum Kind : std::uint8_t { kStart, kEnd, kFailure } kind;
        unsigned long line;
        unsigned long column;
        std::size_t name;   // in the batch's names: the element's, or the failure's text
        std::size_t pairs;  // kStart: its first attribute in the batch's pairs; kEnd: its text's length
        std::size_t count;  // kStart: its attributes; kEnd: its text in the batch's texts or long texts
        bool longText;      // kEnd: a text of its own
    };
    struct Batch {
        std::vector<Event> events;
        std::string names;                  // zero-terminated strings
        std::vector<std::size_t> pairs;     // name, value, ... as places in names
        std::string texts;                  // the ends' texts side by side
        std::vector<std::string> longTexts; // those kept whole, not copied again
        std::exception_ptr thrown;          // a failure of the parse itself (memory)
        bool last = false;                  // nothing comes after it
    };
    struct Chunk {
        std::vector<char> bytes;
        bool last;
    };

    // Chunks given and not yet handled (a megabyte of the file): enough that
    // either thread can go on while the other waits for a processor.
    static constexpr std::size_t kAhead = 16;
    // A text this long moves to the handlers' thread as it is.
    static constexpr std::size_t kLongText = 4096;

    explicit Parse(char const* encoding) {
        mParser = XML_ParserCreate(encoding && *encoding ? encoding : nullptr);
        if (!mParser) throw xInsufficientError(0x53000, "XML parser");
        XML_SetUserData(mParser, this);
        XML_SetElementHandler(mParser, &StartCallback, &EndCallback);
        XML_SetCharacterDataHandler(mParser, &TextCallback);
        XML_SetStartDoctypeDeclHandler(mParser, &DoctypeCallback);
        XML_SetParamEntityParsing(mParser, XML_PARAM_ENTITY_PARSING_NEVER);
        try {
            mThread = std::thread([this] { Run(); });
        } catch (...) {
            XML_ParserFree(mParser);
            throw;
        }
    }
    ~Parse() {
        {
            std::lock_guard lock(mMutex);
            mCancelled = true;
        }
        mChanged.notify_all();
        mThread.join();
        XML_ParserFree(mParser);
    }
    Parse(Parse const&) = delete;
    Parse& operator=(Parse const&) = delete;

    // The caller's side: false while the thread has chunks enough.
    bool WantsChunk() {
        std::lock_guard lock(mMutex);
        return mChunks.size() + mBatches.size() < kAhead;
    }
    void Give(Chunk chunk) {
        {
            std::lock_guard lock(mMutex);
            mChunks.push_back(std::move(chunk));
        }
        mChanged.notify_all();
    }
    // The next batch, waited for.
    Batch Take() {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [&] { return !mBatches.empty(); });
        Batch b = std::move(mBatches.front());
        mBatches.pop_front();
        lock.unlock();
        mChanged.notify_all();
        return b;
    }

private:
    void Run() {
        while (true) {
            Chunk chunk;
            {
                std::unique_lock lock(mMutex);
                mChanged.wait(lock, [&] { return mCancelled || !mChunks.empty(); });
                if (mCancelled) return;
                chunk = std::move(mChunks.front());
                mChunks.pop_front();
            }
            try {
                ParseChunk(chunk);
            } catch (...) {
                mBatch.thrown = std::current_exception();
                mBatch.last = true;
            }
            bool last = mBatch.last;
            std::size_t const events = mBatch.events.size(), names = mBatch.names.size(),
                              pairs = mBatch.pairs.size(), texts = mBatch.texts.size();
            {
                std::lock_guard lock(mMutex);
                mBatches.push_back(std::move(mBatch));
            }
            mChanged.notify_all();
            if (last) return;
            // The next chunk is much like this one.
            mBatch = Batch();
            mBatch.events.reserve(events);
            mBatch.names.reserve(names);
            mBatch.pairs.reserve(pairs);
            mBatch.texts.reserve(texts);
        }
    }

    void ParseChunk(Chunk const& chunk) {
        mBatch.last = chunk.last;
        if (XML_Parse(mParser, chunk.bytes.data(), static_cast<int>(chunk.bytes.size()),
                      chunk.last ? XML_TRUE : XML_FALSE) == XML_STATUS_OK)
            return;
        if (!mStopped) Failure(XML_ErrorString(XML_GetErrorCode(mParser)));
        mBatch.last = true;
    }

    std::size_t Keep(char const* text) {
        std::size_t at = mBatch.names.size();
        mBatch.names.append(text);
        mBatch.names.push_back('\0');
        return at;
    }
    Event Here(Event::Kind kind) const {
        return Event{kind, static_cast<unsigned long>(XML_GetCurrentLineNumber(mParser)),
                     static_cast<unsigned long>(XML_GetCurrentColumnNumber(mParser)), 0, 0, 0, false};
    }
    // The failure ends the batch and the parse.
    void Failure(char const* what) {
        Event e = Here(Event::kFailure);
        e.name = Keep(what);
        mBatch.events.push_back(e);
        mStopped = true;
        XML_StopParser(mParser, XML_FALSE);
    }

    // A failure of memory inside a callback stops the parse rather than
    // pass through Expat.
    template <class F>
    static void Guarded(void* self, F f) {
        auto* p = static_cast<Parse*>(self);
        if (p->mStopped) return;
        try {
            f(*p);
        } catch (...) {
            p->mBatch.thrown = std::current_exception();
            p->mStopped = true;
            XML_StopParser(p->mParser, XML_FALSE);
        }
    }
    static void StartCallback(void* self, char const* name, char const** attributes) {
        Guarded(self, [&](Parse& p) {
            Event e = p.Here(Event::kStart);
            e.name = p.Keep(name);
            e.pairs = p.mBatch.pairs.size();
            for (char const** a = attributes; a && a[0]; a += 2) {
                p.mBatch.pairs.push_back(p.Keep(a[0]));
                p.mBatch.pairs.push_back(p.Keep(a[1]));
                ++e.count;
            }
            p.mBatch.events.push_back(e);
            p.mText.clear();
        });
    }
    static void EndCallback(void* self, char const* name) {
        Guarded(self, [&](Parse& p) {
            Event e = p.Here(Event::kEnd);
            e.name = p.Keep(name);
            if (p.mText.size() < kLongText) {
                e.count = p.mBatch.texts.size();
                e.pairs = p.mText.size();
                p.mBatch.texts += p.mText;
            } else {
                e.longText = true;
                e.count = p.mBatch.longTexts.size();
                p.mBatch.longTexts.push_back(std::move(p.mText));
            }
            p.mText.clear();
            p.mBatch.events.push_back(e);
        });
    }
    static void TextCallback(void* self, char const* text, int length) {
        Guarded(self, [&](Parse& p) {
            if (p.mText.size() + static_cast<std::size_t>(length) > kMaxText)
                p.Failure("the text of one element is too long");
            else
                p.mText.append(text, static_cast<std::size_t>(length));
        });
    }
    static void DoctypeCallback(void* self, char const*, char const*, char const*, int) {
        Guarded(self, [&](Parse& p) { p.Failure("a document type declaration is not allowed in a dump"); });
    }

    XML_Parser mParser = nullptr;
    // Expat's thread alone:
    Batch mBatch;
    std::string mText;  // the character data since the last tag
    bool mStopped = false;
    // Shared, under the mutex:
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::deque<Chunk> mChunks;
    std::deque<Batch> mBatches;
    bool mCancelled = false;
    std::thread mThread;
};

void Loader_XML::Load(smart_ptr<Dumpable_XML> document) {
    mStack.clear();
    document->put_Dumper(this);
    mStack.push_back(Entry{std::move(document), 0});
    mDepth = 0;
    smart_ptr<I_FileIterator> it = OpenTextFile(mLocation);
    mIterator = it;
    struct StClose {
        Loader_XML& self;
        smart_ptr<I_FileIterator>& it;
        ~StClose() {
            self.mIterator = nullptr;
            CloseTextFile(it);
            self.mStack.clear();
            self.mLoading = false;
        }
    } close{*this, it};
    it->put_Pos(mStart);
    std::uint64_t const length = it->get_File()->get_Length();
    bool readAll = false;
    // Stops and joins Expat's thread however the load ends.
    Parse parse(mExpatEncoding.c_str());
    mLoading = true;
    std::vector<char const*> attributes;
    std::string text;
    while (true) {
        if (!readAll && parse.WantsChunk()) {
            std::uint64_t pos = it->get_Pos();
            std::uint64_t left = length > pos ? length - pos : 0;
            Parse::Chunk chunk{std::vector<char>(static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk))),
                               false};
            std::uint32_t n = left ? it->Read(chunk.bytes.data(), static_cast<std::uint32_t>(chunk.bytes.size())) : 0;
            chunk.bytes.resize(n);
            chunk.last = readAll = n == 0 || pos + n >= length;
            parse.Give(std::move(chunk));
            continue;
        }
        Parse::Batch batch = parse.Take();
        // A batch's handlers run under the serialisation held once: each
        // call on the database under them nests (a count, not a lock).
        StDatabaseSerial turn;
        for (Parse::Event const& e : batch.events) {
            mLine = e.line;
            mColumn = e.column;
            char const* name = batch.names.data() + e.name;
            if (e.kind == Parse::Event::kStart) {
                attributes.clear();
                for (std::size_t i = 0; i < 2 * e.count; ++i)
                    attributes.push_back(batch.names.data() + batch.pairs[e.pairs + i]);
                attributes.push_back(nullptr);
                OnStart(name, attributes.data());
            } else if (e.kind == Parse::Event::kEnd) {
                if (e.longText) {
                    OnEnd(name, batch.longTexts[e.count]);
                } else {
                    text.assign(batch.texts, e.count, e.pairs);
                    OnEnd(name, text);
                }
            } else {
                Fail(name);
            }
        }
        if (batch.thrown) std::rethrow_exception(batch.thrown);
        if (batch.last) break;
    }
}

}  // namespace orx
