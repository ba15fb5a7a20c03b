/*
 * Replaces "copy." by "table." in the single argument of a data exception and throws it anew under
 * the same code; other exceptions are rethrown as they came.
 */
#include "sql/definition/copy_refusal.h"

#include <string>

namespace orx::zsql {

void RefuseNamingTable(xException const& e, String const& copy, String const& table) {
    std::uint32_t const code = e.get_ErrorCode();
    char16_t const* arg = e.get_Arg(0);
    if ((code & 0xFF000u) != 0x22000u || e.get_ArgCount() != 1 || !arg || copy.isEmpty()) throw;
    // The copy's columns bear the table's names: "copy.column" is the
    // table's column.
    std::u16string text(arg);
    std::u16string const from = std::u16string(copy.c_str()) + u".";
    std::u16string const to = std::u16string(table.c_str()) + u".";
    bool renamed = false;
    // The search resumes after the inserted name, so a table name that contains the copy's is not
    // replaced again.
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        renamed = true;
    }
    if (!renamed) throw;
    throw xDataSQLError(code, String(std::u16string_view(text)));
}

}  // namespace orx::zsql
