// Assignments (the query form and the value form, with or without SET) and
// SET PROPERTY with its property names and object clause.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Checks that an assignment comes out as two siblings without a root, the target and then the
// value. SET leaves no node, and '=' and ':=' give the same result. The value decides the shape of
// the target: a query puts even a single variable in a variable_name_list, while a plain value or
// NULL leaves a column reference.
TEST(AssignmentRules, EachFormGivesItsTwoSiblings) {
    // A part in braces names a rule and the text it covers. When neither form fits, the error
    // falls on the first variable and not on the wrong token: "SET a, b = 1" and "SET a 1" both
    // report column 5. Once "a =" has been read, the failure is at the value, so "SET a = "
    // reports column 9.
    RuleCase const cases[] = {
        {"SET a = 5", "{column_reference:a} {expr:5}"},
        {"a := 5", "{column_reference:a} {expr:5}"},
        {"SET a = NULL", "{column_reference:a} \"null\""},
        {"SET a, b = SELECT x", "{variable_name_list:a, b} {query_expression:SELECT x}"},
        {"a := SELECT x", "{variable_name_list:a} {query_expression:SELECT x}"},
        {"SET a, b = SELECT x, y FROM t", "{variable_name_list:a, b} {query_expression:SELECT x, y FROM t}"},
        {"SET new.f = NULL", "(COLUMN_REFERENCE \"new\" identifier=f) \"null\""},
        {"SET t.f = 1", "(COLUMN_REFERENCE identifier=t identifier=f) {expr:1}"},
        {"SET old.f := a + 1", "(COLUMN_REFERENCE \"old\" identifier=f) {expr:a + 1}"},
        // More than one variable needs a query.
        {"SET a, b = 1", "error: line 1:5: unexpected token: a"},
        {"SET a = ", "error: line 1:9: unexpected end of file"},
        {"SET 5 = 1", "error: line 1:5: unexpected token: 5"},
        {"SET a 1", "error: line 1:5: unexpected token: a"},
    };
    ExpectRuleResults(&ZSQL_Parser::assign_statement, cases);
}

// The object clause is optional, and its nodes stand between the property names and "to", which
// parts them from the values.
TEST(AssignmentRules, SetPropertyNamesItsObject) {
    // The parenthesis of SET_PROPERTY stays open here. It is a std::string so that the rows can
    // join literals to it with +.
    std::string const p1 = "(SET_PROPERTY (PROPERTY_NAME_LIST identifier=p) ";
    // Closes the parenthesis that p1 opened. It has no leading space, so a piece put between the
    // two must end with one.
    std::string const to1 = "\"to\" {signed_numeric_literal:1})";
    // OF leaves no node, and INDEX STYLE keeps only "style". DATABASE, SERVER and CONNECTION can
    // stand without a name, but INDEX cannot, and that failure is reported at INDEX itself, column
    // 19, not at the TO after it. TRUE arrives as CONST_UINT=1.
    RuleCase const cases[] = {
        {"SET PROPERTY ReadOnly OF DATABASE TO TRUE",
         "(SET_PROPERTY (PROPERTY_NAME_LIST identifier=ReadOnly) \"database\" \"to\" CONST_UINT=1)"},
        {"SET PROPERTY a, b OF TABLE t TO 1, 'x'",
         "(SET_PROPERTY (PROPERTY_NAME_LIST identifier=a identifier=b) \"table\" identifier=t \"to\" "
         "{signed_numeric_literal:1} {character_string_literal:'x'})"},
        {"SET PROPERTY p TO 1", p1 + to1},
        {"SET PROPERTY p OF INDEX STYLE s TO 1", p1 + "\"style\" identifier=s " + to1},
        {"SET PROPERTY p OF INDEX i TO 1", p1 + "\"index\" identifier=i " + to1},
        {"SET PROPERTY p OF CONSTRAINT t.c TO 1", p1 + "\"constraint\" identifier=t identifier=c " + to1},
        {"SET PROPERTY p OF CONNECTION TO 1", p1 + "\"connection\" " + to1},
        {"SET PROPERTY p OF CONNECTION 3 TO 1", p1 + "\"connection\" UINT=3 " + to1},
        {"SET PROPERTY p OF DATABASE d TO 1", p1 + "\"database\" identifier=d " + to1},
        {"SET PROPERTY p OF FIELD f TO NULL", p1 + "\"field\" {column_reference:f} \"to\" \"null\")"},
        {"SET PROPERTY p OF FIELD t.f TO 1", p1 + "\"field\" (COLUMN_REFERENCE identifier=t identifier=f) " + to1},
        {"SET PROPERTY p OF SERVER TO 'on'", p1 + "\"server\" \"to\" {character_string_literal:'on'})"},
        {"SET PROPERTY p OF LINK l TO 1", p1 + "\"link\" identifier=l " + to1},
        {"SET PROPERTY p OF PROCEDURE x TO 1", p1 + "\"procedure\" identifier=x " + to1},
        {"SET PROPERTY p OF TRIGGER x TO 1", p1 + "\"trigger\" identifier=x " + to1},
        {"SET PROPERTY p OF TYPE x TO 1", p1 + "\"type\" identifier=x " + to1},
        {"SET PROPERTY p OF SEQUENCE x TO 1", p1 + "\"sequence\" identifier=x " + to1},
        {"SET PROPERTY p OF TABLE t TO ?, DEFAULT",
         p1 + "\"table\" identifier=t \"to\" {dynamic_parameter_specification:?} \"default\")"},
        // CONSTRAINT needs the table before the DOT.
        {"SET PROPERTY p OF CONSTRAINT c TO 1", "error: line 1:32: expecting DOT, found 'TO'"},
        {"SET PROPERTY p TO", "error: line 1:18: unexpected end of file"},
        {"SET PROPERTY p OF VIEW v TO 1", "error: line 1:19: unexpected token: VIEW"},
        {"SET PROPERTY p OF INDEX TO 1", "error: line 1:19: unexpected token: INDEX"},
        {"SET PROPERTY p 1", "error: line 1:16: unexpected token: 1"},
        {"SET PROPERTY OF TABLE t TO 1", "error: line 1:14: unexpected token: OF"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_set_property, cases);
}

}  // namespace
}  // namespace orx::zsql::test
