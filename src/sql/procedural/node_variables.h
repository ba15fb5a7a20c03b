// The statements that declare and assign variables in procedural SQL:
// DECLARE (one node a name), SET of one variable or parameter, and the
// assignment of a list of variables from a one-row query.
#pragma once

#include "expressions/enode_type_def.h"
#include "expressions/parameter_def.h"
#include "sql/cursor_variables.h"
#include "sql/query/subquery.h"
#include "sql/sql_node.h"

namespace orx {
class VariableName_List;
}

namespace orx::zsql {

// DECLARE name type [DEFAULT value]. The definition is made when the node
// is prepared; the enclosing block registers it after that, so the
// default cannot read the variable it declares.
class Node_VariableDef : public SqlNode {
public:
    Node_VariableDef(String name, smart_ptr<ENode_TypeDef> type, smart_ptr<ENode> defaultValue);
    Node_VariableDef(Node_VariableDef const& other);
    ~Node_VariableDef() override;

    smart_ptr<I_Node> Clone() override;
    // "Declare Variable", then the name, the type and the default.
    void Dump(I_OStream& stream) override;

    smart_ptr<ENode_ParameterDef> const& get_Param() const { return mDefinition; }

    void PreprocessSql(SqlEnvironment& env) override;
    // Every run gives the variable its default again, or an empty value of
    // its type.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    smart_ptr<ENode_TypeDef> mType;
    smart_ptr<ENode> mDefault;
    smart_ptr<ENode_ParameterDef> mDefinition;
};

// SET name = expression (also name := expression): the expression is
// evaluated once a run and the variable keeps its value.
class Node_AssignStatementDef : public SqlNode {
public:
    Node_AssignStatementDef(smart_ptr<I_ENode> target, smart_ptr<I_ENode> value);
    Node_AssignStatementDef(Node_AssignStatementDef const& other);
    ~Node_AssignStatementDef() override;

    smart_ptr<I_Node> Clone() override;
    // "AssignStatementNode", then the target and the value.
    void Dump(I_OStream& stream) override;

    // A name beginning with "@@" is refused: xZephrineError 0x93503.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    bool mUserVariable = false;
    smart_ptr<I_ENode> mTarget;
    smart_ptr<I_ENode> mValue;
    SubqueriesRunAnew mAnew;  // of the value
};

// name, name ... = SELECT ...: the query's one row into the variables.
class Node_AssignCursorDef : public SqlNode {
public:
    Node_AssignCursorDef(smart_ptr<VariableName_List> names, smart_ptr<SqlNode> query);
    Node_AssignCursorDef(Node_AssignCursorDef const& other);
    ~Node_AssignCursorDef() override;

    smart_ptr<I_Node> Clone() override;
    // "AssignCursorNode", then the names and the query.
    void Dump(I_OStream& stream) override;

    void PreprocessSql(SqlEnvironment& env) override;
    // More fields than variables: xCardinalitySQLError 0x21501; fewer, or
    // two rows or more: 0x21502; no variable changes then.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

private:
    smart_ptr<VariableName_List> mNames;
    smart_ptr<SqlNode> mQuery;
    smart_ptr<VariableList> mVariables;
};

}  // namespace orx::zsql
