// The key-value actions: "keyvalue" as root over the store, the OF clause,
// the action, the marker of a pattern, the keys or the pairs as alternating
// siblings, the FOR record list and GET's LIMIT.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

TEST(KeyValueRules, EachActionGivesItsTree) {
    RuleCase const cases[] = {
        {"KEYVALUE kv INSERT ('a' : 1, 'b' : 'x')",
         "(\"keyvalue\" identifier=kv \"insert\" {character_string_literal:'a'} {literal:1} "
         "{character_string_literal:'b'} {literal:'x'})"},
        {"KEYVALUE kv OF TABLE t UPSERT ('k' : 2) FOR RECORD 5",
         "(\"keyvalue\" identifier=kv \"table\" identifier=t \"upsert\" {character_string_literal:'k'} {literal:2} "
         "UINT=5)"},
        {"KEYVALUE kv OF LINK l INSERT ('k' : 1) FOR (1, 2)",
         "(\"keyvalue\" identifier=kv \"link\" identifier=l \"insert\" {character_string_literal:'k'} {literal:1} "
         "(KV_LIST_KV UINT=1 UINT=2))"},
        {"KEYVALUE kv UPDATE (? : v, w : :2) FOR RECORD (SELECT id)",
         "(\"keyvalue\" identifier=kv \"update\" {dynamic_parameter_specification:?} identifier=v identifier=w "
         "{dynamic_parameter_specification::2} (KV_LIST_KV {query_expression:SELECT id}))"},
        // TRUE and FALSE are the numbers they stand for.
        {"KEYVALUE kv INSERT ('a' : TRUE, 'b' : FALSE)",
         "(\"keyvalue\" identifier=kv \"insert\" {character_string_literal:'a'} CONST_UINT=1 "
         "{character_string_literal:'b'} CONST_UINT=0)"},
        {"KEYVALUE kv DELETE (ALL)", "(\"keyvalue\" identifier=kv \"delete\" \"all\")"},
        {"KEYVALUE kv DELETE LIKE ('a%')",
         "(\"keyvalue\" identifier=kv \"delete\" \"like\" {character_string_literal:'a%'})"},
        {"KEYVALUE kv DELETE ('a', ?, v)",
         "(\"keyvalue\" identifier=kv \"delete\" {character_string_literal:'a'} {dynamic_parameter_specification:?} "
         "identifier=v)"},
        {"KEYVALUE kv GET RLIKE ('^a') LIMIT 10",
         "(\"keyvalue\" identifier=kv \"get\" \"rlike\" {character_string_literal:'^a'} {zext_select_limit:LIMIT 10})"},
        {"KEYVALUE kv GET RLIKE ('^a') LIMIT 10 OFFSET 20",
         "(\"keyvalue\" identifier=kv \"get\" \"rlike\" {character_string_literal:'^a'} (\"limit\" UINT=10 \"offset\" "
         "UINT=20))"},
        {"KEYVALUE kv GET (ALL)", "(\"keyvalue\" identifier=kv \"get\" \"all\")"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_keyvalue_action, cases);
}

TEST(KeyValueRules, AMalformedActionFailsAtTheFaultyToken) {
    RuleCase const cases[] = {
        {"KEYVALUE kv INSERT ('k' : 1) FOR RECORDS 5", "error: line 1:34: unexpected token: RECORDS"},
        // DELETE takes no LIMIT: it is left to what follows the statement.
        {"KEYVALUE kv DELETE ('a') LIMIT 1", "rest: LIMIT"},
        {"KEYVALUE kv GET ()", "error: line 1:18: unexpected token: )"},
        {"KEYVALUE kv OF VIEW v GET (ALL)", "error: line 1:16: unexpected token: VIEW"},
        {"KEYVALUE kv SELECT (ALL)", "error: line 1:13: unexpected token: SELECT"},
        // A number never follows a string literal: the string is the fault.
        {"KEYVALUE kv INSERT ('a' 1)", "error: line 1:21: unexpected token: a"},
        {"KEYVALUE kv INSERT (@a 1)", "error: line 1:24: expecting ':', found '1'"},
        {"KEYVALUE kv INSERT ('a' : 1", "error: line 1:28: expecting ')', found ''"},
        {"KEYVALUE kv DELETE ALL", "error: line 1:20: unexpected token: ALL"},
        {"KEYVALUE kv GET ('a') WHERE x", "error: line 1:23: unexpected token: WHERE"},
        {"KEYVALUE kv INSERT (ALL)", "error: line 1:21: unexpected token: ALL"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_keyvalue_action, cases);
}

}  // namespace
}  // namespace orx::zsql::test
