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

// SHOW ZIDENTS [FROM db]: every identifier the schema defines (tables and
// their fields, stores and constraints, RecID and OID, views, links and
// their stores, indexes, index styles, procedures, triggers, the
// database's stores) with its kind, sorted by the identifier. The internal
// tables statements make for themselves are left out.
class Node_Show_Idents : public Node_Show_DatabaseObjects {
public:
    explicit Node_Show_Idents(String databaseName) : Node_Show_DatabaseObjects(String(), std::move(databaseName)) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
};

// SHOW PROCEDURES [ALL] [FROM db]: the database's stored procedures and SQL
// functions with their text; with ALL first every built-in function and
// every aggregate, each with its category, argument limits and texts.
class Node_Show_Procedures : public Node_Show_DatabaseObjects {
public:
    Node_Show_Procedures(String databaseName, bool all)
        : Node_Show_DatabaseObjects(String(), std::move(databaseName)), mAll(all) {}
    Node_Show_Procedures(Node_Show_Procedures const& other) : Node_Show_DatabaseObjects(other), mAll(other.mAll) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;

private:
    bool mAll;
    I_Value* mCells[11] = {};
};

// SHOW TYPES [FROM db]: every type the database knows, built-in and the
// user's, with its place in the hierarchy, its category and, for an
// enumeration, its identifiers in every locale. A category no listing
// names fails the statement (xTypeError 0x96504).
class Node_Show_Types : public Node_Show_DatabaseObjects {
public:
    explicit Node_Show_Types(String databaseName) : Node_Show_DatabaseObjects(String(), std::move(databaseName)) {}
    smart_ptr<I_Node> Clone() override;

protected:
    void DoDump(I_OStream& stream) override;
    void CreateResult(SqlEnvironment& env, Node_Explain* explain) override;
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
