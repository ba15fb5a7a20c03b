// What a new name of a table, a view or a column changes in the texts the
// schema keeps about them (check conditions, trigger definitions): those
// texts are compiled again when the database opens, so they must name the
// objects as they are now. The SQL layer, which reads such texts, sets the
// hook while the library loads; without it the texts stay as written.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

class I_DatabaseEx;
class I_FieldEx;
class I_TableEx;
class I_View;

// Exactly one of table and view (of the database) is given; column is the
// renamed column of the table, or null when the table or view itself took
// the new name.
using NameChangedFn = void (*)(I_DatabaseEx* database, I_TableEx* table, I_View* view, I_FieldEx* column,
                               String const& oldName, String const& newName);

extern NameChangedFn pNameChanged;

// Whether a name can be written into those texts: SQL delimits a name by
// double quotes or backticks, neither with an escape, so a name holding
// both has no written form. While the hook is set such a name is refused.
inline bool NameFitsInTexts(String const& name) {
    if (!pNameChanged) return true;
    bool quote = false, backtick = false;
    for (int i = 0; i < name.length(); ++i) {
        quote = quote || name.c_str()[i] == u'"';
        backtick = backtick || name.c_str()[i] == u'`';
    }
    return !(quote && backtick);
}

inline void TellNameChanged(I_DatabaseEx* database, I_TableEx* table, I_View* view, I_FieldEx* column,
                            String const& oldName, String const& newName) {
    if (pNameChanged && database) pNameChanged(database, table, view, column, oldName, newName);
}

}  // namespace orx
