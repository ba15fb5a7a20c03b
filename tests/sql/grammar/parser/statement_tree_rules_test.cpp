// The tree builder's entry and statement dispatch: a script becomes one
// node per statement in text order, an empty statement an empty node; the
// statements that have no node yet are refused with a coded error naming
// them; a tree shape no rule takes is the parser error with the runtime's
// text. Then the query rules: what each query text builds, as the nodes'
// dumps, and the forms refused by name.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "ZSQL_TreeParser.hpp"
#include "kernel/errors/exceptions.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/tree_builders/tree_query_support.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_node.h"
#include "sql/sql_parser.h"
#include "sql/grammar_rule_support.h"
#include "sql/sql_environment.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql {
namespace {

// Turns a coded error into one comparable line: the code in hexadecimal, one space, then the first
// argument in UTF-8. Build and Walk both use it, so a case that expects a refusal reads the same
// whether it starts from text or from a tree made by hand.
std::string CodedError(xException const& e) {
    // Sixteen bytes are enough for a 32-bit code: "0x", at most eight hex digits and the closing
    // NUL make eleven. snprintf is given the size as well, so a longer value would be cut, not
    // written past the end.
    char code[16];
    std::snprintf(code, sizeof code, "0x%X", e.get_ErrorCode());
    // An error without a first argument gives an empty text here, so the result is then the code
    // and one trailing space. The null test comes before the argument is handed to String.
    return std::string(code) + " " + (e.get_Arg(0) ? String(e.get_Arg(0)).toUtf8() : std::string());
}

// The nodes of the text's statements, each as its dump on one line, " ; "
// between them; or the error: "0xCODE first argument" for a coded one,
// "recognition: text" for one of the parse or the walk.
std::string Build(std::string const& text, SqlGrammar& grammar) {
    // The lexer gets the bounds of the caller's bytes, so text has to stay alive and unchanged
    // until the walk is over. The reference parameter ensures that, even for a temporary made from
    // a literal.
    ZLexerToAntlr lexer(text.data(), text.data() + text.size());
    // Kept outside the try block because it is returned after it. When an exception arrives the
    // handlers return their own text, and the dumps gathered so far are dropped with it.
    std::string out;
    try {
        // Parse has to come before BuildStatements, which is given no tree and so works on what
        // the grammar holds from this call. The second argument is a bare start pointer;
        // std::string keeps a NUL after its last byte.
        grammar.Parse(lexer, text.data());
        smart_ptr<SqlNodeList> nodes = grammar.BuildStatements(nullptr);
        // The list counts from 1, so the loop runs up to and including get_Count(). A script
        // without statements has count 0, skips the loop and gives the empty string that the cases
        // "" and "-- nothing but a comment" expect.
        for (std::uint32_t i = 1; i <= nodes->get_Count(); ++i) {
            // The items are held under a more general type, so the cast checks that this one
            // really is a statement node. A null result ends the build with a fixed text that
            // matches no expected dump.
            auto* node = dynamic_cast<SqlNode*>(nodes->get_ItemAt(i).get());
            if (!node) return "not a statement node";
            // The separator goes in before a dump and not after it, so a script of one statement
            // has none. An empty statement itself dumps as ";", which is why ";;" reads "; ; ;":
            // first node, separator, second node.
            if (!out.empty()) out += " ; ";
            out += test::DumpLine(*node);
        }
    } catch (xException const& e) {
        // Refusals raised while the tree is walked arrive here with their code, which keeps them
        // apart from syntax errors in the expected strings.
        return CodedError(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
    return out;
}

// Gives the text a grammar of its own, so nothing that an earlier case left behind can change the
// result. A test about state carried between texts has to call the other overload and pass one
// grammar to both calls.
std::string Build(std::string const& text) {
    SqlGrammar grammar;
    return Build(text, grammar);
}

// One row of a table: the input and the exact string that Build or Walk must return for it. Both
// are pointers to literals, so the tables can be built without copying.
struct Case {
    char const* text;
    char const* result;
};

// Runs the rows in order, one fresh grammar to a row. The check is EXPECT and not ASSERT, so one
// wrong dump does not hide the rows after it, and the input is printed with the failure.
void ExpectBuilds(std::initializer_list<Case> cases) {
    // Build returns a std::string, so the comparison with the char pointer is by content, not by
    // address. The whole dump has to match, spaces included.
    for (Case const& c : cases) EXPECT_EQ(Build(c.text), c.result) << c.text;
}

// The row "select 1;;select 2" gives three nodes: the first query, an empty node dumped as ";",
// and the second query. With the separators around the middle one this reads " ; ; ; ", while a
// single semicolon between the queries leaves just " ; ".
TEST(StatementTreeRules, AScriptIsOneNodePerStatement) {
    ExpectBuilds({
        {"", ""},
        {"-- nothing but a comment", ""},
        {";", ";"},
        {";;", "; ; ;"},
        {"select 1;;select 2", "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) ; ; ; Select Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
        {"select 1; select 2", "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) ; Select Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
    });
}

// The dumps show which node a form picks. DELETE with a WHERE becomes DeleteSearched and without
// one Delete; ON DUPLICATE KEY UPDATE wraps the insert node in Upsert_Into_Table and lists its
// assignments after it, where values(b) is reduced to the plain column b.
TEST(StatementTreeRules, DataChangesBuildTheirNodes) {
    // In an INSERT, VALUES without a column list is dumped as a Query holding the rows, but with a
    // list the row follows Columns_Query directly. Of the three numbers that end LinkRecords the
    // middle one is 1 for LINK and 0 for UNLINK; the outer two are set in the case written with
    // EACH and IF NOT EXISTS. The level and the directory of DIAGNOSE leave no trace in the dump.
    ExpectBuilds({
        {"insert into t values (1)", "Insert_Into_Table t Query Row ENode_Int( 1 )"},
        {"insert t values (1, 'a'), (2, NULL)", "Insert_Into_Table t Query Row ENode_Int( 1 ) ENode_Str( 'a' ) Row ENode_Int( 2 ) ENode_Null"},
        {"insert into t (b, a) values (1, default)", "Insert_Into_Table t Columns_Query b a Row ENode_Int( 1 ) Default"},
        {"insert into t default values", "Insert_Into_Table t Default"},
        // OVERRIDING USER VALUE and OVERRIDING SYSTEM VALUE build what the statement builds without them.
        {"insert into t overriding user value values (1)", "Insert_Into_Table t Query Row ENode_Int( 1 )"},
        {"insert into t (a) overriding system value select a from s",
         "Insert_Into_Table t Columns_Query a Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table s"},
        {"insert into t select a from s", "Insert_Into_Table t Query Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table s"},
        {"insert into t (a) select a from s where a > 1", "Insert_Into_Table t Columns_Query a Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table s WHERE CmpOp_Desc {join_index = 0} a ENode_Int( 1 )"},
        {"insert into t (a) values (1) on duplicate key update a = a + 1, b = values(b), c = null", "Upsert_Into_Table Insert_Into_Table t Columns_Query a Row ENode_Int( 1 ) = a + {join_index = 0} a ENode_Int( 1 ) = b b = c ENode_Null"},
        {"update t set a = 1", "Update t = a ENode_Int( 1 )"},
        {"update t set a = b, b = default where c > 0", "Update t = a b = b Default CmpOp_Desc {join_index = 0} c ENode_Int( 0 )"},
        {"delete from t where a = 1", "DeleteSearched t CmpOp_Desc {join_index = 0} a ENode_Int( 1 )"},
        {"delete from t", "Delete t"},
        {"truncate t", "Truncate t"},
        {"truncate table t", "Truncate t"},
        {"link record (1) of a with record (2) of b", "LinkRecords a b Link_ListOfRecords Link_ListOfRecords 0 1 0"},
        {"unlink records (1) of a from records of b", "LinkRecords a b Link_ListOfRecords Link_ListOfRecords 0 0 0"},
        {"link records (select id from a) of a with each records (2) of b using l if not exists",
         "LinkRecords l a b Link_ListOfRecords Query QuerySelect mAll = 1 SelectList id TableExpr FROM Table_NonJoin - "
         "Table a Link_ListOfRecords 1 1 1"},
        {"set property p of table t to 1", "Set_Property Table t Property_List p = ENode_Int( 1 )"},
        {"merge into t using s on t.a = s.b when matched then update set c = d when not matched then insert (a) values (b)",
         "Merge_Table t s = Merge_Action_Update Matched = c d = Merge_Action_Insert Not matched by target Columns_Query a Row b"},
        // ON a link, USING (columns) and no join specification build the same node.
        {"merge t using s on l to ChildDirection when matched then delete", "Merge_Table t s = Merge_Action_Delete Matched"},
        {"merge t using s using (a) when not matched by source then delete",
         "Merge_Table t s = Merge_Action_Delete Not matched by source"},
        {"merge t using s when matched then delete", "Merge_Table t s = Merge_Action_Delete Matched"},
        {"diagnose database", "Query Diagnose_Database"},
        {"diagnose database verbose high 'dir'", "Query Diagnose_Database"},
        {"diagnose table t1, t2 low", "Query DiagnoseTable t1 t2"},
        {"diagnose field t.f none", "Query DiagnoseField t.f"},
        {"diagnose link l 'dir'", "Query DiagnoseLink l"},
        {"keyvalue kv get ('a')", "Query Node_KeyValue_Default_Get kv Keys ENode_Str_UTF8( 'a' )"},
    });
}

// The key-value and sequence definitions and the key-value writes: a flag
// is dumped when it is set, WITH KEY as the type codes of its parts, the
// owner's name with its store's; a sequence shows its temporary and cycle
// flags only.
TEST(StatementTreeRules, KeyValueAndSequenceStatementsBuildTheirNodes) {
    // The type codes follow the order in which the key parts are written, so long, varchar, byte
    // begins 8 20 3. The number that ends a DROP KEYVALUE is its IF EXISTS flag. In a write to a
    // table's store the record after FOR is repeated behind each pair, which is why "for 7" with
    // two pairs shows 7 twice; without FOR a 0 stands there, and a parenthesised list shows as
    // Link_ListOfRecords.
    ExpectBuilds({
        {"create keyvalue kv", "Create_KeyValue kv"},
        {"create or replace temporary ram compressed keyvalue if not exists kv", "Create_KeyValue kv OrReplace = 1 IfNotExists = 1 Temporary = 1 Ram = 1 Compressed = 1"},
        {"create keyvalue kv for tables", "Create_KeyValueDef_ForTable kv"},
        {"create keyvalue kv with key (long, varchar, byte, short, ushort, ulong, llong, ullong, varbinary)", "Create_KeyValueDef_WithKey kv 8 20 3 4 5 9 10 11 22"},
        {"create keyvalue kv for table t", "Create_KeyValueDef_ForTable kv t"},
        {"create ram keyvalue kv for link l", "Create_KeyValueDef_ForLink kv Ram = 1 l"},
        {"drop keyvalue kv", "Drop_KeyValue_Default kv 0"},
        {"drop keyvalue if exists kv", "Drop_KeyValue_Default kv 1"},
        {"drop keyvalue kv of table t", "Node_DropKeyValue_ForTable t kv 0"},
        {"drop keyvalue if exists kv of link l", "Node_DropKeyValue_ForLink l kv 1"},
        {"keyvalue kv insert ('a' : 1)", "Node_KeyValue_Default_Insert kv Keys ENode_Str_UTF8( 'a' ) Values ENode_Int( 1 )"},
        {"keyvalue kv of table t update ('a' : 1, 'b' : 'x') for 7", "Node_KeyValue_ForTable_Update t kv Keys ENode_Str_UTF8( 'a' ) Values ENode_Int( 1 ) 7 Keys ENode_Str_UTF8( 'b' ) Values ENode_Str( 'x' ) 7"},
        {"keyvalue kv of link l upsert ('a' : 1) for (3, 9)", "Node_KeyValue_ForLink_Upsert l kv Keys ENode_Str_UTF8( 'a' ) Values ENode_Int( 1 ) Link_ListOfRecords"},
        {"keyvalue kv of table t insert ('a' : 1)", "Node_KeyValue_ForTable_Insert t kv Keys ENode_Str_UTF8( 'a' ) Values ENode_Int( 1 ) 0"},
        {"create temporary sequence s cycle", "Create_Sequence s 1 1"},
        {"create sequence s increment by -1 minvalue 1 maxvalue 9 start with 5 no cycle with auto drop", "Create_Sequence s 0 0"},
        {"drop sequence s", "Drop_Sequence s"},
    });
}

// The statements that take a list of names or table.column pairs, and
// the VALUES elements of MERGE and SET PROPERTY: duplicates kept, in order.
TEST(StatementTreeRules, NameListsAndValueListsReachTheirStatements) {
    // A minus sign before a number is folded into the constant, giving ENode_Int( -2 ), and 0x10
    // is read as hexadecimal, giving 16. The subscript in a[2] does not appear in the dump. SET
    // PROPERTY refuses DEFAULT wherever it stands in the value list, and the position named is the
    // start of the statement, not that of the word.
    ExpectBuilds({
        {"drop view v1, v2, v1", "DropView 0 ViewName_List v1 v2 v1"},
        {"drop view if exists v restrict", "DropView if exists = 1 1 ViewName_List v"},
        {"convert rdblink t1.id = t2.p into t2.ptr", "Convert_RDBLink t1.id t2.p t2.ptr"},
        {"convert rdblink t1.id = t2.p into ptr", "Convert_RDBLink t1.id t2.p ptr"},
        {"show status of field t.f", "Select Query Show statistics"},
        {"show status for column t.f", "Select Query Show statistics"},
        {"diagnose table t, u, t", "Query DiagnoseTable t u t"},
        {"diagnose link l1, l2 high", "Query DiagnoseLink l1 l2"},
        {"reindex field t.f, t.f", "Reindex_Field t.f t.f"},
        {"insert into t (a, b, a) values (1, 2, 3)",
         "Insert_Into_Table t Columns_Query a b a Row ENode_Int( 1 ) ENode_Int( 2 ) ENode_Int( 3 )"},
        {"update t set a[2] = 5, b = value(c)", "Update t = a ENode_Int( 5 ) = b c"},
        {"merge into t using s on t.a = s.b when not matched then insert default values",
         "Merge_Table t s = Merge_Action_Insert Not matched by target Default"},
        {"merge into t using s on t.a = s.b when not matched then insert (a, b) values (default, 1)",
         "Merge_Table t s = Merge_Action_Insert Not matched by target Columns_Query a b Row Default ENode_Int( 1 )"},
        {"merge into t using s on t.a = s.b when not matched then insert values (?, 'x', -2, null, b, 0x10)",
         "Merge_Table t s = Merge_Action_Insert Not matched by target Query Row ENode_Const_Bind 1 ENode_Str( 'x' ) ENode_Int( -2 ) ENode_Null b ENode_Int( 16 )"},
        {"set property p, q of table t to 1, 'x'",
         "Set_Property Table t Property_List p q = ENode_Int( 1 ) ENode_Str( 'x' )"},
        {"set property p of table t to default", "0xA000 SET PROPERTY ... TO DEFAULT at line 1:1"},
        {"set property p, q of table t to 1, default", "0xA000 SET PROPERTY ... TO DEFAULT at line 1:1"},
    });
}

// The first rows build nodes, and the last four are refused. A refusal discards the whole script:
// "select 1; select (1, 2)" returns the error alone, without the dump of the query that was fine.
TEST(StatementTreeRules, StatementsWithoutANodeAreRefusedByName) {
    // The columns count UTF-16 units from 1. In the row with the accented letter and the emoji,
    // the opening quote is unit 8, the letter 9, the emoji 10 and 11, the closing quote 12, the
    // semicolon 13 and the space 14, so the second select starts at 15. Counted in bytes it would
    // be 18. A tab counts as one column, hence 3:2.
    ExpectBuilds({
        {"set @v = 5", "AssignStatementNode @v ENode_Int( 5 )"},
        {"call p()", "CallProcedure p"},
        {"begin select 1; end", "Block Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 )"},
        {"print 1", "Print Expr ENode_Int( 1 )"},
        {"register database d", "Register Database d"},
        // REPORT and FOR REPORT build their nodes; a missing reports product refuses them when prepared.
        {"report p.r from d using q", "Report p r d q 1"},
        {"select 1 for report p.r", "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) ForReport p r 1"},
        {"select 1 for report p.r as jpg pages 2 to n encode base64",
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) ForReport p r 0 ENode_ULong( 2 ) n EncodeBase64 = 1"},
        // MAIL's dump holds no password.
        {"__mail __from 'f' __to 't' __subject 's' __body b __attach 'x' as 'y' __smtp 'h' __port 25 __timeout 3 "
         "__user 'u' __password 'secret' __ssl true",
         "Mail ENode_Str( 'f' ) ENode_Str( 't' ) ENode_Str( 's' ) b Attachments ENode_Str( 'x' ) Attachment_Names "
         "ENode_Str( 'y' ) ENode_Str( 'h' ) ENode_ULong( 25 ) ENode_Str( 'u' ) truth_value {join_index = 0} "
         "ENode_ULong( 3 )"},
        // Nothing of a script is built when one statement is refused; the
        // refusal names where the statement begins (UTF-16 units).
        {"select 1; select (1, 2)", "0xA000 row value in a select list at line 1:11"},
        {"select 1;\n  select 2 from t;\n\tselect (1, 2)", "0xA000 row value in a select list at line 3:2"},
        {"select '\xC3\xA9\xF0\x9F\x98\x80'; select (1, 2)", "0xA000 row value in a select list at line 1:15"},
        {"select 1; select a from t limit 99999999999", "0x55502 LIMIT 99999999999 is out of range at line 1:11"},
    });
}

// The system keeps no schemas and no domains: each of their statements
// builds nothing, and an empty statement keeps its place in the script.
TEST(StatementTreeRules, SchemaAndDomainStatementsBuildNothing) {
    // The expected ";" is the dump of an empty node, the same one a lone semicolon gives. So
    // "select 1; create schema s; select 2" reads exactly like "select 1;;select 2", and the third
    // statement stays at index 3. The text still goes through the grammar first, so these forms
    // have to be well formed.
    ExpectBuilds({
        {"create schema s", ";"},
        {"create schema if not exists s authorization u", ";"},
        {"create schema authorization u", ";"},
        {"alter schema s owner to u", ";"},
        {"alter schema s rename t", ";"},
        {"drop schema s", ";"},
        {"drop schema s restrict", ";"},
        {"create domain d as integer", ";"},
        {"create domain d as varchar(10) default 'a' constraint c check (value <> '') not deferrable check (value > 'a')",
         ";"},
        {"alter domain d set default 1", ";"},
        {"alter domain d drop default", ";"},
        {"alter domain d add constraint c check (value > 0)", ";"},
        {"alter domain d add check (value > 0) initially deferred", ";"},
        {"alter domain d drop constraint c", ";"},
        {"drop domain d cascade", ";"},
        {"select 1; create schema s; select 2",
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) ; ; ; Select Query QuerySelect mAll = 1 "
         "SelectList ENode_Int( 2 )"},
    });
}

// The server statements: their nodes' dumps (the path of a registration
// is not written; DROP LOG ALL writes no name).
// The object after OF picks the property scope: a database with or without
// its name, a connection with or without its number (GET reads the
// connection either way), an index style apart from an index, a constraint
// by its table and then its name; the names stay as written, repeats kept.
TEST(StatementTreeRules, PropertyStatementsBuildTheirScopes) {
    // GET PROPERTY names its scope as a word after the node, while SHOW PROPERTIES has a node name
    // for each scope. A connection's number is not part of the dump, so the forms with and without
    // 7 read alike. The constraint without its name fails at column 31, one past the 30 characters
    // of the text, and the empty quotes stand for the end of the input.
    ExpectBuilds({
        {"get property a, B, a", "Select Query Get_Property Global Property_List a B a"},
        {"show properties", "Select Query Show_Property_Global"},
        {"get property a of database", "Select Query Get_Property Database Property_List a"},
        {"get property a of database db1", "Select Query Get_Property Database db1 Property_List a"},
        {"show properties of database", "Select Query Show_Property_Database"},
        {"show properties of database db1", "Select Query Show_Property_Database db1"},
        {"show properties of connection", "Select Query Show_Property_Connection"},
        {"show properties of connection 7", "Select Query Show_Property_Connection"},
        {"get property a of connection", "Select Query Get_Property Connection Property_List a"},
        {"get property a of connection 7", "Select Query Get_Property Connection Property_List a"},
        {"get property a of index i", "Select Query Get_Property Index i Property_List a"},
        {"get property a of index style i", "Select Query Get_Property IndexStyle i Property_List a"},
        {"get property a of constraint t.c", "Select Query Get_Property Constraint t c Property_List a"},
        {"show properties of constraint t.c", "Select Query Show_Property_Constraint t c"},
        {"get property a of constraint t", "recognition: line 1:31: expecting DOT, found ''"},
        {"set property a, b of table t to 1, 'x'", "Set_Property Table t Property_List a b = ENode_Int( 1 ) ENode_Str( 'x' )"},
    });
}

// Each ALTER TABLE action with its flags (DROP COLUMN's behaviour, 0 for
// CASCADE or none, 1 for RESTRICT; IF EXISTS), several actions in tree
// order, a column's own constraints carried in its ADD action; CREATE and
// DROP INDEX run as the ALTER TABLE of one action.
TEST(StatementTreeRules, AlterTableActionsBuildTheirNodes) {
    // MODIFY and CHANGE share one node: the column's present name, then a full definition, so
    // "modify a bigint" repeats a where "change a b bigint" gives b. When one ADD brings several
    // columns, their definitions come first and their constraints after them. A REFERENCES clause
    // with nothing more written gets Match = 1, OnUpdate = 3 and OnDelete = 3.
    ExpectBuilds({
        {"alter table t drop column c", "Alter_Table t DropColumn c Cascade or Restrict = 0 If exists = 0"},
        {"alter table t drop column c cascade", "Alter_Table t DropColumn c Cascade or Restrict = 0 If exists = 0"},
        {"alter table t drop column c restrict", "Alter_Table t DropColumn c Cascade or Restrict = 1 If exists = 0"},
        {"alter table t drop column if exists c", "Alter_Table t DropColumn c Cascade or Restrict = 0 If exists = 1"},
        {"alter table t drop constraint k", "Alter_Table t Drop Constraint k 0"},
        {"alter table t drop constraint if exists k", "Alter_Table t Drop Constraint k 1"},
        {"alter table t add a int, drop b, rename as u", "Alter_Table t AddColumn column_definition a ENode_TypeDef PRDEFINED_TYPE DataType = 8 DropColumn b Cascade or Restrict = 0 If exists = 0 Rename u"},
        {"alter table t add a int unique", "Alter_Table t AddColumn column_definition a ENode_TypeDef PRDEFINED_TYPE DataType = 8 Table_Constraint Unique_Constraint 0 IndexColumn_List and LengthList a 0"},
        {"alter table t add (a int unique, b int references p (id))", "Alter_Table t AddColumn column_definition a ENode_TypeDef PRDEFINED_TYPE DataType = 8 column_definition b ENode_TypeDef PRDEFINED_TYPE DataType = 8 Table_Constraint Unique_Constraint 0 IndexColumn_List and LengthList a 0 Table_Constraint TableReference_Constraint Foreign_Key FieldName_List b References p FieldName_List id Match = 1 OnUpdate = 3 OnDelete = 3"},
        {"alter table t modify a bigint", "Alter_Table t Alter_Change_Or_Modify a column_definition a ENode_TypeDef PRDEFINED_TYPE DataType = 10"},
        {"alter table t change a b bigint", "Alter_Table t Alter_Change_Or_Modify a column_definition b ENode_TypeDef PRDEFINED_TYPE DataType = 10"},
        {"alter table t drop primary key", "Alter_Table t drop primary key"},
        {"alter table t drop index i", "Alter_Table t Drop Index i"},
        {"alter table t alter c drop default", "Alter_Table t DropDefault c"},
        {"alter table t alter c set default 1", "Alter_Table t SetDefault c ENode_Int( 1 )"},
        {"alter table t alter c rename as d", "Alter_Table t ColumnRename c d"},
        {"create unique index i on t (c)", "Alter_Table t AddConstraints Table_Constraint i Unique_Constraint 0 IndexColumn_List and LengthList c 0"},
        {"drop index i on t", "Alter_Table t Drop Index i"},
    });
}

// A server statement can stand in a script with others, and the next one may follow without a
// semicolon: "drop log all drop log 'x'" gives two nodes. The first has no file name after it,
// which is how ALL is told from a named log in the dump.
TEST(StatementTreeRules, ServerStatementsBuildTheirNodes) {
    ExpectBuilds({
        {"register database Sales '/data/Sales'", "Register Database Sales"},
        {"register database d; select 1", "Register Database d ; Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 )"},
        {"unregister database d", "UnRegister Database d"},
        {"register project P 'x'", "Register Project P"},
        {"unregister project p", "UnRegister Project p"},
        {"drop connections for database d", "Drop connections Database d"},
        {"drop log 'server.log'", "Drop log server.log"},
        {"drop log all", "Drop log"},
        {"drop log all drop log 'x'", "Drop log ; Drop log x"},
    });
}

// A named query: its name, its column list when written, its query, then
// the statement that reads it; a chain nests each later one as the body.
TEST(StatementTreeRules, WithStatementsBuildTheirNodes) {
    // The WITH node holds the statement that reads it, so "with q as (select 1) select 2; select
    // 3" is two nodes and not three, and q belongs to the first. A trailing comma has to be
    // followed by another name: in the last row the select at column 23 is refused.
    ExpectBuilds({
        {"with q (a) as (select 1) select 2",
         "With q FieldName_List a Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) "
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
        {"with q as (select 1) select 2",
         "With q Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) "
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
        {"with q as (select 1), r (b) as (select 2) select 3",
         "With q Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) "
         "With r FieldName_List b Query QuerySelect mAll = 1 SelectList ENode_Int( 2 ) "
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 3 )"},
        {"with q as (select 1) select 2; select 3",
         "With q Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) "
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 2 ) ; Select Query QuerySelect mAll = 1 SelectList "
         "ENode_Int( 3 )"},
        {"with q as (select 1)", "recognition: line 1:21: unexpected end of file"},
        {"with q as (select 1), select 2", "recognition: line 1:23: unexpected token: select"},
    });
}

// The word after BEGIN decides the statement: TRANSACTION or TRAN starts a transaction, while
// "begin select 1; end" in an earlier test is a block. WORK after COMMIT or ROLLBACK changes
// nothing in the node.
TEST(StatementTreeRules, TransactionStatementsBuildTheirNodes) {
    // Levels run from 1 for read uncommitted to 4 for serializable, and access mode is 0 for read
    // only and 1 for read write. What is not written takes a default: level 2 and mode 1. A
    // repeated setting is accepted and the later one holds, so "read only, read write" ends with
    // mode 1. The list itself may not be empty.
    ExpectBuilds({
        {"begin transaction", "Begin Transaction"},
        {"BEGIN TRAN t1", "Begin Transaction t1"},
        {"set transaction read only, isolation level serializable", "Transaction IsolationLevel = 4 AccessMode = 0"},
        {"set transaction isolation level read uncommitted", "Transaction IsolationLevel = 1 AccessMode = 1"},
        {"set transaction read only", "Transaction IsolationLevel = 2 AccessMode = 0"},
        {"set transaction isolation level serializable", "Transaction IsolationLevel = 4 AccessMode = 1"},
        {"set transaction read only, read write", "Transaction IsolationLevel = 2 AccessMode = 1"},
        {"set transaction isolation level repeatable read, read only", "Transaction IsolationLevel = 3 AccessMode = 0"},
        {"set transaction isolation level read uncommitted, isolation level read committed",
         "Transaction IsolationLevel = 2 AccessMode = 1"},
        {"commit", "Commit"},
        {"commit work", "Commit"},
        {"rollback work", "Rollback"},
        {"begin transaction; select 1; rollback", "Begin Transaction ; Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) ; Rollback"},
        {"set transaction read uncommitted", "recognition: line 1:22: unexpected token: uncommitted"},
        {"set transaction isolation level read", "recognition: line 1:37: unexpected end of file"},
        {"set transaction isolation level", "recognition: line 1:32: unexpected end of file"},
        {"set transaction", "recognition: line 1:16: unexpected end of file"},
    });
}

// Flags such as IfNotExists and WithData are dumped when set and left out otherwise, so a missing
// word in the expected string is itself a check. STRUCTURE is what clears WithData; leaving the
// word out means the same as DATA.
TEST(StatementTreeRules, DatabaseStatementsBuildTheirNodes) {
    // Adjacent string literals are joined before they reach the node: '/tmp/b' 'x' becomes
    // /tmp/bx, and a doubled quote inside one becomes a single quote. A quoted name loses its
    // quotes and keeps its space. SET PROPERTY after WITH becomes a child node of the create or
    // clone.
    ExpectBuilds({
        {"create database d", "Create Database d"},
        {"CREATE DATABASE IF NOT EXISTS \"my db\"", "Create Database my db IfNotExists = 1"},
        {"drop database d", "Drop Database d"},
        {"drop database if exists d", "Drop Database d IfExists = 1"},
        {"use d", "Use Database d"},
        {"use database d", "Use Database d"},
        {"backup", "Backup"},
        {"backup database", "Backup"},
        {"backup database to '/tmp/b' 'x' with diagnose", "Backup /tmp/bx WithDiagnose = 1"},
        {"backup with diagnose", "Backup WithDiagnose = 1"},
        {"clone database to 'x'", "Clone x WithData = 1"},
        {"clone database data to 'x'", "Clone x WithData = 1"},
        {"clone database structure to 'it''s'", "Clone it's"},
        {"create database d with set property p of database to 1",
         "Create Database d Set_Property Database Property_List p = ENode_Int( 1 )"},
        {"clone database structure to 'x' with set property p of database to 1",
         "Clone x Set_Property Database Property_List p = ENode_Int( 1 )"},
        {"drop database if not exists d", "recognition: line 1:18: expecting \"exists\", found 'not'"},
        {"clone to 'x'", "recognition: line 1:7: expecting \"database\", found 'to'"},
        {"clone database table to 'x'", "recognition: line 1:16: unexpected token: table"},
    });
}

// COMPACT and DEFRAGMENT have separate nodes, although both stand alone without an object. REINDEX
// and REPAIR pick their node by the object's kind.
TEST(StatementTreeRules, MaintenanceStatementsBuildTheirNodes) {
    // REPAIR takes no link, so the word at column 8 is refused, and a bare REINDEX fails at the
    // same column because the text ends after seven characters.
    ExpectBuilds({
        {"compact", "Compact"},
        {"compact database", "Compact"},
        {"defragment", "Defragment"},
        {"reindex database", "Reindex_Database"},
        {"reindex table a, b", "Reindex_Table a b"},
        {"reindex field t.f, u.g", "Reindex_Field t.f u.g"},
        {"repair database", "Repair_Database"},
        {"repair table t", "Repair_Table t"},
        {"repair field t.f", "Repair_Field t.f"},
        {"repair link l", "recognition: line 1:8: unexpected token: link"},
        {"reindex", "recognition: line 1:8: unexpected end of file"},
    });
}

// mAll = 1 stands for ALL, which is also what a select without a quantifier means; DISTINCT
// removes it. A plain number in GROUP BY or ORDER BY is a column position and is dumped bare, as
// 2, while the same number in the select list is a constant, ENode_Int( 2 ).
TEST(QueryTreeRules, EachClauseReachesItsNode) {
    // In ORDER BY the direction is 1 for ascending, also when unwritten, and 2 for descending;
    // nulls are 0 for first, 1 for last and 2 when not written. "limit 5, 10" puts the offset
    // first, so it equals "limit 10 offset 5". A limit of 4294967295 has all 32 bits set and is
    // printed as -1. The recursive query begins with 0 for descendants, 1 for ancestors and 2 for
    // brothers; ON LAST LEVEL is held as level 4294967295 followed by a 1.
    ExpectBuilds({
        {"select *, **, t.*, t.** from t",
         "Select Query QuerySelect mAll = 1 SelectList * ** t.* t.** TableExpr FROM Table_NonJoin - Table t"},
        {"select a, b + 1 AS x, c 'y', null, null n, a > 1 AS f from t",
         "Select Query QuerySelect mAll = 1 SelectList a + {join_index = 0} b ENode_Int( 1 ) AS x c AS y ENode_Null ENode_Null AS n CmpOp_Desc {join_index = 0} a ENode_Int( 1 ) AS f TableExpr FROM Table_NonJoin - Table t"},
        {"select distinct a from t",
         "Select Query QuerySelect SelectList a TableExpr FROM Table_NonJoin - Table t"},
        {"select all a from distinct t",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t"},
        {"select a into @x from t",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t VariableName_List @x"},
        {"select a from t x where a > 1",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t x WHERE CmpOp_Desc {join_index = 0} a ENode_Int( 1 )"},
        {"select a from t group by a, 2 having a > 1",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t GROUP BY a 2 HAVING CmpOp_Desc {join_index = 0} a ENode_Int( 1 )"},
        {"select a from t group by a, b with rollup",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t GROUP BY a mRollupIndex = 1 b mRollupIndex = 2"},
        {"select a from (select b from t) s",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Query Query QuerySelect mAll = 1 SelectList b TableExpr FROM Table_NonJoin - Table t s"},
        {"select a from t, u",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t Table_NonJoin - Table u"},
        // A join's steps extend it table by table; a join as a query is SELECT * over it.
        {"select a from t join u on t.a = u.a left join v using (b, c) natural full join w cross join x",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_Join Table_NonJoin - Table t "
         "Node_JoinSpec mType = Inner Join CmpOp_Desc {join_index = 0} t.a u.a Table_NonJoin - Table u "
         "Node_JoinSpec mType = Left Outer Join USING b c Table_NonJoin - Table v "
         "Node_JoinSpec mType = Full Outer Join NATURAL Table_NonJoin - Table w "
         "Node_JoinSpec mType = Cross Join Table_NonJoin - Table x"},
        {"select a from t right join u on lnk to ParentDirection",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_Join Table_NonJoin - Table t "
         "Node_JoinSpec mType = Right Outer Join LinkName = lnk ParentDirection Table_NonJoin - Table u"},
        {"t join u on t.a = u.a",
         "Select Query QuerySelect mAll = 1 SelectList * TableExpr FROM Table_Join Table_NonJoin - Table t "
         "Node_JoinSpec mType = Inner Join CmpOp_Desc {join_index = 0} t.a u.a Table_NonJoin - Table u"},
        {"select a from t order by a, 2 desc, t.b asc nulls first, c nulls last",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t OrderBy_Elem a Asc or Desc = 1 Nulls First or Last = 2 OrderBy_Elem 2 Asc or Desc = 2 Nulls First or Last = 2 OrderBy_Elem t.b Asc or Desc = 1 Nulls First or Last = 0 OrderBy_Elem c Asc or Desc = 1 Nulls First or Last = 1"},
        // A pointer chain is a column reference too.
        {"select a from t order by x->y",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t OrderBy_Elem x->y Asc or Desc = 1 Nulls First or Last = 2"},
        {"select a from t limit 5",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t LimitRows = 5"},
        {"select a from t limit 5, 10",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t LimitRows = 10 LimitOffset = 5"},
        {"select a from t limit 10 offset 5",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t LimitRows = 10 LimitOffset = 5"},
        {"select a from t limit 4294967295 offset 3",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t LimitRows = -1 LimitOffset = 3"},
        {"select 1 for xml raw",
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 )"},
        {"select 1 for xml auto elements cdata",
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 )"},
        {"select 1 for json",
         "Select Query QuerySelect mAll = 1 SelectList ENode_Int( 1 )"},
        {"(select a from t) order by a",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t OrderBy_Elem a Asc or Desc = 1 Nulls First or Last = 2"},
        {"(select a from t order by a) limit 2",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t OrderBy_Elem a Asc or Desc = 1 Nulls First or Last = 2 LimitRows = 2"},
        // Set operations, VALUES and TABLE (SELECT * over the table).
        {"select 1 union select 2",
         "Select Query QueryUnion Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
        {"select 1 except all select 2",
         "Select Query QueryExcept mAll = 1 Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
        {"select 1 intersect select 2",
         "Select Query QueryIntersect Query QuerySelect mAll = 1 SelectList ENode_Int( 1 ) Query QuerySelect mAll = 1 SelectList ENode_Int( 2 )"},
        {"values (1), (2)", "Select Query QueryValues Row ENode_Int( 1 ) Row ENode_Int( 2 )"},
        {"table t", "Select Query QuerySelect mAll = 1 SelectList * TableExpr FROM Table_NonJoin - Table t"},
        {"link l", "Select Query QueryLink l"},
        // PIVOT: the source; each value named in the select list an aggregate
        // over IF, the other plain columns the GROUP BY.
        {"select a from t pivot (sum(v) for c in (x, y)) as p",
         "Select Query QuerySelect mAll = 1 SelectList a TableExpr FROM Table_NonJoin - Table t GROUP BY a"},
        {"descendants of 5 using l", "Select Query Recursive query 0 ENode_Int( 5 ) NUL 0 l 0"},
        {"ancestors of 5 to level 3 using l with roots with columns level as lvl, is_leaf",
         "Select Query Recursive query 1 ENode_Int( 5 ) ENode_Int( 3 ) 0 l 1 ENode_Int( 409 ) AS lvl ENode_Int( 414 )"},
        {"brothers of 5 on last level using l", "Select Query Recursive query 2 ENode_Int( 5 ) ENode_Int( 4294967295 ) 1 l 0"},
    });
}

// A parenthesised query without a LIMIT takes an outer ORDER BY into the same node. With a LIMIT
// inside it cannot: one node sorts first and then cuts, so "(select a from t limit 2) order by a"
// would return the two smallest rows of t instead of sorting two already chosen ones.
TEST(QueryTreeRules, FormsWithoutANodeAreRefusedByName) {
    // The largest accepted number is 4294967295. Cut to 32 bits, 4294967296 would turn into 0 and
    // 4294967297 into column 1, both plausible values that would give wrong rows silently. The
    // twenty-digit number does not fit 64 bits either and is refused with its digits intact. In
    // the first row the error text before the position is empty, which leaves two spaces.
    ExpectBuilds({
        {"select a from t natural join u using (a)",
         "0x55000  at line 1:1"},
        {"select (1, 2)",
         "0xA000 row value in a select list at line 1:1"},
        {"(select a from t limit 2) order by a",
         "0xA000 ORDER BY over a parenthesised query with a LIMIT at line 1:1"},
        // No XML value is built: the constructors are refused by name.
        {"select xmlelement(name e) from t", "0xA000 XMLELEMENT (a query builds no XML value) at line 1:1"},
        {"select id, xmlforest(a as x, b) from t",
         "0xA000 XMLFOREST (a query builds no XML value) at line 1:1"},
        {"(select a from t limit 2) limit 1",
         "0xA000 LIMIT over a parenthesised query with a LIMIT at line 1:1"},
        // Numbers past 32 bits are refused, not wrapped.
        {"select a from t limit 4294967296",
         "0x55502 LIMIT 4294967296 is out of range at line 1:1"},
        {"select a from t limit 1 offset 4294967296",
         "0x55502 OFFSET 4294967296 is out of range at line 1:1"},
        {"select a from t order by 4294967297",
         "0x55502 column number 4294967297 is out of range at line 1:1"},
        {"select a from t group by 99999999999999999999",
         "0x55502 column number 99999999999999999999 is out of range at line 1:1"},
    });
}

// What the walk of a tree made by hand gives, in Build's words.
std::string Walk(std::string const& tree, bool standardOnly = false) {
    // A new walker for each call, so no row sees state left by another. Skipping the lexer and the
    // grammar lets a test hand over tree shapes that the text grammar might not produce.
    ZSQL_TreeParser walker;
    try {
        // The counted reference keeps the tree alive until the walk ends. Making the tree inside
        // the try block means that an error from reading the notation is returned as text too.
        antlr::RefAST root = test::TreeOf(tree);
        if (standardOnly) {
            // Enters one statement rule directly, without the loop over a script. What the rule
            // returns is dropped: with standardOnly the question is just whether the rule takes
            // this root.
            walker.sql_statement_std(root);
            return "built";
        }
        smart_ptr<SqlNodeList> nodes = walker.sql(root);
        // Only the number of nodes is reported, not their dumps, and the word stays plural for 1
        // as well, as in "1 statements".
        return std::to_string(nodes->get_Count()) + " statements";
    } catch (xException const& e) {
        return CodedError(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
}

TEST(StatementTreeRules, TheRootOfEachStatementPicksItsRule) {
    // A root that starts no statement ends the loop quietly: of "SQL_STATEMENT_EMPTY,
    // EXPR(CONST_UINT:1), SQL_STATEMENT_EMPTY" the first is counted, the walk stops at EXPR and
    // the third is not reached, giving 1. Inside SQL_STATEMENT the same EXPR is an error. An error
    // of the walk shows <AST> where one of the parse has a line and column, and <ASTNULL> says
    // that a needed child is missing.
    Case const cases[] = {
        // The roots the definition grammar will make reach their rules.
        // A schema or domain tree without its parts fails the walk.
        {"SQL_STATEMENT(CREATE_DOMAIN)", "recognition: <AST>: expecting identifier, found '<empty tree>'"},
        {"SQL_STATEMENT(DROP_DOMAIN)", "recognition: <AST>: expecting identifier, found '<empty tree>'"},
        {"SQL_STATEMENT(CREATE_SCHEMA(identifier:s, identifier:t))", "recognition: <AST>: unexpected AST node: t"},
        {"SQL_STATEMENT(USER_DROP)", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        // CREATE EVENT reaches its rule, which needs the event's parts.
        {"SQL_STATEMENT(EVENT_CREATE)", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        {"SQL_STATEMENT_EMPTY, SQL_STATEMENT_EMPTY", "2 statements"},
        // A chain that is no statement ends the script: nothing, no error.
        {"EXPR(CONST_UINT:1)", "0 statements"},
        {"SQL_STATEMENT_EMPTY, EXPR(CONST_UINT:1), SQL_STATEMENT_EMPTY", "1 statements"},
        // A statement root no rule takes.
        {"SQL_STATEMENT(EXPR(CONST_UINT:1))", "recognition: <AST>: unexpected AST node: EXPR"},
        {"SQL_STATEMENT", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        // What a statement's rule leaves is refused, not dropped.
        {"SQL_STATEMENT(QUERY_EXPRESSION(select(SELECT_LIST(SELECT_ELEM_LIST(*)))), CONST_UINT:7)", "recognition: <AST>: unexpected AST node: 7"},
        {"SQL_STATEMENT(QUERY_EXPRESSION(select(SELECT_LIST(SELECT_ELEM_LIST(*))), CONST_UINT:7))", "recognition: <AST>: unexpected AST node: 7"},
    };
    // Walks and not builds: the text of each row is tree notation, where parentheses hold
    // children, commas separate siblings and a colon joins a token type to its text.
    for (Case const& c : cases) EXPECT_EQ(Walk(c.text), c.result) << c.text;
    // A block is a statement of a script, not of a procedure body.
    EXPECT_EQ(Walk("begin"), "0 statements");
    // The wrapper is what makes it a statement. Bare at the top level the same node matches
    // nothing the script loop starts with, so the walk above ended with 0 and no error.
    EXPECT_EQ(Walk("SQL_STATEMENT(begin)"), "1 statements");
    // The rule for standard statements refuses the block outright. It has to take exactly one
    // statement, so a root it does not know is an error here and not the end of a list.
    EXPECT_EQ(Walk("begin", true), "recognition: <AST>: unexpected AST node: begin");
}

// The walker keeps its trigger state in public fields that outlive a call, so both walks must use
// this one object. The first shows that an empty statement leaves the state alone, the second that
// a real one clears it.
TEST(StatementTreeRules, EachTopLevelStatementStartsOutsideATrigger) {
    ZSQL_TreeParser walker;
    // Puts the walker in the state that a walk broken off inside a trigger body could leave
    // behind, without having to provoke such a failure.
    walker.InTrigger = true;
    // The row name matches the qualifier of the column o.a walked below, so that statement refers
    // to the very name the stale state holds.
    walker.OldAlias = "o";
    smart_ptr<SqlNodeList> nodes = walker.sql(test::TreeOf("SQL_STATEMENT_EMPTY"));
    // This check has to stand between the two walks. After the second one the flag is false in any
    // case, and a reset by the empty statement could no longer be seen.
    EXPECT_TRUE(walker.InTrigger) << "an empty statement is no statement walk";
    walker.sql(test::TreeOf("SQL_STATEMENT(QUERY_EXPRESSION(select(SELECT_LIST(SELECT_ELEM_LIST(" 
                            "EXPR(COLUMN_REFERENCE(identifier:o, identifier:a)))))))"));
    // The flag is cleared by the SQL_STATEMENT walk itself; nothing in this test resets it between
    // the calls.
    EXPECT_FALSE(walker.InTrigger);
}

// One tree builder walks one text after another: a trigger definition
// refused while its body is walked lends its REFERENCING names to no later
// definition, in which x.a is then the column a of the table x.
TEST(StatementTreeRules, ARefusedTriggerDefinitionLendsItsRowNamesToNoLaterOne) {
    // One grammar for the three builds below. With the one-argument Build each text would get a
    // new grammar, and the test could not fail.
    SqlGrammar grammar;
    std::string const later = "CREATE TRIGGER r AFTER INSERT ON u FOR EACH ROW BEGIN SELECT x.a FROM x; END";
    // The reference result, taken before the failing definition has run. It is built on the shared
    // grammar too, so the two results differ in nothing but what happened in between.
    std::string const alone = Build(later, grammar);
    // Guards the final comparison: two equal error texts would also pass it. Finding x.a shows
    // that the definition was built and that the column is still qualified by its table.
    EXPECT_NE(alone.find("x.a"), std::string::npos) << alone;
    // The loop is opened under the label a and closed under b, which is refused. By then
    // REFERENCING has already made x and y row names. The first seven characters are exactly the
    // code "0x55501", so the wording of the message is left open.
    EXPECT_EQ(Build("CREATE TRIGGER bad AFTER UPDATE ON t REFERENCING NEW AS x OLD AS y FOR EACH ROW "
                    "BEGIN a: LOOP LEAVE a END LOOP b END",
                    grammar)
                  .substr(0, 7),
              "0x55501");
    // If x were still a row name from the refused definition, x.a would be built as something
    // other than the column of table x, and the dumps would differ.
    EXPECT_EQ(Build(later, grammar), alone);
}

}  // namespace
}  // namespace orx::zsql

namespace orx::zsql {
namespace {

// The result forms set the SELECT statement's node; the query's dump does
// not show them.
TEST(QueryTreeRules, ResultFormsSetTheStatementNode) {
    // One row holds a query and the four settings its statement node must report. JSON is a flag
    // beside the XML mode and not one of its values, so the last row can ask for both at once.
    struct Form {
        char const* text;
        FOR_XML_MODE mode;
        bool elements;
        bool cdata;
        bool json;
    } const forms[] = {
        {"select 1", kForXmlNone, false, false, false},
        {"select 1 for xml raw", kForXmlRaw, false, false, false},
        {"select 1 for xml raw element", kForXmlRaw, true, false, false},
        {"select 1 for xml auto elements cdata", kForXmlAuto, true, true, false},
        {"select 1 for json", kForXmlNone, false, false, true},
        {"select 1 for xml auto with cdata for json", kForXmlAuto, false, true, true},
    };
    // The steps of Build are repeated here because a dump would not do: the settings have to be
    // read from the node itself.
    for (Form const& f : forms) {
        // The end pointer comes from strlen, since the row holds a plain C string. The lexer is
        // made again for each form, over that form's own bytes.
        ZLexerToAntlr lexer(f.text, f.text + std::strlen(f.text));
        SqlGrammar grammar;
        grammar.Parse(lexer, f.text);
        smart_ptr<SqlNodeList> nodes = grammar.BuildStatements(nullptr);
        // ASSERT and not EXPECT: with another count, item 1 might not exist, and the lines below
        // would read it. A failure leaves the whole test, so the forms after it are not tried.
        ASSERT_EQ(nodes->get_Count(), 1u) << f.text;
        // The list hands out a general node, and the getters belong to Node_Select, so the cast is
        // needed to reach them. The plain pointer stays valid while nodes holds the list.
        auto* select = dynamic_cast<Node_Select*>(nodes->get_ItemAt(1).get());
        // Stops before the null pointer would be used, should the first statement be of another
        // kind.
        ASSERT_NE(select, nullptr) << f.text;
        // The mode is none both for a plain query and for one with FOR JSON alone, so the flag
        // checked last is what tells those two apart.
        EXPECT_EQ(select->get_XmlMode(), f.mode) << f.text;
        // ELEMENT and ELEMENTS both set this flag, once with RAW and once with AUTO, and WITH
        // CDATA alone leaves it false.
        EXPECT_EQ(select->get_Elements(), f.elements) << f.text;
        EXPECT_EQ(select->get_UseCData(), f.cdata) << f.text;
        EXPECT_EQ(select->get_ForJson(), f.json) << f.text;
    }
}

}  // namespace
}  // namespace orx::zsql

namespace orx::zsql::test {
namespace {

// Through the SQL parser object with the real grammar: each statement node
// gets the text between its bounds, in UTF-16 units, with its ";".
using StatementTexts = SqlGrammarTest;

// A text runs from the statement's first token to its semicolon, inclusive. Comments inside those
// bounds are kept; one before the first token or after the last is left out, as the row with
// "lead", "mid" and "tail" shows. Without a semicolon the text runs up to the next statement, so
// "select 1 select 2" leaves the space on the first part.
TEST_F(StatementTexts, EachNodeGetsItsOwnText) {
    struct Case {
        std::u16string text;
        std::vector<std::string> texts;
    } const cases[] = {
        {u"select 1", {"select 1"}},
        {u"select 1;", {"select 1;"}},
        {u"select 1; select a from t ;", {"select 1;", "select a from t ;"}},
        {u"select 1;;select 2", {"select 1;", ";", "select 2"}},
        {u";", {";"}},
        {u"-- lead\nselect 1 /* mid */ ; select 2 -- tail", {"select 1 /* mid */ ;", "select 2"}},
        {u"select '\u00E9\U0001F600' ; select \"\u4E2D\" from t", {"select '\u00E9\U0001F600' ;", "select \"\u4E2D\" from t"}},
        {u"/* \U0001F600 */ select 1; select '\u00E9';", {"select 1;", "select '\u00E9';"}},
        // No ";" between: the first ends where the second begins.
        {u"select 1 select 2", {"select 1 ", "select 2"}},
        {u"select a from t order by a limit 2 select b from u", {"select a from t order by a limit 2 ", "select b from u"}},
        {u"", {}},
        {u"  -- only a comment", {}},
    };
    for (Case const& c : cases) {
        SqlParser parser;
        // A new list for each row, so its count afterwards is the number of statements in this
        // text and nothing else.
        EnvironmentList envs(10, kOwnItems);
        // The length is passed along, so the string does not depend on a terminator; the cast is
        // there because size() is wider than int. For the empty row the length is 0.
        String text(c.text.data(), static_cast<int>(c.text.size()));
        // The results come back through envs, one entry to a statement in text order. The rows
        // with no statement leave it empty.
        parser.ParseCommand(nullptr, text, nullptr, envs, false);
        std::vector<std::string> got;
        // These entries count from 1 as well, like the node list. A lone semicolon has an entry of
        // its own with the text ";", so the empty statement keeps its place here too.
        for (std::uint32_t i = 1; i <= envs.get_Count(); ++i) got.push_back(envs.get_ItemAt(i)->mText.get().toUtf8());
        // Comparing the vectors checks number, order and content together, so a lost or doubled
        // statement fails even if the remaining texts are right.
        EXPECT_EQ(got, c.texts) << text.toUtf8();
    }
}

}  // namespace
}  // namespace orx::zsql::test

namespace orx::zsql {
namespace {

// No statement rule returns no node today; the list keeps the place of one
// that would, so that node k still goes with the k-th text.
TEST(StatementTreeRules, AStatementWithoutANodeKeepsItsPlace) {
    // Calls the list helpers directly, as no text leads to a missing node. This is the list that
    // BuildStatements-style callers read by position.
    SqlNodeListRef list = NewStatementList();
    // An empty reference stands for a rule that returned nothing. If it were skipped, the next
    // node would move to index 1 and be paired with the wrong text.
    AppendStatement(*list, SqlNodeRef());
    // The new node goes straight into a counted reference, so nothing here has to delete it. It is
    // a type the check below can tell from the filler.
    AppendStatement(*list, SqlNodeRef(new Node_Select(nullptr)));
    // Must hold before the two reads by index, so it ends the test on failure. A count of 1 would
    // mean that the empty reference was dropped.
    ASSERT_EQ(list->get_Count(), 2u);
    // The missing node is replaced by a real Node_EmptyExpr and not stored as null, so code that
    // reads the list can use each item without a null check.
    EXPECT_NE(dynamic_cast<Node_EmptyExpr*>(list->get_ItemAt(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<Node_Select*>(list->get_ItemAt(2).get()), nullptr);
}

// Derived tables nest in FROM items: deep nesting is a parser error, not a
// stack overflow in the parser or the walk.
TEST(QueryTreeRules, DeeplyNestedDerivedTablesAreAParserError) {
    // The text is grown from both ends: one pass adds an opening to deep and a closing to tail.
    // After two passes it reads "select 1 from (select 1 from (select 1 from t) s) s".
    std::string deep = "select 1 from ";
    std::string tail;
    // One level adds 18 characters, so the text is about 90,000 long. Should the limit be raised
    // past 5000 levels, this count has to grow with it or the error will no longer come.
    for (int i = 0; i < 5000; ++i) {
        deep += "(select 1 from ";
        tail += ") s";
    }
    // Reaching the next line at all is part of the test, since a stack overflow would end the
    // process and not throw something Build could catch.
    std::string const result = Build(deep + "t" + tail);
    // rfind with position 0 looks at the start of the string alone, which makes it a prefix test.
    // The message is cut to 200 characters so that a failure does not print a huge dump.
    EXPECT_EQ(result.rfind("recognition: ", 0), 0u) << result.substr(0, 200);
    // Tells the depth limit from an ordinary syntax error, which would carry the same prefix.
    EXPECT_NE(result.find("nested too deeply"), std::string::npos) << result.substr(0, 200);
    // Within the limit the nesting builds.
    std::string some = "select 1 from ";
    std::string end;
    // Twenty levels have to pass, so the limit may lie anywhere above that and below 5000; its
    // exact value is not fixed by this test.
    for (int i = 0; i < 20; ++i) {
        some += "(select 1 from ";
        end += ") s";
    }
    // The beginning of the dump is enough to show that a query was built and not an error text, so
    // the twenty nested queries need not be written out.
    EXPECT_EQ(Build(some + "t" + end).rfind("Select Query", 0), 0u);
}

}  // namespace
}  // namespace orx::zsql
