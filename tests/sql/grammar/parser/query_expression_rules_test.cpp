// The query expression (its QUERY_EXPRESSION root over the body, ORDER BY
// and LIMIT), the result forms FOR XML, FOR JSON and FOR REPORT, the body
// of set operations, the query specification with its select list and the
// table expression with its joins.
#include <gtest/gtest.h>

#include "sql/grammar_rule_support.h"

namespace orx::zsql::test {
namespace {

// ORDER BY and LIMIT are siblings of the body under the root, not children of the select, and
// either may be present without the other. Code that looks for the limit must therefore test the
// kind of a child and not its position: it is the third child of "SELECT a ORDER BY b LIMIT 5" but
// the second of "SELECT a LIMIT 5".
TEST(QueryExpressionRules, TheBodyOrderAndLimitUnderOneRoot) {
    // A part in braces names a rule and a piece of source instead of spelling out the subtree, so
    // these rows check only how the parts are put together. An error at the end of the input is
    // placed one column past the last character: "SELECT 1 LIMIT" has 14 characters, hence column
    // 15.
    RuleCase const cases[] = {
        // Without ORDER BY and LIMIT the root has one child.
        {"SELECT 1", "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))"},
        {"SELECT a ORDER BY b LIMIT 5",
         "(QUERY_EXPRESSION {query_specification:SELECT a} {order_by_clause:ORDER BY b} "
         "{zext_select_limit:LIMIT 5})"},
        {"SELECT a LIMIT 5", "(QUERY_EXPRESSION {query_specification:SELECT a} {zext_select_limit:LIMIT 5})"},
        {"SELECT a ORDER BY b", "(QUERY_EXPRESSION {query_specification:SELECT a} {order_by_clause:ORDER BY b})"},
        {"SELECT 1 LIMIT", "error: line 1:15: expecting UINT, found ''"},
    };
    ExpectRuleResults(&ZSQL_Parser::query_expression, cases);
}

// RAW or AUTO must follow XML, so ELEMENTS directly after it is refused. The result is a flat row
// of siblings without a root of its own. WITH and USE leave no node, which makes a marked CDATA
// look the same in the tree as a bare one, and a comma after the mode is accepted even when
// nothing follows it.
TEST(QueryExpressionRules, ForXml) {
    // "rest:" gives the token left unread after a success. The last words depend on what comes
    // after them: a bare CDATA is taken at the end of the input, but in "FOR XML RAW CDATA FOR
    // JSON" the error falls on CDATA in column 13, not on the second FOR. Changing the lookahead
    // here would change which of the two tokens is blamed.
    RuleCase const cases[] = {
        {"FOR XML RAW, ELEMENTS CDATA", "\"xml\" \"raw\" \"elements\" \"cdata\""},
        {"FOR XML AUTO", "\"xml\" \"auto\""},
        {"FOR XML AUTO ,", "\"xml\" \"auto\""},
        {"FOR XML AUTO ELEMENT WITH CDATA", "\"xml\" \"auto\" \"element\" \"cdata\""},
        {"FOR XML RAW USE CDATA", "\"xml\" \"raw\" \"cdata\""},
        // Only a CDATA marked by WITH or USE lets another FOR clause follow.
        {"FOR XML AUTO WITH CDATA FOR JSON", "rest: FOR"},
        {"FOR XML RAW FOR JSON", "error: line 1:13: unexpected token: FOR"},
        {"FOR XML RAW CDATA FOR JSON", "error: line 1:13: unexpected token: CDATA"},
        {"FOR XML", "error: line 1:8: unexpected end of file"},
        {"FOR XML ELEMENTS", "error: line 1:9: unexpected token: ELEMENTS"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_for_xml, cases);
}

// Both rules begin with FOR and yield flat siblings without it. Each is entered directly, so the
// JSON rule given "FOR XML" fails on the second word and does not try another result form.
TEST(QueryExpressionRules, ForJsonAndForReport) {
    ExpectRuleResults(&ZSQL_Parser::zext_for_json,
                      {{"FOR JSON", "\"json\""}, {"FOR XML", "error: line 1:5: expecting \"json\", found 'XML'"}});
    // A report has a name of two parts, so a lone p fails for want of the dot. The options are
    // each optional and come in the order AS, PAGES, ENCODE. TO leaves no node: the two children
    // after "pages" are the first and the last page, and a bound may be a name, as in "1 TO n",
    // which gives a plain identifier.
    RuleCase const cases[] = {
        {"FOR REPORT p.r", "\"report\" identifier=p identifier=r"},
        {"FOR REPORT p.r AS HTML", "\"report\" identifier=p identifier=r \"html\""},
        {"FOR REPORT p.r PAGES 2 TO 5",
         "\"report\" identifier=p identifier=r \"pages\" {uint_or_var:2} {uint_or_var:5}"},
        {"FOR REPORT p.r AS PDF PAGES 1 TO n ENCODE BASE64",
         "\"report\" identifier=p identifier=r \"pdf\" \"pages\" {uint_or_var:1} identifier=n \"encode\" \"base64\""},
        {"FOR REPORT p.r ENCODE BASE64", "\"report\" identifier=p identifier=r \"encode\" \"base64\""},
        {"FOR REPORT p.r AS TXT", "error: line 1:19: unexpected token: TXT"},
        {"FOR REPORT p", "error: line 1:13: expecting DOT, found ''"},
    };
    ExpectRuleResults(&ZSQL_Parser::zext_for_report, cases);
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql::test {
namespace {

// Folding left means that the earlier operation becomes the first operand of the later one: 1
// UNION ALL 2 UNION 3 is a union of (1, 2) with 3. INTERSECT is built one level deeper, so in 1
// UNION 2 INTERSECT 3 the second operand of the union is the whole intersection. ALL is a leaf
// between the two operands, which means that the right operand is the second child without it and
// the third with it.
TEST(QueryBodyRules, SetOperationsFoldLeftAndIntersectBindsTighter) {
    // A name may start a join, as in "t1 JOIN t2", so the parser cannot reject it on sight. It
    // fails only when no JOIN follows, and for "t" the error is at column 2, after the name. A
    // parenthesised query keeps a QUERY_EXPRESSION root of its own inside a NON_JOIN_TABLE, while
    // an ORDER BY written after the last operand belongs to the whole union.
    ExpectDetailResults({
        {&ZSQL_Parser::query_expression, "SELECT 1 UNION ALL SELECT 2 UNION SELECT 3",
         "(QUERY_EXPRESSION (\"union\" (\"union\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))) \"all\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))) (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=3))))))"},
        {&ZSQL_Parser::query_expression, "SELECT 1 UNION SELECT 2 INTERSECT SELECT 3",
         "(QUERY_EXPRESSION (\"union\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))) (\"intersect\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))) (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=3)))))))"},
        {&ZSQL_Parser::query_expression, "SELECT 1 EXCEPT SELECT 2 INTERSECT ALL SELECT 3",
         "(QUERY_EXPRESSION (\"except\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))) (\"intersect\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))) \"all\" (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=3)))))))"},
        {&ZSQL_Parser::query_expression, "TABLE t UNION LINK l",
         "(QUERY_EXPRESSION (\"union\" (\"table\" identifier=t) (\"link\" identifier=l)))"},
        {&ZSQL_Parser::query_expression, "VALUES (1) UNION CALL p()",
         "(QUERY_EXPRESSION (\"union\" (\"values\" (ROW_VALUE_EXPR_LIST (ROW_VALUE_EXPR (EXPR CONST_UINT=1)))) (\"call\" identifier=p)))"},
        // No DISTINCT after a set operator.
        {&ZSQL_Parser::query_expression, "SELECT 1 UNION DISTINCT SELECT 2",
         "NoViableAlt: line 1:16: unexpected token: DISTINCT"},
        // A name alone is no query primary; a parenthesised query and a join are.
        {&ZSQL_Parser::query_expression, "SELECT 1 UNION t",
         "NoViableAlt: line 1:17: unexpected end of file"},
        {&ZSQL_Parser::query_expression, "(SELECT 1) UNION (SELECT 2) ORDER BY 1",
         "(QUERY_EXPRESSION (\"union\" (NON_JOIN_TABLE (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))) (NON_JOIN_TABLE (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))))) (\"order\" UINT=1))"},
        {&ZSQL_Parser::query_expression, "t1 JOIN t2 ON a = b",
         "(QUERY_EXPRESSION (\"join\" (NON_JOIN_TABLE identifier=t1) (NON_JOIN_TABLE identifier=t2) (\"on\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=b)))))))))))"},
        {&ZSQL_Parser::query_expression, "t",
         "NoViableAlt: line 1:2: unexpected end of file"},
        {&ZSQL_Parser::query_expression, "SELECT 1 UNION",
         "NoViableAlt: line 1:15: unexpected end of file"},
    });
}

// The children of "select" come in source order: an optional quantifier, the list, an optional
// "into" with its variables, then the clauses. A written ALL keeps its leaf and so differs from no
// quantifier at all. In an element the alias is the last child, with or without AS, and its token
// type tells a name (identifier) from a quoted label (CONST_STR).
TEST(QueryBodyRules, TheQuerySpecificationAndItsSelectList) {
    // Elements differ in what they hold. A star is a bare leaf, after its table name if there is
    // one; NULL is a leaf without an EXPR around it; a comparison brings the full chain of PRED
    // nodes; and "(1, 2)" is one row value with two expressions. Since NULL is an alternative of
    // its own, "NULL + 1" is refused at NULL in column 8 and not at the plus. In the same way "a
    // AS FROM t" is refused at AS, because no alias follows it.
    ExpectDetailResults({
        {&ZSQL_Parser::query_specification, "SELECT *",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST '*')))"},
        {&ZSQL_Parser::query_specification, "SELECT **, t.*, t.**",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST '**') (SELECT_ELEM_LIST identifier=t '*') (SELECT_ELEM_LIST identifier=t '**')))"},
        {&ZSQL_Parser::query_specification, "SELECT t.col, t.f",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=t identifier=col))) (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=t identifier=f)))))"},
        {&ZSQL_Parser::query_specification, "SELECT NULL AS n, NULL, NULL m",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST \"null\" identifier=n) (SELECT_ELEM_LIST \"null\") (SELECT_ELEM_LIST \"null\" identifier=m)))"},
        // NULL is no operand of an expression.
        {&ZSQL_Parser::query_specification, "SELECT NULL + 1",
         "NoViableAlt: line 1:8: unexpected token: NULL"},
        {&ZSQL_Parser::query_specification, "SELECT a 'Label', b AS c, d e, f AS \"g h\"",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)) CONST_STR=Label) (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=b)) identifier=c) (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=d)) identifier=e) (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=f)) identifier=g h)))"},
        {&ZSQL_Parser::query_specification, "SELECT a > 1 AS f, (1, 2)",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))) identifier=f) (SELECT_ELEM_LIST (ROW_VALUE_EXPR (EXPR CONST_UINT=1) (EXPR CONST_UINT=2)))))"},
        {&ZSQL_Parser::query_specification, "SELECT DISTINCT a FROM t",
         "(\"select\" \"distinct\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))) (\"from\" (NON_JOIN_TABLE identifier=t)))"},
        {&ZSQL_Parser::query_specification, "SELECT ALL a",
         "(\"select\" \"all\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))))"},
        {&ZSQL_Parser::query_specification, "SELECT a, b INTO x, y FROM t",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a))) (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=b)))) \"into\" (VARIABLE_NAME_LIST identifier=x identifier=y) (\"from\" (NON_JOIN_TABLE identifier=t)))"},
        {&ZSQL_Parser::query_specification, "SELECT a AS FROM t",
         "NoViableAlt: line 1:10: unexpected token: AS"},
        {&ZSQL_Parser::query_specification, "SELECT a, FROM t",
         "NoViableAlt: line 1:11: unexpected token: FROM"},
        {&ZSQL_Parser::query_specification, "SELECT FROM t",
         "NoViableAlt: line 1:8: unexpected token: FROM"},
        // A name after an alias is left to what follows (the next statement).
        {&ZSQL_Parser::query_specification, "SELECT a b c",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)) identifier=b))) | identifier"},
        {&ZSQL_Parser::query_specification, "SELECT a FROM t WHERE",
         "NoViableAlt: line 1:22: unexpected end of file"},
    });
}

