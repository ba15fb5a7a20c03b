// CHANGE [COLUMN] old column-definition and MODIFY [COLUMN] column-
// definition: the column gets the definition's type, settings and (for
// CHANGE) name through the table's field conversion, which keeps its
// values as the new type reads them. The constraints written with the
// definition are made after the conversion; one written without a name
// takes the name of the old column's constraint of its kind at the same
// place. The column's checks and compound indexes are made again over the
// new column under their names. A stored value the new type cannot hold as it is (a text that is
// no number, a number past the type's range or with a fraction the type
// drops, a text longer than the new length by more than spaces, which are
// cut as a statement storing the text cuts them, a NULL under NOT NULL) refuses
// the statement in preparation, before anything changes: xValueError
// 0x62509 naming the value and the new type.
#pragma once

#include <array>

#include "sql/definition/node_alter_table.h"
#include "sql/definition/node_field_def.h"

namespace orx::zsql {

class Node_Alter_Change_Modify : public Node_AlterAction {
public:
    Node_Alter_Change_Modify(String const& oldName, smart_ptr<Node_FieldDef> definition,
                             smart_ptr<ConstraintArray> constraints)
        : mOldName(oldName), mDefinition(std::move(definition)), mConstraints(std::move(constraints)) {}
    Node_Alter_Change_Modify(Node_Alter_Change_Modify const& other);

    smart_ptr<I_Node> Clone() override;
    void Dump(I_OStream& stream) override;
    // xFieldError 0x8050b when the table has no column of the old name,
    // 0x80501 when CHANGE gives a name another column has.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
    String get_Column() const override { return mOldName; }
    bool get_RemovesColumn() const override { return true; }
    String get_NewColumnName() const override { return mDefinition ? mDefinition->mName : String(); }
    void PrepareNames(SqlEnvironment& env) override;
    bool get_MayRefuseAtRun() const override { return true; }
    void Rehearse(SqlEnvironment& env, AlterProbe& probe) override;
    Node_FieldDef* get_Definition() const { return mDefinition.get(); }
    ConstraintArray* get_Constraints() const { return mConstraints.get(); }

    // The name of the n-th (from 1) one-column constraint of the kind on
    // the old column; empty when it has fewer.
    String GetOldConstraintName(EConstraintKind kind, std::uint16_t n) const;
    // False when an ObjectPtr column stays one pointing at the same table,
    // whose pointers the conversion then keeps.
    bool WillTargetBeChanged() const;

private:
    // Every value of the column stored in the table read back through the
    // new type gives itself.
    void CheckValuesFit(SqlEnvironment& env, I_TableEx& table, I_FieldEx& oldColumn);
    // Every check and compound index over the column that the statement
    // makes again, and every check, one-column unique key and foreign key
    // its definition writes, holds for every record with the column's
    // values in the new type, tried on a copy of the columns it reads: one
    // refusing a record refuses the statement before anything changes
    // (xConstraintError 0x23504, 0x23503; a value the referenced key does
    // not hold 0x23502, a referenced table without a key 0x23508).
    void CheckConstraintsHold(SqlEnvironment& env);

    String mOldName;
    smart_ptr<Node_FieldDef> mDefinition;
    smart_ptr<ConstraintArray> mConstraints;
    smart_ptr<I_FieldEx> mOldColumn;
    std::array<std::uint16_t, 5> mKindCounts{};
};

}  // namespace orx::zsql
