// Text in and out of the fields of a table's record buffer, for the example
// programs: each field takes and gives its value as text, converting it to
// and from its own type.
#pragma once

#include <string>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "tables/i_table_ex.h"

// The table's field of that name. get_Field answers null for a name the
// table does not have; here that is an error naming it: xDBError 0x51500,
// "Identifier 'Table.name' not found."
inline orx::I_FieldEx* FieldOf(orx::I_TableEx* table, char const* field) {
    orx::I_FieldEx* f = table->get_Field(orx::String(field));
    if (!f) throw orx::xDBError(0x51500, orx::String(table->get_Name()) << "." << orx::String(field));
    return f;
}

// Puts a text into a field of the table's record buffer; the next
// AddRecord or UpdateRecord writes it.
inline void Put(orx::I_TableEx* table, char const* field, orx::String const& text) {
    orx::I_FieldEx* f = FieldOf(table, field);
    f->get_Value(orx::kValueAccessUpdate)->put_String(text);
    f->put_IsNull(false, orx::kValueAccessUpdate);
    f->put_IsDirty(true);
}

// The text of a field of the record the table stands on.
inline std::string Get(orx::I_TableEx* table, char const* field) {
    return FieldOf(table, field)->get_Value()->get_String().toUtf8();
}
