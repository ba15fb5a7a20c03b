// The user type statements' syntax trees: CREATE TYPE with its
// representation and options, ALTER TYPE with each action, DROP TYPE.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Runs the rules for creating, altering and dropping user types on their own, without the
// surrounding statement rule, and compares the printed trees and errors. A type's parts hang side
// by side under one root in source order, so whoever reads the tree has to tell them apart by node
// and position. Several spellings collapse into one tree, and the tables put such spellings near
// each other to show it.
TEST(TypeRules, CreateType) {
    // Neighbouring string literals merge before they reach the tree: ('a', 'b' 'c') gives the two
    // values a and bc. Lists for further locales follow the first list, each in an ENUM_LOCALE_DEF
    // whose first string is the locale. An empty list is accepted, and "AS ()" prints the same
    // tree as no AS at all. Methods get no node of their own: keyword, name, parameters and return
    // type are plain children, and the comma between two methods vanishes, so a reader finds the
    // next method by its "method" keyword, after any words such as "static".
    RuleCase const cases[] = {
        {"CREATE TYPE t", "(CREATE_TYPE identifier=t)"},
        {"CREATE TYPE IF NOT EXISTS t AS ENUM8 ()", "(CREATE_TYPE \"exists\" identifier=t \"enum8\")"},
        {"CREATE OR REPLACE TYPE s.t AS ENUM ('a', 'b' 'c'), 'de': ('x', 'y'), 'fr': ('u', 'v')",
         "(CREATE_TYPE \"replace\" identifier=s identifier=t \"enum\" CONST_STR=a CONST_STR=bc "
         "(ENUM_LOCALE_DEF CONST_STR=de CONST_STR=x CONST_STR=y) (ENUM_LOCALE_DEF CONST_STR=fr CONST_STR=u "
         "CONST_STR=v))"},
        {"CREATE TYPE t AS ENUM16 ('a')", "(CREATE_TYPE identifier=t \"enum16\" CONST_STR=a)"},
        {"CREATE TYPE t AS ENUM ('a'), 'de' ('x')", "error: line 1:35: expecting ':', found '('"},
        {"CREATE TYPE t AS ENUM 'a'", "error: line 1:23: expecting '(', found 'a'"},
        {"CREATE TYPE t AS (a INT DEFAULT 1, b VARCHAR(20))",
         "(CREATE_TYPE identifier=t (ATTRIBUTE_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (\"default\" "
         "CONST_UINT=1)) (ATTRIBUTE_DEF identifier=b (PREDEFINED_TYPE BIT_AND_AGGR=TypeValue MAX_LENGTH=20)))"},
        {"CREATE TYPE t AS ()", "(CREATE_TYPE identifier=t)"},
        {"CREATE TYPE t UNDER base AS INTEGER NOT FINAL",
         "(CREATE_TYPE identifier=t \"under\" (UDF_TYPE_NAME identifier=base) (PREDEFINED_TYPE ALTER_TYPE=TypeValue) "
         "(TYPE_OPTION \"not\" \"final\"))"},
        {"CREATE TYPE t NOT INSTANTIABLE NOT FINAL",
         "(CREATE_TYPE identifier=t (TYPE_OPTION \"not\" \"instantiable\") (TYPE_OPTION \"not\" \"final\"))"},
        {"CREATE TYPE t INSTANTIABLE FINAL",
         "(CREATE_TYPE identifier=t (TYPE_OPTION \"instantiable\") (TYPE_OPTION \"final\"))"},
        // The parts keep their order: an option cannot come before UNDER.
        {"CREATE TYPE t AS INTEGER METHOD m() RETURNS INTEGER",
         "(CREATE_TYPE identifier=t (PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"method\" identifier=m \"returns\" "
         "(PREDEFINED_TYPE ALTER_TYPE=TypeValue))"},
        {"CREATE TYPE t AS ENUM ('a') INSTANCE METHOD m(a INT) RETURNS INT, STATIC METHOD n(OUT b INT) RETURNS INT",
         "(CREATE_TYPE identifier=t \"enum\" CONST_STR=a \"instance\" \"method\" identifier=m identifier=a "
         "(PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"returns\" (PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"static\" \"method\" "
         "identifier=n \"out\" identifier=b (PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"returns\" "
         "(PREDEFINED_TYPE ALTER_TYPE=TypeValue))"},
        {"CREATE TYPE t OVERRIDEN CONSTRUCTOR METHOD m() RETURNS t",
         "(CREATE_TYPE identifier=t \"overriden\" \"constructor\" \"method\" identifier=m \"returns\" "
         "(UDF_TYPE_NAME identifier=t))"},
        {"CREATE TYPE t METHOD m(INOUT a INT = 0) RETURNS INT",
         "(CREATE_TYPE identifier=t \"method\" identifier=m \"inout\" identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) "
         "CONST_UINT=0 \"returns\" (PREDEFINED_TYPE ALTER_TYPE=TypeValue))"},
        {"CREATE TYPE t METHOD m RETURNS INT", "error: line 1:24: expecting '(', found 'RETURNS'"},
        {"CREATE TYPE t METHOD m()", "error: line 1:25: expecting \"returns\", found ''"},
        {"CREATE TYPE t FINAL UNDER base", "error: line 1:15: unexpected token: FINAL"},
    };
    // A missing fixed word at the end of the input is reported as found '' one column past the
    // text, as for "METHOD m()" at column 25. Where several continuations were possible, other
    // tables show "unexpected end of file" instead.
    ExpectRuleResults(&ZSQL_Parser::user_defined_type_definition, cases);
}

