/*
 * Fills the kernel's and the SQL layer's error tables with texts from XML files and builds
 * messages from them. Loading streams each file through Expat, whose callbacks pick the table
 * entry at a SQLSTATE element, collect the MESSAGE text and store it under the language being
 * loaded. Formatting finds the entry of a code, takes the text in the client's language or else in
 * language 1, and fills the arguments into a buffer of the thread. Entries need their text lists
 * from PrepareErrorMap before a file is read, because texts for an entry without a list are
 * dropped.
 */
#include "kernel/errors/error_resources.h"

#include <dirent.h>
#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel/process/client_context.h"
#include "kernel/process/components_folder.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/global_properties.h"
#include "zshared/errors/error_message_format.h"

namespace orx {

namespace {

constexpr std::size_t kReadChunk = 8192;
// Longest code text read from a SQLSTATE attribute; the rest is ignored.
constexpr std::size_t kMaxCodeText = 71;

// Ill-formed bytes become U+FFFD; a conversion that fails as a whole gives an empty string.
std::u16string Utf8ToUtf16(char const* text, std::size_t n) {
    std::u16string out;
    if (n == 0) return out;
    out.resize(n);  // UTF-16 never needs more units than UTF-8 has bytes
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()), &length,
                         text, static_cast<int32_t>(n), 0xFFFD, nullptr, &status);
    // Plain ASCII fills out completely and leaves no room for a terminator; ICU reports that as a
    // warning, which U_SUCCESS accepts.
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::string ToPath(String const& s) { return s.toUtf8(); }

// ---- the reader ---------------------------------------------------------

enum class Token { None = -1, Group = 0, SqlClass = 1, SqlState = 2, Message = 3 };

// Shared by the three callbacks during one parse. The entry is borrowed from an error table and
// stays current until the next SQLSTATE starts; null means that messages are skipped.
struct ReaderState {
    Token token = Token::None;
    ErrorEntry* entry = nullptr;
    std::string text;  // collected UTF-8 text of the current MESSAGE
    FindErrorEntryFn find = nullptr;
    std::uint32_t languageId = 0;
};

Token TokenOf(char const* name) {
    if (std::strcmp(name, "GROUP") == 0) return Token::Group;
    if (std::strcmp(name, "SQLCLASS") == 0) return Token::SqlClass;
    if (std::strcmp(name, "SQLSTATE") == 0) return Token::SqlState;
    if (std::strcmp(name, "MESSAGE") == 0) return Token::Message;
    return Token::None;
}

// Reads a code the way strtol with base 16 does, from at most
// kMaxCodeText characters of the attribute.
std::uint32_t ParseCode(char const* value) {
    char buffer[kMaxCodeText + 1];
    std::size_t n = 0;
    while (n < kMaxCodeText && value[n]) {
        buffer[n] = value[n];
        ++n;
    }
    buffer[n] = 0;
    // "59502" gives 0x59502; a text that does not start with a hexadecimal number gives 0.
    return static_cast<std::uint32_t>(std::strtol(buffer, nullptr, 16));
}

void XMLCALL OnStart(void* data, char const* name, char const** attributes) {
    auto* state = static_cast<ReaderState*>(data);
    state->token = TokenOf(name);
    if (state->token == Token::SqlState) {
        // Reset first, so that the messages of a SQLSTATE without attributes do not land in the
        // entry before it.
        state->entry = nullptr;
        // Expat passes names and values in turn, so index 1 is the value of the first attribute.
        // Its name is not checked: the code must come first in the element.
        if (attributes && attributes[0] && attributes[1])
            state->entry = state->find(ParseCode(attributes[1]));
    }
}

void XMLCALL OnEnd(void* data, char const* name) {
    auto* state = static_cast<ReaderState*>(data);
    if (TokenOf(name) == Token::Message) {
        if (state->entry && state->entry->mTexts) {
            std::u16string text = Utf8ToUtf16(state->text.data(), state->text.size());
            state->entry->mTexts->put_Text(state->languageId, text);
        }
        // Cleared even when the text was not stored, or it would run into the next message.
        state->text.clear();
        state->token = Token::None;
        return;
    }
    state->token = TokenOf(name);
}

void XMLCALL OnCharacters(void* data, char const* s, int len) {
    auto* state = static_cast<ReaderState*>(data);
    // Expat may deliver one text in several calls, for instance at the border of two read chunks,
    // so the pieces are appended and converted only in OnEnd.
    if (state->token == Token::Message && len > 0) state->text.append(s, static_cast<std::size_t>(len));
}

// ---- RAII holders ----------------------------------------------------------

class StFile {
public:
    // A failed open leaves -1 in mFd, so the caller has to check fd() before use.
    explicit StFile(char const* path) : mFd(::open(path, O_RDONLY | O_CLOEXEC)) {}
    ~StFile() {
        if (mFd >= 0) ::close(mFd);
    }
    StFile(StFile const&) = delete;
    StFile& operator=(StFile const&) = delete;
    int fd() const { return mFd; }

private:
    int mFd;
};

// Owns the parser and frees it on every way out, exceptions included. get() is null when Expat
// could not allocate one.
class StParser {
public:
    StParser() : mParser(XML_ParserCreate(nullptr)) {}
    ~StParser() {
        if (mParser) XML_ParserFree(mParser);
    }
    StParser(StParser const&) = delete;
    StParser& operator=(StParser const&) = delete;
    XML_Parser get() const { return mParser; }

private:
    XML_Parser mParser;
};

// Needs the parser still alive, as the position is read from it. The code thrown is Expat's own
// error number, with a text such as "mismatched tag, line: 12, position 4".
[[noreturn]] void ThrowExpatError(XML_Parser parser) {
    XML_Error code = XML_GetErrorCode(parser);
    String text(XML_ErrorString(code));
    text << ", line: " << static_cast<unsigned long long>(XML_GetCurrentLineNumber(parser)) << ", position "
         << static_cast<unsigned long long>(XML_GetCurrentColumnNumber(parser));
    throw xExternalError(static_cast<std::uint32_t>(code), text);
}

// stat follows symbolic links, so a link to a folder counts as a folder.
bool IsFolder(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(std::string const& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Takes a plain function pointer, so a lambda passed here cannot capture anything;
// AddEmptyErrorDescriptions needs its languageId and therefore walks the tables itself.
void ForEachEntry(void (*fn)(ErrorEntry&)) {
    for (std::size_t i = 0; i < gErrorMapSize; ++i) fn(gErrorMap[i]);
    for (std::size_t i = 0; i < zsql::gErrorMapSize; ++i) fn(zsql::gErrorMap[i]);
}

std::uint32_t CurrentLanguageId() {
    if (I_ClientHandler* handler = GetCurrentClientHandler()) return handler->get_LanguageID();
    return GetGlobalProperties()->get_LanguageID();
}

// One buffer per thread lets threads format at the same time, but a thread's next message with
// arguments overwrites the one before.
thread_local char16_t tMessageBuffer[kErrorMessageBufferSize];

}  // namespace

// Existing lists are kept, so loading a further language does not lose the texts of earlier ones.
void PrepareErrorMap() {
    ForEachEntry([](ErrorEntry& e) {
        if (!e.mTexts) e.mTexts = std::make_unique<ErrorTextList>();
    });
}

void AddEmptyErrorDescriptions(std::uint32_t languageId) {
    for (std::size_t i = 0; i < gErrorMapSize; ++i)
        if (gErrorMap[i].mTexts) gErrorMap[i].mTexts->EnsureCount(languageId);
    for (std::size_t i = 0; i < zsql::gErrorMapSize; ++i)
        if (zsql::gErrorMap[i].mTexts) zsql::gErrorMap[i].mTexts->EnsureCount(languageId);
}

void FreeErrorResource() {
    ForEachEntry([](ErrorEntry& e) {
        if (e.mTexts) e.mTexts->Clear();
    });
}

bool HasErrorTexts(std::uint32_t languageId) {
    for (std::size_t i = 0; i < gErrorMapSize; ++i)
        if (gErrorMap[i].mTexts && gErrorMap[i].mTexts->get_Text(languageId)) return true;
    return false;
}

void LoadErrorResourceFile(String const& path, FindErrorEntryFn find, std::uint32_t languageId) {
    // Done before the file is looked for, so the positions exist even when the load then throws.
    if (languageId >= 2) AddEmptyErrorDescriptions(languageId);

    std::string full = ComponentsRelativePath(ToPath(path));
    // A folder has to be excluded here, because opening one read-only can succeed and the failure
    // would only show at the first read.
    if (!Exists(full) || IsFolder(full)) throw xOSFileError(kErrFileNotFound, String::fromUtf8(full));

    StFile file(full.c_str());
    struct stat st {};
    if (file.fd() < 0 || ::fstat(file.fd(), &st) != 0)
        throw xOSFileError(kErrFileOpen, String::fromUtf8(full), String(std::strerror(errno)));

    StParser parser;
    if (!parser.get()) throw std::bad_alloc();
    ReaderState state;
    state.find = find;
    state.languageId = languageId;
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), &OnStart, &OnEnd);
    XML_SetCharacterDataHandler(parser.get(), &OnCharacters);

