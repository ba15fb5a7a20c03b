// The rows of an SQL cursor as text: each value followed by "|", a line a
// row, "<null>" for NULL; no cursor gives no text. What tests compare a
// query's answer with.
#pragma once

#include <cstdint>
#include <string>

#include "fields/i_field_ex.h"
#include "sql/i_cursor.h"

namespace orx::test {

inline std::string CursorText(zsql::I_Cursor* c) {
    std::string out;
    if (!c) return out;
    for (bool more = c->FirstRecord_ODBC(); more; more = c->NextRecord_ODBC()) {
        for (std::uint16_t f = 1; f <= c->get_FieldCount(); ++f) {
            I_FieldEx* field = c->get_FieldEx(f);
            out += field->get_IsNull() ? std::string("<null>") : field->get_Value()->get_String().toUtf8();
            out += '|';
        }
        out += '\n';
    }
    return out;
}

}  // namespace orx::test
