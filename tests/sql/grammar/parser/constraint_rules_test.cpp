// A constraint's name and the deferral clauses of a domain constraint:
// every keyword stays a node, each clause at most once, in either order.
#include <gtest/gtest.h>

#include <string>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// Exercises two rules in one table. The name rule gives a "constraint" root over the identifier,
// and a quoted name loses its quotes but keeps its space. The deferral rule gives a flat run of
// keywords with no root, in the order written, so a reader must accept either clause first and
// take "not" together with the "deferrable" after it.
TEST(ConstraintRules, NameAndDeferralClauses) {
    using P = ZSQL_Parser;
    // NOT commits the parser to DEFERRABLE, hence the mismatch at column 5 for "NOT INITIALLY
    // DEFERRED". A repeated clause fails where its second copy starts, columns 12 and 20.
    // IMMEDIATE needs INITIALLY before it.
    DetailCase const cases[] = {
        {&P::constraint_name_definition, "CONSTRAINT pk_orders", "(\"constraint\" identifier=pk_orders)"},
        {&P::constraint_name_definition, "CONSTRAINT \"two words\"", "(\"constraint\" identifier=two words)"},
        {&P::constraint_name_definition, "CONSTRAINT", "NoViableAlt: line 1:11: unexpected end of file"},
        {&P::constraint_charachteristics, "NOT DEFERRABLE INITIALLY IMMEDIATE",
         "\"not\" \"deferrable\" \"initially\" \"immediate\""},
        {&P::constraint_charachteristics, "INITIALLY DEFERRED DEFERRABLE", "\"initially\" \"deferred\" \"deferrable\""},
        {&P::constraint_charachteristics, "INITIALLY DEFERRED NOT DEFERRABLE",
         "\"initially\" \"deferred\" \"not\" \"deferrable\""},
        {&P::constraint_charachteristics, "DEFERRABLE", "\"deferrable\""},
        {&P::constraint_charachteristics, "INITIALLY IMMEDIATE", "\"initially\" \"immediate\""},
        {&P::constraint_charachteristics, "NOT INITIALLY DEFERRED",
         "Mismatched: line 1:5: expecting \"deferrable\", found 'INITIALLY'"},
        {&P::constraint_charachteristics, "INITIALLY LATER", "NoViableAlt: line 1:11: unexpected token: LATER"},
        {&P::constraint_charachteristics, "DEFERRABLE DEFERRABLE",
         "NoViableAlt: line 1:12: unexpected token: DEFERRABLE"},
        {&P::constraint_charachteristics, "INITIALLY DEFERRED INITIALLY DEFERRED",
         "NoViableAlt: line 1:20: unexpected token: INITIALLY"},
        {&P::constraint_charachteristics, "DEFERRABLE 5", "NoViableAlt: line 1:12: unexpected token: 5"},
        {&P::constraint_charachteristics, "IMMEDIATE", "NoViableAlt: line 1:1: unexpected token: IMMEDIATE"},
    };
    // A foreign token after a clause is an error here and is not left unread: "DEFERRABLE 5" fails
    // at column 12.
    ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql::test
