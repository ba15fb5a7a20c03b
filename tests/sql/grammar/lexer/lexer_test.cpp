// The SQL lexer: token kinds, values, positions in both units, lines and
// columns, parentheses, the token stream the parser reads, and its pool.
#include <gtest/gtest.h>

#include <antlr/TokenStreamIOException.hpp>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "sql/grammar/lexer/keyword_table.h"
#include "sql/grammar/lexer/mem_pool.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "zshared/strings/string.h"
#include "zshared/strings/text_conversion.h"

namespace orx::zsql {
namespace {

using Token = ZLexer::Token;

// A token reduced to what the tests compare. The value is a copy, so it stays valid after the
// lexer and its tokens are gone.
struct Seen {
    int type;
    std::string value;
};

// The significant tokens of a text with their values, EOF included.
std::vector<Seen> Lex(std::string const& text) {
    // The order matters: the text is set first, then lexed, and only then is the token list read.
    // GetNormalTokenStr returns the value with quotes and escapes resolved and its length in n, so
    // the copy goes by length and not up to a NUL.
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(text.data(), text.data() + text.size());
    lexer.GetAllTokens();
    std::vector<Seen> out;
    for (Token* t : lexer.get_SignificantTokens()) {
        std::size_t n = 0;
        char const* v = lexer.GetNormalTokenStr(*t, n);
        out.push_back({static_cast<int>(t->type), std::string(v, n)});
    }
    return out;
}

// Turns a token list into one line of text, for example "UINT[12] " for the input 12. Comparing
// these lines checks number, order, types and values together, and a failure prints both lists in
// readable form. The types index the name array unchecked.
std::string Describe(std::vector<Seen> const& tokens) {
    std::string s;
    for (Seen const& t : tokens) s += std::string(kParserTokenNames[t.type]) + "[" + t.value + "] ";
    return s;
}

TEST(Lexer, TokenKindsAndValues) {
    // The texts are C++ literals, so a doubled backslash is one backslash in the SQL. In 'a\nb'
    // the backslash stays, as nothing there is an escape. In 'a\nb''c' the doubled quote is one,
    // so the whole value is rewritten: the backslash before n is dropped as well and the result is
    // anb'c.
    struct Case {
        char const* text;
        std::vector<Seen> tokens;  // EOF left out
    } const cases[] = {
        // words
        {"SELECT a FROM t", {{tok::LITERAL_select, "SELECT"}, {tok::IDENTIFIER, "a"}, {tok::LITERAL_from, "FROM"},
                             {tok::IDENTIFIER, "t"}}},
        {"a$b", {{tok::IDENTIFIER, "a$b"}}},
        {"selec\xC3\xA9", {{tok::IDENTIFIER, "selec\xC3\xA9"}}},  // a Latin word run into a non-ASCII letter
        {"sel@ct", {{tok::IDENTIFIER, "sel@ct"}}},
        {"#temp", {{tok::IDENTIFIER, "#temp"}}},
        {"@@LastErrorNumber", {{tok::IDENTIFIER, "@@LastErrorNumber"}}},
        {"\xD0\x98\xD0\xBC\xD1\x8F", {{tok::IDENTIFIER, "\xD0\x98\xD0\xBC\xD1\x8F"}}},
        {"hour routine x", {{tok::IDENTIFIER, "hour"}, {tok::IDENTIFIER, "routine"}, {tok::IDENTIFIER, "x"}}},
        {"_attach __attach", {{tok::IDENTIFIER, "_attach"}, {tok::LITERAL___attach, "__attach"}}},
        {"ParentDirection", {{tok::LITERAL_ParentDirection, "ParentDirection"}}},
        // quoted identifiers: the quotes are not part of the value and cannot be escaped
        {"\"my table\"", {{tok::IDENTIFIER, "my table"}}},
        {"`select`", {{tok::IDENTIFIER, "select"}}},
        {"\"\"", {{tok::IDENTIFIER, ""}}},
        {"\"a\"\"b\"", {{tok::IDENTIFIER, "a"}, {tok::IDENTIFIER, "b"}}},
        // string literals and their escapes
        {"'abc'", {{tok::STRING_LITERAL, "abc"}}},
        {"''", {{tok::STRING_LITERAL, ""}}},
        {"'it''s'", {{tok::STRING_LITERAL, "it's"}}},
        {"'a\\nb'", {{tok::STRING_LITERAL, "a\\nb"}}},  // no escape: the backslash stays
        {"'a\\nb''c'", {{tok::STRING_LITERAL, "anb'c"}}},  // an escape: every backslash goes
        {"'a\\'b'", {{tok::STRING_LITERAL, "a'b"}}},
        {"'a\\\\'", {{tok::STRING_LITERAL, "a\\"}}},
        {"''''", {{tok::STRING_LITERAL, "'"}}},
        {"'x' 'y'", {{tok::STRING_LITERAL, "x"}, {tok::STRING_LITERAL, "y"}}},
        {"'\xE2\x82\xAC'", {{tok::STRING_LITERAL, "\xE2\x82\xAC"}}},
        // hex strings
        {"x'4142'", {{tok::STRING_LITERAL_HEX, "4142"}}},
        {"X'zz'", {{tok::STRING_LITERAL_HEX, "zz"}}},  // not validated here
        {"x", {{tok::IDENTIFIER, "x"}}},
        {"xy'1'", {{tok::IDENTIFIER, "xy"}, {tok::STRING_LITERAL, "1"}}},
        // numbers
        {"0x1F 0x5 0xaB", {{tok::NUM_HEX, "0x1F"}, {tok::NUM_HEX, "0x5"}, {tok::NUM_HEX, "0xaB"}}},
        // only a lower-case x makes a hexadecimal number
        {"0X1F", {{tok::INVALID_TYPE, "0X1F"}}},
        {"0X", {{tok::INVALID_TYPE, "0X"}}},
        {"0x1FG", {{tok::NUM_HEX, "0x1F"}, {tok::IDENTIFIER, "G"}}},
        {"12", {{tok::UINT, "12"}}},
        {"1.5 .5 2e10 2E+3 7e-1 3.", {{tok::NUM_FLOAT, "1.5"}, {tok::NUM_FLOAT, ".5"}, {tok::NUM_FLOAT, "2e10"},
                                      {tok::NUM_FLOAT, "2E+3"}, {tok::NUM_FLOAT, "7e-1"}, {tok::NUM_FLOAT, "3."}}},
        {"12ab", {{tok::INVALID_TYPE, "12ab"}}},
        {"0x", {{tok::INVALID_TYPE, "0x"}}},
        {"1e", {{tok::INVALID_TYPE, "1e"}}},
        {"12ABC", {{tok::SQLSTATE, "12ABC"}}},
        {"42000", {{tok::UINT, "42000"}}},
        {"22P02", {{tok::INVALID_TYPE, "22P02"}}},
        {"1.5.5", {{tok::NUM_FLOAT, "1.5"}, {tok::NUM_FLOAT, ".5"}}},
        {"1-2", {{tok::UINT, "1"}, {tok::MINUS, "-"}, {tok::UINT, "2"}}},
        // punctuation, longest match first
        {"!= ! && %", {{tok::NOT_EQUALS_OP, "!="}, {tok::LITERAL_not, "!"}, {tok::LITERAL_and, "&&"},
                       {tok::PERCENT, "%"}}},
        {"*=* *= ** *", {{tok::FULL_OUTER_JOIN_OP, "*=*"}, {tok::LEFT_OUTER_JOIN_OP, "*="},
                         {tok::DOUBLE_ASTERISK, "**"}, {tok::ASTERISK, "*"}}},
        {"+ , -> - . /", {{tok::PLUS, "+"}, {tok::COMMA, ","}, {tok::ARROW, "->"}, {tok::MINUS, "-"},
                          {tok::DOT, "."}, {tok::SOLIDUS, "/"}}},
        {":: := : ;", {{tok::DOUBLE_COLON, "::"}, {tok::ASSIGN_OP, ":="}, {tok::COLON, ":"},
                       {tok::SEMICOLON, ";"}}},
        {"<< <= <> < =* = >> >= >", {{tok::SHIFT_LEFT, "<<"}, {tok::LESS_OR_EQUALS_OP, "<="},
                                     {tok::NOT_EQUALS_OP, "<>"}, {tok::LESS_THAN_OP, "<"},
                                     {tok::RIGHT_OUTER_JOIN_OP, "=*"}, {tok::EQUALS_OP, "="},
                                     {tok::SHIFT_RIGHT, ">>"}, {tok::GREATER_OR_EQUALS_OP, ">="},
                                     {tok::GREATER_THAN_OP, ">"}}},
        {"? [ ] || ( )", {{tok::QUESTION_MARK, "?"}, {tok::LEFT_BRACKET, "["}, {tok::RIGHT_BRACKET, "]"},
                          {tok::CONCAT_OP, "||"}, {tok::LEFT_PAREN, "("}, {tok::RIGHT_PAREN, ")"}}},
        {"a:=1", {{tok::IDENTIFIER, "a"}, {tok::ASSIGN_OP, ":="}, {tok::UINT, "1"}}},
        {":1", {{tok::COLON, ":"}, {tok::UINT, "1"}}},
        {"t.f", {{tok::IDENTIFIER, "t"}, {tok::DOT, "."}, {tok::IDENTIFIER, "f"}}},
        // invalid characters: one character each
        {"& | $ { } ~ ^ \\", {{0, "&"}, {0, "|"}, {0, "$"}, {0, "{"}, {0, "}"}, {0, "~"}, {0, "^"}, {0, "\\"}}},
        {"\x01\x7F", {{0, "\x01"}, {0, "\x7F"}}},
        // white space and comments are not significant
        {"a\t\v\f b", {{tok::IDENTIFIER, "a"}, {tok::IDENTIFIER, "b"}}},
        {"a -- note\nb // more\r\nc /* x\ny */ d", {{tok::IDENTIFIER, "a"}, {tok::IDENTIFIER, "b"},
                                                     {tok::IDENTIFIER, "c"}, {tok::IDENTIFIER, "d"}}},
        {"a /* /* */ b", {{tok::IDENTIFIER, "a"}, {tok::IDENTIFIER, "b"}}},  // comments do not nest
        {"a --", {{tok::IDENTIFIER, "a"}}},
        {"", {}},
        {"   ", {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<Seen> got = Lex(c.text);
        // back() and pop_back() are undefined on an empty vector, so this check has to be fatal.
        // Even the empty text must yield one token, the EOF with an empty value, which is removed
        // before the comparison.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().type, tok::EOF_);
        EXPECT_EQ(got.back().value, "");
        got.pop_back();
        std::vector<Seen> const& want = c.tokens;
        EXPECT_EQ(Describe(got), Describe(want));
    }
}

// Capitals go on the even positions, so select becomes SeLeCt and __attach becomes __AtTaCh. This
// proves the folding works per character and not just for words written wholly in one case.
TEST(Lexer, EveryKeywordInAnyCaseIsItsOwnTokenType) {
    for (std::uint32_t i = 0; i < NumScanKeywords; ++i) {
        ScanKeyword const& k = ScanKeywords_ZDB[i];
        std::string mixed = k.keyword;
        for (std::size_t j = 0; j < mixed.size(); j += 2)
            mixed[j] = static_cast<char>(std::toupper(static_cast<unsigned char>(mixed[j])));
        // Three tokens are expected: the keyword, an identifier, and EOF. The second word is the
        // keyword with an x added, which must not be cut after the keyword part. This holds as
        // long as no keyword equals another one plus x.
        std::vector<Seen> got = Lex(mixed + " " + k.keyword + "x");
        ASSERT_EQ(got.size(), 3u) << k.keyword;
        EXPECT_EQ(got[0].type, k.tokenType) << k.keyword;
        EXPECT_EQ(got[1].type, tok::IDENTIFIER) << k.keyword;
    }
}

TEST(Lexer, UnterminatedConstructsBecomeOneEofCoveringTheRest) {
    // Each text starts with a complete identifier, so the unfinished part is always the second
    // token. The last two look closed but are not: in 'it'' the final two quotes are an escaped
    // quote, and in 'a\' the backslash escapes the last one.
    char const* const texts[] = {"a 'abc", "a /* x", "a \"abc", "a `abc", "a x'41", "a 'it''", "a 'a\\'"};
    for (char const* text : texts) {
        SCOPED_TRACE(text);
        ZLexerWithAllocator lexer;
        std::string s = text;
        lexer.put_SqlString(s.data(), s.data() + s.size());
        lexer.GetAllTokens();
        auto const& sig = lexer.get_SignificantTokens();
        ASSERT_EQ(sig.size(), 2u);
        EXPECT_EQ(sig[1]->type, static_cast<std::uint32_t>(tok::EOF_));
        EXPECT_EQ(sig[1]->end, s.data() + s.size());
        // A length above zero tells this EOF from the one after a complete text, which is empty:
        // its position and afterLast are equal.
        EXPECT_GT(sig[1]->length, 0u);
    }
}

TEST(Lexer, ANulByteEndsTheText) {
    // The explicit length keeps the NUL and the b behind it in the string; without it the
    // constructor would stop at the NUL. The result is a and EOF, so b is not lexed, and the
    // second text shows the same for a NUL inside a comment.
    std::string s("a\0b", 3);
    std::vector<Seen> got = Lex(s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].type, tok::EOF_);
    std::string comment("a --x\0b", 7);
    got = Lex(comment);
    ASSERT_EQ(got.size(), 2u);
}

// Positions and lines of the significant tokens.
struct Place {
    // Positions count from 1 and afterLast is one past the end, so afterLast - position is the
    // token's length. These two and the column are in UTF-16 units, while bytePosition counts
    // UTF-8 bytes. Tests fill this struct by position, so the order of the fields matters.
    std::uint32_t position, afterLast, bytePosition, line, column;
    bool operator==(Place const&) const = default;
};

// Runs the lexer in the same order as Lex but keeps places and not values. The closing EOF is
// included, so a list has one entry more than the text has visible tokens.
std::vector<Place> Places(std::string const& text) {
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(text.data(), text.data() + text.size());
    lexer.GetAllTokens();
    std::vector<Place> out;
    for (Token* t : lexer.get_SignificantTokens())
        out.push_back({t->position, t->afterLast, t->bytePosition, t->line, t->column});
    return out;
}

// SELECT covers 1 to 6 and has afterLast 7. EOF stands at 16, one past the 15 characters, with no
// width. In x'41' the literal runs from 2 to 6 because its quotes count towards its extent,
// although they are not part of its value.
TEST(Lexer, AsciiPositionsAreByteOffsetsFromOne) {
    EXPECT_EQ(Places("SELECT a FROM t"),
              (std::vector<Place>{{1, 7, 1, 1, 1}, {8, 9, 8, 1, 8}, {10, 14, 10, 1, 10}, {15, 16, 15, 1, 15},
                                  {16, 16, 16, 1, 16}}));
    // The letter of a hex string belongs to no token.
    EXPECT_EQ(Places("x'41'"), (std::vector<Place>{{2, 6, 2, 1, 2}, {6, 6, 6, 1, 6}}));
}

TEST(Lexer, LinesCountEveryBreakAlsoInsideCommentsLiteralsAndNames) {
    std::string text = "a\n'x\ny' /*\r\n*/ b\r\"q\nr\" --c\nd\r\n\re";
    std::vector<Place> p = Places(text);
    ASSERT_EQ(p.size(), 7u);
    std::uint32_t lines[] = {1, 2, 4, 5, 7, 9, 9};
    std::uint32_t columns[] = {1, 1, 4, 1, 1, 1, 2};
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(p[i].line, lines[i]) << i;
        EXPECT_EQ(p[i].column, columns[i]) << i;
    }
}

// A random script of identifiers, literals, comments and punctuation, in
// UTF-16, with characters of 1 to 4 UTF-8 bytes everywhere.
std::u16string RandomScript(std::mt19937& rng) {
    // These letters take one to three UTF-8 bytes and one UTF-16 unit each. The emoji takes four
    // bytes and two units, so it cannot be a single char16_t and is kept as a string.
    static char16_t const letters[] = {u'a', u'Z', u'\u00E9', u'\u0416', u'\u4E2D', u'\u20AC'};
    static std::u16string const emoji = u"\U0001F600";
    auto word = [&] {
        // The first letter is always a to z, so a word starts as an identifier or keyword; zero to
        // four further characters follow.
        std::u16string w(1, u'a' + static_cast<char16_t>(rng() % 26));
        for (int n = static_cast<int>(rng() % 5); n > 0; --n) {
            if (rng() % 4 == 0)
                w += emoji;
            else
                w += letters[rng() % std::size(letters)];
        }
        return w;
    };
    std::u16string s;
    for (int i = static_cast<int>(20 + rng() % 40); i > 0; --i) {
        switch (rng() % 8) {
            // Each literal contains a doubled quote, so the positions are also tested where the
            // value is shorter than the source text.
            case 0: s += u"'" + word() + u"''" + word() + u"'"; break;
            case 1: s += u"\"" + word() + u" " + word() + u"\""; break;
            case 2: s += u"/* " + word() + u"\n" + emoji + u" */"; break;
            case 3: s += u"-- " + word() + u"\n"; break;
            case 4: s += u"12.5"; break;
            case 5: s += u"(,);"; break;
            default: s += word(); break;
        }
        // The separator keeps neighbouring pieces apart: without it 12.5 could run into the next
        // word, or two literals could join through a doubled quote. About one in three is \r\n,
        // which adds a two-character line break.
        s += (rng() % 3 == 0) ? u"\r\n" : u" ";
    }
    return s;
}

// Compares the lexer's UTF-16 positions with an independent source, the UTF-16 text from which the
// UTF-8 input was made. The seed is printed on failure, so a bad script can be generated again.
TEST(Lexer, Utf16PositionsCutTheUtf16TextAtEachTokenManySeeds) {
    for (std::uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 rng(seed);
        std::u16string text16 = RandomScript(rng);
        // Declared before the lexer because the tokens point into this buffer; the byte check
        // below subtracts its begin() from t->start.
        StFromUTF16 utf8(text16.data(), static_cast<int>(text16.size()));
        ZLexerWithAllocator lexer;
        lexer.put_SqlString(utf8.begin(), utf8.end());
        lexer.GetAllTokens();
        for (Token* t : lexer.get_AllTokens()) {
            // Checked first, because substr throws when its start lies beyond the end of the
            // string. Positions count from 1, hence the - 1 here and in substr.
            ASSERT_LE(t->afterLast - 1, text16.size()) << seed;
            // The UTF-16 units between the positions are exactly the token's bytes.
            std::u16string piece = text16.substr(t->position - 1, t->afterLast - t->position);
            // The piece is converted back and compared with the token's length bytes. A position
            // that is off by a unit, or that splits a surrogate pair, gives different bytes.
            StFromUTF16 back(piece.data(), static_cast<int>(piece.size()));
            ASSERT_EQ(std::string(back.begin(), back.end()), std::string(t->start, t->length)) << "seed " << seed;
            ASSERT_EQ(t->bytePosition - 1, static_cast<std::uint32_t>(t->start - utf8.begin()));
        }
    }
}

TEST(Lexer, NonAsciiTextKeepsLaterTokensInPlace) {
    // One character of each UTF-8 length before the same statement.
    struct Case {
        char16_t const* prefix;
        std::uint32_t units;
        std::uint32_t bytes;
    } const cases[] = {{u"a", 1, 1}, {u"\u00E9", 1, 2}, {u"\u4E2D", 1, 3}, {u"\U0001F600", 2, 4}};
    for (Case const& c : cases) {
        // The character stands both in a skipped comment and inside a literal, so an error in
        // counting either shows in the tokens after it.
        std::u16string text = std::u16string(u"-- ") + c.prefix + u"\nSELECT '" + c.prefix + u"' ;";
        StFromUTF16 utf8(text.data(), static_cast<int>(text.size()));
        std::vector<Place> p = Places(std::string(utf8.begin(), utf8.end()));
        ASSERT_EQ(p.size(), 4u);
        EXPECT_EQ(p[0].position, 5 + c.units);  // SELECT
        EXPECT_EQ(p[0].bytePosition, 5 + c.bytes);
        EXPECT_EQ(p[1].afterLast - p[1].position, 2 + c.units);  // the literal
        EXPECT_EQ(p[2].position, 5 + c.units + 7 + 2 + c.units + 1);  // ";"
        // The column counts UTF-16 units from the start of the line: SELECT and a blank take 7,
        // the literal 2 + units, and the blank after it 1. For the emoji the semicolon is thus at
        // column 13.
        EXPECT_EQ(p[2].column, 7 + 2 + c.units + 2);
        EXPECT_EQ(p[2].line, 2u);
    }
}

// What the parser receives.
std::vector<Seen> Stream(std::string const& text) {
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    std::vector<Seen> out;
    while (true) {
        antlr::RefToken t = lexer.nextToken();
        out.push_back({t->getType(), t->getText()});
        if (t->getType() == tok::EOF_) break;
    }
    return out;
}

// A pair is hidden when all it encloses is another pair, so ((a)) keeps one pair. In ((a),(b)) and
// ((a)+1) the outer pair encloses more than that and stays. Unmatched parentheses are passed on as
// written, and pairs after them are still reduced.
TEST(Lexer, RedundantParenthesesAreHiddenFromTheParser) {
    struct Case {
        char const* text;
        char const* seen;
    } const cases[] = {
        {"((a))", "'('[(] identifier[a] ')'[)] "},
        {"(((a)))", "'('[(] identifier[a] ')'[)] "},
        {"f((a))", "identifier[f] '('[(] identifier[a] ')'[)] "},
        {"((a),(b))", "'('[(] '('[(] identifier[a] ')'[)] ','[,] '('[(] identifier[b] ')'[)] ')'[)] "},
        {"((a)+1)", "'('[(] '('[(] identifier[a] ')'[)] '+'[+] UINT[1] ')'[)] "},
        {"(()) ", "'('[(] ')'[)] "},
        {"((a)", "'('[(] '('[(] identifier[a] ')'[)] "},  // never closed: nothing hidden
        {"a))((b))", "identifier[a] ')'[)] ')'[)] '('[(] identifier[b] ')'[)] "},
    };
    for (Case const& c : cases) {
        std::vector<Seen> got = Stream(c.text);
        got.pop_back();
        EXPECT_EQ(Describe(got), c.seen) << c.text;
    }
}

// The partner and list indexes count from 1, with 0 for no partner, hence each - 1 below. For (b),
// the open parenthesis has partnerOfOpen 5, as its partner is the fifth significant token, and
// listIndexOfClose 3, as that partner is third in the list of parentheses.
TEST(Lexer, PartnersOfMatchedParenthesesPointAtEachOther) {
    std::string text = "(a (b) ((c)) ) ) (";
    ZLexerWithAllocator lexer;
    lexer.put_SqlString(text.data(), text.data() + text.size());
    lexer.GetAllTokens();
    auto const& sig = lexer.get_SignificantTokens();
    auto const& parens = lexer.get_Parentheses();
    ASSERT_EQ(parens.size(), 10u);
    for (std::size_t i = 0; i < parens.size(); ++i) {
        Token* t = parens[i];
        // Only a matched open parenthesis is followed; with partner 0 the subtraction would give
        // an index far out of range.
        if (t->type == tok::LEFT_PAREN && t->partnerOfOpen) {
            Token* close = sig[t->partnerOfOpen - 1];
            EXPECT_EQ(close->partnerOfClose, t->significantIndex);
            EXPECT_EQ(parens[t->listIndexOfClose - 1], close);
            EXPECT_EQ(parens[close->listIndexOfOpen - 1], t);
        }
    }
    EXPECT_EQ(parens[8]->partnerOfClose, 0u);  // the second ")" of ") )" has no "("
    EXPECT_EQ(parens[9]->partnerOfOpen, 0u);
    // Just the last "(" is still open. The ")" without a partner did not lower the depth, or the
    // result would not be 1.
    EXPECT_EQ(lexer.get_Depth(), 1u);
    int hidden = 0;
    // Hidden tokens stay in the significant list and are only marked with skip, so indexes into
    // that list remain valid.
    for (Token* t : sig) hidden += t->skip;
    EXPECT_EQ(hidden, 2);  // the outer pair of ((c))
}

// Of 100,000 pairs, 99,999 are hidden, which leaves "(", x, ")" and EOF. Matching or skipping by
// one recursive call per level could exhaust the stack at this depth.
TEST(Lexer, DeepNestingIsMatchedAndHiddenDownToOnePair) {
    constexpr int kDepth = 100000;
    std::string text(kDepth, '(');
    text += "x";
    text += std::string(kDepth, ')');
    std::vector<Seen> got = Stream(text);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[1].value, "x");
}

// The literal has two quotes, a character of 1 unit and 2 bytes, and one of 2 units and 4 bytes.
// It is therefore 5 units long (8 to 13) but 8 bytes (8 to 16), and the two counts differ by 3 for
// the tokens after it.
TEST(Lexer, TokensCarryBothPositionsToTheParser) {
    std::u16string text16 = u"SELECT '\u00E9\U0001F600' ;\nx";
    StFromUTF16 utf8(text16.data(), static_cast<int>(text16.size()));
    ZLexerToAntlr lexer(utf8.begin(), utf8.end());
    struct Want {
        int type;
        std::uint32_t position, afterLast, byte, afterByte;
        int line, column;
        bool delimited;
    } const want[] = {
        {tok::LITERAL_select, 1, 7, 1, 7, 1, 1, false},
        {tok::STRING_LITERAL, 8, 13, 8, 16, 1, 8, true},
        {tok::SEMICOLON, 14, 15, 17, 18, 1, 14, false},
        {tok::IDENTIFIER, 16, 17, 19, 20, 2, 1, false},
        {tok::EOF_, 17, 17, 20, 20, 2, 2, false},
    };
    for (Want const& w : want) {
        antlr::RefToken t = lexer.nextToken();
        // z is a plain pointer to the token that t holds by reference count, so it must not be
        // used after t is gone.
        ZToken const* z = AsZToken(t);
        ASSERT_NE(z, nullptr);
        SCOPED_TRACE(kParserTokenNames[w.type]);
        EXPECT_EQ(t->getType(), w.type);
        EXPECT_EQ(z->getPosition(), w.position);
        EXPECT_EQ(z->getAfterLastChar(), w.afterLast);
        EXPECT_EQ(z->getBytePosition(), w.byte);
        EXPECT_EQ(z->getAfterLastByte(), w.afterByte);
        EXPECT_EQ(t->getLine(), w.line);
        EXPECT_EQ(t->getColumn(), w.column);
        EXPECT_EQ(z->isDelimited(), w.delimited);
    }
    // Past the end the stream keeps answering EOF with the text "EOF".
    antlr::RefToken again = lexer.nextToken();
    EXPECT_EQ(again->getType(), tok::EOF_);
    EXPECT_EQ(again->getText(), "EOF");
    EXPECT_EQ(AsZToken(again)->getAfterLastByte(), 20u);
}

// The null end means the text runs to its terminating NUL. Good tokens may come before the bad
// one, so the loop reads on until nextToken throws. ADD_FAILURE does not leave the test, so the
// remaining texts are still tried.
TEST(Lexer, AnInvalidTokenFailsTheStreamWithAnEmptyMessage) {
    for (char const* text : {"a {", "SELECT $", "12ab", "a & b", "~"}) {
        ZLexerToAntlr lexer(text, nullptr);
        try {
            while (lexer.nextToken()->getType() != tok::EOF_) {
            }
            ADD_FAILURE() << text << " reached EOF";
        } catch (antlr::TokenStreamIOException const& e) {
            EXPECT_EQ(e.getMessage(), "") << text;
        }
    }
}

// The offset counts bytes from 0, unlike token positions, which start at 1. The first semicolon is
// byte 8 and ends at offset 9, so rollBack(9) goes on with the INSERT at byte 10, although tokens
// beyond it were already read. Rolling back also works after EOF has been delivered.
TEST(Lexer, RollBackResumesAfterTheLastTokenBeforeAnOffset) {
    std::string text = "INSERT a; INSERT b; SELECT c;";
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    for (int i = 0; i < 5; ++i) lexer.nextToken();  // INSERT a ; INSERT b: one statement and lookahead
    lexer.rollBack(9);  // the second statement begins at byte offset 9 (the blank after ";")
    EXPECT_EQ(lexer.nextToken()->getText(), "INSERT");
    EXPECT_EQ(lexer.nextToken()->getText(), "b");
    for (int i = 0; i < 6; ++i) lexer.nextToken();  // past EOF
    lexer.rollBack(19);
    EXPECT_EQ(lexer.nextToken()->getText(), "SELECT");
    lexer.rollBack(0);
    EXPECT_EQ(lexer.nextToken()->getText(), "INSERT");
    // The same lexer over a new text starts afresh.
    lexer.reset("b", nullptr);
    EXPECT_EQ(lexer.nextToken()->getText(), "b");
}

// The 51 blocks of 100 bytes exceed one chunk of 1024, so more chunks are taken, and 5000 bytes do
// not fit a usual chunk at all. reset() keeps a chunk for reuse, while reset(true) gives up the
// last one too; the pool can still allocate afterwards.
TEST(MemPool, ResetKeepsOneChunkAndLargeRequestsGetTheirOwn) {
    MemPool pool(1024);
    void* first = pool.allocate(100);
    EXPECT_EQ(pool.get_ChunkCount(), 1u);
    for (int i = 0; i < 50; ++i) pool.allocate(100);
    EXPECT_GT(pool.get_ChunkCount(), 1u);
    char* big = static_cast<char*>(pool.allocate(5000));
    for (int i = 0; i < 5000; ++i) EXPECT_EQ(big[i], 0);
    pool.reset();
    EXPECT_EQ(pool.get_ChunkCount(), 1u);
    pool.reset(true);
    EXPECT_EQ(pool.get_ChunkCount(), 0u);
    void* again = pool.allocate(8);
    EXPECT_NE(again, nullptr);
    (void)first;
    // Blocks are aligned for any object and do not overlap.
    MemPool p2;
    // Three bytes are asked for so that the second block would be misaligned if the pool simply
    // advanced by the requested size.
    char* a = static_cast<char*>(p2.allocate(3));
    char* b = static_cast<char*>(p2.allocate(3));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % alignof(std::max_align_t), 0u);
    EXPECT_GE(b - a, 3);
}

