// SHOW TABLES [FROM db]: one row per table of the database, in its table
// order (temporary tables too, the statement's own result among them;
// another client's local temporary tables are left out), then one row per
// view. 21 columns, from "fld_type" ("TABLE" or "VIEW") to "fld_check_count".
#pragma once

#include "sql/show/node_show.h"

namespace orx::zsql {

class Node_Show_Tables : public Node_Show {
public:
    explicit Node_Show_Tables(String databaseName);
    Node_Show_Tables(Node_Show_Tables const& other);

    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void DoPreprocessSql(SqlEnvironment&) override {}
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mDatabaseName;  // empty: the statement's database
};

}  // namespace orx::zsql
