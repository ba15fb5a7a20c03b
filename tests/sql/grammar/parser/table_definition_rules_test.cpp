// The CREATE TABLE, column and table constraint, REFERENCES, DROP TABLE,
// CREATE INDEX and DROP INDEX rules of the parser: the trees the tree
// builder walks, and where a malformed definition fails.
#include <gtest/gtest.h>

#include <string>

#include "sql/grammar_rule_support.h"

namespace orx::zsql {
namespace {

using P = ZSQL_Parser;
using Case = test::DetailCase;

// Fixes the order of CREATE TABLE's modifiers and keeps its two forms apart, a list of columns or
// AS with a query. TEMPORARY comes before RAM, since after RAM the parser accepts nothing but
// TABLE, and LOCAL has to be followed by TEMPORARY. AS after a column list fails at AS. ON COMMIT
// is taken after a column list but fails at ON after a query.
TEST(TableDefinitionRules, CreateTableAndItsModifiers) {
    // A row holds the rule to start from, the text, and the outcome: a tree or a failure. In a
    // tree, a parenthesis opens with the parent and goes on with its children, and a node with a
    // text prints as type=text. Clauses shrink to the word that tells them apart: IF NOT EXISTS
    // leaves "exists", ON COMMIT PRESERVE ROWS leaves "preserve" after the columns. Failures count
    // columns from 1: in `CREATE TABLE t ( a INT, )` the last parenthesis is the 25th character,
    // hence 1:25. An unquoted KEY can open an index definition, so a column of that name needs
    // quotes.
    Case const cases[] = {
        {&P::table_definition, "CREATE TABLE t ( a INT )", "(CREATE_TABLE identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue))))"},
        {&P::table_definition,
         "CREATE OR REPLACE GLOBAL TEMPORARY RAM TABLE IF NOT EXISTS t ( a INT ) ON COMMIT PRESERVE ROWS", "(CREATE_TABLE \"replace\" \"global\" \"temporary\" \"ram\" \"exists\" identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue))) \"preserve\")"},
        {&P::table_definition, "CREATE TEMPORARY SYSTEM TABLE t ( a INT ) ON COMMIT DELETE ROWS", "(CREATE_TABLE \"temporary\" \"system\" identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue))) \"delete\")"},
        {&P::table_definition, "CREATE LOCAL TABLE t ( a INT )", "Mismatched: line 1:14: expecting \"temporary\", found 'TABLE'"},
        {&P::table_definition, "CREATE RAM TEMPORARY TABLE t ( a INT )", "Mismatched: line 1:12: expecting \"table\", found 'TEMPORARY'"},
        {&P::table_definition, "CREATE TABLE t AS SELECT * FROM s", "(CREATE_TABLE identifier=t (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST '*')) (\"from\" (NON_JOIN_TABLE identifier=s)))))"},
        {&P::table_definition, "CREATE TABLE t ( a INT ) AS SELECT * FROM s", "NoViableAlt: line 1:26: unexpected token: AS"},
        {&P::table_definition, "CREATE TABLE t AS SELECT * FROM s ON COMMIT PRESERVE ROWS", "NoViableAlt: line 1:35: unexpected token: ON"},
        {&P::table_definition, "CREATE TABLE t ( )", "NoViableAlt: line 1:18: unexpected token: )"},
        {&P::table_definition, "CREATE TABLE t ( a INT, CONSTRAINT c PRIMARY KEY ( a ) )", "(CREATE_TABLE identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue)) (TBL_CONSTRAINT_DEF (\"constraint\" identifier=c) (\"primary\" (COLUMNS_LENS_LIST identifier=a)))))"},
        {&P::table_definition, "CREATE TABLE t ( a INT NOT NULL UNIQUE )", "(CREATE_TABLE identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"not\") (COLUMN_CONSTRAINT \"unique\")))))"},
        {&P::table_definition, "CREATE TABLE t ( a INT METHOD ( 'b * 2' ) )", "(CREATE_TABLE identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"method\" STRING_LITERAL=b * 2)))))"},
        {&P::table_definition, "CREATE TABLE t ( key INT )", "NoViableAlt: line 1:22: unexpected token: INT"},
        {&P::table_definition, "CREATE TABLE t ( \"key\" INT )", "(CREATE_TABLE identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=key (PREDEFINED_TYPE ALTER_TYPE=TypeValue))))"},
        {&P::table_definition, "CREATE TABLE t ( a INT, )", "NoViableAlt: line 1:25: unexpected token: )"},
    };
    test::ExpectDetailResults(cases);
}

// Runs a column definition on its own, without the table around it. The constraints gather under
// one COLUMN_CONSTRAINT_LIST, in the order written, and the list is absent when there are none. A
// CONSTRAINT name becomes a child of the constraint it precedes, not an entry of its own. A
// missing word at the end of the text is reported one column past it: `a INT PRIMARY` has 13
// characters and fails at 1:14.
TEST(TableDefinitionRules, ColumnConstraintsAndDefaults) {
    // The two UINT nodes after COLLATE and ON UPDATE are the line and column of that keyword, not
    // values from the text: in `a VARCHAR(10) COLLATE latin` COLLATE starts at column 15, giving 1
    // and 15, and in `a INT ON UPDATE 0` the ON gives 1 and 7 while the 0 leaves no node. Adding a
    // space before such a keyword therefore changes the expected tree. A VARCHAR without a length
    // gets MAX_LENGTH=2044. The name before =TypeValue varies with the column's type, ALTER_TYPE
    // for INT and BIT_AND_AGGR for VARCHAR, and has nothing to do with a clause of that name.
    Case const cases[] = {
        {&P::column_definition, "a INT NOT NULL DEFAULT 5", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"not\") (COLUMN_CONSTRAINT (\"default\" CONST_UINT=5))))"},
        {&P::column_definition, "a INT CONSTRAINT nn NOT NULL", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"constraint\" identifier=nn) \"not\")))"},
        {&P::column_definition, "a VARCHAR(10) COLLATE latin", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE BIT_AND_AGGR=TypeValue MAX_LENGTH=10) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"collate\" identifier=latin UINT=1 UINT=15)))"},
        {&P::column_definition, "a INT ON UPDATE 0", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"on\" UINT=1 UINT=7)))"},
        {&P::column_definition, "a INT CONSTRAINT c COLLATE latin", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"constraint\" identifier=c) \"collate\" identifier=latin UINT=1 UINT=20)))"},
        {&P::column_definition, "a INT NULL", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"null\")))"},
        {&P::column_definition, "a INT DEFAULT NULL", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" \"null\"))))"},
        {&P::column_definition, "a INT DEFAULT -7", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" CONST_NEG_UINT=7))))"},
        {&P::column_definition, "a VARCHAR DEFAULT 'x' 'y' NOT NULL", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE BIT_AND_AGGR=TypeValue MAX_LENGTH=2044) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" CONST_STR=xy)) (COLUMN_CONSTRAINT \"not\")))"},
        {&P::column_definition, "a BOOLEAN DEFAULT TRUE", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE <2>=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" \"true\"))))"},
        {&P::column_definition, "a INT DEFAULT USER", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" \"user\"))))"},
        {&P::column_definition, "a TIMESTAMP DEFAULT CURRENT_TIMESTAMP", "NoViableAlt: line 1:21: unexpected token: CURRENT_TIMESTAMP"},
        // Parentheses around the value change nothing.
        {&P::column_definition, "a INT DEFAULT ( 1 )", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" CONST_UINT=1))))"},
        {&P::column_definition, "a INT DEFAULT ( ( -7 ) )", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" CONST_NEG_UINT=7))))"},
        {&P::column_definition, "a INT DEFAULT ( 1", "Mismatched: line 1:18: expecting ')', found ''"},
        {&P::column_definition, "a INT DEFAULT 1 + 2", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" CONST_UINT=1)))) | '+'"},
        {&P::column_definition, "a INT ARRAY[2] DEFAULT ARRAY[]", "(COLUMN_DEF identifier=a (ARRAY_TYPE (PREDEFINED_TYPE ALTER_TYPE=TypeValue) UINT=2) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" \"array\"))))"},
        {&P::column_definition, "a INT ARRAY[2] DEFAULT ARRAY[1, 2]", "(COLUMN_DEF identifier=a (ARRAY_TYPE (PREDEFINED_TYPE ALTER_TYPE=TypeValue) UINT=2) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" (ARRAY_VALUE (EXPR CONST_UINT=1) (EXPR CONST_UINT=2))))))"},
        {&P::column_definition, "a INT DEFAULT METHOD ( 'b + 1' )", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"default\" \"method\" STRING_LITERAL=b + 1))))"},
        {&P::column_definition, "a INT PRIMARY", "Mismatched: line 1:14: expecting \"key\", found ''"},
        {&P::column_definition, "a INT PRIMARY KEY", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"primary\")))"},
        {&P::column_definition, "a INT KEY", "NoViableAlt: line 1:3: unexpected token: INT"},
        // NOT DEFERRABLE belongs to a domain's constraint: in a column the
        // NOT is taken for NOT NULL.
        {&P::column_definition, "a INT NOT DEFERRABLE", "Mismatched: line 1:11: expecting \"null\", found 'DEFERRABLE'"},
        {&P::column_definition, "a INT INDEXED WORDS COMPRESSED", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"indexed\") (COLUMN_CONSTRAINT \"words\") (COLUMN_CONSTRAINT \"compressed\")))"},
        {&P::column_definition, "a INT AUTOINCREMENT AUTO_INCREMENT IDENTITY TEMPORARY HASH", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT \"autoincrement\") (COLUMN_CONSTRAINT \"auto_increment\") (COLUMN_CONSTRAINT \"identity\") (COLUMN_CONSTRAINT \"temporary\") (COLUMN_CONSTRAINT \"hash\")))"},
        {&P::column_definition, "a INT CHECK ( a > 0 )", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT= a > 0 ))))"},
        {&P::column_definition, "a INT REFERENCES t ON DELETE CASCADE ON DELETE SET NULL", "Mismatched: line 1:41: expecting \"update\", found 'DELETE'"},
        {&P::column_definition, "a INT REFERENCES t ( id ) ON DELETE CASCADE ON UPDATE SET NULL NOT NULL", "(COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue) (COLUMN_CONSTRAINT_LIST (COLUMN_CONSTRAINT (\"references\" identifier=t (COLUMN_NAME_LIST identifier=id) \"delete\" \"cascade\" \"update\" \"null\")) (COLUMN_CONSTRAINT \"not\")))"},
    };
    // DEFAULT takes a single value, not an expression: from `1 + 2` it keeps 1 and the rule ends,
    // and the token it stopped at is shown after the bar, '+'. A minus sign moves into the node's
    // type, so -7 is CONST_NEG_UINT with text 7, and adjacent strings are joined, 'x' 'y' becoming
    // xy. An empty ARRAY[] leaves a bare "array", whereas ARRAY[1, 2] becomes an ARRAY_VALUE with
    // an EXPR per element.
    test::ExpectDetailResults(cases);
}