// After the first trim one chunk is left, and the request for 5000 bytes adds its own. The second
// trim leaves none, so the older chunk goes along with the large one, and the next allocation has
// to start a new chunk.
TEST(MemPool, TrimKeepsOneChunkOfTheUsualSizeOnly) {
    MemPool pool(1024);
    for (int i = 0; i < 50; ++i) pool.allocate(100);
    pool.trim();
    EXPECT_EQ(pool.get_ChunkCount(), 1u);
    // A large request's own chunk is the newest: it goes, not kept for
    // the next text.
    pool.allocate(5000);
    pool.trim();
    EXPECT_EQ(pool.get_ChunkCount(), 0u);
    EXPECT_NE(pool.allocate(8), nullptr);
    EXPECT_EQ(pool.get_ChunkCount(), 1u);
}

TEST(MemPool, RawBlocksPackTightlyAndNewChunksStillHandOutZeroedBlocks) {
    // Raw blocks (the tokens) follow one another at their own alignment.
    MemPool pool(1024);
    // 88 is a multiple of 8, so the second block needs no padding and starts exactly 88 bytes
    // after the first.
    char* a = static_cast<char*>(pool.allocateRaw(88, 8));
    char* b = static_cast<char*>(pool.allocateRaw(88, 8));
    EXPECT_EQ(b - a, 88);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
    // A zero-filled block after raw ones is aligned for any object.
    char* c = static_cast<char*>(pool.allocate(5));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % alignof(std::max_align_t), 0u);
    EXPECT_GE(c - b, 88);
    // Memory given back and taken again is dirty; a new chunk's blocks are
    // zero-filled all the same, raw ones before them or not.
    for (int round = 0; round < 3; ++round) {
        // Fills a block with a nonzero byte and gives its chunk back, so that the allocator may
        // return the same dirty memory for the next one. In round 1 a raw block comes first in the
        // new chunk, so the zero-filled block starts in its middle; 16 + 600 bytes still fit in
        // 1024.
        std::memset(pool.allocateRaw(900, 8), 0xAB, 900);
        pool.reset(true);
        if (round == 1) pool.allocateRaw(16, 8);
        char* fresh = static_cast<char*>(pool.allocate(600));
        for (int i = 0; i < 600; ++i) ASSERT_EQ(fresh[i], 0) << "round " << round << " byte " << i;
        pool.reset(true);
    }
}

