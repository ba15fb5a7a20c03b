// The keyword table, its index and the token vocabulary they share.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "kernel/errors/exceptions.h"
#include "sql/grammar/lexer/keyword_table.h"
#include "sql/grammar/token_types.h"

namespace orx::zsql {
namespace {

// Indexes the name array with no range check, so the type must lie between 0 and kParserTokenCount
// - 1. The keyword test passes types it has just read from the table.
std::string Display(int type) { return kParserTokenNames[type]; }

// The strict strcmp order between neighbours proves two things at once: the table is sorted, and
// no word appears twice. The order is by byte, which puts "_" (0x5F) ahead of the lower-case
// letters (0x61 on) and makes "__attach" the first entry.
TEST(KeywordTable, HoldsTheDialectsWordsSortedOnceEachWithTypesOfTheirOwn) {
    ASSERT_EQ(NumScanKeywords, 482u);
    std::set<int> types;
    for (std::uint32_t i = 0; i < NumScanKeywords; ++i) {
        ScanKeyword const& k = ScanKeywords_ZDB[i];
        SCOPED_TRACE(k.keyword);
        EXPECT_EQ(k.length, std::strlen(k.keyword));
        EXPECT_EQ(k.reserved, 0u);
        if (i > 0) {
            EXPECT_LT(std::strcmp(ScanKeywords_ZDB[i - 1].keyword, k.keyword), 0);
        }
        // The range 176 to 704 has 529 numbers for 482 keywords, so it is not dense: IDENTIFIER
        // (182) and UINT (248), for example, lie inside it. The set catches a type given to two
        // words, because insert then returns false in second.
        EXPECT_GE(k.tokenType, 176);
        EXPECT_LE(k.tokenType, 704);
        EXPECT_TRUE(types.insert(k.tokenType).second);
        // The type's display name is the keyword in double quotes.
        std::string shown = Display(k.tokenType);
        // In these three entries the table's spelling differs from the display name. Lookups go by
        // the table's spelling, so a display name cannot stand in for the keyword.
        if (std::string(k.keyword) == "parentdirection")
            EXPECT_EQ(shown, "\"ParentDirection\"");
        else if (std::string(k.keyword) == "childdirection")
            EXPECT_EQ(shown, "\"ChildDirection\"");
        else if (std::string(k.keyword) == "character_length")
            EXPECT_EQ(shown, "\"chararacter_length\"");  // the grammar's old name of the word
        else
            EXPECT_EQ(shown, "\"" + std::string(k.keyword) + "\"");
    }
    EXPECT_STREQ(ScanKeywords_ZDB[0].keyword, "__attach");
    EXPECT_STREQ(ScanKeywords_ZDB[NumScanKeywords - 1].keyword, "zone");
}

// Two calls must return the same object, so the index is shared and not rebuilt for each caller.
// The counts change with the table: a word longer than 17 characters, or one starting with q or y,
// alters the expected numbers here.
TEST(KeywordTable, IndexHasOneBucketPerFirstCharacter) {
    LexerKeyWords const& kw = MakeLexerKeywords_ZDB();
    EXPECT_EQ(&kw, &MakeLexerKeywords_ZDB());
    EXPECT_EQ(kw.get_EntryCount(), 482u);
    EXPECT_EQ(kw.get_Longest(), 17u);  // current_timestamp
    EXPECT_EQ(kw.get_BucketCount(), 25u);  // "_" and every letter but q and y
}

TEST(KeywordTable, LookupsFoldAsciiCapitalsOnly) {
    LexerKeyWords const& kw = MakeLexerKeywords_ZDB();
    // Words are measured with strlen, so a case cannot hold a NUL byte. The empty word is passed
    // as two equal pointers and must give null.
    struct Case {
        char const* word;
        char const* found;  // null: no keyword
    } const cases[] = {
        {"SELECT", "select"},
        {"Select", "select"},
        {"select", "select"},
        {"s\xC3\xA9lect", nullptr},  // a non-ASCII letter in place of one
        {"SELECT\xC3\x89", nullptr},
        {"__attach", "__attach"},
        {"_attach", nullptr},
        {"__USER", "__user"},
        {"character_length", "character_length"},
        {"CHARACTER_LENGTH", "character_length"},
        {"chararacter_length", nullptr},  // 18 characters: longer than every keyword
        {"hour", nullptr},
        {"routine", nullptr},
        {"x", nullptr},
        {"asymmetric", nullptr},
        {"attribute", nullptr},
        {"overriding", nullptr},
        {"simple", nullptr},
        {"zerrors", "zerrors"},
        {"zidents", "zidents"},
        {"zkeywords", "zkeywords"},
        {"ParentDirection", "parentdirection"},
        {"CHILDDIRECTION", "childdirection"},
        {"position_regex", "position_regex"},  // 14 characters
        {"chararacter_lengths", nullptr},      // 19 characters: never compared
        {"", nullptr},
        {"1", nullptr},
        {"\xFF", nullptr},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.word);
        ScanKeyword const* e = kw.ScanKeywordLookup(c.word, c.word + std::strlen(c.word));
        if (!c.found) {
            EXPECT_EQ(e, nullptr);
        } else {
            // The fatal assertion comes first because the next line dereferences the entry.
            ASSERT_NE(e, nullptr);
            EXPECT_STREQ(e->keyword, c.found);
        }
    }
}

// Comparing with &k checks identity and not just spelling: the lookup has to return the table's
// own entry. Each word is tried as stored and in capitals, which covers the edges of the buckets
// without naming them.
TEST(KeywordTable, EveryEntryIsFoundAlsoFirstAndLastOfEachBucket) {
    LexerKeyWords const& kw = MakeLexerKeywords_ZDB();
    for (std::uint32_t i = 0; i < NumScanKeywords; ++i) {
        ScanKeyword const& k = ScanKeywords_ZDB[i];
        std::string upper = k.keyword;
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values other than EOF, and plain char may be signed.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The word's end is given by pointer. In the shortened lookup below, the dropped letter
        // still follows in memory, so "ad" cut from "add" must not match "add": the lookup has to
        // stop at the end pointer and not at the NUL.
        EXPECT_EQ(kw.ScanKeywordLookup(k.keyword, k.keyword + k.length), &k) << k.keyword;
        EXPECT_EQ(kw.ScanKeywordLookup(upper.data(), upper.data() + upper.size()), &k) << upper;
        // One character more or less finds something else or nothing.
        EXPECT_NE(kw.ScanKeywordLookup(k.keyword, k.keyword + k.length - 1), &k);
    }
}

TEST(KeywordTable, AKeywordOf32CharactersStopsTheIndex) {
    // The alphabet's 26 letters plus "abcdef" make 32. Starting one character later gives the
    // 31-character word used further down, so the two tables test both sides of the limit.
    static char const longWord[] = "abcdefghijklmnopqrstuvwxyzabcdef";  // 32
    ScanKeyword const table[] = {{"add", 3, 505, 0}, {longWord, 32, 506, 0}};
    // FAIL() returns from the test if the constructor does not throw. An exception of another type
    // is not caught here and fails the test as well.
    try {
        LexerKeyWords kw(table, 2);
        FAIL() << "the index was built";
    } catch (xInternalError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x71000u);
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(),
                  "Found token with length > 32 char. The size of NAMEDATALEN variable must be extended.");
    }
    // With 31 characters the index is built, and the lookup returns &shorter[1], a pointer into
    // the array given to the constructor. Such a table must therefore outlive the entries taken
    // from the index.
    ScanKeyword const shorter[] = {{"add", 3, 505, 0}, {longWord + 1, 31, 506, 0}};
    LexerKeyWords kw(shorter, 2);
    EXPECT_EQ(kw.get_Longest(), 31u);
    EXPECT_EQ(kw.ScanKeywordLookup(longWord + 1, longWord + 32), &shorter[1]);
}