// Covers constraints that stand beside the columns in a table's list. Many texts end in an extra
// ")", the one that would close that list: seeing it after the bar shows that the rule stopped at
// its own closing parenthesis. KEY and INDEX build the same tree. UNIQUE and INDEX take a name of
// their own, but PRIMARY KEY does not and is named through CONSTRAINT, which may be given once.
// USING takes HASH or DEFAULT here, and BTREE fails.
TEST(TableDefinitionRules, TableConstraints) {
    // CHECK is kept twice, as a predicate tree and as CHECK_TEXT, the exact source between its
    // outer parentheses. Spaces and inner parentheses survive in the text alone: `CHECK ((a > 0))`
    // has the same predicate as `CHECK (a>0)`, but the texts are `(a > 0)` and `a>0`. A doubled
    // quote likewise stays doubled in CHECK_TEXT and becomes one quote in CONST_STR. The é is
    // spelled as its UTF-8 bytes. A \x escape runs on through any hex digits after it, so the
    // quote that follows \xA9 is what ends it.
    Case const cases[] = {
        {&P::table_constraint_definition, "CONSTRAINT pk PRIMARY KEY ( a, b ) )", "(TBL_CONSTRAINT_DEF (\"constraint\" identifier=pk) (\"primary\" (COLUMNS_LENS_LIST identifier=a identifier=b))) | ')'"},
        {&P::table_constraint_definition, "UNIQUE ux USING HASH ( name ( 10 ), id ) )", "(TBL_CONSTRAINT_DEF (\"unique\" identifier=ux \"hash\" (COLUMNS_LENS_LIST identifier=name UINT=10 identifier=id))) | ')'"},
        {&P::table_constraint_definition, "KEY ( a ) )", "(TBL_CONSTRAINT_DEF (INDEX_CONSTRAINT_DEF (COLUMNS_LENS_LIST identifier=a))) | ')'"},
        {&P::table_constraint_definition, "INDEX ( a ) )", "(TBL_CONSTRAINT_DEF (INDEX_CONSTRAINT_DEF (COLUMNS_LENS_LIST identifier=a))) | ')'"},
        {&P::table_constraint_definition, "INDEX ix USING DEFAULT ( a ) )", "(TBL_CONSTRAINT_DEF (INDEX_CONSTRAINT_DEF identifier=ix \"default\" (COLUMNS_LENS_LIST identifier=a))) | ')'"},
        {&P::table_constraint_definition, "PRIMARY KEY pk ( a )", "NoViableAlt: line 1:13: unexpected token: pk"},
        {&P::table_constraint_definition, "UNIQUE USING BTREE ( a )", "NoViableAlt: line 1:14: unexpected token: BTREE"},
        {&P::table_constraint_definition, "UNIQUE ( a ( 10 ) ( 20 ) )", "Mismatched: line 1:19: expecting ')', found '('"},
        {&P::table_constraint_definition, "CHECK ( a > 0 ) )", "(TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT= a > 0 )) | ')'"},
        {&P::table_constraint_definition, "CHECK (a>0) )", "(TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT=a>0)) | ')'"},
        {&P::table_constraint_definition, "CHECK ( ( a > 0 ) ) )", "(TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT= ( a > 0 ) )) | ')'"},
        {&P::table_constraint_definition, "CHECK ((a > 0)) )", "(TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT=(a > 0))) | ')'"},
        {&P::table_constraint_definition, "CHECK (((a > 0)))", "(TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_UINT=0))))))) CHECK_TEXT=((a > 0))))"},
        {&P::table_constraint_definition, "CHECK (a <> 'é''x') )", "(TBL_CONSTRAINT_DEF (\"check\" (PRED_BOOL_OR (PRED_BOOL_AND (PRED_BOOL_NOT (PRED_BOOL_TEST (PRED_COMPARE '<>' (ROW_VALUE_EXPR (EXPR (COLUMN_REFERENCE identifier=a))) (ROW_VALUE_EXPR (EXPR CONST_STR=\xC3\xA9'x))))))) CHECK_TEXT=a <> '\xC3\xA9''x')) | ')'"},
        {&P::table_constraint_definition, "CONSTRAINT c CONSTRAINT d CHECK ( a > 0 )", "NoViableAlt: line 1:14: unexpected token: CONSTRAINT"},
        {&P::table_constraint_definition, "FOREIGN KEY ( a ) REFERENCES t ( b ) )", "(TBL_CONSTRAINT_DEF (\"foreign\" (COLUMN_NAME_LIST identifier=a) (\"references\" identifier=t (COLUMN_NAME_LIST identifier=b)))) | ')'"},
        {&P::table_constraint_definition, "FOREIGN KEY a REFERENCES t )", "Mismatched: line 1:13: expecting '(', found 'a'"},
    };
    // In a COLUMNS_LENS_LIST a number belongs to the identifier just before it: `name ( 10 ), id`
    // gives name, 10, id, so a reader of the list has to check whether a UINT follows each name.
    // One number is allowed per column, and a second parenthesis fails where ")" is expected.
    test::ExpectDetailResults(cases);
}

