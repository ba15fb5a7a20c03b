// The listings of a database's registries: SHOW SEQUENCES (one row per
// sequence, with its parameters and its stored current value, the same for
// every client), SHOW KEYVALUES (the database's stores, then each table's,
// then each link's), SHOW LINKS (the database's links, or those a named
// table takes part in) and SHOW TRIGGERS (the database's triggers, or those
// of a named table or view). Each may name its database.
#pragma once

#include "sql/show/node_show.h"

namespace orx {
class I_Link;
}

namespace orx::zsql {

// What the three share: the database's name and the owner's (empty when
// none is given).
class Node_Show_DatabaseObjects : public Node_Show {
public:
    Node_Show_DatabaseObjects(String objectName, String databaseName);
    Node_Show_DatabaseObjects(Node_Show_DatabaseObjects const& other);

protected:
    void DoPreprocessSql(SqlEnvironment&) override {}

    String mObjectName;
    String mDatabaseName;  // empty: the statement's database
};

class Node_Show_Sequences : public Node_Show_DatabaseObjects {
public:
    explicit Node_Show_Sequences(String databaseName) : Node_Show_DatabaseObjects(String(), std::move(databaseName)) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

// The owner's name is kept and dumped; it restricts nothing.
class Node_Show_KeyValues : public Node_Show_DatabaseObjects {
public:
    using Node_Show_DatabaseObjects::Node_Show_DatabaseObjects;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Show_Links : public Node_Show_DatabaseObjects {
public:
    using Node_Show_DatabaseObjects::Node_Show_DatabaseObjects;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    void FillRecord(I_Link& link);

    I_Value* mCells[14] = {};
};

// A named object that is neither a table nor a view: xDBError 0x51500.
class Node_Show_Triggers : public Node_Show_DatabaseObjects {
public:
    using Node_Show_DatabaseObjects::Node_Show_DatabaseObjects;
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

}  // namespace orx::zsql
