// CREATE [OR REPLACE] [GLOBAL | LOCAL] [TEMPORARY] [RAM | SYSTEM] BINARY
// LINK [WITH ORDER] [IF NOT EXISTS] name ON TABLES (t1, t2) AS type1 TO
// type2 [ON DELETE action] [OWNER t] (Node_CreateBinaryLink) and DROP LINK
// [IF EXISTS] name (Node_DropLink).
//
// A binary link keeps its pairs in storage of its own; the statement only
// places the two tables on the link's left and right and hands the
// settings to the database's link factory. The ONE table of a
// one-to-many link, or else the owner, stands on the left. The types as
// written stay in the node: where the tables go is worked out afresh at
// every preparation, so a second preparation (or a copy of a prepared
// statement) places them as the first did.
//
// Everything that can refuse is checked before anything changes: OR
// REPLACE makes the new link under a name of its own first and drops the
// old one only once the new one stands, so a refused definition leaves
// the old link. OR REPLACE replaces only a binary link; DROP LINK refuses
// the link of an ObjectPtr field and a link that a foreign key stands on,
// which go with their column or constraint.
#pragma once

#include <cstdint>

#include "links/i_link.h"
#include "sql/definition/definition_enums.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class Node_CreateBinaryLink : public SqlNode {
public:
    Node_CreateBinaryLink(String name, bool orReplace, bool withOrder, bool ifNotExists, ETmpLocation tmp, bool ram,
                          bool system, String firstTable, String secondTable, std::uint16_t firstType,
                          std::uint16_t secondType, EOnDeletion onDelete, String owner);
    // Copies what the statement wrote; the tables and the link are found
    // again by the copy's preparation.
    Node_CreateBinaryLink(Node_CreateBinaryLink const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    void PlaceTables(I_DatabaseEx& db);

    String mName;
    String mFirstTable;
    String mSecondTable;
    std::uint16_t mFirstType;
    std::uint16_t mSecondType;
    EOnDeletion mOnDelete;
    String mOwner;
    bool mOrReplace;
    bool mWithOrder;
    bool mIfNotExists;
    ETmpLocation mTmp;
    bool mRam;
    bool mSystem;
    // Found by the preparation.
    smart_ptr<I_TableEx> mLeft;
    smart_ptr<I_TableEx> mRight;
    std::uint16_t mLeftType = 0;
    std::uint16_t mRightType = 0;
    smart_ptr<I_Link> mExisting;
};

class Node_DropLink : public SqlNode {
public:
    Node_DropLink(String name, bool ifExists) : mName(std::move(name)), mIfExists(ifExists) {}
    Node_DropLink(Node_DropLink const& other) : SqlNode(other), mName(other.mName), mIfExists(other.mIfExists) {}

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    String mName;
    bool mIfExists;
    smart_ptr<I_Link> mLink;
};

// The link of the name on the environment's database, looked up without a
// warning; null when there is none.
smart_ptr<I_Link> FindLink(SqlEnvironment& env, String const& name);
// A link that a column or a constraint stands for: the link of an
// ObjectPtr field, or a link on values that a foreign key depends on.
bool IsLinkOfAColumnOrConstraint(I_Link& link);

}  // namespace orx::zsql
