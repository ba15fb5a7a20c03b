/*
 * Range checks, place texts and constraint nodes for the definition rules. A column option becomes
 * a constraint whose column list holds just that column.
 */
#include "sql/grammar/tree_builders/tree_definition_support.h"

#include "kernel/errors/exceptions.h"
#include "sql/grammar/tree_builders/tree_query_support.h"
#include "sql/nodes/query_factories.h"

namespace orx::zsql {

std::uint16_t CheckedNumber16(std::string const& digits, char const* clause) {
    std::uint32_t const n = CheckedNumber(digits, clause);
    // Tested before the cast, which would turn 65536 into 0; 65535 still passes.
    if (n > 0xFFFF) throw xZSQL_Semantic(0x55502, String::fromUtf8(std::string(clause) + " " + digits + " is out of range"));
    return static_cast<std::uint16_t>(n);
}

String PlaceText(std::string const& line, std::string const& column) {
    return String("line ") << String::fromUtf8(line) << ":" << String::fromUtf8(column);
}

FieldDefArrayRef NewFieldDefArray() { return FieldDefArrayRef(new FieldDefArray(10, kOwnItems)); }

ConstraintArrayRef NewConstraintArray() { return ConstraintArrayRef(new ConstraintArray(10, kOwnItems)); }

IndexColumnsRef OneColumn(Node_FieldDef const& field) {
    IndexColumnsRef list = make_indexcolumn_list();
    list->AddPair(field.mName, 0);
    return list;
}

void AddColumnKeyConstraint(ConstraintArray& constraints, ConstraintRef made, Node_FieldDef const& field) {
    for (std::uint32_t i = 1; i <= constraints.get_Count(); ++i) {
        auto* earlier = dynamic_cast<Node_Tbl_Constraint_Keyed*>(constraints.get_ItemAt(i).get());
        // A key over several columns is no match, even when this column is among them.
        if (!earlier || earlier->get_Kind() != made->get_Kind() || earlier->get_Level() != made->get_Level() ||
            earlier->get_ColumnCount() != 1 || earlier->get_Column(1).caseCompare(field.mName) != 0)
            continue;
        // The order of the options matters. After a named constraint, an unnamed repeat is
        // dropped; after an unnamed one, a repeat with a name throws, because its name differs
        // from the empty one.
        if (made->get_Name().isEmpty() || made->get_Name().caseCompare(earlier->get_Name()) == 0) return;
        throw xConstraintError(made->get_Kind() == kConstraint_Unique ? 0x2350E : 0x23510, field.mName);
    }
    constraints.AddItem(made);
}

// The column's own name becomes the referencing side, and the clause's table and columns are moved
// in as the target.
ConstraintRef ColumnReference(String const& name, Node_FieldDef const& field, FldReferencesRef target) {
    TblReferencesRef spec = make_node_tbl_references_specification();
    ColumnNamesRef columns = make_columnname_list();
    columns->Add(field.mName);
    spec->mColumns = columns;
    spec->mTarget = std::move(target);
    return make_tbl_constraint_reference(name, spec, kConstraintLevel_Field);
}

}  // namespace orx::zsql
