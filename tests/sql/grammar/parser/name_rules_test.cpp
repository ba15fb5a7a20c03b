// The name rules of the grammar: a name is the identifier's own node, a
// keyword is no name unless quoted, the lists wrap their names in one node
// and leave what does not belong to them to the caller.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using Case = test::DetailCase;

// Feeds short texts to the name and name list rules and compares the nodes, the token left unread
// after the bar, or the error with what is expected. The tests go from single names through names
// with an optional schema to the lists built from them. Quotes and separators leave no trace in
// the trees, so the number and order of the identifier nodes carry the meaning. The tests are
// independent of each other.
TEST(NameRules, ANameIsItsIdentifierAndAKeywordIsNoName) {
    using P = ZSQL_Parser;
    // The node keeps the letter case as written and drops the quotes, so "type" in quotes gives
    // the text type, which is refused when bare. Not every common word is a keyword: name passes
    // unquoted. A variable keeps its @ or @@ in the text. qualified_identifier stops after one
    // name, so for a.b the dot is still the next token and the caller has to go on from there.
    Case const cases[] = {
        {&P::column_name, "price", "identifier=price"},
        {&P::column_name, "MyCol", "identifier=MyCol"},
        {&P::column_name, "name", "identifier=name"},
        {&P::column_name, "\"type\"", "identifier=type"},
        {&P::column_name, "\"two words\"", "identifier=two words"},
        {&P::column_name, "type", "NoViableAlt: line 1:1: unexpected token: type"},
        {&P::column_name, "date", "NoViableAlt: line 1:1: unexpected token: date"},
        {&P::column_name, "key", "NoViableAlt: line 1:1: unexpected token: key"},
        {&P::column_name, "user", "NoViableAlt: line 1:1: unexpected token: user"},
        {&P::column_name, "password", "NoViableAlt: line 1:1: unexpected token: password"},
        {&P::column_name, "5", "NoViableAlt: line 1:1: unexpected token: 5"},
        {&P::variable_name, "@v", "identifier=@v"},
        {&P::variable_name, "@@LastErrorNumber", "identifier=@@LastErrorNumber"},
        {&P::table_name, "t", "identifier=t"},
        {&P::secuence_name, "s1", "identifier=s1"},
        {&P::authorization_identifier, "sales", "identifier=sales"},
        {&P::qualified_identifier, "a.b", "identifier=a | DOT"},
    };
    test::ExpectDetailResults(cases);
}

TEST(NameRules, TypeNamesTakeTheSchemaOnlyBeforeADot) {
    using P = ZSQL_Parser;
    // Schema and type become two sibling nodes with no root and no node for the dot, so a single
    // identifier means that no schema was written. Once the dot is read a name must follow: in s.
    // select the error is at column 4, not at the s.
    Case const cases[] = {
        {&P::schema_qualified_type_name, "s.t", "identifier=s identifier=t"},
        {&P::schema_qualified_type_name, "t", "identifier=t"},
        {&P::schema_resolved_user_defined_type_name, "s.t", "identifier=s identifier=t"},
        {&P::user_defined_type_name, "t", "identifier=t"},
        {&P::schema_qualified_type_name, "s. select", "NoViableAlt: line 1:4: unexpected token: select"},
        {&P::schema_qualified_type_name, "s.\"t\"", "identifier=s identifier=t"},
        {&P::schema_qualified_type_name, "select", "NoViableAlt: line 1:1: unexpected token: select"},
    };
    test::ExpectDetailResults(cases);
}

TEST(NameRules, ListsWrapTheirNamesAndLeaveTheRest) {
    using P = ZSQL_Parser;
    // Even a single name gets the list's root, so callers need no special case for it.
    // column_name_list looks past the comma before taking it, so a, 5 succeeds and leaves the
    // comma; table_name_list takes the comma first, so t1, 5 is an error at column 5. In a list of
    // table.column pairs a lone u fails behind the name, where the dot is missing: column 7 in
    // t.a, u.
    Case const cases[] = {
        {&P::column_name_list, "a, b, c", "(COLUMN_NAME_LIST identifier=a identifier=b identifier=c)"},
        {&P::column_name_list, "a", "(COLUMN_NAME_LIST identifier=a)"},
        // A "," not followed by a name is the caller's.
        {&P::column_name_list, "a, 5", "(COLUMN_NAME_LIST identifier=a) | ','"},
        {&P::column_name_list, "a, b, 'x'", "(COLUMN_NAME_LIST identifier=a identifier=b) | ','"},
        {&P::column_name_list, "select", "NoViableAlt: line 1:1: unexpected token: select"},
        {&P::view_name_list, "w1, w2", "(VIEW_NAME_LIST identifier=w1 identifier=w2)"},
        // The other lists want a name after every ",".
        {&P::view_name_list, "w1, select", "NoViableAlt: line 1:5: unexpected token: select"},
        {&P::table_name_list, "t1,t2,\"t 3\"", "(TABLE_NAME_LIST identifier=t1 identifier=t2 identifier=t 3)"},
        {&P::table_name_list, "t1, 5", "NoViableAlt: line 1:5: unexpected token: 5"},
        {&P::link_name_list, "l1, l2", "(LINK_NAME_LIST identifier=l1 identifier=l2)"},
        {&P::table_dot_column, "t.c", "(TABLE_DOT_COLUMN identifier=t identifier=c)"},
        {&P::table_dot_column, "t", "Mismatched: line 1:2: expecting DOT, found ''"},
        {&P::table_dot_column, "t.select", "NoViableAlt: line 1:3: unexpected token: select"},
        {&P::table_dot_column_list, "t.a, u.b",
         "(TABLE_DOT_COLUMN_LIST (TABLE_DOT_COLUMN identifier=t identifier=a) (TABLE_DOT_COLUMN identifier=u identifier=b))"},
        {&P::table_dot_column_list, "t.a, u", "Mismatched: line 1:7: expecting DOT, found ''"},
    };
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
