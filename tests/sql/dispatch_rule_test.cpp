// The statement dispatch: the first two tokens (and for CREATE a trial
// parse of the prefix) pick the statement's rule; a failed trial leaves no
// trace, and an error inside the chosen rule is that rule's.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <string>

#include "grammar_rule_support.h"
#include "sql/grammar/lexer/token_sets.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"

namespace orx::zsql {
namespace {

using test::ParseRuleInDetail;

struct Case {
    char const* text;
    char const* tree;  // or the error
};

void CheckScripts(Case const* begin, Case const* end) {
    for (Case const* c = begin; c != end; ++c) EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::sql, c->text), c->tree) << c->text;
}

TEST(StatementDispatch, CreateFormsSharingAPrefixAreToldApartByTrials) {
    Case const cases[] = {
        // Tried as a table, a binary link, a function, a procedure, a
        // trigger, a type and a key-value store before the view.
        {"create or replace view v as select 1", "(SQL_STATEMENT (CREATE_VIEW \"replace\" identifier=v (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"create temporary view v as select 1", "(SQL_STATEMENT (CREATE_VIEW \"temporary\" identifier=v (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"create view v as select 1", "(SQL_STATEMENT (CREATE_VIEW identifier=v (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"create global temporary ram table t (a int)", "(SQL_STATEMENT (CREATE_TABLE \"global\" \"temporary\" \"ram\" identifier=t (TBL_ELEM_LIST (COLUMN_DEF identifier=a (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))))"},
        {"create or replace local temporary system binary link l on tables (a, b) as one to many",
         "(SQL_STATEMENT (CREATE_BINARY_LINK \"replace\" \"local\" \"temporary\" \"system\" identifier=l identifier=a "
         "identifier=b \"one\" \"many\"))"},
        {"create or replace function f() returns int begin end",
         "(SQL_STATEMENT (CREATE_FUNC \"replace\" identifier=f \"returns\" (PREDEFINED_TYPE ALTER_TYPE=TypeValue) \"begin\"))"},
        {"create procedure p() begin end", "(SQL_STATEMENT (CREATE_PROCEDURE identifier=p \"begin\"))"},
        {"create or replace trigger tr after insert on t for each row begin end",
         "(SQL_STATEMENT (CREATE_TRIGGER \"replace\" identifier=tr \"after\" (TRIGGER_DML \"insert\" identifier=t \"for\" \"row\") \"begin\"))"},
        {"create type s.t", "(SQL_STATEMENT (CREATE_TYPE identifier=s identifier=t))"},
        {"create temporary sequence q", "(SQL_STATEMENT (CREATE_SEQUENCE \"temporary\" identifier=q))"},
        {"create or replace temporary ram compressed keyvalue kv",
         "(SQL_STATEMENT (CREATE_KEYVALUE \"replace\" \"temporary\" \"ram\" \"compressed\" identifier=kv))"},
        {"create schema s", "(SQL_STATEMENT (CREATE_SCHEMA identifier=s))"},
        {"create domain d as integer", "(SQL_STATEMENT (CREATE_DOMAIN identifier=d (PREDEFINED_TYPE ALTER_TYPE=TypeValue)))"},
        {"create unique index i on t (a)", "(SQL_STATEMENT (CREATE_INDEX \"unique\" identifier=i identifier=t (COLUMNS_LENS_LIST identifier=a)))"},
        {"create user u", "(SQL_STATEMENT (USER_CREATE identifier=u))"},
        {"grant all on d.* to 'u'", "(SQL_STATEMENT (\"grant\" \"all\" identifier=d CONST_STR=u))"},
        // Every trial failed and the view's rule reports where the text
        // went wrong.
        {"create or replace thing v", "NoViableAlt: line 1:19: unexpected token: thing"},
        // A record trigger names its level.
        {"create trigger tr after insert on t begin end",
         "Recognition: line 1:37: FOR EACH ROW or FOR EACH STATEMENT expected, found 'begin'"},
        {"create trigger tr after insert on t referencing new as n begin end",
         "Recognition: line 1:58: FOR EACH ROW or FOR EACH STATEMENT expected, found 'begin'"},
        // No row applies: the error is at the first token.
        {"create 5", "NoViableAlt: line 1:1: unexpected token: create"},
        {"drop 5", "NoViableAlt: line 1:1: unexpected token: drop"},
    };
    CheckScripts(std::begin(cases), std::end(cases));
}

TEST(StatementDispatch, TheFirstTwoTokensPickTheStatement) {
    Case const cases[] = {
        {"drop function f", "(SQL_STATEMENT (DROP_FUNCTION identifier=f))"},
        {"drop procedure p", "(SQL_STATEMENT (DROP_PROCEDURE identifier=p))"},
        {"drop view a, b", "(SQL_STATEMENT (DROP_VIEW (VIEW_NAME_LIST identifier=a identifier=b)))"},
        {"drop keyvalue kv", "(SQL_STATEMENT (DROP_KEYVALUE identifier=kv))"},
        {"alter type t rename to u", "(SQL_STATEMENT (ALTER_TYPE identifier=t (\"rename\" identifier=u)))"},
        {"alter link l rename m", "(SQL_STATEMENT (ALTER_LINK identifier=l (\"rename\" identifier=m)))"},
        {"revoke all on d.* from 'u'", "(SQL_STATEMENT (\"revoke\" \"all\" identifier=d CONST_STR=u))"},
        // BEGIN TRANSACTION starts a transaction, BEGIN and a statement a block.
        {"begin transaction", "(SQL_STATEMENT BEGIN_TRAN)"},
        {"begin select 1; end", "(SQL_STATEMENT (\"begin\" (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1)))))))"},
        {"commit", "(SQL_STATEMENT \"commit\")"},
        {"commit; rollback", "(SQL_STATEMENT \"commit\") (SQL_STATEMENT \"rollback\")"},
        {"rollback select 1", "(SQL_STATEMENT \"rollback\") (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))))"},
        {"commit 5", "NoViableAlt: line 1:1: unexpected token: commit"},
        // SET TRANSACTION, SET PROPERTY and SET of a variable.
        {"set transaction read only", "(SQL_STATEMENT (\"set\" \"only\"))"},
        {"set property p of table t to 1",
         "(SQL_STATEMENT (SET_PROPERTY (PROPERTY_NAME_LIST identifier=p) \"table\" identifier=t \"to\" CONST_UINT=1))"},
        {"set @v = 5", "(SQL_STATEMENT (COLUMN_REFERENCE identifier=@v) (EXPR CONST_UINT=5))"},
        {"set 5", "NoViableAlt: line 1:1: unexpected token: set"},
        // CREATE and DROP DATABASE are extensions, REGISTER DATABASE a
        // server statement.
        {"use database d", "(SQL_STATEMENT (\"use\" identifier=d))"},
        {"register database d", "(SQL_STATEMENT \"register\" identifier=d)"},
        {"print 1 + ?", "(SQL_STATEMENT (\"print\" (EXPR ('+' CONST_UINT=1 BINDING=1))))"},
        {"use 5", "NoViableAlt: line 1:1: unexpected token: use"},
        {"register 5", "NoViableAlt: line 1:1: unexpected token: register"},
        {"with q (a) as (select 1) select 2",
         "(SQL_STATEMENT (\"with\" identifier=q (COLUMN_NAME_LIST identifier=a) (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))) "
         "(QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2)))))))"},
        // A data change and the next statement without ";" between them.
        {"insert into t default values update t set a = 1",
         "(SQL_STATEMENT (INSERT_INTO_TABLE identifier=t \"default\")) "
         "(SQL_STATEMENT (\"update\" identifier=t (SET_CLAUSE_LIST ('=' identifier=a (EXPR CONST_UINT=1)))))"},
        {"delete from t", "(SQL_STATEMENT (\"delete\" identifier=t))"},
        {"truncate t", "(SQL_STATEMENT (\"truncate\" identifier=t))"},
        // "?" placeholders are numbered from 1 in every statement.
        {"print ? + ?; print ?",
         "(SQL_STATEMENT (\"print\" (EXPR ('+' BINDING=1 BINDING=2)))) (SQL_STATEMENT (\"print\" (EXPR BINDING=1)))"},
    };
    CheckScripts(std::begin(cases), std::end(cases));
}

TEST(StatementDispatch, AQueryEndsAfterItsResultFormsInTheirOrder) {
    std::string const q = "(SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=1))))) ";
    std::string const report = "\"report\" identifier=p identifier=r";
    struct Form {
        std::string text;
        std::string tree;
    } const cases[] = {
        {"select 1 for json for report p.r", q + "\"json\" " + report + ")"},
        {"select 1 for xml raw", q + "\"xml\" \"raw\")"},
        {"select 1 for xml raw with cdata for json for report p.r",
         q + "\"xml\" \"raw\" \"cdata\" \"json\" " + report + ")"},
        {"select 1 for xml raw for json", "NoViableAlt: line 1:22: unexpected token: for"},
        {"select 1 for json for xml raw", "NoViableAlt: line 1:19: unexpected token: for"},
        {"select 1 for report p.r for json", "NoViableAlt: line 1:25: unexpected token: for"},
        {"select 1 2", "NoViableAlt: line 1:10: unexpected token: 2"},
        // A query directly followed by the next statement.
        {"select 1 select 2", q.substr(0, q.size() - 1) + ") (SQL_STATEMENT (QUERY_EXPRESSION (\"select\" (SELECT_LIST (SELECT_ELEM_LIST (EXPR CONST_UINT=2))))))"},
    };
    for (Form const& c : cases) EXPECT_EQ(ParseRuleInDetail(&ZSQL_Parser::sql, c.text), c.tree) << c.text;
}

// A sample text of each token type the lexer can produce: a keyword's word,
// punctuation's own text, a sample literal; "" for the rest.
std::string SampleText(int type) {
    std::string name = kParserTokenNames[type];
    if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
        return name.substr(1, name.size() - 2);
    switch (type) {
        case tok::IDENTIFIER: return "x";
        case tok::STRING_LITERAL: return "'s'";
        case tok::STRING_LITERAL_HEX: return "X'0A'";
        case tok::UINT: return "5";
        case tok::NUM_FLOAT: return "1.5";
        case tok::NUM_HEX: return "0x1F";
        default: return "";
    }
}

// After ";" the script goes on with a statement exactly at the tokens that
// can begin one; before any other token the script has ended.
TEST(StatementDispatch, AStatementBeginsExactlyAtTheStatementStartTokens) {
    int checked = 0, starts = 0;
    for (int type = 4; type < kParserTokenCount; ++type) {
        std::string word = SampleText(type);
        if (word.empty() || type == tok::SEMICOLON) continue;  // ";" is the empty statement
        try {
            ZLexerToAntlr lexer(word.data(), word.data() + word.size());
            if (lexer.nextToken()->getType() != type) continue;  // not a token of its own (never produced)
        } catch (antlr::ANTLRException const&) {
            continue;  // a character the lexer refuses
        }
        std::string text = "select 1; " + word + " " + word;
        std::string result = ParseRuleInDetail(&ZSQL_Parser::sql, text);
        // The ";" is not taken as an end before such a token (the error is
        // at the ";"), or it is and the list ends there (EOF is missing).
        bool endedScript = result.find(": line 1:9: unexpected token: ;") != std::string::npos ||
                           result.find(": expecting EOF, found") != std::string::npos;
        // Queries that begin so come with the query grammar; until then no
        // statement begins with these.
        bool queryToCome = type == tok::LEFT_PAREN || type == tok::LITERAL_values || type == tok::LITERAL_descendants ||
                           type == tok::LITERAL_ascendants || type == tok::LITERAL_ancestors ||
                           type == tok::LITERAL_brothers || type == tok::LITERAL_get || type == tok::LITERAL_show;
        if (!queryToCome) {
            EXPECT_EQ(!endedScript, IsStatementStart(type)) << word << ": " << result;
        }
        ++checked;
    }
    for (int type = 0; type < kParserTokenCount; ++type) starts += IsStatementStart(type);
    EXPECT_EQ(starts, 51);
    EXPECT_GT(checked, 500);
}

TEST(StatementDispatch, DeepNestingEndsInARecognitionError) {
    auto nested = [](int depth, char const* open, char const* inner, char const* close) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += open;
        s += inner;
        for (int i = 0; i < depth; ++i) s += close;
        return s;
    };
    int const deep = ZSQL_Parser::kMaxNesting * 50;
    struct Form {
        char const* open;
        char const* inner;
        char const* close;
        int fine;  // a depth that parses
    } const forms[] = {
        {"(1+", "1", ")", ZSQL_Parser::kMaxNesting / 2},
        // One sign an operand: a sign nests through parentheses.
        {"-(", "1", ")", ZSQL_Parser::kMaxNesting / 2},
        // A factor takes one NOT; deeper NOTs stand before parentheses, and
        // each level of a condition is several guarded rules deep.
        {"not (", "a = 1", ")", ZSQL_Parser::kMaxNesting / 5},
    };
    for (Form const& f : forms) {
        int const fine = f.fine;
        std::string ok = ParseRuleInDetail(&ZSQL_Parser::sql, "print " + nested(fine, f.open, f.inner, f.close));
        std::string bad = ParseRuleInDetail(&ZSQL_Parser::sql, "print " + nested(deep, f.open, f.inner, f.close));
        if (std::string(f.open) == "not (") {
            ok = ParseRuleInDetail(&ZSQL_Parser::search_condition, nested(fine, f.open, f.inner, f.close));
            bad = ParseRuleInDetail(&ZSQL_Parser::search_condition, nested(deep, f.open, f.inner, f.close));
        }
        EXPECT_EQ(ok.find("Recognition"), std::string::npos) << f.open << ok.substr(0, 200);
        EXPECT_EQ(bad.rfind("Recognition: line 1:", 0), 0u) << f.open << bad.substr(0, 200);
        EXPECT_NE(bad.find("statement nested too deeply"), std::string::npos) << f.open;
    }
}

}  // namespace
}  // namespace orx::zsql
