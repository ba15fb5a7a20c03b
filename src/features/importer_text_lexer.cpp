// The delimited text lexer.
#include "features/importer_text_lexer.h"

#include "features/text_file_reading.h"
#include "kernel/errors/exceptions.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/language_factories.h"

namespace orx {

namespace {

// Decodes a text file chunk by chunk into UTF-16 and cuts it into tokens. NextToken looks at the
// text through Peek and At, and Peek calls ReadNextChuck whenever it needs units that are not
// decoded yet. mText and mAt hold the decoded text and the place in it, mPending the bytes that
// cannot be decoded until more arrive. The encoding and the file are set first, then Reset, which
// may replace the encoding.
constexpr int kUtf16BigEndianType = 5;
constexpr int kUtf16Type = 29;

}  // namespace

ImporterText_Lexer::ImporterText_Lexer() = default;

ImporterText_Lexer::~ImporterText_Lexer() { CloseFile(); }

void ImporterText_Lexer::CloseFile() noexcept { CloseTextFile(mIterator); }

// May run again from Reset, so both UTF-16 flags are cleared before the new name is judged. A name
// without a usable converter throws and leaves no converter behind.
void ImporterText_Lexer::put_Encoding(String const& name) {
    mConverter.reset(name.isEmpty() ? CreateConverter() : CreateConverter(name.toUtf8().c_str()));
    mSwap = false;
    mUtf16 = false;
    if (!mConverter || mConverter->getType() < 0) {
        mConverter.reset();
        throw xFeatureError(0xA000, (String("Import encoding ") << name).toUtf8().c_str());
    }
    int type = mConverter->getType();
    if (type == kUtf16BigEndianType || type == kUtf16Type || !mConverter->get_IsSingleByte()) {
        // UTF-16 is read as code units; big-endian ones are swapped.
        mUtf16 = true;
        mSwap = type == kUtf16BigEndianType;
        mConverter.reset();
    }
}

void ImporterText_Lexer::put_Location(smart_ptr<I_Location> location) {
    CloseFile();
    mIterator = OpenTextFile(std::move(location));
}

std::uint64_t ImporterText_Lexer::get_FileLength() const {
    return mIterator ? mIterator->get_File()->get_Length() : 0;
}

// Decoded text and held-back bytes belong to the old place in the file and are dropped. Without a
// byte-order mark the encoding set before stays in force.
void ImporterText_Lexer::Reset() {
    mText.clear();
    mAt = 0;
    mPending.clear();
    if (!mIterator) return;
    if (char const* detected = SkipUnicodeSignature(*mIterator)) put_Encoding(String(detected));
}

// True means only that bytes were taken, not that text was added: a chunk may hold just part of a
// character. Peek therefore calls it in a loop.
bool ImporterText_Lexer::ReadNextChuck() {
    if (!mIterator) return false;
    std::uint64_t length = mIterator->get_File()->get_Length();
    std::uint64_t pos = mIterator->get_Pos();
    if (pos >= length && mPending.empty()) return false;
    std::string bytes = mPending;
    mPending.clear();
    // Reads at most one chunk and never past the end: at position 8192 of 10000 bytes n is 1808.
    // It is 0 when only held-back bytes remain.
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunkSize, length > pos ? length - pos : 0));
    std::size_t had = bytes.size();
    bytes.resize(had + n);
    bytes.resize(had + mIterator->Read(bytes.data() + had, n));
    bool const last = mIterator->get_Pos() >= length;
    // Drop what was read already, keeping the units still to come.
    mText.erase(0, mAt);
    mAt = 0;
    if (mUtf16 || !mConverter) {
        if (!mUtf16) {
            // No converter means UTF-8 here (the default encoding).
            std::size_t keep = bytes.size();
            // If a chunk ends with E2 82, the first two of the three bytes of U+20AC, both go to
            // mPending and stand before the AC of the next chunk. In the last chunk nothing is
            // held back, as nothing can complete it.
            if (!last) keep -= IncompleteUtf8Tail(bytes.data(), keep);
            mPending = bytes.substr(keep);
            String decoded = String::fromUtf8(std::string_view(bytes.data(), keep));
            mText.append(decoded.c_str(), static_cast<std::size_t>(decoded.length()));
        } else {
            std::size_t units = bytes.size() / 2;
            for (std::size_t i = 0; i < units; ++i) {
                auto a = static_cast<unsigned char>(bytes[2 * i]);
                auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
                // The bytes 00 41 give U+0041 when swapped, and 41 00 gives the same when not.
                mText += static_cast<char16_t>(mSwap ? (a << 8) | b : a | (b << 8));
            }
            if (!last) mPending = bytes.substr(units * 2);
        }
    } else {
        std::u16string out(bytes.size() * 2 + 8, u'\0');
        char16_t* target = out.data();
        char const* source = bytes.data();
        int err = 0;
        // The last flag tells the converter that no bytes follow; until then it keeps a cut
        // character itself, so mPending stays empty on this path.
        mConverter->toUChars(&target, out.data() + out.size(), &source, bytes.data() + bytes.size(), last, &err);
        mText.append(out.data(), static_cast<std::size_t>(target - out.data()));
    }
    return true;
}

