// ZLexer: the hand-written, table-driven scanner of SQL text. It reads UTF-8
// text one token at a time: white space and comments, words (keywords through
// the keyword table, identifiers), quoted identifiers, string and hex string
// literals, numbers and punctuation.
//
// Positions. Every token carries two positions, both counted from 1: in
// UTF-16 units (a 1- to 3-byte UTF-8 sequence is one unit, a 4-byte one two)
// and in bytes. The statement run cuts the UTF-16 text of a script by the
// first, the dump loader cuts its UTF-8 chunks by the second, so neither is
// ever thrown off by non-ASCII names, literals or comments. Columns count
// UTF-16 units from the start of the line.
//
// The text is [begin, end); a NUL byte where a token would start ends it.
// Nothing is read outside the range, so a chunk of a larger text can be
// scanned in place. A lexer is used by one thread at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string_view>
#include <vector>

#include "sql/grammar/lexer/keyword_table.h"
#include "zshared/containers/noncopyable.h"

namespace orx::zsql {

class ZLexer : noncopyable {
public:
    // Every token of a text is kept by the whole-text lexer, so the record
    // is kept small: the flags and the type share one word.
    struct Token {
        std::uint8_t skip;  // hidden from the parser (a redundant pair of parentheses)
        std::uint8_t delimited;  // a delimiter at each end that is not part of the value
        std::uint16_t type;  // token type (tok::...); 0 for an invalid token
        std::uint32_t length;  // bytes
        std::uint32_t position;  // first character, UTF-16 units from 1
        std::uint32_t afterLast;  // just after the last character, UTF-16 units from 1
        std::uint32_t bytePosition;  // first byte, from 1
        std::uint32_t line;  // from 1
        std::uint32_t column;  // UTF-16 units from the start of the line, from 1
        std::uint32_t escapes;  // escape sequences of a string literal
        std::uint32_t significantIndex;  // among the tokens that are not white space or comments, from 1
        std::uint32_t partnerOfClose;  // for ")": significant index of its "("
        std::uint32_t partnerOfOpen;  // for "(": significant index of its ")"
        std::uint32_t listIndexOfOpen;  // for ")": index of its "(" among the parentheses, from 1
        std::uint32_t listIndexOfClose;  // for "(": index of its ")" among the parentheses, from 1
        std::uint32_t unescapedLength;
        char const* start;
        char const* end;
        ScanKeyword const* keyword;  // the keyword's entry, null for other tokens
        char const* unescaped;  // value of a string literal with escapes, once asked for

        std::uint32_t get_AfterLastByte() const noexcept { return bytePosition + length; }
    };

    ZLexer();
    virtual ~ZLexer() = default;

    // Scans [begin, end); a null end means up to the terminating zero.
    void put_SqlString(char const* begin, char const* end);

    // Fills the token at the current place without moving on.
    void GetNextToken(Token* token) const;

    // Moves the current place to the token's end, counting the lines and
    // UTF-16 units on the way, and sets the token's afterLast.
    void Advance(Token& token) noexcept {
        char const* to = token.end < mEnd ? token.end : mEnd;
        char const* p = mCurrent;
        std::size_t n = static_cast<std::size_t>(to - p);
        // ASCII without line breaks (most tokens) is one unit a byte. A
        // token of up to eight bytes is tested in one word read from the text.
        if constexpr (std::endian::native == std::endian::little) {
            if (n <= 8 && mEnd - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, sizeof w);
                std::uint64_t inToken = n == 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * n)) - 1;
                if (!(NotPlainBytes(w) & inToken)) {
                    mUnits += static_cast<std::uint32_t>(n);
                    mCurrent = to;
                    token.afterLast = mUnits + 1;
                    return;
                }
            }
        }
        CountUnitsAndLines(p, to);
        mCurrent = to;
        token.afterLast = mUnits + 1;
    }

    bool AtEnd() const noexcept { return mCurrent >= mEnd; }
    char const* get_TextBegin() const noexcept { return mBegin; }
    char const* get_TextEnd() const noexcept { return mEnd; }
    char const* get_Current() const noexcept { return mCurrent; }
    // UTF-16 position (from 1) of the current place.
    std::uint32_t get_CurrentPosition() const noexcept { return mUnits + 1; }

    // Diagnostic: one line per token of the text (written to the stream).
    virtual void GetAllTokens(std::ostream& out);

protected:
    LexerKeyWords const& mKeywords;
    char const* mBegin = nullptr;
    char const* mEnd = nullptr;
    char const* mCurrent = nullptr;
    std::uint32_t mUnits = 0;  // UTF-16 units before the current place
    std::uint32_t mLine = 1;
    std::uint32_t mLineStartUnits = 0;  // UTF-16 units before the current line

private:
    // Each scanner gets the first byte p (< mEnd) and answers the token's
    // type and end.
    void ScanLineComment(char const* p, Token& t) const;
    void ScanBlockComment(char const* p, Token& t) const;
    void ScanWord(char const* p, Token& t) const;
    void ScanNumber(char const* p, Token& t) const;
    void ScanStringLiteral(char const* p, Token& t) const;
    void ScanQuoted(char const* p, char quote, std::uint32_t type, Token& t) const;
    void ScanPunctuation(char const* p, Token& t) const;
    char const* SkipIdentifierChars(char const* p) const noexcept;
    // Advance's count over [p, to) of UTF-16 units and line breaks.
    void CountUnitsAndLines(char const* p, char const* to) noexcept;

    // The top bit of each byte of w that is not ASCII or is a line break
    // (a byte above such a byte may be marked too).
    static std::uint64_t NotPlainBytes(std::uint64_t w) noexcept {
        constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
        auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
        return (w & kHigh) | zeroBytes(w ^ (kOnes * '\n')) | zeroBytes(w ^ (kOnes * '\r'));
    }
};

// The tokens of the text but white space and comments, in order; they
// point into the text, which must outlive them.
std::vector<ZLexer::Token> SignificantTokens(std::string_view text);

}  // namespace orx::zsql
