// Foreign keys: the REFERENCES clause (Node_Fld_References_Specification:
// the referenced table and columns, MATCH, ON DELETE and ON UPDATE), the
// referencing column with it (Node_Tbl_References_Specification, which
// makes the key) and the constraint node over both
// (Node_Tbl_Constraint_Reference). Only one referencing column is taken.
// On an ordinary column the key is a kernel foreign key linking the two
// tables by value; on an ObjectPtr column the clause sets the column's
// target and deletion rule instead.
#pragma once

#include <functional>

#include "expressions/name_lists.h"
#include "links/i_link.h"
#include "sql/definition/node_field_def.h"
#include "sql/definition/node_tbl_constraint.h"

namespace orx::zsql {

class Node_Fld_References_Specification : public SqlNode {
public:
    Node_Fld_References_Specification() = default;
    Node_Fld_References_Specification(Node_Fld_References_Specification const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    // What the tree builder sets. Without actions both rules are RESTRICT
    // and marked unwritten.
    String mTable;
    smart_ptr<ColumnName_List> mColumns;  // null: none written
    bool mMatchFull = true;
    bool mOnUpdateGiven = false;
    EOnUpdate mOnUpdate = kOnUpdate_Restrict;
    bool mOnDeleteGiven = false;
    EOnDeletion mOnDelete = kOnDelete_Restrict;
};

class Node_Tbl_Constraint_Reference;

class Node_Tbl_References_Specification : public SqlNode {
public:
    explicit Node_Tbl_References_Specification(EConstraintLevel level) : mLevel(level) {}
    // Copies the lists and the level; no owner, no referenced table.
    Node_Tbl_References_Specification(Node_Tbl_References_Specification const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override { DoPreprocessSql(env, false); }
    void PreprocessSql_ForAlter(SqlEnvironment& env) { DoPreprocessSql(env, true); }
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

    void put_Owner(Node_Tbl_Constraint_Reference* owner) { mOwner = owner; }
    void put_Level(EConstraintLevel level) { mLevel = level; }
    I_TableEx* get_RefTable() const { return mRefTable.get(); }
    // The referenced table, or the table being made when it refers to
    // itself; null when neither.
    smart_ptr<I_TableEx> FindReferenced(SqlEnvironment& env) const;
    // The referenced column of that table: the one written, else its
    // one-column primary key (xFieldError 0x8050b, xZSQL_Semantic 0x55000).
    I_FieldEx* ReferencedKey(I_TableEx& referenced) const;
    // Whether every record of `copy` (a copy of the owner's records, its
    // columns under the names the key names) without a NULL in the key's
    // columns finds its key in the referenced table as it is: xLinkError
    // 0x81524 for the first that does not. A key of the table to itself
    // and one over an ObjectPtr column are left to the run.
    void TryOn(SqlEnvironment& env, I_TableEx& copy) const;

    smart_ptr<ColumnName_List> mColumns;
    smart_ptr<Node_Fld_References_Specification> mTarget;

private:
    void DoPreprocessSql(SqlEnvironment& env, bool forAlter);
    void MakeConstraint(SqlEnvironment& env);
    // Several columns: the referenced table and columns checked; then one
    // link over the pairs.
    void PreprocessColumns(SqlEnvironment& env, bool forAlter);
    void MakeLinkOverColumns(SqlEnvironment& env, I_TableEx& table);
    static bool HasRepeatedName(ColumnName_List const& list);
    // Whether the key names its owner's own table.
    bool RefersToItsTable() const;

    Node_Tbl_Constraint_Reference* mOwner = nullptr;  // not owned
    EConstraintLevel mLevel;
    smart_ptr<I_TableEx> mRefTable;
};

class Node_Tbl_Constraint_Reference : public Node_Tbl_Constraint {
public:
    Node_Tbl_Constraint_Reference(String const& name, smart_ptr<Node_Tbl_References_Specification> spec,
                                  EConstraintLevel level);
    Node_Tbl_Constraint_Reference(Node_Tbl_Constraint_Reference const& other);

    smart_ptr<I_Node> Clone() override;
    void DumpOn(I_OStream& stream) override;
    void PreprocessSql(SqlEnvironment& env) override;
    void PreprocessSql_ForAlter(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    I_TableEx* get_RefTable() const override { return mSpec ? mSpec->get_RefTable() : nullptr; }
    EConstraintKind get_Kind() const override { return kConstraint_ForeignKey; }
    Node_Tbl_References_Specification* get_Spec() const { return mSpec.get(); }

private:
    smart_ptr<Node_Tbl_References_Specification> mSpec;
};

// An ObjectPtr column is made pointing at what its REFERENCES names: each
// foreign key of the list over one column whose definition fieldOf finds
// (prepared, of the ObjectPtr type) gives that definition its target.
void GivePointerTargets(ConstraintArray const* constraints,
                        std::function<Node_FieldDef*(String const&)> const& fieldOf);

}  // namespace orx::zsql
