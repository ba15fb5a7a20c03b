// CREATE [OR REPLACE] [TEMPORARY] VIEW name [IF NOT EXISTS] [(columns)] AS
// query, ALTER VIEW name [(columns)] AS query (Node_ViewDef), and DROP
// VIEW [IF EXISTS] names [CASCADE | RESTRICT] (Node_ViewDrop). A view is
// stored as its name and its statement's text, and keeps the query as
// parsed with its column names; each statement that uses it prepares a copy.
// Preparation checks the definition by preparing and running the query once
// (unless lazy SQL compilation is on), so that OR REPLACE and ALTER never
// drop a view for a definition that fails; the view then consumes what the
// query read.
#pragma once

#include "database/i_view.h"
#include "expressions/environment.h"
#include "expressions/name_lists.h"
#include "sql/definition/definition_enums.h"
#include "sql/query/node_query_expr.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_ViewDef : public SqlNode {
public:
    // CREATE VIEW.
    Node_ViewDef(String const& name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query,
                 bool orReplace, bool temporary, bool ifNotExists);
    // ALTER VIEW.
    Node_ViewDef(String const& name, smart_ptr<ColumnName_List> columns, smart_ptr<Node_QueryExpr> query);
    Node_ViewDef(Node_ViewDef const& other);
    ~Node_ViewDef() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // xDBError 0x51508 when a table has the name; the query's own errors;
    // xViewError 0x88505 / 0x88504 when the query has more / fewer columns
    // than the list names, 0x88507 for two result columns of one name
    // without a list.
    void PreprocessSql(SqlEnvironment& env) override;
    // xViewError 0x88502 when a view of the name exists (without OR
    // REPLACE or IF NOT EXISTS), 0x88501 for ALTER of a missing view,
    // 0x88503 for a name that is not well formed; xDBError 0x51503 for a
    // persistent view of a read-only database.
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void PreprocessSqlEx(SqlEnvironment& env);

    String const& get_Name() const { return mName; }
    bool get_IsAlter() const { return mAlter; }
    bool get_OrReplace() const { return mOrReplace; }
    bool get_IsTemporary() const { return mTemporary; }
    bool get_IfNotExists() const { return mIfNotExists; }
    ColumnName_List* get_Columns() const { return mColumns.get(); }
    Node_QueryExpr* get_Query() const { return mQuery.get(); }

private:
    void Keep(I_View& view);

    String mName;
    smart_ptr<ColumnName_List> mColumns;
    smart_ptr<Node_QueryExpr> mQuery;
    bool mAlter = false;
    bool mOrReplace = false;
    bool mIfNotExists = false;
    bool mTemporary = false;
    String mText;
    bool mPrepared = false;
    // The query as parsed, copied before its first preparation: what the
    // view keeps.
    smart_ptr<Node_QueryExpr> mStoredQuery;
    // The schema objects the preparation read.
    smart_ptr<Environment::GoodsList> mUsed;
};

class Node_ViewDrop : public SqlNode {
public:
    Node_ViewDrop(smart_ptr<ViewName_List> names, EDropBehavior behavior, bool ifExists)
        : mNames(std::move(names)), mBehavior(behavior), mIfExists(ifExists) {}
    Node_ViewDrop(Node_ViewDrop const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    // Each name in order; xViewError 0x88501 for a missing one without IF
    // EXISTS, xConstraintError 0x23001 with RESTRICT for one that another
    // view, trigger or procedure reads (the views before it are dropped).
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    ViewName_List* get_Names() const { return mNames.get(); }
    EDropBehavior get_Behavior() const { return mBehavior; }
    bool get_IfExists() const { return mIfExists; }

private:
    smart_ptr<ViewName_List> mNames;
    EDropBehavior mBehavior = kDropCascade;
    bool mIfExists = false;
};

}  // namespace orx::zsql