// The sort keys are not grouped. Each column or number is followed by its own direction and null
// order as siblings, so a reader has to collect the leaves up to the next COLUMN_REFERENCE or
// UINT. A direction that was not written leaves nothing: b in the second row has only its null
// order.
TEST(QueryBodyRules, OrderByTakesColumnsAndNumbers) {
    // FIRST and LAST are accepted in any case of letters, and the error for MIDDLE asks for an
    // identifier, so these words reach the rule as names and not as keywords. The two ways of
    // ending differ as well: after a column "+" is an error, while "(" leaves a finished clause
    // and goes back to the caller, which must then deal with it.
    ExpectDetailResults({
        {&ZSQL_Parser::order_by_clause, "ORDER BY a DESC NULLS FIRST, 2 ASC",
         "(\"order\" (COLUMN_REFERENCE identifier=a) \"desc\" NULLS_ORDER_FIRST UINT=2 \"asc\")"},
        // NULLS LAST keeps its leaf, so that the default order can differ from it.
        {&ZSQL_Parser::order_by_clause, "ORDER BY a NULLS LAST, t.b nulls first",
         "(\"order\" (COLUMN_REFERENCE identifier=a) \"last\" (COLUMN_REFERENCE identifier=t identifier=b) NULLS_ORDER_FIRST)"},
        {&ZSQL_Parser::order_by_clause, "ORDER BY a NULLS Last",
         "(\"order\" (COLUMN_REFERENCE identifier=a) \"last\")"},
        {&ZSQL_Parser::order_by_clause, "ORDER BY a + 1",
         "NoViableAlt: line 1:12: unexpected token: +"},
        {&ZSQL_Parser::order_by_clause, "ORDER BY a NULLS MIDDLE",
         "Mismatched: line 1:18: expecting identifier, found 'MIDDLE'"},
        // Never an expression: a call ends the clause at "(".
        {&ZSQL_Parser::order_by_clause, "ORDER BY f(a)",
         "(\"order\" (COLUMN_REFERENCE identifier=f)) | '('"},
        {&ZSQL_Parser::order_by_clause, "ORDER BY",
         "NoViableAlt: line 1:9: unexpected end of file"},
    });
}

