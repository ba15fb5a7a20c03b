// Node_AlterTable: an ALTER TABLE of one table with its actions, each a
// Node_AlterAction given the table before it is prepared and run. CREATE
// [UNIQUE] INDEX is the action that adds one unique or index constraint
// (Node_Alter_AddConstraints), DROP INDEX the one that drops an index of
// the table by name (Node_Alter_DropIndex). Every action is prepared
// before the first one runs.
#pragma once

#include "sql/definition/node_tbl_constraint.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_AlterAction : public SqlNode {
public:
    Node_AlterAction() = default;
    Node_AlterAction(Node_AlterAction const& other) : SqlNode(other) {}
    void put_Table(I_TableEx* table) { mTable = table; }

protected:
    I_TableEx* mTable = nullptr;  // not owned
};

using AlterActionArray = ArrayOfSmartPtrs<smart_ptr<Node_AlterAction>>;

class Node_AlterTable : public SqlNode {
public:
    Node_AlterTable(String const& table, smart_ptr<AlterActionArray> actions)
        : mTableName(table), mActions(std::move(actions)) {}
    Node_AlterTable(Node_AlterTable const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // A table the database lacks: xTableError 0x70503.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }
    AlterActionArray* get_Actions() const { return mActions.get(); }

private:
    I_TableEx* Resolve(SqlEnvironment& env);

    String mTableName;
    smart_ptr<AlterActionArray> mActions;
    smart_ptr<I_TableEx> mTable;
};

class Node_Alter_AddConstraints : public Node_AlterAction {
public:
    explicit Node_Alter_AddConstraints(smart_ptr<ConstraintArray> constraints)
        : mConstraints(std::move(constraints)) {}
    Node_Alter_AddConstraints(Node_Alter_AddConstraints const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    ConstraintArray* get_Constraints() const { return mConstraints.get(); }

private:
    smart_ptr<ConstraintArray> mConstraints;
};

// The index of that name among the table's own: a unique or index
// constraint's, or a compound index (xIndexError 0x83507 when none).
class Node_Alter_DropIndex : public Node_AlterAction {
public:
    explicit Node_Alter_DropIndex(String const& name) : mName(name) {}
    Node_Alter_DropIndex(Node_Alter_DropIndex const& other) : Node_AlterAction(other), mName(other.mName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    String const& get_Name() const { return mName; }

private:
    String mName;
};

}  // namespace orx::zsql