    auto buffer = std::make_unique<char[]>(kReadChunk);
    // The size is taken once. A file of 20000 bytes is read as 8192, 8192 and 3616; an empty one
    // skips the loop and loads nothing.
    off_t const length = st.st_size;
    off_t position = 0;
    while (position < length) {
        std::size_t want = static_cast<std::size_t>(std::min<off_t>(length - position, kReadChunk));
        ssize_t got = ::pread(file.fd(), buffer.get(), want, position);
        // A result of 0 means that the file became shorter after its size was taken.
        if (got <= 0) throw xOSFileError(kErrFileError, String::fromUtf8(full), String(got < 0 ? std::strerror(errno) : "read short"));
        position += got;
        // Set only with the last piece; it makes Expat report elements that are still open at the
        // end.
        bool final = position >= length;
        if (XML_Parse(parser.get(), buffer.get(), static_cast<int>(got), final) == XML_STATUS_ERROR)
            ThrowExpatError(parser.get());
    }
}

void LoadErrorResource(char16_t const* folder, std::uint32_t languageId) {
    // Stands before the try block, so exceptions get their formatter even when no text can be
    // loaded.
    InstallErrorMessageHook();
    String base = (folder && *folder) ? String(folder) : String(kDefaultErrorFolder);
    try {
        PrepareErrorMap();
        String kernelFile(base);
        // Joined without a separator, so a folder passed in must end with a slash, as
        // kDefaultErrorFolder does.
        kernelFile << kKernelErrorsFile;
        // If the kernel's file fails, the SQL file is not read at all; texts stored before a
        // failure stay in the table.
        LoadErrorResourceFile(kernelFile, &FindErrorEntry, languageId);
        String sqlFile(base);
        sqlFile << kSqlErrorsFile;
        LoadErrorResourceFile(sqlFile, &zsql::FindErrorEntry, languageId);
    } catch (...) {
        // English is loaded at start-up, which must not fail for want of
        // texts; a language chosen later reports why it cannot be used.
        if (languageId >= 2) throw;
    }
}

