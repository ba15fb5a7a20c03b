/*
 * Turns an index's fields into comma-separated text, and such text back into field pointers looked
 * up by name in a table. Only the unquoted form reads back, since the reader ends names at commas
 * and keeps quotes as part of them.
 */
#include "tables/index_upkeep/compound_index_items.h"

#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/st_value_changer.h"

namespace orx {

void FieldsToList(I_Index const& index, String& out, bool quoted) {
    std::uint32_t count = index.get_FieldCount();
    for (std::uint32_t i = 1; i <= count; ++i) {
        I_FieldEx* f = index.get_FieldEx(i);
        String name = f ? f->get_Name() : String();
        if (quoted) {
            if (i > 1) out << ",";
            out << "\"" << name << "\"";
        } else {
            out << name << ",";
        }
    }
}

smart_ptr<ArrayOfPtrs<I_FieldEx*>> FieldsFromList(I_TableEx const& table, String const& list) {
    smart_ptr<ArrayOfPtrs<I_FieldEx*>> fields = new ArrayOfPtrs<I_FieldEx*>(4, kNotOwnItems);
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    int start = 0;
    for (int i = 0; i < list.length(); ++i) {
        if (list[i] != u',') continue;
        // With "a,b," the commas at 1 and 3 cut lengths 1 and 1 from starts 0 and 2; adjacent
        // commas give an empty name.
        String name(list.c_str() + start, i - start);
        start = i + 1;
        I_FieldEx* field = table.get_Field(name);
        if (!field) throw xFieldError(0x8050B, name);
        fields->AddItem(field);
    }
    return fields;
}

}  // namespace orx
