// The tree builder's literal, parameter and column-reference rules over
// the trees the grammar makes of them.
#include <gtest/gtest.h>

#include "ZSQL_TreeParser.hpp"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/iso_database_test.h"
#include "expressions/i_node.h"
#include "zshared/streams/string_stream.h"
#include "sql/tree_walk_support.h"

namespace orx::zsql::test {
namespace {

class TreeLiteralReferenceRules : public orx::test::IsoDatabaseTest {};

std::string Dump(ENodeRef const& node) {
    smart_ptr<String_Stream> stream(new String_Stream);
    node->Dump(*stream);
    return stream->get_String().toUtf8();
}

TEST_F(TreeLiteralReferenceRules, LiteralsAgreeWithSqlite) {
    char const* const kTexts[] = {"5", "0", "2.5", "5e0", "'abc'", "''", "'it''s'", "0x1F", "0xFF + 1",
                                  "9223372036854775807", "1.5e3"};
    for (char const* text : kTexts) EXPECT_EQ(Outcome(text, Ex()), SqliteOutcome(text)) << text;
}

TEST_F(TreeLiteralReferenceRules, TypedLiterals) {
    struct Case {
        char const* text;
        char const* outcome;
    } const kCases[] = {
        // No range check when made: the value is kept beside its type.
        {"SHORT '70000'", "int 70000"},
        {"ULLONG 'abc'", "int 0"},
        {"BOOLEAN 'ON'", "int 1"},
        {"BOOLEAN 'off'", "int 0"},
        {"BOOLEAN '2'", "int 1"},
        {"BOOLEAN ''", "int 0"},
        {"BYTE '12'", "int 12"},
        {"LONG '-7'", "int -7"},
        {"MONEY '12.5'", "real 12.5"},
        {"DOUBLE '0.25'", "real 0.25"},
        {"DATE '2020-01-02'", "text '2020-01-02'"},
        // Every integer is a 64-bit integer; past its range a real.
        {"9223372036854775807", "int 9223372036854775807"},
        {"9223372036854775808", "real 9.22337203685478e+18"},
        {"-9223372036854775808", "int -9223372036854775808"},
        {"-9223372036854775809", "real -9.22337203685478e+18"},
    };
    for (auto const& c : kCases) EXPECT_EQ(Outcome(c.text, Ex()), c.outcome) << c.text;
}

TEST_F(TreeLiteralReferenceRules, HandBuiltLiteralsAndParameters) {
    struct Case {
        char const* tree;
        char const* outcome;
    } const kCases[] = {
        {"EXPR(CONST_INT_ULONG:4294967295)", "int 4294967295"},
        {"EXPR(NUM_HEX:0x8000000000000000)", "int -9223372036854775808"},
        {"EXPR(CONST_BIT:1)", "int 1"},
        {"EXPR(true)", "int 1"},
        {"EXPR(false)", "int 0"},
        // UNKNOWN as a value is false.
        {"EXPR(unknown)", "int 0"},
        {"EXPR(CONST_FLOAT:1.5)", "recognition: <AST>: unexpected AST node: 1.5"},
        // A parameter without bound values fails when prepared, not here.
        {"EXPR(BINDING:3)", "error 0x"},
    };
    for (auto const& c : kCases) {
        std::string got = OutcomeOfTree(TreeOf(c.tree), Ex());
        EXPECT_EQ(got.substr(0, std::string(c.outcome).size()), c.outcome) << c.tree << ": " << got;
    }
}

// The reference's dump and, after "|", its asterisk count.
std::string Reference(ENodeRef const& node) {
    auto* field = dynamic_cast<ENode_Field_Desc*>(node.get());
    if (!field) return "no field reference";
    std::string out = Dump(node);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    for (auto& c : out)
        if (c == '\n') c = ' ';
    return out + " |" + std::to_string(field->get_PointedAsterisks());
}

TEST_F(TreeLiteralReferenceRules, ColumnReferences) {
    struct Case {
        char const* tree;
        char const* reference;
    } const kCases[] = {
        {"COLUMN_REFERENCE(identifier:price)", "price |0"},
        {"COLUMN_REFERENCE(identifier:orders, identifier:price)", "orders.price |0"},
        {"COLUMN_REFERENCE(new, identifier:price)", "price TriggerReferencing - NEW |0"},
        {"COLUMN_REFERENCE(old, identifier:price)", "price TriggerReferencing - OLD |0"},
        {"COLUMN_REFERENCE(identifier:owner, ->, identifier:name)", "owner->name |0"},
        {"COLUMN_REFERENCE(identifier:owner, ->, **)", "owner |2"},
        {"COLUMN_REFERENCE(identifier:owner, ->, identifier:person, ->, *)", "owner->person |1"},
        {"COLUMN_REFERENCE(identifier:orders, identifier:customer, identifier:name)", "orders.customer->name |0"},
        {"COLUMN_REFERENCE(identifier:orders, identifier:customer, identifier:address, *)",
         "orders.customer->address |1"},
        {"COLUMN_REFERENCE(identifier:orders, identifier:customer, **)", "orders.customer |2"},
        // The last of several asterisk steps counts.
        {"COLUMN_REFERENCE(identifier:owner, ->, *, ->, **)", "owner |2"},
        {"COLUMN_REFERENCE(DELIMITED:my price)", "my price |0"},
    };
    for (auto const& c : kCases) {
        std::string treeText = std::string("EXPR(") + c.tree + ")";
        EXPECT_EQ(Reference(WalkExpression(TreeOf(treeText), Ex())), c.reference) << c.tree;
    }
    struct Refused {
        char const* tree;
        char const* outcome;
    } const kRefused[] = {
        {"EXPR(COLUMN_REFERENCE(CONST_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(COLUMN_REFERENCE(identifier:a, CONST_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(COLUMN_REFERENCE(identifier:a, ->, CONST_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(COLUMN_REFERENCE(new, CONST_UINT:1))", "recognition: <AST>: unexpected AST node: 1"},
        {"EXPR(COLUMN_REFERENCE)", "recognition: <AST>: unexpected AST node: <ASTNULL>"},
    };
    for (auto const& c : kRefused) EXPECT_EQ(OutcomeOfTree(TreeOf(c.tree), Ex()), c.outcome) << c.tree;
}

// Inside a trigger the REFERENCING aliases name the rows, NEW first; a
// table-qualified field stays one.
TEST_F(TreeLiteralReferenceRules, TriggerAliases) {
    struct Case {
        bool inTrigger;
        char const* newAlias;
        char const* oldAlias;
        char const* tree;
        char const* reference;
    } const kCases[] = {
        {true, "n", "o", "COLUMN_REFERENCE(identifier:N, identifier:price)", "price TriggerReferencing - NEW |0"},
        {true, "n", "o", "COLUMN_REFERENCE(identifier:n, identifier:price)", "price TriggerReferencing - NEW |0"},
        {true, "n", "o", "COLUMN_REFERENCE(identifier:O, identifier:price)", "price TriggerReferencing - OLD |0"},
        {true, "n", "o", "COLUMN_REFERENCE(identifier:orders, identifier:price)", "orders.price |0"},
        {true, "x", "x", "COLUMN_REFERENCE(identifier:x, identifier:price)", "price TriggerReferencing - NEW |0"},
        {true, "", "", "COLUMN_REFERENCE(identifier:n, identifier:price)", "n.price |0"},
        {false, "n", "o", "COLUMN_REFERENCE(identifier:n, identifier:price)", "n.price |0"},
        // A chain after the alias is a pointed reference of a table.
        {true, "n", "o", "COLUMN_REFERENCE(identifier:n, identifier:customer, identifier:name)",
         "n.customer->name |0"},
    };
    for (auto const& c : kCases) {
        ZSQL_TreeParser walker;
        walker.InTrigger = c.inTrigger;
        walker.NewAlias = c.newAlias;
        walker.OldAlias = c.oldAlias;
        EXPECT_EQ(Reference(walker.column_reference(TreeOf(c.tree))), c.reference) << c.tree;
    }
}

}  // namespace
}  // namespace orx::zsql::test
