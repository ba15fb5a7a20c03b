// The foreign key that stands for a link on values.
#include "database/registries/link_foreign_key.h"

#include "links/i_link.h"
#include "schema/i_constraint.h"
#include "tables/constraints/i_constrainable.h"
#include "tables/i_table_ex.h"

namespace orx {

smart_ptr<I_Constraint> ForeignKeyOf(I_Link& link, I_TableEx* pointerTable) {
    auto* owner =
        pointerTable ? static_cast<I_Constrainable*>(pointerTable->QueryInterface(I_Constrainable::kIID)) : nullptr;
    // Constraints are numbered from 1 up to and including the count. A null table, or one without
    // the interface, skips the loop and gives null. Links are compared by address, so one that
    // merely looks alike does not match.
    for (std::uint16_t i = 1; owner && i <= owner->get_ConstraintCount(); ++i)
        if (smart_ptr<I_Constraint> c = owner->get_Constraint(i))
            if (c->get_Kind() == kConstraint_ForeignKey && c->get_Link().get() == &link) return c;
    return nullptr;
}

}  // namespace orx
