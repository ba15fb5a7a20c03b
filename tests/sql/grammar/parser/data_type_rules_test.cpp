// The data-type rules: each type's field type code and the numbers it
// keeps (a length written or the family's default, a precision and a
// scale, a time zone), the names newcomers bring from other engines,
// collections, rows and type names, and where a malformed type fails.
#include <gtest/gtest.h>

#include <antlr/ASTFactory.hpp>
#include <string>

#include "sql/grammar_rule_support.h"
#include "sql/grammar/parser/ast_dump.h"
#include "sql/grammar/lexer/token_type_set.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;

// The dump of the type-value node of a code: the node type is the code,
// so the dump names whatever token shares its number.
std::string Value(int code) {
    antlr::ASTFactory factory;
    factory.setMaxNodeType(kTokenTypes);
    return DumpTree(factory.create(code, "TypeValue"));
}

std::string Predefined(int code, std::string const& numbers) {
    return "(PREDEFINED_TYPE " + Value(code) + numbers + ")";
}

TEST(DataTypeRules, EachTypeGivesItsCodeAndNumbers) {
    struct TypeCase {
        char const* type;
        int code;
        char const* numbers;  // the dump of the nodes after the type-value node
    } const cases[] = {
        // The names other engines use.
        {"INTEGER", 8, ""},
        {"BIGINT", 10, ""},
        {"VARCHAR(40)", 20, " MAX_LENGTH=40"},
        {"TEXT", 24, " MAX_LENGTH=512"},
        {"DOUBLE", 13, ""},
        {"BOOLEAN", 2, ""},
        {"DATE", 16, ""},
        {"TIMESTAMP", 18, ""},
        {"BLOB", 23, " MAX_LENGTH=512"},
        // The integer words: a display width dropped, UNSIGNED, ZEROFILL.
        {"INT(11) UNSIGNED ZEROFILL", 9, ""},
        {"INT(11)", 8, ""},
        {"INT", 8, ""},
        {"INTEGER UNSIGNED", 9, ""},
        {"TINYINT", 3, ""},
        {"TINYINT UNSIGNED", 3, ""},
        {"SMALLINT", 4, ""},
        {"SMALLINT UNSIGNED", 5, ""},
        {"MEDIUMINT", 6, ""},
        {"MEDIUMINT UNSIGNED", 7, ""},
        {"BIGINT UNSIGNED", 11, ""},
        {"INT ZEROFILL", 8, ""},
        {"BIT", 2, ""},
        {"BIT(1)", 2, ""},
        // The keyword-only words.
        {"BYTE", 3, ""},
        {"UCHAR", 3, ""},
        {"SHORT", 4, ""},
        {"USHORT", 5, ""},
        {"MEDIUM", 6, ""},
        {"UMEDIUM", 7, ""},
        {"LONG", 8, ""},
        {"ULONG", 9, ""},
        {"LLONG", 10, ""},
        {"ULLONG", 11, ""},
        {"MONEY", 37, ""},
        {"SERIAL32", 35, ""},
        {"SERIAL64", 36, ""},
        {"VARIANT", 38, ""},
        // Decimal, float and double: (p) or (p, s), kept as written.
        {"DECIMAL(10,2)", 15, " PRECISION=10 SCALE=2"},
        {"DECIMAL(10,2) UNSIGNED ZEROFILL", 15, " PRECISION=10 SCALE=2"},
        {"NUMERIC(5)", 15, " PRECISION=5"},
        {"DEC", 15, ""},
        {"DECIMAL(0,40)", 15, " PRECISION=0 SCALE=40"},
        {"FLOAT", 12, ""},
        {"FLOAT(7)", 12, " PRECISION=7"},
        {"FLOAT(10,2)", 12, " PRECISION=10 SCALE=2"},
        {"DOUBLE PRECISION", 13, ""},
        {"DOUBLE PRECISION(15,3)", 13, " PRECISION=15 SCALE=3"},
        {"REAL", 13, ""},
        // Strings: the length written, or the family's.
        {"CHAR", 19, " MAX_LENGTH=1"},
        {"CHARACTER (30)", 19, " MAX_LENGTH=30"},
        {"CHAR VARYING (30)", 20, " MAX_LENGTH=30"},
        {"CHARACTER VARYING(5)", 20, " MAX_LENGTH=5"},
        {"VARCHAR", 20, " MAX_LENGTH=2044"},
        {"VARCHAR (0010)", 20, " MAX_LENGTH=0010"},
        {"STRING", 19, " MAX_LENGTH=20"},
        {"STRING (255)", 19, " MAX_LENGTH=255"},
        // Date and time: a precision and a time zone, in this order.
        {"TIME", 17, ""},
        {"TIME (3) WITH TIME ZONE", 17, " PRECISION=3 ZONE=1"},
        {"DATETIME", 18, ""},
        {"TIMESTAMP (6)", 18, " PRECISION=6"},
        {"TIMESTAMP WITH TIME ZONE", 18, " ZONE=1"},
        // Binary, BLOB and text kept in BLOB segments.
        {"BLOB (1024)", 23, " MAX_LENGTH=1024"},
        {"TINYTEXT", 24, " MAX_LENGTH=512"},
        {"MEDIUMTEXT", 24, " MAX_LENGTH=512"},
        {"LONGTEXT (4096)", 24, " MAX_LENGTH=4096"},
        {"PICTURE", 25, " MAX_LENGTH=512"},
        {"FIXEDBINARY", 21, " MAX_LENGTH=20"},
        {"VARBINARY", 22, " MAX_LENGTH=2044"},
        {"VARBINARY (100)", 22, " MAX_LENGTH=100"},
        {"OBJECTPTR", 30, ""},
    };
    for (auto const& c : cases)
        EXPECT_EQ(test::ParseRuleInDetail(&P::data_type, c.type), Predefined(c.code, c.numbers)) << c.type;
}