// The clause is followed by a comma in these texts, so the bar shows where it ends. ON DELETE and
// ON UPDATE may come in either order, once each, and the tree keeps the order written. The event
// is followed by one word for its action: SET NULL leaves "null", NO ACTION leaves "action" and NO
// CASCADE leaves "no". MATCH adds "full" or "partial" ahead of them.
TEST(TableDefinitionRules, ReferencesAndTheirActions) {
    // A repeated ON DELETE does not fail in this rule: the clause ends and "on" is left for the
    // caller. Inside a column definition the same text does fail, because the column then reads
    // that ON as the start of its own ON UPDATE and expects "update". A change to where this
    // clause stops therefore shows up in ColumnConstraintsAndDefaults too.
    Case const cases[] = {
        {&P::references_specification, "REFERENCES t ,", "(\"references\" identifier=t) | ','"},
        {&P::references_specification, "REFERENCES t ( a, b ) MATCH FULL ON DELETE CASCADE ON UPDATE SET NULL ,", "(\"references\" identifier=t (COLUMN_NAME_LIST identifier=a identifier=b) \"full\" \"delete\" \"cascade\" \"update\" \"null\") | ','"},
        {&P::references_specification, "REFERENCES t ON UPDATE NO ACTION ON DELETE NO CASCADE ,", "(\"references\" identifier=t \"update\" \"action\" \"delete\" \"no\") | ','"},
        {&P::references_specification, "REFERENCES t ON DELETE SET DEFAULT ,", "(\"references\" identifier=t \"delete\" \"default\") | ','"},
        {&P::references_specification, "REFERENCES t ON DELETE SET CASCADE ,", "NoViableAlt: line 1:28: unexpected token: CASCADE"},
        {&P::references_specification, "REFERENCES t MATCH SIMPLE ,", "NoViableAlt: line 1:20: unexpected token: SIMPLE"},
        {&P::references_specification, "REFERENCES t MATCH PARTIAL ,", "(\"references\" identifier=t \"partial\") | ','"},
        {&P::references_specification, "REFERENCES t ON DELETE CASCADE ON DELETE RESTRICT ,", "(\"references\" identifier=t \"delete\" \"cascade\") | \"on\""},
        // A column of ALTER TABLE may end a statement, and "(" begin the
        // next: the clause ends before a "(" that opens no column list,
        // and the statement fails there.
        {&P::references_specification, "REFERENCES t ( ) ,", "(\"references\" identifier=t) | '('"},
        {&P::sql, "CREATE TABLE u (a INT REFERENCES t ( ))", "Mismatched: line 1:36: expecting ')', found '('"},
    };
    test::ExpectDetailResults(cases);
}

