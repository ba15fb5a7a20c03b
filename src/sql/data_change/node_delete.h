// The statements that remove records: DELETE FROM name WHERE condition
// (Node_DeleteSearched), DELETE FROM name (Node_Delete) and TRUNCATE
// [TABLE] name (Node_Truncate). None removes records itself: the condition
// becomes one set through the planner, and the set (or the whole table)
// goes to one table operation, which checks what the deletion reaches
// (restricting link rules included) before the first record goes, applies
// the links' rules and fires the DELETE triggers. Each statement is one
// change-log scope (data_change_frame.h): its affected count, the records
// removed from the target, is set only once the removal succeeded.
#pragma once

#include <memory>

#include "expressions/i_enode.h"
#include "sql/data_change/kept_search.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class InsteadOfTarget;

class Node_DeleteSearched : public SqlNode {
public:
    Node_DeleteSearched(String tableName, smart_ptr<I_ENode> where);
    Node_DeleteSearched(Node_DeleteSearched const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }
    I_ENode* get_Where() const { return mWhere.get(); }

private:
    String mTableName;
    smart_ptr<I_ENode> mWhere;
    // Whether the prepared condition may hold a subquery (SelectRecords).
    bool mWhereMayHoldSubquery = true;
    KeptSearch mSearch;
    I_TableEx* mTable = nullptr;  // not owned
    std::shared_ptr<InsteadOfTarget> mInsteadOf;  // a view's, made by preparation
};

class Node_Delete : public SqlNode {
public:
    explicit Node_Delete(String tableName) : mTableName(std::move(tableName)) {}
    Node_Delete(Node_Delete const& other) : SqlNode(other), mTableName(other.mTableName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }

private:
    String mTableName;
    I_TableEx* mTable = nullptr;  // not owned
    std::shared_ptr<InsteadOfTarget> mInsteadOf;  // a view's, made by preparation
};

class Node_Truncate : public SqlNode {
public:
    explicit Node_Truncate(String tableName) : mTableName(std::move(tableName)) {}
    Node_Truncate(Node_Truncate const& other) : SqlNode(other), mTableName(other.mTableName) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_TableName() const { return mTableName; }

private:
    String mTableName;
    I_TableEx* mTable = nullptr;  // not owned
};

}  // namespace orx::zsql