// Each clause is optional after FROM, and HAVING needs no GROUP BY, but the order is fixed. A
// clause that comes too late is reported at its own keyword, such as WHERE in column 28 after a
// GROUP BY. Without FROM there is no table expression to hold a WHERE, and the error then falls on
// the select list, at a in column 8.
TEST(TableExpressionRules, ClausesComeInTheirOrder) {
    // WITH ROLLUP is written last but its leaf comes first under "group", before the keys, so that
    // a reader knows of it before it meets them. In EXPR_RANGE=61:69 the end is the column of the
    // closing parenthesis. The start is the column after the previous token: HAVING ends at 60 and
    // COUNT begins at 62, so the blank between them is included. Adding so much as a space before
    // the call shifts both numbers.
    ExpectDetailResults({
        {&ZSQL_Parser::query_specification, "SELECT a FROM t WHERE a > 1 GROUP BY a, 2 WITH ROLLUP HAVING COUNT(*) > 1",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))) (\"from\" (NON_JOIN_TABLE identifier=t)) (\"where\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1)))))))) (\"group\" \"rollup\" (COLUMN_REFERENCE identifier=a) UINT=2) (\"having\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (\"count\" '*' EXPR_RANGE=61:69))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1)))))))))"},
        {&ZSQL_Parser::query_specification, "SELECT a FROM t HAVING a > 1",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))) (\"from\" (NON_JOIN_TABLE identifier=t)) (\"having\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1)))))))))"},
        // Out of order.
        {&ZSQL_Parser::query_specification, "SELECT a FROM t GROUP BY a WHERE a > 1",
         "NoViableAlt: line 1:28: unexpected token: WHERE"},
        {&ZSQL_Parser::query_specification, "SELECT a FROM t HAVING a > 1 GROUP BY a",
         "NoViableAlt: line 1:30: unexpected token: GROUP"},
        {&ZSQL_Parser::query_specification, "SELECT a WHERE a > 1",
         "NoViableAlt: line 1:8: unexpected token: a"},
        {&ZSQL_Parser::query_specification, "SELECT a FROM t GROUP BY a + 1",
         "NoViableAlt: line 1:28: unexpected token: +"},
        {&ZSQL_Parser::query_specification, "SELECT a FROM DISTINCT t",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))) (\"from\" \"distinct\" (NON_JOIN_TABLE identifier=t)))"},
        {&ZSQL_Parser::query_specification, "SELECT a FROM 5",
         "NoViableAlt: line 1:15: unexpected token: 5"},
    });
}