// Returns an int so that -1 differs from all 16-bit units. The sum is worked out anew on each pass
// because a read drops the used text and sets mAt to 0.
int ImporterText_Lexer::Peek(std::size_t ahead) {
    while (mAt + ahead >= mText.size())
        if (!ReadNextChuck()) return -1;
    return mText[mAt + ahead];
}

// An empty delimiter must not match: NextToken would step over zero units and return the same
// delimiter for ever. The end of the data, -1, equals no unit, so a delimiter cut off there does
// not match either.
bool ImporterText_Lexer::At(std::u16string const& delimiter) {
    if (delimiter.empty()) return false;
    for (std::size_t i = 0; i < delimiter.size(); ++i)
        if (Peek(i) != delimiter[i]) return false;
    return true;
}

// A value leaves its delimiter unread for the next call: a,"b,c" and a line end give value a,
// column delimiter, value b,c, record delimiter. An empty column gives no value token, only its
// delimiter. The last value of a file without a final delimiter comes with kEnd, so callers must
// look at the token text there too.
ImporterText_Lexer::ETokenKind ImporterText_Lexer::NextToken() {
    mToken.clear();
    mNull = false;
    bool inQuotes = false, quoted = false, value = false;
    auto finishValue = [&] {
        mNull = mToken == u"NULL";
        return kValue;
    };
    while (true) {
        int c = Peek(0);
        if (c < 0) {
            mNull = value && mToken == u"NULL";
            return kEnd;
        }
        if (inQuotes) {
            if (c == u'"') {
                if (Peek(1) == u'"') {
                    mToken += u'"';
                    mAt += 2;
                } else {
                    ++mAt;
                    inQuotes = false;
                }
                continue;
            }
            if (c == u'\\' && Peek(1) == u'"') {
                // \" is a quote unless it closes the value before a delimiter,
                // or a doubled quote follows: the exporter writes a text's
                // backslash and quote as \"" and a last backslash as \".
                std::size_t save = mAt;
                mAt += 2;
                bool closes = Peek(0) < 0 || Peek(0) == u'"' || At(mColumn) || At(mRecord);
                mAt = save;
                if (!closes) {
                    mToken += u'"';
                    mAt += 2;
                    continue;
                }
            }
            mToken += static_cast<char16_t>(c);
            value = true;
            ++mAt;
            continue;
        }
        // A quote opens a quoted part only at the very start of a value; ab"c keeps its quote.
        // Text behind the closing quote is joined on, so "ab"cd reads as abcd.
        if (c == u'"' && mToken.empty() && !quoted) {
            ++mAt;
            inQuotes = quoted = true;
            continue;
        }
        // The column delimiter is tested first and wins where both delimiters would match.
        if (At(mColumn)) {
            if (value || !mToken.empty()) return finishValue();
            mAt += mColumn.size();
            return kColumnDelimiter;
        }
        if (At(mRecord)) {
            if (value || !mToken.empty()) return finishValue();
            mAt += mRecord.size();
            return kRecordDelimiter;
        }
        mToken += static_cast<char16_t>(c);
        value = true;
        ++mAt;
    }
}

}  // namespace orx
