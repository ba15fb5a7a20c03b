// The grammar of procedural SQL: the trees of the block statements, the
// control statements, the cursor and EXECUTE statements and the routine
// definitions, and the places where a malformed one fails.
#include <gtest/gtest.h>

#include <string>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using test::ParseRuleInDetail;

// One statement and the exact text its parse must give. The same pair serves both tests of this
// file, because a tree and an error message are compared as plain strings in the same way. A table
// may therefore mix accepted and rejected statements, though here each kind has its own test.
struct Case {
    char const* text;
    // In a tree a node with children is written in parentheses with its own name first, and a node
    // without children stands bare. So the empty inner block of "begin begin end end" is just
    // "begin" inside the outer one. A leaf such as identifier=a shows its token type and then its
    // text. Spaces and quotes count, since the whole string must match.
    char const* tree;  // or the error
};

// Runs the half-open range from begin up to but not including end, parsing each text from the top
// rule sql. Block statements thus need a surrounding "begin ... end" in their text, and the
// columns in the expected errors count that prefix too.
void Check(Case const* begin, Case const* end) {
    // EXPECT_EQ does not stop the test, so one run reports each differing row of a table. The
    // statement is streamed into the message because rows have no names or numbers to tell them
    // apart by.
    for (Case const* c = begin; c != end; ++c) EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::sql, c->text), c->tree) << c->text;
}

