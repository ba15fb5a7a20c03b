// The SQL dump loader.
#include "features/loader_sql.h"

#include <antlr/ANTLRException.hpp>

#include <cstring>

#include "features/text_file_reading.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "kernel/process/process_settings.h"
#include "sql/feature_hooks.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer.h"
#include "sql/i_sql_database.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/language_factories.h"

namespace orx::zsql {

namespace {

// Runs a SQL dump file against a database, one statement at a time. Load picks the encoding, then
// lets ReadNextChuck fill mBuffer with UTF-8 text whatever the file holds, and the parser executes
// the statement at mPosition and answers where it ended. When the text breaks off inside a
// statement, the next chunk is put behind the unread part and the parser tries again. mPosition
// and mEnd bound the unread text, and mHasPosition turns false at the end of the file, which ends
// the loop. Trouble is logged and counted in mErrors.
constexpr char kWarning[] = "Load SQL Dump: Unexpected SqlExecute() exception:";
constexpr int kUtf8Type = 4;

bool SameName(String const& a, char const* b) { return a.caseCompare(String(b)) == 0; }

// Appends UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
void AppendUtf8(std::vector<char>& out, char16_t const* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = p[i];
        // A high surrogate that is last in the range has no partner here and becomes U+FFFD, which
        // is why ReadNextChuck holds such a unit back while more of the file follows.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written below as F0 9F 98
            // 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // U+00E9 becomes C3 A9: the upper bits 3 go into the lead byte, the lower six, 0x29,
            // into the second.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

// Puts the setting back however the loader ends.
struct StDoAllCommands {
    SqlParser* parser;
    ~StDoAllCommands() { parser->put_DoAllCommands(true); }
};

}  // namespace

// The buffer has one byte more than its capacity for the closing zero. The flag cleared here is
// global, so it holds for all code that runs while the loader lives; the destructor puts the saved
// value back.
Loader_SQL::Loader_SQL(smart_ptr<I_Location> location, smart_ptr<I_SqlDatabase> database, String const& encoding)
    : mLocation(std::move(location)), mDatabase(std::move(database)), mEncoding(encoding),
      mBuffer(kInitialCapacity + 1, '\0'), mSavedZeroPtr(gOnChangeTypeZeroedObjectPtr.load()) {
    gOnChangeTypeZeroedObjectPtr = false;
}

Loader_SQL::~Loader_SQL() {
    CloseFile();
    gOnChangeTypeZeroedObjectPtr = mSavedZeroPtr;
}

void Loader_SQL::OpenFile() {
    CloseFile();
    mIterator = OpenTextFile(mLocation);
}

void Loader_SQL::CloseFile() noexcept { CloseTextFile(mIterator); }

// Leaves one of three states for ReadNextChuck: mUtf8 set, the bytes are taken as they are;
// neither mUtf8 nor a converter, UTF-16 little-endian; a converter alone, any other encoding. An
// unknown name throws.
void Loader_SQL::CreateConverterIfNeeded(String const& encoding) {
    mConverter.reset();
    mUtf8 = false;
    if (SameName(encoding, "utf-16le") || SameName(encoding, "utf16le")) return;
    if (encoding.isEmpty()) {
        // No signature and no name: UTF-8, the encoding of SQL text.
        mUtf8 = true;
        return;
    }
    mConverter.reset(CreateConverter(encoding.toUtf8().c_str()));
    if (!mConverter || mConverter->getType() < 0) {
        mConverter.reset();
        throw xFeatureError(0xA000, (String("Dump encoding ") << encoding).toUtf8().c_str());
    }
    mUtf8 = mConverter->getType() == kUtf8Type;
}

// A signature in the file outranks the encoding given to the constructor. Runs before the first
// read, which would otherwise take the signature for text.
void Loader_SQL::SetupConverter() {
    char const* detected = SkipUnicodeSignature(*mIterator);
    CreateConverterIfNeeded(detected ? String(detected) : mEncoding);
}

// Moves the unread text to the front of the buffer, returns its length as the place for new text,
// and cuts count to the room left: with a capacity of 1000 and 300 bytes kept, a count of 1000
// becomes 700. mPosition and mEnd keep their old values until ReadNextChuck sets them.
std::size_t Loader_SQL::PrepareBufferForAdd(std::uint32_t& count, std::uint32_t capacity) {
    std::size_t kept = mHasPosition && mEnd > mPosition ? mEnd - mPosition : 0;
    if (capacity < kept + count) count = capacity > kept ? static_cast<std::uint32_t>(capacity - kept) : 0;
    // The buffer grows in Load only when mPosition is 0, so the kept text is at the front already.
    if (mGrown) {
        mGrown = false;
    } else if (kept > 0 && mPosition > 0) {
        std::memmove(mBuffer.data(), mBuffer.data() + mPosition, kept);
    }
    return kept;
}

void Loader_SQL::EnsureRoom(std::size_t at, std::size_t need) {
    while (at + need > mCapacity) mCapacity *= 2;
    // May move the buffer, so pointers into it do not outlive this call.
    if (mBuffer.size() < std::size_t{mCapacity} + 1) mBuffer.resize(std::size_t{mCapacity} + 1, '\0');
}

// With append the new text goes behind the unread part, without it over everything. Either way the
// unread text starts at 0 afterwards.
void Loader_SQL::ReadNextChuck(bool append) {
    std::uint64_t length = mIterator->get_File()->get_Length();
    std::uint64_t pos = mIterator->get_Pos();
    std::uint64_t left = length > pos ? length - pos : 0;
    // At the end of the file the marks are cleared but the bytes stay in the buffer; Load still
    // looks at them to judge what was left over.
    if (left == 0) {
        mHasPosition = false;
        mPosition = mEnd = 0;
        return;
    }
    std::uint32_t count = mCapacity;
    std::size_t at = append ? PrepareBufferForAdd(count, mCapacity) : 0;
    if (append && count == 0) {
        // The buffer is full of one unfinished statement: give it room.
        EnsureRoom(at, std::size_t{mCapacity} + 1);
        // With a capacity of 1000 and 1000 bytes kept, EnsureRoom needs 2001 and doubles to 4000,
        // so 3000 bytes can be read.
        count = static_cast<std::uint32_t>(mCapacity - at);
    }
    // Text can grow when it becomes UTF-8, so only half the room is read; EnsureRoom below covers
    // what still does not fit.
    if (!mUtf8 && mConverter) count = std::max<std::uint32_t>(count / 2, 4);
    if (count > left) count = static_cast<std::uint32_t>(left);

    std::vector<char> raw(count);
    std::uint32_t got = mIterator->Read(raw.data(), count);
    raw.resize(got);
    bool more = pos + got < length;
    std::vector<char> text;
    if (mUtf8) {
        std::size_t tail = more ? IncompleteUtf8Tail(raw.data(), raw.size()) : 0;
        // A read that is nothing but a cut character is kept, because giving it all back would
        // leave the next read at the same place.
        if (tail > 0 && tail < raw.size()) {
            mIterator->SeekBack(tail);
            raw.resize(raw.size() - tail);
        }
        text.swap(raw);
    } else if (!mConverter) {
        // UTF-16 little-endian: whole units; a surrogate that begins a pair
        // waits for the next read.
        std::size_t units = raw.size() / 2;
        std::vector<char16_t> u(units);
        for (std::size_t i = 0; i < units; ++i)
            u[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                         (static_cast<unsigned char>(raw[2 * i + 1]) << 8));
        std::size_t giveBack = raw.size() - units * 2;
        // Seven bytes whose third unit is D83D: one odd byte and that unit, 3 bytes in all, go
        // back to the file and two units are converted. A unit that stands alone is not given
        // back, so the read still moves on.
        if (more && units > 1 && u[units - 1] >= 0xD800 && u[units - 1] <= 0xDBFF) {
            --units;
            giveBack += 2;
        }
        if (more && giveBack > 0) mIterator->SeekBack(giveBack);
        AppendUtf8(text, u.data(), units);
        // A lone byte at the very end of the file goes in as it is.
        if (!more && raw.size() % 2 == 1) text.push_back(raw.back());
    } else {
        // The converter keeps an unfinished character for the next read.
        std::vector<char16_t> u(raw.size() * 2 + 8);
        char16_t* target = u.data();
        char const* source = raw.data();
        int err = 0;
        mConverter->toUChars(&target, u.data() + u.size(), &source, raw.data() + raw.size(), !more, &err);
        AppendUtf8(text, u.data(), static_cast<std::size_t>(target - u.data()));
    }
    // Only now is the final length known, so the room is checked again before the copy.
    EnsureRoom(at, text.size());
    if (!text.empty()) std::memcpy(mBuffer.data() + at, text.data(), text.size());
    mHasPosition = true;
    mPosition = 0;
    mEnd = at + text.size();
    // Fits even when mEnd equals the capacity, thanks to the extra byte.
    mBuffer[mEnd] = '\0';
}

namespace {

// White space and comments only: what may follow a file's last statement.
bool HoldsOnlyBlanks(char const* begin, char const* end) {
    ZLexer lexer;
    lexer.put_SqlString(begin, end);
    ZLexer::Token t;
    while (!lexer.AtEnd()) {
        lexer.GetNextToken(&t);
        if (t.type != tok::WS && t.type != tok::SL_COMMENT && t.type != tok::ML_COMMENT) return false;
        // A token without length would keep the loop in place for ever, so it counts as something
        // other than blanks.
        if (t.end <= lexer.get_Current()) return false;
        lexer.Advance(t);
    }
    return true;
}

}  // namespace

// Returns the number of statements the parser completed; failures are not part of it. A missing
// interface, a file that does not open, an unknown encoding and a failing first read throw to the
// caller, and so does any exception of a statement that is not an ANTLRException.
std::uint32_t Loader_SQL::Load() {
    mStatements = 0;
    mErrors = 0;
    auto* db = static_cast<I_SqlDatabaseEx*>(mDatabase->QueryInterface(I_SqlDatabaseEx::kIID));
    if (!db) throw xInternalError(0x99513, "Loader_SQL");
    SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
    OpenFile();
    struct StClose {
        Loader_SQL* self;
        ~StClose() {
            self->mConverter.reset();
            self->CloseFile();
        }
    } closing{this};
    SetupConverter();
    ReadNextChuck(false);
    parser->put_DoAllCommands(false);
    // Declared after the lease and so destroyed before it: the parser has its setting back before
    // it returns to the pool.
    StDoAllCommands restore{parser.get()};

    // False means the failure is logged and counted and the load must stop. The end of the file is
    // no failure: the answer is true and mHasPosition ends the loop.
    auto readOrStop = [&](bool append) {
        try {
            ReadNextChuck(append);
            return true;
        } catch (xException const& e) {
            String message = mMessageContext;
            message << " :: " << e.get_ErrorString();
            LogWarning(kWarning, message, false);
        } catch (...) {
            String message = mMessageContext;
            message << " :: ";
            LogWarning(kWarning, message, false);
        }
        ++mErrors;
        return false;
    };

    while (mHasPosition) {
        // Taken anew on each round, because a read may move the text or the whole buffer.
        char const* begin = mBuffer.data() + mPosition;
        char const* end = mBuffer.data() + mEnd;
        char const* next = nullptr;
        try {
            next = parser->SqlExecuteDumpCommand(db, begin, end, static_cast<unsigned long>(mPosition));
        } catch (antlr::ANTLRException const&) {
            // Cut off at the end of the chunk, or not SQL at all: more text
            // behind it decides; at the end of the file the load stops.
            std::size_t const from = mPosition, to = mEnd;
            // A statement that starts at 0 has no used text before it to reclaim, so the buffer
            // must grow. One that starts at 600 of 1000 is moved to the front instead, which frees
            // 600 bytes.
            if (mPosition == 0) {
                mCapacity *= 2;
                mBuffer.resize(std::size_t{mCapacity} + 1, '\0');
                mGrown = true;
            }
            if (!readOrStop(true)) break;
            // Text that is no statement even with the whole rest of the file
            // behind it ends the load; the statements after it never run,
            // which the caller must learn from the failed count.
            if (!mHasPosition && !HoldsOnlyBlanks(mBuffer.data() + from, mBuffer.data() + to)) {
                ++mErrors;
                String message = mMessageContext;
                message << " :: the rest of the file is no SQL statement";
                LogWarning(kWarning, message, false);
            }
            // The same statement is tried again from its start with more text behind it, or the
            // loop ends if the file did.
            continue;
        }
        if (next) {
            ++mStatements;
            // The whole chunk is used up, so the next one may overwrite it; otherwise only the
            // position moves on.
            if (next >= end) {
                if (!readOrStop(false)) break;
            } else if (next <= begin) {
                // No progress would repeat the statement for ever.
                ++mErrors;
                LogWarning(kWarning, String(" :: the statement did not end"), false);
                break;
            } else {
                mPosition = static_cast<std::size_t>(next - mBuffer.data());
            }
        } else if (!readOrStop(true)) {
            break;
        }
    }
    if (mErrors != 0) {
        String summary;
        summary << mErrors << " errors.";
        LogWarning("Load SQL Dump finished with: ", summary, true);
    }
    return mStatements;
}

// The task holds a counted reference to this loader, so the loader must be a heap object owned
// through smart_ptr, as MakeSqlLoader makes it.
void Loader_SQL::Run() {
    smart_ptr<Task_SqlLoader> task(new Task_SqlLoader(smart_ptr<Loader_SQL>(this)));
    task->Run();
}

namespace {

smart_ptr<I_SqlLoader> MakeSqlLoader(smart_ptr<I_Location> dump, smart_ptr<I_SqlDatabase> database,
                                     String const& encoding) {
    return smart_ptr<I_SqlLoader>(new Loader_SQL(std::move(dump), std::move(database), encoding));
}

// The constructor of the constant below sets the hook during static initialization, so the SQL
// code can make a loader without naming this class. Static initializers of other source files may
// run earlier and must not count on the hook.
struct SqlLoaderHookInstaller {
    SqlLoaderHookInstaller() { pMakeSqlLoader = MakeSqlLoader; }
} const sSqlLoaderHookInstaller;

}  // namespace

}  // namespace orx::zsql
