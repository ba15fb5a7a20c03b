// What the statement and query tree rules share: the types they answer,
// the refusal of statements whose nodes do not exist yet, the numbers of
// LIMIT and column positions read with their range checked, and the sort
// direction and NULLS order of an ORDER BY item.
#pragma once

#include <antlr/AST.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "sql/i_sql_grammar.h"
#include "sql/grammar/tree_builders/tree_parser_types.h"
#include "sql/nodes/join_factories.h"
#include "sql/nodes/query_factories.h"
#include "sql/nodes/subquery_factories.h"
#include "sql/query/node_set_operation.h"
#include "sql/sql_node.h"

namespace orx::zsql {

using SqlNodeRef = smart_ptr<SqlNode>;
using SqlNodeListRef = smart_ptr<SqlNodeList>;
using QueryExprRef = smart_ptr<Node_QueryExpr>;
using SelectStatementRef = smart_ptr<Node_Select>;
using SelectListNodeRef = smart_ptr<Node_SelectList>;
using TableExprRef = smart_ptr<Node_TableExpr>;
using TableRefListRef = smart_ptr<TableRefList>;
using TableItemRef = smart_ptr<Node_Table_NonJoin>;
using TableRefRef = smart_ptr<Node_TableRef>;
using JoinSpecRef = smart_ptr<Node_JoinSpec>;
using OrderByListRef = smart_ptr<OrderByList>;
using OrderElemRef = smart_ptr<Node_Select_OrderBy_Elem>;
using FieldDescRef = smart_ptr<ENode_Field_Desc>;
using VariableListRef = smart_ptr<VariableName_List>;

// An empty owning list of statement nodes, room for 10.
SqlNodeListRef NewStatementList();
// Appends the statement's node; a statement that builds none keeps its
// place with an empty statement, so that node k still goes with the k-th
// statement's text.
void AppendStatement(SqlNodeList& list, SqlNodeRef const& node);

// A statement the tree builder has no node for yet: xFeatureError 0xA000
// naming it.
[[noreturn]] void RefuseStatement(char const* name);
// The same, naming the statement by its leading words (CREATE OR REPLACE
// VIEW ...): the node and the keyword siblings after it, upper-cased.
[[noreturn]] void RefuseStatementWords(antlr::RefAST const& first);

// The digits of a LIMIT, OFFSET or column position as an unsigned 32-bit
// number; beyond 4294967295 it is refused (xZSQL_Semantic 0x55502 naming
// the clause and the number) rather than wrapped.
std::uint32_t CheckedNumber(std::string const& digits, char const* clause);

// A column reference as the field description ORDER BY and GROUP BY take.
FieldDescRef AsFieldDesc(ENodeRef const& field, char const* clause);

// A query in parentheses with its own LIMIT takes no ORDER BY or LIMIT
// over it (that would sort or cut the limited rows, a query over the
// query): refused with xFeatureError 0xA000. Its own ORDER BY alone is
// replaced by the outer one.
void KeepOwnOrder(Node_QueryExpr const& query);
void KeepOwnLimit(Node_QueryExpr const& query);

// A select list that came out without a column (an XML element with
// nothing in it) is refused (xZSQL_Semantic 0x55502) rather than run.
void RequireColumns(Node_SelectList const& list);

// A FROM item that is a join in parentheses, "(a JOIN b ON ...)": a
// NON_JOIN_TABLE over a query of a join alone, without an alias, ORDER BY
// or LIMIT. It is the join itself, its tables known by their names to the
// rest of the query, not a derived table.
bool IsParenthesisedJoin(antlr::RefAST const& item);

// NULLS FIRST, NULLS LAST or neither written.
EOrderNulls NullsOrder(bool first, bool last);

// The set operations that may nest on the way to one query node: deeper is
// "statement nested too deeply", as the parser's nesting is.
inline constexpr std::uint32_t kMaxSetOperationNesting = 200;

// A chain of set operations built from its first operand on, a step at a
// time, as the chain nests to the left: consecutive UNION [ALL] steps make
// one node over all their operands; a step of another kind, or a UNION
// after one, takes the node so far as its left operand. The nodes the chain
// will make count in `nesting` (the tree builder's count of set operations
// nested on the way to this chain) from before its operands are built
// until it is done: a count past kMaxSetOperationNesting is refused with a
// recognition error, "statement nested too deeply".
class SetOperationChain {
public:
    // The kinds of the chain's steps, in order.
    SetOperationChain(std::vector<Node_RelationalAlgebra::EKind> kinds, std::uint32_t& nesting);
    ~SetOperationChain() { mNesting -= mNodes; }
    SetOperationChain(SetOperationChain const&) = delete;
    SetOperationChain& operator=(SetOperationChain const&) = delete;

    void Start(QueryExprRef first) { mResult = std::move(first); }
    // The next step, over its right operand.
    void Add(bool all, QueryExprRef operand);
    QueryExprRef const& get_Result() const { return mResult; }

private:
    std::vector<Node_RelationalAlgebra::EKind> mKinds;
    std::size_t mNext = 0;
    QueryExprRef mResult;
    Node_RelationalAlgebra* mUnion = nullptr;  // the node of this chain a UNION extends
    std::uint32_t& mNesting;
    std::uint32_t mNodes = 0;
};

}  // namespace orx::zsql