// The order of children is not always the order of the source. A variable declaration puts the
// type first, then the default, and the names last, so "declare a, b int default 0" ends in the
// list of a and b. WHILE has its condition before the body, REPEAT after it. SET has no node of
// its own: its target and value lie side by side in the parent, as the two assignments in the
// REPEAT row show. The expression of RETURN is likewise the next sibling of "return", not its
// child, so a reader of the tree must walk siblings.
TEST(ProceduralRules, StatementsOfABlockBuildTheirTrees) {
    // Handlers are flat as well. The error codes after WHEN, whether joined by "or" or by a comma,
    // come one after another, followed by the statements, and "others" marks where the next
    // handler starts. FROM in FETCH leaves no trace, so both fetches of the row without ABSOLUTE
    // give equal trees. A label makes ':' the root over name and statement, and a closing label
    // adds a second identifier: two for out1, one for a. The word condition still serves as a
    // variable name.
    Case const cases[] = {
        {"begin begin end end",
         "(SQL_STATEMENT (\"begin\" \"begin\"))"},
        {"begin begin transaction; end",
         "(SQL_STATEMENT (\"begin\" BEGIN_TRAN))"},
        {"begin declare a, b int default 0; end",
         "(SQL_STATEMENT (\"begin\" (DECLARE_VARIABLE (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (\"default\" CONST_UINT=0) (VARIABLE_NAME_LIST identifier=a identifier=b))))"},
        {"begin declare v int; end",
         "(SQL_STATEMENT (\"begin\" (DECLARE_VARIABLE (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (VARIABLE_NAME_LIST identifier=v))))"},
        {"begin declare c cursor for q; end",
         "(SQL_STATEMENT (\"begin\" (DECLARE_CURSOR identifier=c identifier=q)))"},
        {"begin declare c cursor for select a from t; end",
         "(SQL_STATEMENT (\"begin\" (DECLARE_CURSOR identifier=c (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR (COLUMN_REFERENCE identifier=a)))) (\"from\" (NON_JOIN_TABLE identifier=t)))))))"},
        {"begin raise; end",
         "(SQL_STATEMENT (\"begin\" RAISE_ERROR))"},
        {"begin raise 71000, 'm'; end",
         "(SQL_STATEMENT (\"begin\" (RAISE_ERROR EXCEPTION_ERRORCODE=71000 (EXPR CONST_STR=m))))"},
        {"begin set @x = 1; exception when 1E003 or 71000, nm then set @x = 2; when others then set @x = 3; end",
         "(SQL_STATEMENT (\"begin\" (COLUMN_REFERENCE identifier=@x) (EXPR CONST_UINT=1) (\"exception\" \"when\" EXCEPTION_ERRORCODE=1E003 EXCEPTION_ERRORCODE=71000 EXCEPTION_ERRORCODE=nm (COLUMN_REFERENCE identifier=@x) (EXPR CONST_UINT=2) \"others\" (COLUMN_REFERENCE identifier=@x) (EXPR CONST_UINT=3))))"},
        {"begin return; end",
         "(SQL_STATEMENT (\"begin\" \"return\"))"},
        {"begin return a + 1; end",
         "(SQL_STATEMENT (\"begin\" \"return\" (EXPR ('+' (COLUMN_REFERENCE identifier=a) CONST_UINT=1))))"},
        {"begin if c then elseif d then set x = 1; end if end",
         "(SQL_STATEMENT (\"begin\" (\"if\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=c)))))) \"elseif\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=d)))))) (COLUMN_REFERENCE identifier=x) (EXPR CONST_UINT=1))))"},
        {"begin case when a = 1 then set x = 1; else set x = 2; end case end",
         "(SQL_STATEMENT (\"begin\" (CASE_SEARCHED \"when\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '=' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=1))))))) (COLUMN_REFERENCE identifier=x) (EXPR CONST_UINT=1) \"else\" (COLUMN_REFERENCE identifier=x) (EXPR CONST_UINT=2))))"},
        {"begin case v when 1 then set x = 1; end case end",
         "(SQL_STATEMENT (\"begin\" (CASE_SIMPLE (EXPR (COLUMN_REFERENCE identifier=v)) \"when\" (EXPR CONST_UINT=1) (COLUMN_REFERENCE identifier=x) (EXPR CONST_UINT=1))))"},
        {"begin repeat set x = 1; set y = 2; until c end repeat end",
         "(SQL_STATEMENT (\"begin\" (\"repeat\" (COLUMN_REFERENCE identifier=x) (EXPR CONST_UINT=1) (COLUMN_REFERENCE identifier=y) (EXPR CONST_UINT=2) (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=c)))))))))"},
        {"begin loop end loop end",
         "(SQL_STATEMENT (\"begin\" \"loop\"))"},
        {"begin while c do end while end",
         "(SQL_STATEMENT (\"begin\" (\"while\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=c)))))))))"},
        {"begin loop iterate end loop end",
         "(SQL_STATEMENT (\"begin\" (\"loop\" \"iterate\")))"},
        {"begin loop leave lbl end loop end",
         "(SQL_STATEMENT (\"begin\" (\"loop\" (\"leave\" identifier=lbl))))"},
        {"begin fetch c into v; fetch from c into v; end",
         "(SQL_STATEMENT (\"begin\" (\"fetch\" identifier=c (VARIABLE_NAME_LIST identifier=v)) (\"fetch\" identifier=c (VARIABLE_NAME_LIST identifier=v))))"},
        {"begin fetch absolute 5 from c into a, b; end",
         "(SQL_STATEMENT (\"begin\" (\"fetch\" \"absolute\" UINT=5 identifier=c (VARIABLE_NAME_LIST identifier=a identifier=b))))"},
        {"begin execute s; execute s using a, b; end",
         "(SQL_STATEMENT (\"begin\" (\"execute\" identifier=s) (\"execute\" identifier=s (\"using\" (VARIABLE_NAME_LIST identifier=a identifier=b)))))"},
        {"begin open c; close c; end",
         "(SQL_STATEMENT (\"begin\" (\"open\" identifier=c) (\"close\" identifier=c)))"},
        {"create procedure p() begin end",
         "(SQL_STATEMENT (CREATE_PROCEDURE identifier=p \"begin\"))"},
        {"create or replace procedure p(a int, out b varchar(10) = 'x') begin end",
         "(SQL_STATEMENT (CREATE_PROCEDURE \"replace\" identifier=p identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"out\" identifier=b (PREDEFINED_TYPE BIT_AND_AGGR=TypeValue MAX_LENGTH=10) CONST_STR=x \"begin\"))"},
        {"create function f() returns int begin end",
         "(SQL_STATEMENT (CREATE_FUNC identifier=f \"returns\" (PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"begin\"))"},
        {"drop function if exists f",
         "(SQL_STATEMENT (DROP_FUNCTION \"exists\" identifier=f))"},
        {"drop procedure p",
         "(SQL_STATEMENT (DROP_PROCEDURE identifier=p))"},
        {"begin out1: loop leave out1 end loop out1 end",
         "(SQL_STATEMENT (\"begin\" (':' identifier=out1 (\"loop\" (\"leave\" identifier=out1)) identifier=out1)))"},
        {"begin a: while c do end while b: repeat until d end repeat end",
         "(SQL_STATEMENT (\"begin\" (':' identifier=a (\"while\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=c)))))))) (':' identifier=b (\"repeat\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (EXPR (COLUMN_REFERENCE identifier=d))))))))))"},
        {"begin declare nf condition for 56503; declare Up CONDITION for 70001; end",
         "(SQL_STATEMENT (\"begin\" (\"declare\" identifier=nf EXCEPTION_ERRORCODE=56503) (\"declare\" identifier=Up EXCEPTION_ERRORCODE=70001)))"},
        {"begin declare condition int; end",
         "(SQL_STATEMENT (\"begin\" (DECLARE_VARIABLE (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (VARIABLE_NAME_LIST identifier=condition))))"},
        {"begin blk: begin leave blk end blk end",
         "(SQL_STATEMENT (\"begin\" (':' identifier=blk (\"begin\" (\"leave\" identifier=blk)) identifier=blk)))"},
    };
    // The bounds come from the array itself, so a row can be added or removed without keeping a
    // count in step.
    Check(std::begin(cases), std::end(cases));
}