TEST(DataTypeRules, CollectionsRowsAndNames) {
    std::string const i = Predefined(8, "");
    struct Case {
        char const* text;
        std::string tree;
    } const cases[] = {
        {"INT ARRAY", "(ARRAY_TYPE " + i + ")"},
        {"INT [10]", "(ARRAY_TYPE " + i + " UINT=10)"},
        {"INT ARRAY [10]", "(ARRAY_TYPE " + i + " UINT=10)"},
        {"INT [2] [3]", "(ARRAY_TYPE " + i + " UINT=2 UINT=3)"},
        // An element type is one word, with its defaults.
        {"CHAR ARRAY [3]", "(ARRAY_TYPE " + Predefined(19, " MAX_LENGTH=1") + " UINT=3)"},
        {"BLOB ARRAY [2]", "(ARRAY_TYPE " + Predefined(23, " MAX_LENGTH=512") + " UINT=2)"},
        {"INT MULTISET", i + " \"multiset\""},
        {"ROW (a INT, b VARCHAR(5))",
         "(ROW_TYPE identifier=a " + i + " identifier=b " + Predefined(20, " MAX_LENGTH=5") + ")"},
        {"s.t", "(UDF_TYPE_NAME identifier=s identifier=t)"},
        {"t", "(UDF_TYPE_NAME identifier=t)"},
    };
    for (Case const& c : cases) EXPECT_EQ(test::ParseRuleInDetail(&P::data_type, c.text), c.tree) << c.text;
}

// A type ends where its options end; what cannot follow a type is refused
// at the token where the type had to end, a malformed option at itself.
TEST(DataTypeRules, MalformedTypesFailWhereTheyGoWrong) {
    test::DetailCase const cases[] = {
        {&P::data_type, "BIT UNSIGNED", "NoViableAlt: line 1:5: unexpected token: UNSIGNED"},
        {&P::data_type, "INT(10,2)", "Mismatched: line 1:7: expecting ')', found ','"},
        {&P::data_type, "VARCHAR (10, 2)", "Mismatched: line 1:12: expecting ')', found ','"},
        {&P::data_type, "VARBINARY (10, 2)", "Mismatched: line 1:14: expecting ')', found ','"},
        {&P::data_type, "CHARACTER VARYING", "Mismatched: line 1:18: expecting '(', found ''"},
        {&P::data_type, "TIMESTAMP WITHOUT TIME ZONE", "NoViableAlt: line 1:1: unexpected token: TIMESTAMP"},
        {&P::data_type, "TIME WITH TIME 5", "Mismatched: line 1:16: expecting \"zone\", found '5'"},
        {&P::data_type, "ROW INT", "NoViableAlt: line 1:1: unexpected token: ROW"},
        {&P::data_type, "5", "NoViableAlt: line 1:1: unexpected token: 5"},
        // The options that do not parse whole are the enclosing rule's.
        {&P::data_type, "DECIMAL(10,)", "(PREDEFINED_TYPE ARRAY_VALUE=TypeValue) | '('"},
        {&P::data_type, "CHAR (10, 2)", "(PREDEFINED_TYPE BINDING=TypeValue MAX_LENGTH=1) | '('"},
        {&P::data_type, "DATE (3)", "(PREDEFINED_TYPE ATTACH_LIST=TypeValue) | '('"},
        {&P::data_type, "TIMESTAMP (6, 2)", "(PREDEFINED_TYPE BEGIN_TRAN=TypeValue) | '('"},
        {&P::data_type, "REAL(5)", "(PREDEFINED_TYPE ARRAY_SLICE=TypeValue) | '('"},
        {&P::data_type, "OBJECTPTR (5)", "(PREDEFINED_TYPE COLUMN_REFERENCE=TypeValue) | '('"},
        {&P::data_type, "LONG UNSIGNED", "(PREDEFINED_TYPE ALTER_TYPE=TypeValue) | \"unsigned\""},
        {&P::data_type, "INT INT", "NoViableAlt: line 1:1: unexpected token: INT"},
    };
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
