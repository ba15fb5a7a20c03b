// The names of SHOW LINKS, KEYVALUES and TRIGGERS (none, the database, or
// the owner and then its database, FROM and OF either way round) and the
// user of SHOW GRANTS.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

using P = ZSQL_Parser;

TEST(ShowRules, OwnerAndDatabaseNamesTakeFromAndOfAlike) {
    DetailCase const cases[] = {
        {&P::zext_show_statement, "SHOW LINKS", "SHOW_LINKS"},
        {&P::zext_show_statement, "SHOW LINKS OF t", "(SHOW_LINKS identifier=t)"},
        {&P::zext_show_statement, "SHOW LINKS FROM t OF db", "(SHOW_LINKS identifier=t identifier=db)"},
        {&P::zext_show_statement, "SHOW TRIGGERS FROM t FROM db", "(\"triggers\" identifier=t identifier=db)"},
        {&P::zext_show_statement, "SHOW TRIGGERS OF t OF db", "(\"triggers\" identifier=t identifier=db)"},
        {&P::zext_show_statement, "SHOW TRIGGERS OF \"my t\" FROM db", "(\"triggers\" identifier=my t identifier=db)"},
        {&P::zext_show_statement, "SHOW KEYVALUES", "\"keyvalues\""},
        {&P::zext_show_statement, "SHOW KEYVALUES FROM db; x", "(\"keyvalues\" identifier=db) | ';'"},
        // A string is no name.
        {&P::zext_show_statement, "SHOW KEYVALUES FROM 'x'", "NoViableAlt: line 1:16: unexpected token: FROM"},
        {&P::zext_show_statement, "SHOW KEYVALUES OF t FROM 'x'", "NoViableAlt: line 1:26: unexpected token: x"},
        // A name without FROM or OF is no part of SHOW: it is left to the caller.
        {&P::zext_show_statement, "SHOW TRIGGERS t", "\"triggers\" | identifier"},
        {&P::zext_show_statement, "SHOW TRIGGERS WHERE", "NoViableAlt: line 1:15: unexpected token: WHERE"},
        {&P::zext_show_statement, "SHOW LINKS OF a OF b OF c", "(SHOW_LINKS identifier=a identifier=b) | \"of\""},
    };
    ExpectDetailResults(cases);
}

TEST(ShowRules, TheGrantorIsAStringOrTheCurrentUser) {
    DetailCase const cases[] = {
        {&P::zext_show_statement, "SHOW GRANTS", "\"grants\""},
        {&P::zext_show_statement, "SHOW GRANTS FOR 'a'", "(\"grants\" CONST_STR=a)"},
        // Adjacent literals are one string.
        {&P::zext_show_statement, "SHOW GRANTS FOR 'a' 'b'", "(\"grants\" CONST_STR=ab)"},
        {&P::zext_show_statement, "SHOW GRANTS OF CURRENT_USER", "(\"grants\" \"current_user\")"},
        {&P::grantor, "'x'", "CONST_STR=x"},
        {&P::grantor, "CURRENT_USER", "\"current_user\""},
        {&P::grantor, "bob", "NoViableAlt: line 1:1: unexpected token: bob"},
        {&P::grantor, "5", "NoViableAlt: line 1:1: unexpected token: 5"},
    };
    ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql::test