// The "{" is an invalid token, which would make nextToken throw; the listing marks it with "ERROR
// !!!" and goes on. The doubled quote in 'it''s' accounts for the escape count of 1.
TEST(Lexer, DiagnosticListingsNameEveryToken) {
    std::string text = "SELECT 'it''s', { FROM t";
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    std::ostringstream out;
    lexer.PrintAllTokens(out);
    std::string s = out.str();
    EXPECT_NE(s.find(std::string(54, '=')), std::string::npos);
    EXPECT_NE(s.find("All Tokens:"), std::string::npos);
    EXPECT_NE(s.find("Keyword Tokens:"), std::string::npos);
    EXPECT_NE(s.find("ERROR !!!"), std::string::npos);
    EXPECT_NE(s.find("EscapeCount = 1"), std::string::npos);
    ZLexer plain;
    plain.put_SqlString(text.data(), text.data() + text.size());
    std::ostringstream out2;
    // Given a stream, GetAllTokens writes its own listing while it lexes. Token types appear there
    // as numbers, so the expected text is built from the constant.
    plain.GetAllTokens(out2);
    EXPECT_NE(out2.str().find("isKeyWord = 1 tokType = " + std::to_string(tok::LITERAL_select)), std::string::npos);
}

}  // namespace
}  // namespace orx::zsql
