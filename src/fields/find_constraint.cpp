#include "fields/find_constraint.h"

#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"

namespace orx {

I_Constrainable* ConstrainableOf(I_TableEx const* table) {
    return table ? static_cast<I_Constrainable*>(table->QueryInterface(I_Constrainable::kIID)) : nullptr;
}

smart_ptr<I_Constraint> FindConstraint(I_TableEx const* table, EConstraintKind kind, I_FieldEx const* field) {
    I_Constrainable* owner = ConstrainableOf(table);
    if (!owner) return nullptr;
    std::uint16_t count = owner->get_ConstraintCount();
    for (std::uint16_t i = 1; i <= count; ++i) {
        smart_ptr<I_Constraint> c = owner->get_Constraint(i);
        if (c && c->get_Kind() == kind && !c->get_IsCompound() && c->get_DependOn(field)) return c;
    }
    return nullptr;
}

}  // namespace orx
