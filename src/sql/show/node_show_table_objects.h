// The listings of one table's schema objects: SHOW CONSTRAINTS and SHOW
// CHECKS (one row per constraint, in the table's constraint order; CHECKS
// only the check constraints, with their condition's text) and SHOW
// INDEXES (one row per indexed field, then per compound index). Each names
// a table and may name its database.
#pragma once

#include "sql/show/node_show.h"

namespace orx {
class I_Constraint;
class I_Constrainable;
class I_FieldEx;
class I_Index;
}  // namespace orx

namespace orx::zsql {

// What the three share: the names, the table they resolve to at each run.
class Node_Show_TableObjects : public Node_Show {
public:
    Node_Show_TableObjects(String tableName, String databaseName);
    Node_Show_TableObjects(Node_Show_TableObjects const& other);

protected:
    void DoPreprocessSql(SqlEnvironment&) override {}
    // The title line and the table's name.
    void DumpTitle(I_OStream& stream, char const* title);
    // The table named, looked up with no warning logged: xDBError 0x51504,
    // xOSFileError 0x59505, xTableError 0x70503.
    smart_ptr<I_TableEx> ResolveTable(SqlEnvironment& env);

    String mTableName;
    String mDatabaseName;  // empty: the statement's database
};

class Node_Show_Constraints : public Node_Show_TableObjects {
public:
    using Node_Show_TableObjects::Node_Show_TableObjects;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Show_Checks : public Node_Show_TableObjects {
public:
    using Node_Show_TableObjects::Node_Show_TableObjects;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Show_Indexes : public Node_Show_TableObjects {
public:
    using Node_Show_TableObjects::Node_Show_TableObjects;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    // The row of a field's index (field given) or of a compound index.
    void MakeRow(I_Constrainable* owner, I_FieldEx* field, I_Index& index);

    I_Value* mCells[10] = {};
};

}  // namespace orx::zsql
