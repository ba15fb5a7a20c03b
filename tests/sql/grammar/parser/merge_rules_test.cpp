// MERGE: a list without root of the target, the source, the join
// specification and the WHEN clauses' nodes; the link form of ON.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

TEST(MergeRules, EachFormGivesItsTree) {
    RuleCase const cases[] = {
        {"MERGE INTO t USING s ON a = b WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" {search_condition:a = b}) \"matched\" \"delete\""},
        {"MERGE INTO t USING s ON t.id = s.id WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" {search_condition:t.id = s.id}) \"matched\" "
         "\"delete\""},
        {"MERGE t AS x USING s y ON l WHEN NOT MATCHED THEN INSERT DEFAULT VALUES",
         "\"merge\" identifier=t identifier=x \"using\" identifier=s identifier=y (\"on\" identifier=l) \"not\" "
         "\"insert\" \"default\""},
        {"MERGE t x USING s AS y ON l WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t identifier=x \"using\" identifier=s identifier=y (\"on\" identifier=l) \"matched\" "
         "\"delete\""},
        {"MERGE t USING s ON l TO CHILDDIRECTION WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l \"ChildDirection\") \"matched\" "
         "\"delete\""},
        {"MERGE t USING s ON l to ParentDirection WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l \"ParentDirection\") \"matched\" "
         "\"delete\""},
        // A lone name after ON is a link, even one that could be a boolean column.
        {"MERGE t USING s ON \"flag\" WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=flag) \"matched\" \"delete\""},
        {"MERGE t USING s USING (a, b) WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"using\" {column_name_list:a, b}) \"matched\" \"delete\""},
        {"MERGE t USING s ON l WHEN NOT MATCHED BY TARGET THEN INSERT (a) VALUES (1)",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"not\" \"insert\" "
         "{column_name_list:a} {expr:1}"},
        {"MERGE t USING s ON l WHEN NOT MATCHED BY SOURCE THEN UPDATE SET a = 1",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"not\" \"source\" \"update\" "
         "(SET_CLAUSE_LIST ('=' identifier=a {expr:1}))"},
        {"MERGE t USING s ON l WHEN NOT MATCHED BY SOURCE THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"not\" \"source\" \"delete\""},
        // Without a join specification the WHEN clauses follow the source.
        {"MERGE INTO t USING s WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s \"matched\" \"delete\""},
        {"MERGE t USING s x WHEN NOT MATCHED THEN INSERT DEFAULT VALUES",
         "\"merge\" identifier=t \"using\" identifier=s identifier=x \"not\" \"insert\" \"default\""},
        // Both forms of a default row give the same nodes.
        {"MERGE t USING s ON l WHEN NOT MATCHED THEN INSERT VALUES (DEFAULT)",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"not\" \"insert\" \"default\""},
        // Clauses follow each other in the order written.
        {"MERGE t USING s ON l WHEN MATCHED THEN UPDATE SET a = 2 WHEN NOT MATCHED THEN INSERT VALUES (1, 'x')",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"matched\" \"update\" "
         "(SET_CLAUSE_LIST ('=' identifier=a {expr:2})) \"not\" \"insert\" {expr:1} {expr:'x'}"},
        // The row's elements are those of INSERT ... VALUES: expressions
        // over the source's columns, a subquery, a condition, NULL and DEFAULT.
        {"MERGE t USING s ON l WHEN NOT MATCHED THEN INSERT (a, b, c) VALUES (CAST(s.x AS INTEGER), s.a + 1, UPPER(y))",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"not\" \"insert\" "
         "{column_name_list:a, b, c} {expr:CAST(s.x AS INTEGER)} {expr:s.a + 1} {expr:UPPER(y)}"},
        {"MERGE t USING s ON l WHEN NOT MATCHED THEN INSERT VALUES ((SELECT MAX(k) FROM u), NULL, DEFAULT, a > 1) "
         "WHEN MATCHED THEN DELETE",
         "\"merge\" identifier=t \"using\" identifier=s (\"on\" identifier=l) \"not\" \"insert\" "
         "(EXPR (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (\"max\" (EXPR (COLUMN_REFERENCE "
         "identifier=k)) EXPR_RANGE=66:72)))) (\"from\" (NON_JOIN_TABLE identifier=u))))) \"null\" \"default\" "
         "{search_condition:a > 1} \"matched\" \"delete\""},
    };
    ExpectRuleResults(&ZSQL_Parser::merge_statement, cases);
}

TEST(MergeRules, AMalformedMergeFailsAtTheFaultyToken) {
    RuleCase const cases[] = {
        // No MERGE without a WHEN clause.
        {"MERGE t USING s ON a = b", "error: line 1:25: unexpected end of file"},
        // A link's name must be followed by a WHEN clause.
        {"MERGE t USING s ON l", "error: line 1:21: unexpected end of file"},
        {"MERGE t USING s ON l TO x WHEN MATCHED THEN DELETE", "error: line 1:25: unexpected token: x"},
        // The source is a table name, never a subquery.
        {"MERGE INTO t USING (SELECT a) ON l WHEN MATCHED THEN DELETE", "error: line 1:20: unexpected token: ("},
        {"MERGE t USING s ON l WHEN MATCHED DELETE", "error: line 1:35: expecting \"then\", found 'DELETE'"},
        {"MERGE t USING s ON l WHEN NOT MATCHED THEN DELETE", "error: line 1:44: expecting \"insert\", found 'DELETE'"},
        {"MERGE t USING s ON l WHEN NOT MATCHED BY ANY THEN DELETE", "error: line 1:42: unexpected token: ANY"},
        {"MERGE t USING s ON l WHEN MATCHED THEN INSERT DEFAULT VALUES", "error: line 1:40: unexpected token: INSERT"},
        {"MERGE t USING s ON l WHEN SOMETIMES THEN DELETE", "error: line 1:27: unexpected token: SOMETIMES"},
        {"MERGE t s ON l WHEN MATCHED THEN DELETE", "error: line 1:11: expecting \"using\", found 'ON'"},
        {"MERGE t USING s USING a WHEN MATCHED THEN DELETE", "error: line 1:23: expecting '(', found 'a'"},
    };
    ExpectRuleResults(&ZSQL_Parser::merge_statement, cases);
}

}  // namespace
}  // namespace orx::zsql::test
