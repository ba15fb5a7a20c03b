/*
 * Puts together a descriptive base name, then lets the table decide whether it is free. The owner
 * is resolved to its table first, since the table supplies part of the name, the fallback list of
 * fields and the test for a clash.
 */
#include "tables/constraints/unique_constraint_name.h"

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

namespace orx {

String MakeUniqueConstraintName(I_Unknown const& owner, I_Constraint const& constraint) {
    auto* table = static_cast<I_TableEx*>(owner.QueryInterface(I_TableEx::kIID));
    if (!table)
        if (auto* field = static_cast<I_FieldEx*>(owner.QueryInterface(I_FieldEx::kIID))) table = field->get_TableEx();
    if (!table) throw xMethodError(0x9050B, "MakeUniqueConstraintName", "inConstrainable");
    static char const* const kPrefixes[] = {"PK_", "U_", "CK_", "FK_", "I_"};
    std::int32_t kind = constraint.get_Kind();
    // The kind indexes kPrefixes below, so it is checked first.
    if (kind < 0 || kind > 4) throw xMethodError(0x9050B, "MakeUniqueConstraintName", "inConstraint");
    String base(kPrefixes[kind]);
    base << table->get_Name();
    std::uint16_t count = constraint.get_FieldCount();
    // The count alone picks the branch: a constraint that has fields but depends on none of them
    // gets just the prefix and the table's name.
    if (count > 0) {
        for (std::uint16_t i = 1; i <= count; ++i) {
            I_FieldEx* f = constraint.get_FieldEx(i);
            if (f && constraint.get_DependOn(f)) base << "_" << f->get_Name();
        }
    } else {
        std::uint16_t n = table->get_FieldCount();
        for (std::uint16_t i = 1; i <= n; ++i)
            if (I_FieldEx* f = table->get_FieldEx(i)) base << "_" << f->get_Name();
    }
    if (table->get_IsConstraintNameUnique(base)) return base;
    // Each try starts again from the base, so U_Person_Name is followed by U_Person_Name1 and
    // U_Person_Name2, not U_Person_Name12.
    for (std::uint32_t n = 1;; ++n) {
        String name(base);
        name << n;
        if (table->get_IsConstraintNameUnique(name)) return name;
    }
}

}  // namespace orx
