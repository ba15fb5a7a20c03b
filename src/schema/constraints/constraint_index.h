// Constraint_Index: asks for an index on one field, kept in the field's own
// storage. It never refuses a record.
#pragma once

#include "schema/constraints/constraint_imp.h"

namespace orx {

class Constraint_Index : public Constraint_NeverRefuses<Constraint_Imp_1> {
public:
    using Constraint_NeverRefuses::Constraint_NeverRefuses;

    EConstraintKind get_Kind() const override { return kConstraint_Index; }
    smart_ptr<I_Index> get_Index() const override;
    // The field gets its index, and loses it when the constraint goes.
    void OnAddToOwner() override;
    void OnDropFromOwner() override;
    // A field of a table without records (one declared before its database
    // is made, say) is flagged at once, so its files are made with an index.
    void FinishInitSelf() override;
};

}  // namespace orx