// A comma makes separate children of "from", while a join becomes one child that holds both sides;
// in "a, b JOIN c" the join therefore takes only b and c. Repeated joins nest on the left, and a
// join needs no ON. Under "join" come the two tables, then the specification if there is one, then
// the words for its kind. INNER keeps its leaf, a plain JOIN has none, and OUTER is dropped.
TEST(TableExpressionRules, JoinsFoldLeftAndTheCommaBindsLooser) {
    // After ON, a lone name gives an identifier directly under "on", with the direction after TO
    // as a second leaf, while a comparison gives the PRED chain; the type of the first child tells
    // the two apart. A table's alias is the last identifier of its NON_JOIN_TABLE, whether AS was
    // written or not. PIVOT also adds PIVOT_FLAG as the last child of "select", so its use can be
    // seen without searching the FROM clause. Its EXPR_RANGE starts at 24, on the S of SUM,
    // because the parenthesis in column 23 touches it.
    ExpectDetailResults({
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a, b JOIN c ON x = y",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (NON_JOIN_TABLE identifier=a) (\"join\" (NON_JOIN_TABLE identifier=b) (NON_JOIN_TABLE identifier=c) (\"on\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=x))) (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=y))))))))))))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a NATURAL LEFT OUTER JOIN b",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (NON_JOIN_TABLE identifier=a) (NON_JOIN_TABLE identifier=b) \"natural\" \"left\")))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a INNER JOIN b USING (k, l)",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (NON_JOIN_TABLE identifier=a) (NON_JOIN_TABLE identifier=b) (\"using\" (COLUMN_NAME_LIST identifier=k identifier=l)) \"inner\")))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a JOIN b ON lnk TO ChildDirection",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (NON_JOIN_TABLE identifier=a) (NON_JOIN_TABLE identifier=b) (\"on\" identifier=lnk \"ChildDirection\"))))"},
        // A lone name after ON is a link.
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a JOIN b ON lnk",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (NON_JOIN_TABLE identifier=a) (NON_JOIN_TABLE identifier=b) (\"on\" identifier=lnk))))"},
        // Any join may have a specification.
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a CROSS JOIN b ON x = y",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (NON_JOIN_TABLE identifier=a) (NON_JOIN_TABLE identifier=b) (\"on\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=x))) (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=y))))))))) \"cross\")))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a JOIN b JOIN c",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (\"join\" (NON_JOIN_TABLE identifier=a) (NON_JOIN_TABLE identifier=b)) (NON_JOIN_TABLE identifier=c))))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM (SELECT 2) AS s, t u",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (NON_JOIN_TABLE (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))) identifier=s) (NON_JOIN_TABLE identifier=t identifier=u)))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM t AS x RIGHT JOIN (SELECT 2) y ON x.a = y.b",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"join\" (NON_JOIN_TABLE identifier=t identifier=x) (NON_JOIN_TABLE (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))) identifier=y) (\"on\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=x identifier=a))) (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=y identifier=b))))))))) \"right\")))"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM t PIVOT (SUM(v) FOR c IN (x, y)) AS p",
         "(\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))) (\"from\" (\"pivot\" (NON_JOIN_TABLE identifier=t) (\"sum\" (EXPR (COLUMN_REFERENCE identifier=v)) EXPR_RANGE=24:29) identifier=c (COLUMN_NAME_LIST identifier=x identifier=y) identifier=p)) PIVOT_FLAG)"},
        // PIVOT needs AS before its alias.
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM t PIVOT (SUM(v) FOR c IN (x, y)) p",
         "Mismatched: line 1:48: expecting \"as\", found 'p'"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a NATURAL b",
         "NoViableAlt: line 1:25: unexpected token: b"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a LEFT b",
         "NoViableAlt: line 1:22: unexpected token: b"},
        {&ZSQL_Parser::query_specification, "SELECT 1 FROM a JOIN",
         "NoViableAlt: line 1:21: unexpected end of file"},
    });
}

}  // namespace
}  // namespace orx::zsql::test