// Parser types run from 0 to 716, with EXPONENT the last. The tree vocabulary repeats these names
// at the same numbers and adds CONST_BIT as 717, so a type means the same token in both.
TEST(TokenVocabulary, NumbersAndDisplayNamesAreFixed) {
    EXPECT_EQ(kParserTokenCount, 717);
    EXPECT_EQ(kTreeTokenCount, 718);
    struct Case {
        int type;
        char const* name;
    } const cases[] = {
        {0, "<0>"},
        {1, "EOF"},
        {2, "<2>"},
        {3, "NULL_TREE_LOOKAHEAD"},
        {tok::BINDING, "BINDING"},
        {tok::EXPR, "EXPR"},
        {tok::SQL_STATEMENT, "SQL_STATEMENT"},
        {tok::SQL_STATEMENT_EMPTY, "SQL_STATEMENT_EMPTY"},
        {tok::QUERY_EXPRESSION, "QUERY_EXPRESSION"},
        {tok::LAST_IMAGINARY_TOKEN, "LAST_IMAGINARY_TOKEN"},
        {tok::SEMICOLON, "';'"},
        {tok::LITERAL_set, "\"set\""},
        {tok::IDENTIFIER, "identifier"},
        {tok::DELIMITED, "DELIMITED"},
        {tok::STRING_LITERAL, "STRING_LITERAL"},
        {tok::UINT, "UINT"},
        {tok::DOT, "DOT"},
        {tok::ASSIGN_OP, "':='"},
        {tok::SQLSTATE, "SQLSTATE"},
        {tok::LITERAL_ParentDirection, "\"ParentDirection\""},
        {tok::LITERAL_ChildDirection, "\"ChildDirection\""},
        {tok::DOUBLE_QUOTE, "'double quote'"},
        {tok::LEFT_BRACE, "'{'"},
        {716, "EXPONENT"},
    };
    for (Case const& c : cases) EXPECT_STREQ(kParserTokenNames[c.type], c.name) << c.type;
    // This array and the next are matched by position, and the loop takes its bound from this one.
    // A constant added here needs its number at the same place in expected, or the loop reads past
    // the end.
    int const numbers[] = {tok::SEMICOLON, tok::LITERAL_set, tok::IDENTIFIER, tok::DELIMITED, tok::STRING_LITERAL,
                           tok::UINT, tok::DOT, tok::ASSIGN_OP, tok::SQLSTATE, tok::BINDING, tok::EXPR,
                           tok::SQL_STATEMENT, tok::QUERY_EXPRESSION, tok::LITERAL_ParentDirection};
    int const expected[] = {175, 176, 182, 183, 244, 248, 285, 560, 569, 19, 91, 152, 137, 383};
    for (std::size_t i = 0; i < std::size(numbers); ++i) EXPECT_EQ(numbers[i], expected[i]);
    for (int i = 0; i < kParserTokenCount; ++i) EXPECT_STREQ(kTreeTokenNames[i], kParserTokenNames[i]);
    EXPECT_STREQ(kTreeTokenNames[717], "CONST_BIT");
    EXPECT_EQ(tok::CONST_BIT, 717);
}

// ONE and MANY (549, 550) are words of link types only, lexed as names.
TEST(TokenVocabulary, NineKeywordTypesHaveNoTableEntry) {
    // Collects the types the table uses, then walks the vocabulary for names that begin with a
    // double quote, the mark of a keyword. Names such as "';'" at 175 begin with a single quote
    // and are passed over.
    std::set<int> inTable;
    for (std::uint32_t i = 0; i < NumScanKeywords; ++i) inTable.insert(ScanKeywords_ZDB[i].tokenType);
    std::set<int> literalsWithout;
    int literals = 0;
    for (int t = 175; t <= 704; ++t) {
        if (kParserTokenNames[t][0] != '"') continue;
        ++literals;
        if (!inTable.count(t)) literalsWithout.insert(t);
    }
    // The two totals must agree with the table's size: 491 quoted names less the 9 listed below
    // leaves its 482 entries. A keyword added to the grammar and the table raises this number and
    // leaves the set as it is; one added to the grammar alone changes both.
    EXPECT_EQ(literals, 491);
    EXPECT_EQ(literalsWithout, (std::set<int>{203, 284, 426, 438, 442, 536, 549, 550, 587}));
}

}  // namespace
}  // namespace orx::zsql
