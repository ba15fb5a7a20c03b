// The literal rules: each literal is one new node whose type names the kind
// of constant and whose text is the token text the value is read from;
// adjacent strings are joined only where the joined literal may stand.
#include <gtest/gtest.h>

#include <string>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using test::ParseRuleInDetail;

using Case = test::DetailCase;

// Runs single literal rules on short texts and compares the node's type and text, or the kind and
// place of the error, with what is expected. The first test covers plain, signed, hex, date and
// string literals and the rules that also take a variable; the second runs a table of type
// keywords, each through the same checks. In an expected result, the part after the bar is the
// next token, which the rule left unread. That part matters as much as the node, since it shows
// where a literal ends. The tests keep no state between cases.
TEST(LiteralRules, EachLiteralIsOneNodeOfItsKind) {
    using P = ZSQL_Parser;
    // The sign moves into the node type and never into the text: -5 is CONST_NEG_UINT with the
    // text 5, and +5 is the same node as 5. There is no negative hex type here, so -0x1F fails at
    // column 2, behind the sign. The error kind shows how far a rule got: 5.0 fails
    // signed_integer_literal as NoViableAlt because no alternative begins with it, while -2.5 is
    // Mismatched because after the sign just a UINT will do. In a hex literal the later strings
    // are joined as written, so zz passes without a check for hex digits.
    Case const cases[] = {
        {&P::character_string_literal, "'abc'", "CONST_STR=abc"},
        {&P::character_string_literal, "'ab' 'cd'", "CONST_STR=abcd"},
        {&P::character_string_literal, "'a' 'b' 'c';", "CONST_STR=abc | ';'"},
        {&P::character_string_literal, "'ü' '😀'", "CONST_STR=ü😀"},
        {&P::character_string_literal, "''", "CONST_STR="},
        // The string must be followed by something a string literal may
        // stand before: the error is at the string.
        {&P::character_string_literal, "'ab' by", "NoViableAlt: line 1:1: unexpected token: ab"},
        // A later string that cannot stand there ends the literal before it.
        {&P::character_string_literal, "'ab' 'cd' by", "CONST_STR=ab | STRING_LITERAL"},
        {&P::character_string_literal, "5", "NoViableAlt: line 1:1: unexpected token: 5"},
        {&P::hex_string_literal, "X'0A'", "CONST_STR_HEX=0A"},
        {&P::hex_string_literal, "X'0A' 'zz'", "CONST_STR_HEX=0Azz"},
        {&P::hex_string_literal, "X'0A' 'zz' 'y'", "CONST_STR_HEX=0Azzy"},
        {&P::hex_string_literal, "X'0A' by", "NoViableAlt: line 1:7: unexpected token: by"},
        {&P::unsigned_numeric_literal, "5", "CONST_UINT=5"},
        {&P::unsigned_numeric_literal, "2.5", "CONST_DOUBLE=2.5"},
        {&P::unsigned_numeric_literal, "0x1F", "NUM_HEX=0x1F"},
        {&P::signed_numeric_literal, "+5", "CONST_UINT=5"},
        {&P::signed_numeric_literal, "-5", "CONST_NEG_UINT=5"},
        {&P::signed_numeric_literal, "-2.5", "CONST_NEG_DOUBLE=2.5"},
        {&P::signed_numeric_literal, "+0x1F", "NUM_HEX=0x1F"},
        {&P::signed_numeric_literal, "-0x1F", "NoViableAlt: line 1:2: unexpected token: 0x1F"},
        {&P::signed_numeric_literal, "- 'a'", "NoViableAlt: line 1:3: unexpected token: a"},
        {&P::signed_integer_literal, "7", "CONST_UINT=7"},
        {&P::signed_integer_literal, "+7", "CONST_UINT=7"},
        {&P::signed_integer_literal, "-7", "CONST_NEG_UINT=7"},
        {&P::signed_integer_literal, "5.0", "NoViableAlt: line 1:1: unexpected token: 5.0"},
        {&P::signed_integer_literal, "+x", "Mismatched: line 1:2: expecting UINT, found 'x'"},
        {&P::signed_integer_literal, "-2.5", "Mismatched: line 1:2: expecting UINT, found '2.5'"},
        {&P::unsigned_literal, "-5", "NoViableAlt: line 1:1: unexpected token: -"},
        {&P::unsigned_literal, "+5", "NoViableAlt: line 1:1: unexpected token: +"},
        {&P::unsigned_literal, "5", "CONST_UINT=5"},
        {&P::unsigned_literal, "'s'", "CONST_STR=s"},
        {&P::literal, "-5", "CONST_NEG_UINT=5"},
        {&P::literal, "'s' 't'", "CONST_STR=st"},
        {&P::literal, "X'FF'", "CONST_STR_HEX=FF"},
        {&P::literal, "INT '5'", "CONST_INT_LONG=5"},
        {&P::literal, "null", "NoViableAlt: line 1:1: unexpected token: null"},
        {&P::literal, "name", "NoViableAlt: line 1:1: unexpected token: name"},
        {&P::general_literal, "5", "NoViableAlt: line 1:1: unexpected token: 5"},
        // The grammar never looks into a date's string.
        {&P::literal, "DATE '2001-02-30'", "CONST_DATE=2001-02-30"},
        {&P::datetime_literal, "time '10:20'", "CONST_TIME=10:20"},
        {&P::datetime_literal, "datetime '2001-02-03 10:20'", "CONST_DATETIME=2001-02-03 10:20"},
        {&P::datetime_literal, "timestamp '2001-02-03'", "CONST_TIMESTAMP=2001-02-03"},
        {&P::timestamp_literal, "timestamp 5", "Mismatched: line 1:11: expecting STRING_LITERAL, found '5'"},
        {&P::date_literal, "date", "Mismatched: line 1:5: expecting STRING_LITERAL, found ''"},
        {&P::datetime_literal, "'2001-02-03'", "NoViableAlt: line 1:1: unexpected token: 2001-02-03"},
        {&P::uint_or_var, "10", "UINT=10"},
        {&P::uint_or_var, "@n", "identifier=@n"},
        {&P::uint_or_var, "'10'", "NoViableAlt: line 1:1: unexpected token: 10"},
        {&P::character_string_literal_or_var, "'a' 'b'", "CONST_STR=ab"},
        {&P::character_string_literal_or_var, "@file", "identifier=@file"},
        {&P::locale_name, "'de_DE'", "CONST_STR=de_DE"},
        {&P::log_name, "'sql.log'", "CONST_STR=sql.log"},
        {&P::path_name, "'/tmp/' 'a.zdb'", "CONST_STR=/tmp/a.zdb"},
        {&P::path_name, "tmp", "NoViableAlt: line 1:1: unexpected token: tmp"},
    };
    test::ExpectDetailResults(cases);
}