// Covers the rules for changing and removing a type; ALTER_TYPE always gets the type name first
// and one action node after it in the accepted rows.
TEST(TypeRules, AlterAndDropType) {
    // RENAME TO and RENAME AS print alike. With a locale, CHANGE wraps locale, old and new value
    // in a ':' node; without one the two strings are direct children. ADD VALUE lists its locale
    // pairs flat, so after the first value the strings alternate between locale and value, while
    // ADD VALUES groups each locale in an ENUM_LOCALE_DEF. "ADD 'c'" fails at ADD (column 14), not
    // at the string, because the word after ADD takes part in choosing the action; "RENAME u"
    // fails only at u.
    RuleCase const alters[] = {
        {"ALTER TYPE t RENAME TO u", "(ALTER_TYPE identifier=t (\"rename\" identifier=u))"},
        {"ALTER TYPE t RENAME AS u", "(ALTER_TYPE identifier=t (\"rename\" identifier=u))"},
        {"ALTER TYPE t RENAME u", "error: line 1:21: unexpected token: u"},
        {"ALTER TYPE t CHANGE VALUE 'a' TO 'b'", "(ALTER_TYPE identifier=t (\"change\" CONST_STR=a CONST_STR=b))"},
        {"ALTER TYPE t change value 'a' TO 'b'", "(ALTER_TYPE identifier=t (\"change\" CONST_STR=a CONST_STR=b))"},
        {"ALTER TYPE t CHANGE VALUE 'de': 'a' TO 'b'",
         "(ALTER_TYPE identifier=t (\"change\" (':' CONST_STR=de CONST_STR=a CONST_STR=b)))"},
        {"ALTER TYPE t CHANGE VALUE 'a' 'b' TO 'c'", "(ALTER_TYPE identifier=t (\"change\" CONST_STR=ab CONST_STR=c))"},
        {"ALTER TYPE t CHANGE VALUE x TO 'b'", "error: line 1:27: unexpected token: x"},
        {"ALTER TYPE t ADD VALUE 'c', 'de': 'c1', 'fr': 'c2'",
         "(ALTER_TYPE identifier=t (\"add\" \"value\" CONST_STR=c CONST_STR=de CONST_STR=c1 CONST_STR=fr "
         "CONST_STR=c2))"},
        {"ALTER TYPE t ADD VALUES ('c', 'd'), 'de': ('c1', 'd1')",
         "(ALTER_TYPE identifier=t (\"add\" \"values\" CONST_STR=c CONST_STR=d (ENUM_LOCALE_DEF CONST_STR=de "
         "CONST_STR=c1 CONST_STR=d1)))"},
        {"ALTER TYPE t ADD VALUES 'de': ('c1')",
         "(ALTER_TYPE identifier=t (\"add\" \"values\" (ENUM_LOCALE_DEF CONST_STR=de CONST_STR=c1)))"},
        {"ALTER TYPE t ADD 'c'", "error: line 1:14: unexpected token: ADD"},
        {"ALTER TYPE t DROP VALUES 'de'", "(ALTER_TYPE identifier=t (\"drop\" CONST_STR=de))"},
        {"ALTER TYPE t DROP VALUE 'de'", "error: line 1:19: expecting \"values\", found 'VALUE'"},
    };
    ExpectRuleResults(&ZSQL_Parser::alter_type_statement, alters);
    // The drop behaviour is a child just when it was written. Plain "DROP TYPE t" shows neither
    // word, so the parser fills in no default.
    RuleCase const drops[] = {
        {"DROP TYPE IF EXISTS s.t CASCADE", "(DROP_TYPE \"exists\" identifier=s identifier=t \"cascade\")"},
        {"DROP TYPE t", "(DROP_TYPE identifier=t)"},
        {"DROP TYPE t RESTRICT", "(DROP_TYPE identifier=t \"restrict\")"},
    };
    ExpectRuleResults(&ZSQL_Parser::drop_data_type_statement, drops);
}

}  // namespace
}  // namespace orx::zsql::test
