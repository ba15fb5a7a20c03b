/*
 * Vets names for schema objects: one check looks at the text alone, the others look for an
 * existing holder and throw.
 */
#include "kernel/name_checks.h"

#include <unicode/uchar.h>

#include "kernel/exceptions.h"
#include "kernel/log_modes.h"
#include "database/i_database_ex.h"
#include "tables/i_table_ex.h"
#include "zshared/st_value_changer.h"

namespace orx {

bool isWellFormedName(String const& name, bool allowHash) {
    int n = name.length();
    if (n < 1 || n > 128) return false;
    char16_t c = name[0];
    // Tests one UTF-16 unit, so a letter stored as a surrogate pair is refused.
    return c == u'_' || (allowHash && c == u'#') || u_isalpha(c);
}

void CheckTableNameIsUnique(I_DatabaseEx* db, String const& name) {
    if (!db) return;
    // Not finding the table is the good outcome here, so warnings are off during the lookup.
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    if (db->get_Table(name)) throw xTableError(0x70506, name);
}

void CheckFieldNameIsUnique(I_TableEx* table, String const& name) {
    if (!table) return;
    if (table->get_Field(name)) throw xFieldError(0x80501, name);
}

}  // namespace orx