// Takes type keywords through four checks: upper case, another entry rule with a free text, a
// number in place of the string, and a second string. After the loop, the narrower rules are shown
// to refuse keywords of another group.
TEST(LiteralRules, ATypeKeywordTagsOneStringWithItsConstantType) {
    struct Row {
        // Lower case letters a to z only, since the loop derives the upper case form by arithmetic
        // and the expected column from the length.
        char const* keyword;
        // Several keywords may share one type, so the tree doesn't always tell which was written:
        // bit and boolean both give CONST_BOOLEAN, and byte, uchar and tinyint all give
        // CONST_INT_BYTE, while short and ushort stay apart.
        char const* node;
    } const rows[] = {
        {"bit", "CONST_BOOLEAN"},          {"tinyint", "CONST_INT_BYTE"},     {"smallint", "CONST_INT_SHORT"},
        {"mediumint", "CONST_INT_MEDIUM"}, {"integer", "CONST_INT_LONG"},     {"int", "CONST_INT_LONG"},
        {"bigint", "CONST_INT_LLONG"},     {"boolean", "CONST_BOOLEAN"},      {"byte", "CONST_INT_BYTE"},
        {"uchar", "CONST_INT_BYTE"},       {"short", "CONST_INT_SHORT"},      {"ushort", "CONST_INT_USHORT"},
        {"medium", "CONST_INT_MEDIUM"},    {"umedium", "CONST_INT_UMEDIUM"},  {"long", "CONST_INT_LONG"},
        {"ulong", "CONST_INT_ULONG"},      {"llong", "CONST_INT_LLONG"},      {"ullong", "CONST_INT_ULLONG"},
        {"float", "CONST_FLOAT"},          {"double", "CONST_DOUBLE"},        {"money", "CONST_MONEY"},
        {"fixedbinary", "CONST_BINARY_FIXED"}, {"varbinary", "CONST_BINARY_VAR"}, {"blob", "CONST_BLOB"},
        {"picture", "CONST_BLOB_PICTURE"}, {"tinytext", "CONST_BLOB_TEXT"},   {"text", "CONST_BLOB_TEXT"},
        {"mediumtext", "CONST_BLOB_TEXT"}, {"longtext", "CONST_BLOB_TEXT"},
    };
    // The column expected for a number in place of the string is the keyword's length plus 2, one
    // for the space and one because columns start at 1: in bit 5 the number stands at column 3 + 2
    // = 5. A new row therefore needs no position of its own.
    for (Row const& r : rows) {
        std::string upper;
        // Shifts each letter by the distance between the two alphabets, so b becomes B; a digit or
        // an underscore in a keyword would come out as some other character.
        for (char const* p = r.keyword; *p; ++p) upper += static_cast<char>(*p - 'a' + 'A');
        // The text must come through unchanged for every type, even an integer one: INT '12.50'
        // gives CONST_INT_LONG=12.50, with neither rounding nor an error.
        EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::type_init_literals, upper + " '12.50'"), std::string(r.node) + "=12.50");
        // Any string: the grammar does not look into it.
        EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::general_literal, std::string(r.keyword) + " 'maybe'"),
                  std::string(r.node) + "=maybe");
        // A number is no string; only one string belongs to the literal.
        EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::type_init_literals, std::string(r.keyword) + " 5"),
                  "Mismatched: line 1:" + std::to_string(std::string(r.keyword).size() + 2) +
                      ": expecting STRING_LITERAL, found '5'");
        // Here adjacent strings are not joined, unlike in character_string_literal: int 'a' 'b'
        // gives the text a and leaves 'b' as the next token, where the plain strings 'a' 'b' would
        // give ab.
        EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::type_init_literals, std::string(r.keyword) + " 'a' 'b'"),
                  std::string(r.node) + "=a | STRING_LITERAL");
    }
    // A keyword of another group fails at column 1, before anything is read. The date keyword
    // belongs to the datetime rules, so type_init_literals refuses it although literal accepts it.
    // In int int '1' the first word has already settled the choice, so the second is a mismatch at
    // column 5 and not a missing alternative.
    Case const others[] = {
        {&ZSQL_Parser::exact_numeric_init_literal, "float '1'", "NoViableAlt: line 1:1: unexpected token: float"},
        {&ZSQL_Parser::real_init_literal, "int '1'", "NoViableAlt: line 1:1: unexpected token: int"},
        {&ZSQL_Parser::blob_init_literal, "money '1'", "NoViableAlt: line 1:1: unexpected token: money"},
        {&ZSQL_Parser::type_init_literals, "date '1'", "NoViableAlt: line 1:1: unexpected token: date"},
        {&ZSQL_Parser::type_init_literals, "int int '1'", "Mismatched: line 1:5: expecting STRING_LITERAL, found 'int'"},
    };
    test::ExpectDetailResults(others);
}

}  // namespace
}  // namespace orx::zsql
