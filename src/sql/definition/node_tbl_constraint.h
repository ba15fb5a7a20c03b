// The constraint nodes of table definitions: a primary key, a unique
// constraint, an index, a check (and, in node_references.h, a foreign
// key), each over the columns it names. The owning statement gives the
// table (and, in CREATE TABLE, the table's name before preparation, when
// the table does not exist yet); ExecuteSql makes the constraint, or the
// compound index, on it.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "expressions/name_lists.h"
#include "planner/predicates/enode_pred.h"
#include "schema/i_constraint.h"
#include "sql/definition/definition_enums.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

class Node_Tbl_Constraint : public SqlNode {
public:
    Node_Tbl_Constraint(String const& name, EConstraintLevel level) : mName(name), mLevel(level) {}
    Node_Tbl_Constraint(Node_Tbl_Constraint const& other);

    // "Table_Constraint", the name, then the kind's own lines.
    void Dump(I_OStream& stream) override;
    virtual void DumpOn(I_OStream& stream) = 0;
    // The preparation of an ALTER TABLE action that makes the column in the
    // same statement: the checks that need the column are skipped.
    virtual void PreprocessSql_ForAlter(SqlEnvironment& env) { PreprocessSql(env); }
    // The table a foreign key refers to; none for the other kinds.
    virtual I_TableEx* get_RefTable() const { return nullptr; }
    virtual EConstraintKind get_Kind() const = 0;
    // The names of the columns the constraint is over (null for a check).
    virtual IndexColumn_List const* get_Columns() const { return nullptr; }

    // A name another constraint of the table has: xConstraintError 0x2350A.
    void IsConstraintNameUnique() const;
    // Names of the table's constraints an earlier action of the same ALTER
    // TABLE drops: free for this one.
    void put_FreeNames(std::vector<String> names) { mFreeNames = std::move(names); }

    void put_Table(I_TableEx* table) { mTable = table; }
    I_TableEx* get_Table() const { return mTable; }
    void put_TableName(String const& name) { mTableName = name; }
    String const& get_TableName() const { return mTableName; }
    String const& get_Name() const { return mName; }
    // A redefined column's constraint written without a name keeps the
    // name its predecessor had.
    void put_Name(String const& name) { mName = name; }
    EConstraintLevel get_Level() const { return mLevel; }

protected:
    I_TableEx* mTable = nullptr;  // not owned
    String mName;
    EConstraintLevel mLevel;
    String mTableName;
    std::vector<String> mFreeNames;
};

using ConstraintArray = ArrayOfSmartPtrs<smart_ptr<Node_Tbl_Constraint>>;

// PRIMARY KEY, UNIQUE and INDEX: an index type and the columns.
class Node_Tbl_Constraint_Keyed : public Node_Tbl_Constraint {
public:
    Node_Tbl_Constraint_Keyed(String const& name, EIndexType type, smart_ptr<IndexColumn_List> columns,
                              EConstraintLevel level);
    Node_Tbl_Constraint_Keyed(Node_Tbl_Constraint_Keyed const& other);

    void PreprocessSql(SqlEnvironment& env) override { Prepare(env, false); }
    void PreprocessSql_ForAlter(SqlEnvironment& env) override { Prepare(env, true); }
    IndexColumn_List const* get_Columns() const override { return mColumns.get(); }
    EIndexType get_IndexType() const { return mIndexType; }
    std::uint32_t get_ColumnCount() const;
    String get_Column(std::uint32_t i) const;

protected:
    virtual void Prepare(SqlEnvironment& env, bool forAlter) = 0;
    void DumpBody(I_OStream& stream, char const* header);

    EIndexType mIndexType;
    smart_ptr<IndexColumn_List> mColumns;
};

class Node_Tbl_Constraint_Primary : public Node_Tbl_Constraint_Keyed {
public:
    using Node_Tbl_Constraint_Keyed::Node_Tbl_Constraint_Keyed;
    smart_ptr<I_Node> Clone() override;
    void DumpOn(I_OStream& stream) override { DumpBody(stream, "Primary_Constraint"); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    EConstraintKind get_Kind() const override { return kConstraint_PrimaryKey; }

protected:
    void Prepare(SqlEnvironment& env, bool forAlter) override;
};

// UNIQUE and INDEX differ only in the kind of what they make.
class Node_Tbl_Constraint_Unique : public Node_Tbl_Constraint_Keyed {
public:
    using Node_Tbl_Constraint_Keyed::Node_Tbl_Constraint_Keyed;
    smart_ptr<I_Node> Clone() override;
    void DumpOn(I_OStream& stream) override { DumpBody(stream, "Unique_Constraint"); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    EConstraintKind get_Kind() const override { return kConstraint_Unique; }
    // The field's index name when it differs from the one-column
    // constraint's (`CONSTRAINT c UNIQUE i (a)`), so a dump written with
    // both names loads back with both. Empty: the constraint's name.
    void put_IndexName(String const& name) { mIndexName = name; }
    // Made by CREATE INDEX: its name is an index's, which no other index of
    // the database may have (xConstraintError 0x2350A), one column or more.
    void put_NamesAnIndex(bool names) { mNamesAnIndex = names; }

protected:
    void Prepare(SqlEnvironment& env, bool forAlter) override;
    String CompoundName(ArrayOfPtrs<I_FieldEx*> const& fields, bool unique) const;

    String mIndexName;
    bool mNamesAnIndex = false;
    // Found by preparation: a one-column index the statement names takes the
    // place of the index a sort made for itself over the column, when it runs.
    bool mTakesSortsIndex = false;
};

// Whether the field's index is one a sort made for itself, not one of the
// schema's.
bool IndexedBySortOnly(I_FieldEx const& field);

class Node_Tbl_Constraint_Index : public Node_Tbl_Constraint_Unique {
public:
    using Node_Tbl_Constraint_Unique::Node_Tbl_Constraint_Unique;
    smart_ptr<I_Node> Clone() override;
    void DumpOn(I_OStream& stream) override { DumpBody(stream, "Index_Constraint"); }
    EConstraintKind get_Kind() const override { return kConstraint_Index; }
};

// CHECK: the condition and its text as written; the kernel's check
// compiles the text over the table, so the condition may name the
// table's columns also in CREATE TABLE.
class Node_Tbl_Constraint_Check : public Node_Tbl_Constraint {
public:
    Node_Tbl_Constraint_Check(String const& name, smart_ptr<ENode_Pred> predicate, String const& text,
                              EConstraintLevel level);
    Node_Tbl_Constraint_Check(Node_Tbl_Constraint_Check const& other);
    smart_ptr<I_Node> Clone() override;
    void DumpOn(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    EConstraintKind get_Kind() const override { return kConstraint_Check; }
    String const& get_Text() const { return mText; }

private:
    smart_ptr<ENode_Pred> mPredicate;
    String mText;
};

// The fields of the table of the listed columns, in order; a column the
// table lacks: xFieldError 0x8050B naming it.
smart_ptr<ArrayOfPtrs<I_FieldEx*>> MakeFieldExArray(I_TableEx& table, IndexColumn_List const& columns);

}  // namespace orx::zsql
