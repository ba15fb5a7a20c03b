// The tree builder's name-list rules and the sub-rules of INSERT, SET and
// VALUES over trees made by hand: what each builds, where it leaves the
// walk, and the malformed trees it refuses: a child left after what a rule
// reads is a coded error naming it, a node no alternative takes the
// runtime's recognition error; never a crash, never a child dropped.
#include <gtest/gtest.h>

#include <antlr/ANTLRException.hpp>
#include <antlr/Token.hpp>
#include <functional>
#include <string>

#include "ZSQL_TreeParser.hpp"
#include "expressions/field_nodes/enode_field_desc.h"
#include "kernel/errors/exceptions.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql {
namespace {

class Walker : public ZSQL_TreeParser {
public:
    // Where the last rule left the walk: null or the end marker at the end.
    antlr::RefAST Next() const { return _retTree; }
};

using Rule = std::function<std::string(Walker&, antlr::RefAST)>;

// The rule's result in words, then " | next TEXT" when the walk goes on at
// a node; or the failure: "error 0xCODE <argument>", "recognition: text".
std::string Outcome(Rule const& rule, std::string const& tree) {
    Walker walker;
    try {
        std::string out = rule(walker, test::TreeOf(tree));
        antlr::RefAST next = walker.Next();
        if (next && next->getType() != antlr::Token::NULL_TREE_LOOKAHEAD) out += " | next " + next->getText();
        return out;
    } catch (xException const& e) {
        return test::CodedText(e);
    } catch (antlr::ANTLRException const& e) {
        return "recognition: " + e.toString();
    }
}

std::string Names(Name_List const& list) {
    std::string out;
    for (std::uint32_t i = 1; i <= list.get_Count(); ++i) out += (i > 1 ? " " : "") + list.get_Name(i)->toUtf8();
    return out;
}

// "t.f", "f", or "f[index]" with the index expression's dump.
// An expression node's dump on one line.
std::string Dump(I_ENode& node) {
    auto* dumped = dynamic_cast<I_Node*>(&node);
    return dumped ? test::DumpLine(*dumped) : "no dump";
}

std::string Field(ENode_Field& item) {
    auto* field = dynamic_cast<ENode_Field_Desc*>(&item);
    if (!field) return "not a field reference";
    std::string out = field->get_TableName().toUtf8();
    if (!out.empty()) out += ".";
    out += field->get_FieldName().toUtf8();
    if (field->get_IndexExpression()) out += "[" + Dump(*field->get_IndexExpression()) + "]";
    return out;
}

std::string Fields(FieldList const& fields) {
    std::string out;
    for (std::uint32_t i = 1; i <= fields.get_Count(); ++i) out += (i > 1 ? " " : "") + Field(*fields.get_ItemAt(i));
    return out;
}

std::string Values(ExprList const& values) {
    std::string out;
    for (std::uint32_t i = 1; i <= values.get_Count(); ++i)
        out += (i > 1 ? ", " : "") + Dump(*values.get_ItemAt(i));
    return out;
}

struct Case {
    char const* rule;
    std::string tree;
    char const* outcome;
};

void ExpectOutcomes(std::initializer_list<std::pair<char const*, Rule>> rules, std::initializer_list<Case> cases) {
    for (Case const& c : cases) {
        Rule const* rule = nullptr;
        for (auto const& r : rules)
            if (std::string(r.first) == c.rule) rule = &r.second;
        ASSERT_TRUE(rule) << c.rule;
        EXPECT_EQ(Outcome(*rule, c.tree), c.outcome) << c.rule << " over " << c.tree;
    }
}

TEST(NameListTreeRules, EachListKeepsItsNamesInOrderAndRefusesMalformedTrees) {
    auto fieldList = [](Walker& w, antlr::RefAST t) {
        FieldListRef fields = make_enode_fields();
        w.column_field_list(t, fields);
        return Fields(*fields);
    };
    ExpectOutcomes(
        {
            {"column_name_list", [](Walker& w, antlr::RefAST t) { return Names(*w.column_name_list(t)); }},
            {"column_field_list", fieldList},
            {"table_name_list", [](Walker& w, antlr::RefAST t) { return Names(*w.table_name_list(t)); }},
            {"link_name_list", [](Walker& w, antlr::RefAST t) { return Names(*w.link_name_list(t)); }},
            {"view_name_list", [](Walker& w, antlr::RefAST t) { return Names(*w.view_name_list(t)); }},
            {"table_dot_column", [](Walker& w, antlr::RefAST t) { return Field(*w.table_dot_column(t)); }},
            {"table_dot_column_list", [](Walker& w, antlr::RefAST t) { return Fields(*w.table_dot_column_list(t)); }},
        },
        {
            // Duplicates kept, in the order written; names as the node holds them.
            {"column_name_list", "COLUMN_NAME_LIST(identifier:a, identifier:b, identifier:a)", "a b a"},
            {"column_name_list", "COLUMN_NAME_LIST(identifier:Price)", "Price"},
            {"column_name_list", "COLUMN_NAME_LIST(identifier:a), CONST_UINT:7", "a | next 7"},
            {"column_field_list", "COLUMN_NAME_LIST(identifier:a, identifier:B, identifier:a)", "a B a"},
            {"column_field_list", "COLUMN_NAME_LIST(identifier:a), user", "a | next user"},
            {"table_name_list", "TABLE_NAME_LIST(identifier:t1, identifier:t 2, identifier:t1)", "t1 t 2 t1"},
            {"table_name_list", "TABLE_NAME_LIST(identifier:t), high", "t | next high"},
            {"link_name_list", "LINK_NAME_LIST(identifier:l1, identifier:L2)", "l1 L2"},
            {"view_name_list", "VIEW_NAME_LIST(identifier:v), cascade", "v | next cascade"},
            {"table_dot_column", "TABLE_DOT_COLUMN(identifier:T1, identifier:f1), TABLE_DOT_COLUMN(identifier:t2, identifier:f2)",
             "T1.f1 | next TABLE_DOT_COLUMN"},
            {"table_dot_column_list",
             "TABLE_DOT_COLUMN_LIST(TABLE_DOT_COLUMN(identifier:t1, identifier:f1), TABLE_DOT_COLUMN(identifier:t2, identifier:f2))",
             "t1.f1 t2.f2"},
            // No name: the recognition error.
            {"column_name_list", "COLUMN_NAME_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"column_field_list", "COLUMN_NAME_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"table_name_list", "TABLE_NAME_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"link_name_list", "LINK_NAME_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"view_name_list", "VIEW_NAME_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"table_dot_column_list", "TABLE_DOT_COLUMN_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            // A first child that is no name.
            {"column_field_list", "COLUMN_NAME_LIST(CONST_UINT:5)", "recognition: <AST>: unexpected AST node: 5"},
            {"table_name_list", "TABLE_NAME_LIST(CONST_STR:t)", "recognition: <AST>: unexpected AST node: t"},
            {"link_name_list", "LINK_NAME_LIST(null)", "recognition: <AST>: unexpected AST node: null"},
            {"view_name_list", "VIEW_NAME_LIST(EXPR(identifier:v))", "recognition: <AST>: unexpected AST node: EXPR"},
            {"table_dot_column_list", "TABLE_DOT_COLUMN_LIST(identifier:t)", "recognition: <AST>: unexpected AST node: t"},
            // A list node of another kind.
            {"column_field_list", "TABLE_NAME_LIST(identifier:a)", "recognition: <AST>: expecting COLUMN_NAME_LIST, found 'TABLE_NAME_LIST'"},
            {"table_name_list", "COLUMN_NAME_LIST(identifier:a)", "recognition: <AST>: expecting TABLE_NAME_LIST, found 'COLUMN_NAME_LIST'"},
            {"link_name_list", "TABLE_NAME_LIST(identifier:a)", "recognition: <AST>: expecting LINK_NAME_LIST, found 'TABLE_NAME_LIST'"},
            {"view_name_list", "TABLE_NAME_LIST(identifier:a)", "recognition: <AST>: expecting VIEW_NAME_LIST, found 'TABLE_NAME_LIST'"},
            {"table_dot_column_list", "TABLE_DOT_COLUMN(identifier:t, identifier:f)",
             "recognition: <AST>: expecting TABLE_DOT_COLUMN_LIST, found 'TABLE_DOT_COLUMN'"},
            // A child after the names is refused by name, not dropped.
            {"column_field_list", "COLUMN_NAME_LIST(identifier:a, CONST_UINT:5)", "error 0xA000 5"},
            {"table_name_list", "TABLE_NAME_LIST(identifier:a, CONST_UINT:5)", "error 0xA000 5"},
            {"link_name_list", "LINK_NAME_LIST(identifier:a, CONST_UINT:5)", "error 0xA000 5"},
            {"view_name_list", "VIEW_NAME_LIST(identifier:a, CONST_UINT:5)", "error 0xA000 5"},
            {"table_dot_column_list",
             "TABLE_DOT_COLUMN_LIST(TABLE_DOT_COLUMN(identifier:t, identifier:f), identifier:g)", "error 0xA000 g"},
            // table.column wants both names and no more.
            {"table_dot_column", "TABLE_DOT_COLUMN(identifier:t)", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"table_dot_column", "TABLE_DOT_COLUMN", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"table_dot_column", "TABLE_DOT_COLUMN(identifier:t, CONST_UINT:1)", "recognition: <AST>: unexpected AST node: 1"},
            {"table_dot_column", "TABLE_DOT_COLUMN(identifier:t, identifier:f, identifier:g)", "error 0xA000 g"},
            {"table_dot_column_list", "TABLE_DOT_COLUMN_LIST(TABLE_DOT_COLUMN(identifier:t))",
             "recognition: <AST>: unexpected AST node: <ASTNULL>"},
        });
}

// A caller may gather several column lists into one field list.
TEST(NameListTreeRules, AColumnFieldListAppendsToTheListItIsGiven) {
    Walker walker;
    FieldListRef fields = make_enode_fields();
    walker.column_field_list(test::TreeOf("COLUMN_NAME_LIST(identifier:a, identifier:b)"), fields);
    walker.column_field_list(test::TreeOf("COLUMN_NAME_LIST(identifier:c, identifier:a)"), fields);
    EXPECT_EQ(Fields(*fields), "a b c a");
}

std::string const kRow = "values(ROW_VALUE_EXPR_LIST(ROW_VALUE_EXPR(EXPR(CONST_UINT:1), default)))";

TEST(DataChangeTreeRules, EachSubRuleBuildsItsPartAndRefusesMalformedTrees) {
    auto setClauses = [](Walker& w, antlr::RefAST t) {
        FieldListRef fields = make_enode_fields();
        ExprListRef values = make_enode_list();
        w.set_clause_list(t, fields, values);
        return Fields(*fields) + " = " + Values(*values);
    };
    ExpectOutcomes(
        {
            {"update_target", [](Walker& w, antlr::RefAST t) { return Field(*w.update_target(t)); }},
            {"set_clause_list", setClauses},
            {"values_list", [](Walker& w, antlr::RefAST t) { return Values(*w.values_list(t)); }},
            {"override_clause", [](Walker& w, antlr::RefAST t) { return w.override_clause(t), std::string("taken"); }},
            {"from_subquery_or_constructor",
             [](Walker& w, antlr::RefAST t) { return test::DumpLine(*w.from_subquery_or_constructor(t)); }},
            {"insert_columns_and_source",
             [](Walker& w, antlr::RefAST t) { return test::DumpLine(*w.insert_columns_and_source(t)); }},
        },
        {
            // The target stops before its source; "[" reads one index.
            {"update_target", "identifier:a, EXPR(CONST_UINT:5)", "a | next EXPR"},
            {"update_target", "identifier:a, null", "a | next null"},
            {"update_target", "identifier:a, default", "a | next default"},
            {"update_target", "identifier:a, value, identifier:b", "a | next value"},
            {"update_target", "identifier:a, values, identifier:b", "a | next values"},
            {"update_target", "identifier:a, [, EXPR(CONST_UINT:2), EXPR(CONST_UINT:5)]", "a[ENode_Int( 2 )] | next EXPR"},
            {"update_target", "identifier:a", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"update_target", "identifier:a, CONST_UINT:5", "recognition: <AST>: unexpected AST node: 5"},
            {"update_target", "identifier:a, [", "recognition: <AST>: expecting EXPR, found '<empty tree>'"},
            {"update_target", "CONST_UINT:5, EXPR(CONST_UINT:5)", "recognition: <AST>: unexpected AST node: 5"},
            // Targets and sources side by side, in statement order.
            {"set_clause_list",
             "SET_CLAUSE_LIST(=(identifier:a, EXPR(CONST_UINT:1)), =(identifier:b, null), "
             "=(identifier:c, [, EXPR(CONST_UINT:2), default), =(identifier:d, values, identifier:e))",
             "a b c[ENode_Int( 2 )] d = ENode_Int( 1 ), ENode_Null, Default, e"},
            {"set_clause_list", "SET_CLAUSE_LIST", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"set_clause_list", "SET_CLAUSE_LIST(identifier:a)", "recognition: <AST>: unexpected AST node: a"},
            {"set_clause_list", "SET_CLAUSE_LIST(=(identifier:a))", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"set_clause_list", "SET_CLAUSE_LIST(=(identifier:a, EXPR(CONST_UINT:1)), CONST_UINT:2)",
             "error 0xA000 2"},
            // Every element kind; the first other node ends the list.
            {"values_list",
             "BINDING:3, CONST_STR:x, CONST_UINT:1, CONST_NEG_UINT:2, CONST_DOUBLE:2.5, CONST_NEG_DOUBLE:0.5, "
             "NUM_HEX:0x1F, identifier:c, null, default, EXPR(CONST_UINT:9)",
             "ENode_Const_Bind 3, ENode_Str( 'x' ), ENode_Int( 1 ), ENode_Int( -2 ), ENode_Double( 2.5 ), ENode_Double( -0.5 ), "
             "ENode_Int( 31 ), c, ENode_Null, Default | next EXPR"},
            {"values_list", "default", "Default"},
            {"values_list", "EXPR(CONST_UINT:9)", "recognition: <AST>: unexpected AST node: EXPR"},
            {"values_list", "CONST_DATE:2020-01-01", "recognition: <AST>: unexpected AST node: 2020-01-01"},
            {"override_clause", "user, " + kRow, "taken | next values"},
            {"override_clause", "system", "taken"},
            {"override_clause", "identifier:overriding", "recognition: <AST>: unexpected AST node: overriding"},
            // The column list and the OVERRIDING clause are each optional;
            // OVERRIDING changes nothing in what is built.
            {"from_subquery_or_constructor", "COLUMN_NAME_LIST(identifier:b, identifier:a), " + kRow,
             "Columns_Query b a Row ENode_Int( 1 ) Default"},
            {"from_subquery_or_constructor", "COLUMN_NAME_LIST(identifier:b, identifier:a), system, " + kRow,
             "Columns_Query b a Row ENode_Int( 1 ) Default"},
            {"from_subquery_or_constructor", kRow, "Query Row ENode_Int( 1 ) Default"},
            {"from_subquery_or_constructor", "user, " + kRow, "Query Row ENode_Int( 1 ) Default"},
            {"from_subquery_or_constructor", kRow + ", update", "Query Row ENode_Int( 1 ) Default | next update"},
            {"from_subquery_or_constructor", "COLUMN_NAME_LIST(identifier:a)", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
            {"from_subquery_or_constructor", "user, system, " + kRow, "recognition: <AST>: unexpected AST node: system"},
            {"from_subquery_or_constructor", "default", "recognition: <AST>: unexpected AST node: default"},
            {"from_subquery_or_constructor", "COLUMN_NAME_LIST(identifier:a, CONST_UINT:1), " + kRow,
             "error 0xA000 1"},
            {"insert_columns_and_source", "default", "Default"},
            {"insert_columns_and_source", kRow, "Query Row ENode_Int( 1 ) Default"},
            {"insert_columns_and_source", "CONST_UINT:1", "recognition: <AST>: unexpected AST node: 1"},
        });
}

}  // namespace
}  // namespace orx::zsql
