// Cursor rows into variables.
#include "sql/cursor_variables.h"

#include "expressions/constants/enode_const.h"
#include "expressions/make_enode_const.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"

namespace orx::zsql {

void CheckCursorForVariable(I_Cursor& cursor, VariableList const& variables, bool singleRow) {
    std::uint32_t fields = cursor.get_FieldCount();
    if (fields > variables.get_Count()) throw xCardinalitySQLError(0x21501);
    if (fields < variables.get_Count()) throw xCardinalitySQLError(0x21502);
    // An empty cursor passes even with singleRow; the fetch then assigns NULLs.
    if (singleRow && cursor.get_RecordCount() >= 2) throw xCardinalitySQLError(0x21502);
}

void FetchCursorRowToVariables(I_Cursor& cursor, VariableList const& variables) {
    bool const any = cursor.get_RecordCount() > 0;
    // Variables and fields are paired by position from 1. The counts are not compared here, which
    // is what CheckCursorForVariable is for.
    for (std::uint32_t i = 1; i <= variables.get_Count(); ++i) {
        smart_ptr<I_ENode> const& variable = variables.get_ItemAt(i);
        // An empty slot skips its field without moving the others: with slot 2 empty, variable 3
        // still takes field 3.
        if (!variable) continue;
        smart_ptr<I_ENode> node;
        I_FieldEx* field = any ? cursor.get_FieldEx(static_cast<std::uint16_t>(i)) : nullptr;
        smart_ptr<I_Value> value = field ? field->get_Value() : nullptr;
        if (!value || value->get_IsNull()) {
            node = new ENode_Null;
        } else {
            // The constant has the type of the field's value but the custom type of the variable.
            node = make_enode_const_helper(value->get_Type(), smart_ptr<I_Value const>(value.get()), nullptr,
                                           variable->get_CustomType());
        }
        variable->Assign(node);
    }
}

}  // namespace orx::zsql
