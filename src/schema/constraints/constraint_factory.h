// The constraint factory: makes a constraint of any kind from a property
// container and appends it to its table's list (it is added for good, and
// stored, by the caller: the table's own CreateConstraint does both). The
// properties are looked up by name, letter case ignored:
//   "PrimaryKey", "Unique", "Index": the field (or an array of one field);
//   "IndexType": 2 makes the field's index a hash index, others a plain one;
//   "IndexName" with "Database": a unique or index constraint over the
//   compound index of that name;
//   "METHOD_TEXT" (and "CHECK"): a check; "Key" and "Ptr": a foreign key.
#pragma once

#include "kernel/process/startup.h"
#include "schema/i_constraint.h"
#include "zshared/system/i_property_container.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

class I_TableEx;

// Null for a kind outside 0..4. Refusals are xConstraintError 0x23507 (a
// required property is missing), 0x2350D (a property of the wrong form),
// xMethodError 0x9050B (no table or properties, an empty field array),
// xFieldError 0x8050B (a key field of another table) and xFeatureError 0xA000 (a key over several fields; the check and foreign
// key kinds, which this build does not make).
ORX_EXPORT smart_ptr<I_Constraint> CreateConstraint(smart_ptr<I_TableEx> table, String const& name,
                                                    EConstraintKind kind, EConstraintLevel level, bool temporary,
                                                    smart_ptr<I_PropertyContainer const> properties);

// The instances of each kind, not yet in any list.
smart_ptr<I_Constraint> CreateConstraint_PrimaryKey_Instance(I_TableEx const* table, String const& name,
                                                             EConstraintLevel level, bool temporary,
                                                             I_PropertyContainer const& properties);
smart_ptr<I_Constraint> CreateConstraint_Unique_Instance(I_TableEx* table, String const& name,
                                                         EConstraintLevel level, bool temporary,
                                                         I_PropertyContainer const& properties);
smart_ptr<I_Constraint> CreateConstraint_Index_Instance(I_TableEx* table, String const& name, EConstraintLevel level,
                                                        bool temporary, I_PropertyContainer const& properties);

}  // namespace orx
