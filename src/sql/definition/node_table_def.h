// Node_TabledDef: CREATE [OR REPLACE] [GLOBAL | LOCAL] [TEMPORARY] [RAM |
// SYSTEM] TABLE [IF NOT EXISTS] name (columns and constraints) [ON COMMIT
// ...]. Preparation checks the whole definition against the database and
// changes nothing; execution creates the table, its fields and its
// constraints, and when any of them fails it drops the table again (and
// the sequences its serial columns made), so a refused definition leaves
// nothing behind. OR REPLACE makes the new definition once under a free
// name (then drops it) before the old table goes, so a refused one leaves
// the old table with its rows, indexes, keys and triggers.
//
// Node_TabledDef_FromSelect: CREATE ... TABLE name AS query: a table with
// the query result's columns and rows; a failure part-way drops it.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "sql/definition/definition_enums.h"
#include "sql/definition/node_field_def.h"
#include "sql/definition/node_tbl_constraint.h"
#include "sql/sql_node.h"

namespace orx::zsql {

class Node_TabledDef : public SqlNode {
public:
    enum EOnCommit : std::uint32_t { kOnCommitNone = 0, kOnCommitDelete = 1, kOnCommitPreserve = 2 };

    Node_TabledDef(String const& name, bool orReplace, ETmpLocation location, bool onRam, bool system,
                   smart_ptr<FieldDefArray> fields, smart_ptr<ConstraintArray> constraints, EOnCommit onCommit,
                   bool ifNotExists);
    Node_TabledDef(Node_TabledDef const& other);
    ~Node_TabledDef() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    String const& get_Name() const { return mName; }
    ETmpLocation get_Location() const { return mLocation; }
    FieldDefArray* get_Fields() const { return mFields.get(); }
    ConstraintArray* get_Constraints() const { return mConstraints.get(); }

private:
    // Every check that can be made before anything changes: the constraint
    // columns against the column definitions, the key a foreign key needs.
    void CheckConstraintColumns() const;
    Node_FieldDef* FieldDefOf(String const& column) const;
    // The column of a one-column primary key is told so before it is made.
    void MarkSoleKeyColumn() const;
    // OR REPLACE: makes a copy of the new definition under a free name and
    // drops it, so whatever refuses it refuses while the old table stays.
    void TryReplacing(SqlEnvironment& env, Node_Explain* explain) const;
    // Makes the table under `name` with its fields and constraints; on a
    // refusal it discards what it made and rethrows.
    smart_ptr<I_TableEx> Make(SqlEnvironment& env, Node_Explain* explain, String const& name);
    // Drops the table made and the sequences its serial columns made.
    void Discard(SqlEnvironment& env, smart_ptr<I_TableEx> const& table);
    // The same at a ROLLBACK of the transaction that made them.
    std::function<void()> UndoOfMaking(SqlEnvironment& env, smart_ptr<I_TableEx> const& table) const;
    void LetGoOfTable();

    String mName;
    ETmpLocation mLocation;
    bool mOnRam;
    bool mSystem;
    smart_ptr<FieldDefArray> mFields;
    smart_ptr<ConstraintArray> mConstraints;
    EOnCommit mOnCommit;
    bool mIfNotExists;
    bool mOrReplace;
};

// The undo in place of a table a statement made and of the sequences its
// serial columns made: a ROLLBACK drops them without writing the schema.
std::function<void()> UndoOfMakingTable(I_DatabaseEx* db, smart_ptr<I_TableEx> table,
                                        std::vector<smart_ptr<I_Sequence>> sequences = {});

class Node_TabledDef_FromSelect : public SqlNode {
public:
    Node_TabledDef_FromSelect(String const& name, bool orReplace, ETmpLocation location, bool onRam,
                              bool ifNotExists, smart_ptr<SqlNode> query);
    Node_TabledDef_FromSelect(Node_TabledDef_FromSelect const& other);
    ~Node_TabledDef_FromSelect() override;

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    void CleanUpSql() override;

private:
    String mName;
    ETmpLocation mLocation;
    bool mOnRam;
    bool mIfNotExists;
    bool mOrReplace;
    smart_ptr<SqlNode> mQuery;
};

}  // namespace orx::zsql