smart_ptr<ArrayOfClasses<String>> GetAvailableLanguages(String const& folder) {
    smart_ptr<ArrayOfClasses<String>> names(new ArrayOfClasses<String>(10, kOwnItems));
    std::string full = ComponentsRelativePath(ToPath(folder));
    if (!IsFolder(full)) throw xOSFileError(kErrFileNotFound, String::fromUtf8(full));
    DIR* dir = ::opendir(full.c_str());
    if (!dir) throw xOSFileError(kErrFileNotFound, String::fromUtf8(full));
    // Closes the directory on every way out, also when adding a name throws.
    struct StDir {
        DIR* d;
        ~StDir() { ::closedir(d); }
    } closer{dir};
    while (dirent* item = ::readdir(dir)) {
        std::string name = item->d_name;
        // Leaves out "." and "..", and with them every other name that ends in a dot.
        if (name.empty() || name.back() == '.') continue;
        if (!IsFolder(full + "/" + name)) continue;
        // The "xsl" folder, in any letter case, is not listed as a language.
        if (strcasecmp(name.c_str(), "xsl") == 0) continue;
        names->AddItem(String::fromUtf8(name));
    }
    return names;
}

char16_t const* FormatErrorMessageU(ErrorEntry const* entry, char16_t const* const args[4]) {
    if (!entry || !entry->mTexts || entry->mTexts->get_Count() == 0) return nullptr;
    // A text in language 1 is required: without it the result is null, even if the client's
    // language has one.
    char16_t const* fallback = entry->mTexts->get_Text(1);
    if (!fallback) return nullptr;
    char16_t const* text = entry->mTexts->get_Text(CurrentLanguageId());
    if (!text) text = fallback;

    // Finds the highest argument in use: for {a, null, c, null} it is 2. With no arguments the
    // stored text is returned as it stands, without formatting and without touching the thread's
    // buffer.
    int last = -1;
    for (int i = 0; i < 4; ++i)
        if (args && args[i]) last = i;
    if (last < 0) return text;
    auto arg = [&](int i) { return i <= last ? args[i] : nullptr; };
    FormatErrorMessage_printf(tMessageBuffer, kErrorMessageBufferSize, text, arg(0), arg(1), arg(2), arg(3));
    return tMessageBuffer;
}

String FormatExceptionMessage(xException const& e) {
    // The exception's class decides which layer's table is searched first.
    bool sql = dynamic_cast<zsql::xZSQLException const*>(&e) != nullptr;
    ErrorEntry const* entry = sql ? zsql::FindErrorEntry(e.get_ErrorCode()) : FindErrorEntry(e.get_ErrorCode());
    // A code thrown under the other layer's class still finds its text.
    if (!entry) entry = sql ? FindErrorEntry(e.get_ErrorCode()) : zsql::FindErrorEntry(e.get_ErrorCode());
    // A raised user error has no text of its own: its message is the one
    // RAISE gave.
    if (!entry && dynamic_cast<zsql::xUserError const*>(&e)) return e.get_Arg(0) ? String(e.get_Arg(0)) : String();
    char16_t const* args[4] = {e.get_Arg(0), e.get_Arg(1), e.get_Arg(2), e.get_Arg(3)};
    char16_t const* text = FormatErrorMessageU(entry, args);
    // An exception without any text gives an empty string, never null.
    return text ? String(text) : String();
}

void InstallErrorMessageHook() { gpFormatErrorMessage = &FormatExceptionMessage; }

}  // namespace orx
