// The head of the tree builder's grammar: the tool's options, the imported
// vocabulary (the parser's token types and CONST_BIT) and the class
// members. The build appends the tree rules of zsql_tree_*.g to it
// (tools/sql_grammar_build.cmake); nothing but this file holds options or
// C++ members.
//
// Every rule takes the node it starts at and leaves the walk on the node
// after everything it read. Expression rules answer ENodeRef, conditions
// PredRef; the rules that can meet an XML call also carry the select list
// and the XML node they add to (SelectListRef, XNodeRef), null elsewhere.
// No rule recovers: a node no alternative takes raises NoViableAltException,
// a node of another type than a pattern names MismatchedTokenException.

header "pre_include_hpp" {
#include <cstdint>
#include <string>
#include <vector>
}

header "post_include_hpp" {
#include <antlr/ASTNULLType.hpp>

#include "sql/grammar/tree_builders/tree_condition_support.h"
#include "sql/grammar/tree_builders/tree_data_change_support.h"
#include "sql/grammar/tree_builders/tree_definition_support.h"
#include "sql/grammar/tree_builders/tree_keyvalue_support.h"
#include "sql/grammar/tree_builders/tree_name_list_support.h"
#include "sql/grammar/tree_builders/tree_parser_types.h"
#include "sql/grammar/tree_builders/tree_property_support.h"
#include "sql/grammar/tree_builders/tree_query_support.h"
#include "sql/grammar/tree_builders/tree_rule_support.h"
#include "sql/transactions/node_transactions.h"
#include "sql/admin/node_database_statements.h"
#include "sql/admin/node_diagnose.h"
#include "sql/admin/node_maintenance.h"
#include "sql/admin/node_server_admin.h"
#include "sql/admin/node_users.h"
#include "sql/grammar/tree_builders/tree_procedural_support.h"
#include "sql/notifications/node_channels.h"
#include "sql/nodes/trigger_factories.h"
#include "sql/events/node_events.h"
#include "sql/show/node_show_events.h"
#include "sql/reports/node_report.h"
#include "sql/mail/node_mail.h"
}

header "post_include_cpp" {
#include <cstdlib>
#include <antlr/RecognitionException.hpp>
#include "expressions/field_nodes/enode_field.h"
#include "expressions/expression_depth.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/node_builders.h"
#include "kernel/errors/exceptions.h"
#include "planner/predicates/enode_truth_value.h"
#include "sql/nodes/expression_factories.h"
#include "sql/nodes/predicate_factories.h"
#include "sql/nodes/show_factories.h"
#include "sql/nodes/xml_node_factory.h"
}

options {
    language = "Cpp";
    namespace = "orx::zsql";
    namespaceStd = "std";
    namespaceAntlr = "antlr";
    genHashLines = false;
}

class ZSQL_TreeParser extends TreeParser;
options {
    importVocab = ZSQLTree;
    buildAST = false;
    defaultErrorHandler = false;
}

{
public:
    // On while a CREATE TRIGGER tree is walked; cleared before every
    // top-level statement. Column references read it.
    bool InTrigger = false;
    // The lower-cased names REFERENCING NEW/OLD ... AS gave the rows.
    std::string NewAlias;
    std::string OldAlias;
    // How many statements of the last script's walk were begun: when a
    // walk fails, the last one is where it failed.
    std::uint32_t WalkedStatements = 0;
    // Where reportError writes when set; nothing sets it today, so
    // recognition errors travel as exceptions.
    std::u16string* ErrorSink = nullptr;

    // The database behind the text walked (not owned, may be null): function
    // calls are looked up in it after the built-in ones.
    void put_BaseDatabase(orx::I_DatabaseEx* db) { mBaseDatabase = db; }
    orx::I_DatabaseEx* get_BaseDatabase() const { return mBaseDatabase; }

    // The error's text and a line feed into the sink, when there is one.
    void reportError(antlr::RecognitionException const& ex) override {
        if (!ErrorSink) return;
        AppendErrorText(*ErrorSink, ex.toString());
    }

    // Chains as the parser builds them: each set operator, JOIN or PIVOT is
    // the root over the chain before it (its first child), then the rest of
    // its step. A chain is walked down its first children in a loop and
    // built from its first operand up, each step in turn: a recursion per
    // operator overflowed the stack at a few thousand of them.
    QueryExprRef SetOperations(antlr::RefAST root) {
        std::vector<antlr::RefAST> chain;
        for (antlr::RefAST n = root; n && IsSetOperation(n->getType()); n = n->getFirstChild()) chain.push_back(n);
        std::vector<Node_RelationalAlgebra::EKind> kinds;
        for (auto step = chain.rbegin(); step != chain.rend(); ++step) kinds.push_back(SetOperationKind((*step)->getType()));
        SetOperationChain built(std::move(kinds), mSetOperationNesting);
        built.Start(q_expr(chain.back()->getFirstChild()));
        for (std::size_t k = chain.size(); k-- > 0;) {
            antlr::RefAST const left = chain[k]->getFirstChild();
            antlr::RefAST right = left ? left->getNextSibling() : antlr::nullAST;
            bool const all = right && right->getType() == LITERAL_all;
            if (all) right = right->getNextSibling();
            built.Add(all, q_expr(right));
            LetGoOfBuiltStep(chain, k);
        }
        return built.get_Result();
    }
    TableRefRef TableReferenceChain(antlr::RefAST root) {
        std::vector<antlr::RefAST> chain;
        for (antlr::RefAST n = root; n && (n->getType() == LITERAL_join || n->getType() == LITERAL_pivot);
             n = n->getFirstChild())
            chain.push_back(n);
        TableRefRef r = table_reference(chain.back()->getFirstChild());
        for (std::size_t k = chain.size(); k-- > 0;) {
            antlr::RefAST const left = chain[k]->getFirstChild();
            antlr::RefAST const rest = left ? left->getNextSibling() : antlr::nullAST;
            r = chain[k]->getType() == LITERAL_join ? join_step(rest, r) : pivot_step(rest, r);
            LetGoOfBuiltStep(chain, k);
        }
        return r;
    }

private:
    // The syntax of a chain's steps up to the k-th (from the root, 0) once
    // their nodes are built: a chain of thousands of steps held it all,
    // beside every node built from it, until the whole text was built. Only
    // the step's own node stays, without its children.
    static void LetGoOfBuiltStep(std::vector<antlr::RefAST>& chain, std::size_t k) {
        chain[k]->setFirstChild(antlr::nullAST);
        if (k + 1 < chain.size()) chain[k + 1] = antlr::nullAST;
    }

    orx::I_DatabaseEx* mBaseDatabase = nullptr;
    // The set operations nested on the way to the node being built.
    std::uint32_t mSetOperationNesting = 0;

    static bool IsSetOperation(int type) {
        return type == LITERAL_union || type == LITERAL_except || type == LITERAL_intersect;
    }
    static Node_RelationalAlgebra::EKind SetOperationKind(int type) {
        if (type == LITERAL_union) return Node_RelationalAlgebra::kUnion;
        return type == LITERAL_except ? Node_RelationalAlgebra::kExcept : Node_RelationalAlgebra::kIntersect;
    }

    // The walk's own marker for "no node here", which the rules copy at
    // every step. It hides the runtime's marker, one static node whose
    // reference count (not atomic) every walker of the process would move:
    // walks on two threads would race on it and free it under each other.
    antlr::RefAST ASTNULL{new antlr::ASTNULLType};
}
