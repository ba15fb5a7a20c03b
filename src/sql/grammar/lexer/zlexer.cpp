// The SQL scanner: character classes and the token rules.
#include "sql/grammar/lexer/zlexer.h"

#include <cstring>
#include <string_view>

#include "sql/grammar/token_types.h"

namespace orx::zsql {

namespace {

// Picks the branch of GetNextToken from the first byte of a token. Each byte has exactly one
// class, while the property bits below may be combined and decide how far a token runs on.
enum CharClass : std::uint8_t {
    kInvalid,
    kLetter,
    kWordStart,  // "#", "@" and bytes from 128: words that are always identifiers
    kDigit,
    kBlank,
    kLineFeed,
    kReturn,
    kPunct,
};

// Properties of a byte beyond its class.
enum : std::uint8_t {
    kIdentChar = 1,  // letters, digits, "@", "$", "_", bytes from 128
    kBlankRun = 2,   // tab, vertical tab, form feed, space
    kHexDigit = 4,
    kWordChar = 8,  // letters, digits, "_": the part of a word looked up as a keyword
};

struct CharTables {
    CharClass cls[256];
    std::uint8_t props[256];
};

// A character as a table index: never a negative char.
constexpr std::size_t Byte(char c) { return static_cast<unsigned char>(c); }

// Runs at compile time, so the tables need no start-up code. A class and the properties can differ
// for the same byte: "$" continues a word but cannot begin one, and "#" begins a word but does not
// continue one, so "a#b" is scanned as "a" and "#b".
constexpr CharTables MakeTables() {
    CharTables t{};
    for (int c = 0; c < 256; ++c) {
        t.cls[c] = kInvalid;
        t.props[c] = 0;
    }
    for (int c = 'A'; c <= 'Z'; ++c) t.cls[c] = kLetter;
    for (int c = 'a'; c <= 'z'; ++c) t.cls[c] = kLetter;
    t.cls[Byte('_')] = kLetter;
    t.cls[Byte('#')] = kWordStart;
    t.cls[Byte('@')] = kWordStart;
    for (int c = 128; c < 256; ++c) t.cls[c] = kWordStart;
    for (int c = '0'; c <= '9'; ++c) t.cls[c] = kDigit;
    t.cls[Byte('\t')] = kBlank;
    t.cls[Byte('\f')] = kBlank;
    t.cls[Byte(' ')] = kBlank;
    t.cls[Byte('\n')] = kLineFeed;
    t.cls[Byte('\r')] = kReturn;
    // Bytes left out here and above, such as "\", "^", "~" and the braces, keep kInvalid and
    // become one-byte INVALID_TYPE tokens.
    for (char c : std::string_view("!\"$%&'()*+,-./:;<=>?[]`|")) t.cls[Byte(c)] = kPunct;

    for (int c = 0; c < 256; ++c) {
        bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        bool digit = c >= '0' && c <= '9';
        if (letter || digit || c == '@' || c == '$' || c == '_' || c >= 128) t.props[c] |= kIdentChar;
        if (c == '\t' || c == '\v' || c == '\f' || c == ' ') t.props[c] |= kBlankRun;
        if (digit || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')) t.props[c] |= kHexDigit;
        if (letter || digit || c == '_') t.props[c] |= kWordChar;
    }
    return t;
}

constexpr CharTables kTables = MakeTables();

inline CharClass ClassOf(char c) { return kTables.cls[static_cast<unsigned char>(c)]; }
inline bool Has(char c, std::uint8_t prop) { return kTables.props[static_cast<unsigned char>(c)] & prop; }

}  // namespace

static_assert(sizeof(ZLexer::Token) <= 88, "every token of a text is kept: keep the record small");

ZLexer::ZLexer() : mKeywords(MakeLexerKeywords_ZDB()) {}

// Stores pointers without copying, so the text has to outlive the lexer's use of it and the
// tokens, whose start and end point into it. Also resets the counters, which makes the same lexer
// reusable for another text.
void ZLexer::put_SqlString(char const* begin, char const* end) {
    // A null begin means an empty text, whatever end was given. A null end alone means the text is
    // NUL-terminated and is measured below.
    if (!begin) begin = end = "";
    if (!end) end = begin + std::strlen(begin);
    mBegin = begin;
    mEnd = end;
    mCurrent = begin;
    mUnits = 0;
    mLine = 1;
    mLineStartUnits = 0;
}

// Returns p itself when the first byte is no identifier character, or mEnd when the word runs to
// the end.
char const* ZLexer::SkipIdentifierChars(char const* p) const noexcept {
    while (p < mEnd && Has(*p, kIdentChar)) ++p;
    return p;
}

// Describes the token at mCurrent without moving there: as a const method it gives the same token
// again until Advance is called. The scanners get the token's first byte and set its type and end;
// the start, length and places are worked out once at the bottom.
void ZLexer::GetNextToken(Token* token) const {
    Token& t = *token;
    // Field by field rather than a clearing of the whole record: the
    // scanners set type and end, the rest is set below.
    t.skip = 0;
    t.delimited = 0;
    t.escapes = 0;
    t.significantIndex = 0;
    t.partnerOfClose = 0;
    t.partnerOfOpen = 0;
    t.listIndexOfOpen = 0;
    t.listIndexOfClose = 0;
    t.unescapedLength = 0;
    t.keyword = nullptr;
    t.unescaped = nullptr;
    char const* p = mCurrent;
    char const* start = p;
    // A NUL at the current place ends the text even before mEnd. This end token has length zero,
    // which tells it from the EOF_ of an unterminated string or comment, which covers the
    // remaining text.
    if (p >= mEnd || *p == 0) {
        t.type = tok::EOF_;
        t.end = p;
    } else {
        char c = *p;
        char next = p + 1 < mEnd ? p[1] : 0;
        switch (ClassOf(c)) {
            case kBlank: {
                // The run stops at a line break, which is a token of its own: two blanks, a line
                // feed and two blanks make three WS tokens.
                char const* q = p + 1;
                while (q < mEnd && Has(*q, kBlankRun)) ++q;
                t.type = tok::WS;
                t.end = q;
                break;
            }
            case kLineFeed:
                t.type = tok::WS;
                t.end = p + 1;
                break;
            case kReturn:
                t.type = tok::WS;
                // CR and LF together are one token, so the pair is not split between two calls.
                t.end = next == '\n' ? p + 2 : p + 1;
                break;
            case kLetter:
                if ((c == 'X' || c == 'x') && next == '\'') {
                    // The hex string starts at its quote; the letter belongs to no token.
                    start = p + 1;
                    ScanQuoted(start, '\'', tok::STRING_LITERAL_HEX, t);
                } else {
                    ScanWord(p, t);
                }
                break;
            case kWordStart:
                // No keyword lookup takes place here, so "@select" is an identifier and its
                // keyword stays null.
                t.type = tok::IDENTIFIER;
                t.end = SkipIdentifierChars(p + 1);
                break;
            case kDigit:
                ScanNumber(p, t);
                break;
            case kPunct:
                // Comments are tried before the punctuation they begin with.
                if ((c == '-' && next == '-') || (c == '/' && next == '/'))
                    ScanLineComment(p, t);
                else if (c == '/' && next == '*')
                    ScanBlockComment(p, t);
                else if (c == '"' || c == '`')
                    ScanQuoted(p, c, tok::IDENTIFIER, t);
                else if (c == '\'')
                    ScanStringLiteral(p, t);
                else if (c == '.' && next >= '0' && next <= '9')
                    ScanNumber(p, t);
                else
                    ScanPunctuation(p, t);
                break;
            default:
                if (Has(c, kBlankRun)) {  // the vertical tab, blank though of no class
                    char const* q = p + 1;
                    while (q < mEnd && Has(*q, kBlankRun)) ++q;
                    t.type = tok::WS;
                    t.end = q;
                } else {  // invalid characters, and NUL inside the range
                    t.type = tok::INVALID_TYPE;
                    t.end = p + 1;
                }
                break;
        }
    }
    t.start = start;
    t.length = static_cast<std::uint32_t>(t.end - start);
    // Places count from 1, here in bytes and below in UTF-16 units. In a UTF-8 text of "é", a
    // blank and "x", the "x" has bytePosition 4 but position 3, because "é" takes two bytes and
    // one unit.
    t.bytePosition = static_cast<std::uint32_t>(start - mBegin) + 1;
    // Only an ASCII letter lies between the current place and a later start.
    std::uint32_t units = mUnits + static_cast<std::uint32_t>(start - mCurrent);
    t.position = units + 1;
    t.afterLast = t.position;  // set by Advance
    t.line = mLine;
    t.column = units - mLineStartUnits + 1;
}

// Stops before the line break, which then becomes a WS token of its own.
void ZLexer::ScanLineComment(char const* p, Token& t) const {
    char const* q = p + 2;
    while (q < mEnd && *q != '\n' && *q != '\r' && *q != 0) ++q;
    t.type = tok::SL_COMMENT;
    t.end = q;
}

void ZLexer::ScanBlockComment(char const* p, Token& t) const {
    // From one "*" to the next until a "/" follows one.
    char const* q = p + 2;
    while (q + 1 < mEnd) {
        // The last byte is left out of the search, so that star[1] can be read for every "*"
        // found.
        char const* star = static_cast<char const*>(std::memchr(q, '*', static_cast<std::size_t>(mEnd - 1 - q)));
        if (!star) break;
        if (star[1] == '/') {
            t.type = tok::ML_COMMENT;
            t.end = star + 2;
            return;
        }
        q = star + 1;
    }
    t.type = tok::EOF_;  // unterminated: covers the rest
    t.end = mEnd;
}

// Letters, digits and "_" are taken first, as keywords are looked up over that stretch only. If
// "@", "$" or a byte from 128 follows, the whole word is an identifier without a lookup:
// "select$1" is one IDENTIFIER and not SELECT with a rest.
void ZLexer::ScanWord(char const* p, Token& t) const {
    char const* q = p + 1;
    while (q < mEnd && Has(*q, kWordChar)) ++q;
    if (q < mEnd && Has(*q, kIdentChar)) {
        t.type = tok::IDENTIFIER;
        t.end = SkipIdentifierChars(q);
        return;
    }
    t.end = q;
    if (ScanKeyword const* k = mKeywords.ScanKeywordLookup(p, q)) {
        t.type = k->tokenType;
        t.keyword = k;
    } else {
        t.type = tok::IDENTIFIER;
    }
}

// Expects a digit at p, or a "." with a digit after it. The steps depend on their order: the
// number is measured first, then possibly widened to an SQLSTATE, and last checked for letters run
// into it.
void ZLexer::ScanNumber(char const* p, Token& t) const {
    auto at = [this](char const* q) { return q < mEnd ? *q : '\0'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    char const* q = p;
    // Only "0x" starts a hexadecimal number: "0X1F" is a number run into letters.
    if (*p == '0' && at(p + 1) == 'x' && Has(at(p + 2), kHexDigit)) {
        q = p + 2;
        while (q < mEnd && Has(*q, kHexDigit)) ++q;
        t.type = tok::NUM_HEX;
        t.end = q;
        return;  // letters after a hex number start a token of their own
    }
    bool fraction = *p == '.';
    q = p + 1;
    while (digit(at(q))) ++q;
    // Digits after the point are optional, so "1." is a NUM_FLOAT. A second point is not taken:
    // "1.5.3" gives "1.5" and ".3".
    if (!fraction && at(q) == '.') {
        fraction = true;
        ++q;
        while (digit(at(q))) ++q;
    }
    bool exponent = false;
    // The letter counts as an exponent only with a digit behind it or behind its sign. "1e5" is a
    // NUM_FLOAT, while "1e" leaves q at the "e" and becomes INVALID_TYPE below.
    if (at(q) == 'E' || at(q) == 'e') {
        char sign = at(q + 1);
        if (digit(sign)) {
            q += 1;
            exponent = true;
        } else if ((sign == '+' || sign == '-') && digit(at(q + 2))) {
            q += 2;
            exponent = true;
        }
        if (exponent)
            while (digit(at(q))) ++q;
    }
    t.type = fraction || exponent ? tok::NUM_FLOAT : tok::UINT;
    // A number of fewer than five characters that goes on as a five-character
    // code (digit, digit, three hexadecimal digits) is an SQLSTATE.
    if (q - p < 5 && digit(at(p + 1)) && Has(at(p + 2), kHexDigit) && Has(at(p + 3), kHexDigit) &&
        Has(at(p + 4), kHexDigit)) {
        t.type = tok::SQLSTATE;
        q = p + 5;
    }
    // Applies to an SQLSTATE as well: "22A01" is one, but in "22A012" the sixth character is an
    // identifier character, so all six become a single INVALID_TYPE token.
    if (q < mEnd && Has(*q, kIdentChar)) {
        t.type = tok::INVALID_TYPE;  // a number run into letters
        q = SkipIdentifierChars(q);
    }
    t.end = q;
}

// Finds the closing quote and counts the escape pairs, leaving the text as it is. The token
// includes both quotes; for 'it''s' the count is 1.
void ZLexer::ScanStringLiteral(char const* p, Token& t) const {
    char const* q = p + 1;
    std::uint32_t escapes = 0;
    while (q < mEnd) {
        char c = *q;
        char next = q + 1 < mEnd ? q[1] : 0;
        // Both characters of a pair are skipped at once. The pair of two backslashes is needed so
        // that in 'a\\' the second backslash does not escape the closing quote. A backslash before
        // another character is ordinary text.
        if ((c == '\\' && (next == '\'' || next == '\\')) || (c == '\'' && next == '\'')) {
            ++escapes;
            q += 2;
        } else if (c == '\'') {
            t.type = tok::STRING_LITERAL;
            t.delimited = 1;
            t.escapes = escapes;
            t.end = q + 1;
            return;
        } else {
            ++q;
        }
    }
    t.type = tok::EOF_;  // unterminated: covers the rest
    t.end = mEnd;
}

// The next occurrence of the quote closes the token, with no escapes: "a""b" gives two tokens. A
// quoted keyword remains an identifier, as nothing is looked up and only the delimited mark is
// set.
void ZLexer::ScanQuoted(char const* p, char quote, std::uint32_t type, Token& t) const {
    char const* close = static_cast<char const*>(std::memchr(p + 1, quote, static_cast<std::size_t>(mEnd - (p + 1))));
    if (!close) {
        t.type = tok::EOF_;
        t.end = mEnd;
        return;
    }
    t.type = type;
    t.delimited = 1;
    t.end = close + 1;
}

// Starts from INVALID_TYPE with length 1, so an unknown character still moves the scan on by a
// byte. Some signs share the token type of a word: "!" gives LITERAL_not and "&&" gives
// LITERAL_and, though their keyword stays null.
void ZLexer::ScanPunctuation(char const* p, Token& t) const {
    auto at = [this](char const* q) { return q < mEnd ? *q : '\0'; };
    char c = *p, n = at(p + 1);
    std::uint32_t type = tok::INVALID_TYPE;
    std::uint32_t len = 1;
    // Takes the pair when the second character fits, otherwise the single sign. A single type of
    // INVALID_TYPE means that the sign has no meaning alone, as with "&" and "|".
    auto two = [&](char second, std::uint32_t pairType, std::uint32_t singleType) {
        if (n == second) {
            type = pairType;
            len = 2;
        } else {
            type = singleType;
        }
    };
    switch (c) {
        case '!': two('=', tok::NOT_EQUALS_OP, tok::LITERAL_not); break;
        case '%': type = tok::PERCENT; break;
        case '&': two('&', tok::LITERAL_and, tok::INVALID_TYPE); break;
        case '(': type = tok::LEFT_PAREN; break;
        case ')': type = tok::RIGHT_PAREN; break;
        case '*':
            // The longest operator is tried first; otherwise "*=*" would be split into "*=" and
            // "*".
            if (n == '=' && at(p + 2) == '*') {
                type = tok::FULL_OUTER_JOIN_OP;
                len = 3;
            } else if (n == '=') {
                type = tok::LEFT_OUTER_JOIN_OP;
                len = 2;
            } else {
                two('*', tok::DOUBLE_ASTERISK, tok::ASTERISK);
            }
            break;
        case '+': type = tok::PLUS; break;
        case ',': type = tok::COMMA; break;
        case '-': two('>', tok::ARROW, tok::MINUS); break;
        case '.': type = tok::DOT; break;
        case '/': type = tok::SOLIDUS; break;
        case ':':
            // ":=" is the assignment of procedural SQL.
            if (n == '=') {
                type = tok::ASSIGN_OP;
                len = 2;
            } else {
                two(':', tok::DOUBLE_COLON, tok::COLON);
            }
            break;
        case ';': type = tok::SEMICOLON; break;
        case '<':
            if (n == '<') {
                type = tok::SHIFT_LEFT;
                len = 2;
            } else if (n == '=') {
                type = tok::LESS_OR_EQUALS_OP;
                len = 2;
            } else {
                two('>', tok::NOT_EQUALS_OP, tok::LESS_THAN_OP);
            }
            break;
        case '=': two('*', tok::RIGHT_OUTER_JOIN_OP, tok::EQUALS_OP); break;
        case '>':
            if (n == '>') {
                type = tok::SHIFT_RIGHT;
                len = 2;
            } else {
                two('=', tok::GREATER_OR_EQUALS_OP, tok::GREATER_THAN_OP);
            }
            break;
        case '?': type = tok::QUESTION_MARK; break;
        case '[': type = tok::LEFT_BRACKET; break;
        case ']': type = tok::RIGHT_BRACKET; break;
        case '|': two('|', tok::CONCAT_OP, tok::INVALID_TYPE); break;
        default: break;  // "$" and the rest: invalid
    }
    t.type = type;
    t.end = p + len;
}

// Adds to the running counters, so stretches of text have to be passed in order, each once.
// Looking ahead goes up to mEnd rather than to the end of the stretch, so a sequence or a CR LF
// pair cut by that end is still recognized.
void ZLexer::CountUnitsAndLines(char const* p, char const* to) noexcept {
    while (p < to) {
        // Eight ASCII bytes without a line break are eight units at once.
        if (to - p >= 8) {
            // Copied with memcpy because p need not be aligned for an eight-byte read.
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            if (!NotPlainBytes(w)) {
                mUnits += 8;
                p += 8;
                continue;
            }
        }
        // In UTF-8, the bytes C3 A9 add 1 and 0, one unit in all, while F0 9F 98 80 add 2, 0, 0
        // and 0, the two units of a surrogate pair.
        unsigned char b = static_cast<unsigned char>(*p);
        // A unit starts at every byte that continues no sequence; a 4-byte
        // sequence is two units (a broken one never more units than bytes).
        mUnits += ((b & 0xC0) != 0x80) +
                  ((b & 0xF8) == 0xF0 && p + 1 < mEnd && (static_cast<unsigned char>(p[1]) & 0xC0) == 0x80);
        // A CR before LF is passed over and the LF counts the line, so the pair is one break. The
        // line start is taken after the break's own unit has been added, which gives the next
        // character column 1.
        if (b == '\n' || (b == '\r' && !(p + 1 < mEnd && p[1] == '\n'))) {
            ++mLine;
            mLineStartUnits = mUnits;
        }
        ++p;
    }
}

// Writes every token from the current place on, blanks and comments included, and moves the lexer
// along. The end token is written too before the loop stops.
void ZLexer::GetAllTokens(std::ostream& out) {
    Token t;
    while (true) {
        GetNextToken(&t);
        out << "isKeyWord = " << (t.keyword ? 1 : 0) << " tokType = " << t.type << " tokPos = " << t.position
            << " tokLen = " << t.length << " Line = " << t.line << " tok = ";
        if (t.type == tok::INVALID_TYPE)
            out << "ERROR !!!";
        else
            out.write(t.start, t.length);
        if (t.type == tok::STRING_LITERAL) out << " EscapeCount = " << t.escapes;
        out << "\n";
        if (t.type == tok::EOF_) break;
        Advance(t);
    }
}

// The tokens point into the given text, so the caller has to keep that text alive as long as they
// are used. A zero-length end token is not added, but an unterminated string or comment is, as an
// EOF_ token covering the rest.
std::vector<ZLexer::Token> SignificantTokens(std::string_view text) {
    ZLexer lexer;
    lexer.put_SqlString(text.data(), text.data() + text.size());
    std::vector<ZLexer::Token> tokens;
    ZLexer::Token t;
    while (!lexer.AtEnd()) {
        lexer.GetNextToken(&t);
        // A token that does not reach past the current place is the zero-length end, for instance
        // at a NUL inside the text. Going on from there would repeat it forever.
        if (t.end <= lexer.get_Current()) break;
        // Comes before the filter, because skipped blanks and comments must still move the place
        // and the line count.
        lexer.Advance(t);
        if (t.type == tok::WS || t.type == tok::SL_COMMENT || t.type == tok::ML_COMMENT) continue;
        tokens.push_back(t);
    }
    return tokens;
}

}  // namespace orx::zsql