// Two kinds of failure are told apart. Mismatched means that one certain token had to come next,
// and the message names it; NoViableAlt means that the token begins none of the possible
// continuations. Columns count from 1: in "begin raise 'text'; end" the string opens at column 13.
// The message shows a string's content without its quotes. A change to the grammar that only moves
// the point of failure also breaks these rows, even if the statement is still rejected.
TEST(ProceduralRules, MalformedStatementsFailWhereTheyGoWrong) {
    // Several rows are the counterpart of an accepted one above. "end if" and "iterate" take no
    // semicolon, the closing word must repeat the opening one, and a label may stand before a loop
    // or a block but not before SET or IF. A routine needs its parentheses even without
    // parameters, and each parameter its type, so "p(a, b)" fails at the comma. Without FOR,
    // "declare nf condition 56503" fails at condition in column 18 and not at the number, because
    // the choice between the kinds of declaration is made there.
    Case const cases[] = {
        {"begin if c then set x = 1; end if; end",
         "NoViableAlt: line 1:34: unexpected token: ;"},
        {"begin raise 'text'; end",
         "NoViableAlt: line 1:13: unexpected token: text"},
        {"begin raise 71000 'm'; end",
         "NoViableAlt: line 1:19: unexpected token: m"},
        {"begin case v else set x = 1; end case end",
         "NoViableAlt: line 1:14: unexpected token: else"},
        {"begin loop iterate; end loop end",
         "NoViableAlt: line 1:19: unexpected token: ;"},
        {"begin while c do set x = 1; end loop end",
         "Mismatched: line 1:33: expecting \"while\", found 'loop'"},
        {"begin fetch relative -1 from c into v; end",
         "Mismatched: line 1:22: expecting UINT, found '-'"},
        {"begin fetch c; end",
         "Mismatched: line 1:14: expecting \"into\", found ';'"},
        {"begin execute 'select 1'; end",
         "NoViableAlt: line 1:15: unexpected token: select 1"},
        {"create procedure p begin end",
         "Mismatched: line 1:20: expecting '(', found 'begin'"},
        {"create function f(in a int) returns int begin end",
         "NoViableAlt: line 1:19: unexpected token: in"},
        {"create or procedure p() begin end",
         "Mismatched: line 1:11: expecting \"replace\", found 'procedure'"},
        {"drop procedure if p",
         "Mismatched: line 1:19: expecting \"exists\", found 'p'"},
        {"create procedure p(a, b) begin end",
         "NoViableAlt: line 1:21: unexpected token: ,"},
        {"create procedure p() language sql begin end",
         "Mismatched: line 1:22: expecting \"begin\", found 'language'"},
        {"begin declare nf condition 56503; end",
         "NoViableAlt: line 1:18: unexpected token: condition"},
        {"begin lbl: set x = 1; end",
         "NoViableAlt: line 1:12: unexpected token: set"},
        {"begin lbl: if c then end if end",
         "NoViableAlt: line 1:12: unexpected token: if"},
    };
    Check(std::begin(cases), std::end(cases));
}

}  // namespace
}  // namespace orx::zsql
