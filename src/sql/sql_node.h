// SqlNode: the base of every statement and clause node, a tree node (Node)
// with the SQL node face; its preparation, execution and clean-up do
// nothing until a statement kind gives them a meaning. Node_EmptyExpr is
// the node of an empty statement (a lone ";"), so that a script's nodes
// and its statement bounds stay in step.
#pragma once

#include "expressions/node.h"
#include "sql/i_sql_node.h"

namespace orx::zsql {

class SqlNode : public Node, public I_SqlNode {
public:
    SqlNode() = default;
    SqlNode(SqlNode const& other) : I_Unknown(), Node(other), I_SqlNode() {}

    std::uint32_t AddRef() const override { return Node::AddRef(); }
    std::uint32_t Release() const override { return Node::Release(); }
    // Answers I_SqlNode (1954) and I_Node (1451).
    void* QueryInterface(unsigned int iid) const override;

    smart_ptr<I_Node> Clone() override;
    smart_ptr<I_SqlNode> CloneSQL() override;
    void ExecuteSql(SqlEnvironment&, Node_Explain*) override {}
    void PreprocessSql(SqlEnvironment&) override {}
    void CleanUpSql() override {}
};

class Node_EmptyExpr : public SqlNode {
public:
    Node_EmptyExpr() = default;
    Node_EmptyExpr(Node_EmptyExpr const& other) = default;

    // Writes ";".
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
};

}  // namespace orx::zsql
