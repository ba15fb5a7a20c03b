// GET PROPERTY and SHOW PROPERTIES: the names, then the object after OF as
// SET PROPERTY names it; only OF introduces the object.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

using P = ZSQL_Parser;

// The object adds its kind and its name as further children of "get", after the name list; OF
// itself leaves no node. INDEX STYLE is reduced to "style", which keeps it distinct from a plain
// INDEX. DATABASE and SERVER take no name, and CONNECTION takes a number.
TEST(PropertyRules, GetPropertyNamesItsObjectAfterOf) {
    // Text after " | " is the token at which the rule stopped without an error, so "GET PROPERTY a
    // b" succeeds and leaves an identifier unread. Names are neither checked nor merged: a
    // repeated a appears twice, and a quoted name loses its quotes. Keywords are shown in lower
    // case in the tree, but an error quotes them as they were written.
    DetailCase const cases[] = {
        {&P::zext_get_property, "GET PROPERTY a, b OF TABLE t",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a identifier=b) \"table\" identifier=t)"},
        // No object: the process-wide settings.
        {&P::zext_get_property, "GET PROPERTY a", "(\"get\" (PROPERTY_NAME_LIST identifier=a))"},
        {&P::zext_get_property, "GET PROPERTY a, \"9 lives\", a",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a identifier=9 lives identifier=a))"},
        {&P::zext_get_property, "GET PROPERTY a OF INDEX STYLE s",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"style\" identifier=s)"},
        {&P::zext_get_property, "GET PROPERTY a OF INDEX i",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"index\" identifier=i)"},
        {&P::zext_get_property, "GET PROPERTY a OF CONNECTION 5",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"connection\" UINT=5)"},
        {&P::zext_get_property, "GET PROPERTY a OF CONSTRAINT t.c",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"constraint\" identifier=t identifier=c)"},
        {&P::zext_get_property, "GET PROPERTY a OF DATABASE", "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"database\")"},
        {&P::zext_get_property, "GET PROPERTY a OF SERVER", "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"server\")"},
        // What may end a statement ends it (a name may: it is left to the
        // caller); FROM does not.
        {&P::zext_get_property, "GET PROPERTY a OF TABLE t; x",
         "(\"get\" (PROPERTY_NAME_LIST identifier=a) \"table\" identifier=t) | ';'"},
        {&P::zext_get_property, "GET PROPERTY a b", "(\"get\" (PROPERTY_NAME_LIST identifier=a)) | identifier"},
        {&P::zext_get_property, "GET PROPERTY a FROM TABLE t", "NoViableAlt: line 1:16: unexpected token: FROM"},
        {&P::zext_get_property, "GET a OF TABLE t", "Mismatched: line 1:5: expecting \"property\", found 'a'"},
        {&P::zext_get_property, "GET PROPERTY a OF VIEW v", "NoViableAlt: line 1:19: unexpected token: VIEW"},
        {&P::zext_get_property, "GET PROPERTY OF TABLE t", "NoViableAlt: line 1:14: unexpected token: OF"},
        // A query primary: it stands where a query can.
        {&P::query_expression, "GET PROPERTY a OF TABLE t",
         "(QUERY_EXPRESSION (\"get\" (PROPERTY_NAME_LIST identifier=a) \"table\" identifier=t))"},
    };
    ExpectDetailResults(cases);
}

// Here "properties" is the root and SHOW leaves no node; without an object it is a lone leaf. The
// name of a FIELD is wrapped in a COLUMN_REFERENCE, unlike that of a CONSTRAINT in GET PROPERTY,
// whose two parts lie directly under the root.
TEST(PropertyRules, ShowPropertiesTakesTheSameObject) {
    DetailCase const cases[] = {
        {&P::zext_show_statement, "SHOW PROPERTIES", "\"properties\""},
        {&P::zext_show_statement, "SHOW PROPERTIES OF CONNECTION 7", "(\"properties\" \"connection\" UINT=7)"},
        {&P::zext_show_statement, "SHOW PROPERTIES OF FIELD t.f",
         "(\"properties\" \"field\" (COLUMN_REFERENCE identifier=t identifier=f))"},
        {&P::zext_show_statement, "SHOW PROPERTIES FROM TABLE t", "NoViableAlt: line 1:17: unexpected token: FROM"},
    };
    ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql::test