// Starts from the whole-statement rule, so the trees have SQL_STATEMENT at the root and leftover
// text is an error instead of a remainder: `DROP TABLE t, u` fails at the comma, since one
// statement drops one table.
TEST(TableDefinitionRules, DropTableAndIndexes) {
    // Index and table names are both plain identifier nodes, told apart by position alone: the
    // index comes first, then its table. "unique" stands before the two names and "hash" after
    // them, ahead of the columns. CREATE INDEX needs its column list and DROP INDEX needs ON with
    // a table, and without them the failure lies one column past the text, as in `DROP INDEX i`,
    // 12 characters long and failing at 1:13.
    Case const cases[] = {
        {&P::sql, "DROP TABLE t", "(SQL_STATEMENT (\"drop\" identifier=t))"},
        {&P::sql, "DROP TABLE IF EXISTS t RESTRICT", "(SQL_STATEMENT (\"drop\" \"exists\" identifier=t \"restrict\"))"},
        {&P::sql, "DROP TABLE t CASCADE", "(SQL_STATEMENT (\"drop\" identifier=t \"cascade\"))"},
        {&P::sql, "DROP TABLE t, u", "NoViableAlt: line 1:13: unexpected token: ,"},
        {&P::sql, "CREATE INDEX i ON T (a)", "(SQL_STATEMENT (CREATE_INDEX identifier=i identifier=T (COLUMNS_LENS_LIST identifier=a)))"},
        {&P::sql, "CREATE UNIQUE INDEX i ON T USING HASH (a, b)", "(SQL_STATEMENT (CREATE_INDEX \"unique\" identifier=i identifier=T \"hash\" (COLUMNS_LENS_LIST identifier=a identifier=b)))"},
        {&P::sql, "CREATE INDEX i ON T", "NoViableAlt: line 1:20: unexpected end of file"},
        {&P::sql, "DROP INDEX i ON T", "(SQL_STATEMENT (DROP_INDEX identifier=i identifier=T))"},
        {&P::sql, "DROP INDEX i", "Mismatched: line 1:13: expecting \"on\", found ''"},
    };
    test::ExpectDetailResults(cases);
}

}  // namespace
}  // namespace orx::zsql
