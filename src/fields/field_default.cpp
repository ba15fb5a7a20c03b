/*
 * Looks up a field's default both as a kept value and, for fields built on Field_Imp, as an
 * expression.
 */
#include "fields/field_default.h"

#include "fields/field_imp.h"

namespace orx {

bool HasDefault(I_FieldEx& field) {
    if (field.get_DefaultValue()) return true;
    // A field of another implementation has no expression to ask for, so only its kept value
    // counts.
    auto const* imp = dynamic_cast<Field_Imp const*>(&field);
    return imp && !imp->get_DefaultExpression().isEmpty();
}

smart_ptr<I_Value> DefaultOf(I_FieldEx& field) {
    if (auto* imp = dynamic_cast<Field_Imp*>(&field)) return imp->get_DefaultValueEx();
    return field.get_DefaultValue();
}

}  // namespace orx
