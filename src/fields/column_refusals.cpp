#include "fields/column_refusals.h"

#include "database/i_database.h"
#include "kernel/objects/value_fit.h"
#include "storage/tables/i_table_storage.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"

namespace orx {

String ColumnNameOf(I_FieldEx const& column) {
    String name;
    if (I_TableEx* table = column.get_TableEx()) name << table->get_Name() << ".";
    name << column.get_Name();
    return name;
}

// A result's column that shares a stored column's cells (a cursor's, a
// view's) writes into that column: it refuses as that column does, by its
// name.
I_FieldEx const& ColumnRefusals::Written() const {
    I_FieldEx const* brother = mColumn.get_Brother();
    return brother ? *brother : mColumn;
}

// Only a table of the schema, the database's own or a temporary one,
// holds what a host stored: the tables of query results, of a key-value
// store's rows and the like keep the values' own conversions.
bool ColumnRefusals::Refuses() const {
    I_TableEx const* table = Written().get_TableEx();
    if (!table || table->get_ID() == 0 || !table->get_IsUsualTable() || table->get_IsSystem()) return false;
    smart_ptr<I_TableStorage> storage = table->get_Storage();
    if (!storage) return false;
    auto const kind = static_cast<std::uint32_t>(storage->get_TableKind());
    return kind == kTableKindUser || kind == kTableKindTemporary;
}

void ColumnRefusals::RefuseInteger(long long bits, bool isUnsigned, std::uint32_t type) const {
    if (!Refuses()) return;
    SqlNumber const number =
        isUnsigned ? SqlNumber::Unsigned(static_cast<unsigned long long>(bits)) : SqlNumber::Signed(bits);
    RefuseOutOfIntegerRange(ColumnNameOf(Written()), NumberText(number), type);
}

void ColumnRefusals::RefuseReal(double value, std::uint32_t type) const {
    if (!Refuses()) return;
    if (type == kTypeFloat) RefuseOutOfFloatRange(ColumnNameOf(Written()), value);
    RefuseOutOfIntegerRange(ColumnNameOf(Written()), NumberText(SqlNumber::Real(value)), type);
}

void ColumnRefusals::RefuseNumberText(String const& text, std::uint32_t type) const {
    if (!Refuses()) return;
    RefuseOutOfIntegerRange(ColumnNameOf(Written()), QuotedText({text.c_str(), static_cast<std::size_t>(text.length())}),
                            type);
}

void ColumnRefusals::RefuseLongText(String const& text, std::uint32_t length) const {
    if (!Refuses()) return;
    RefuseRightTruncation(ColumnNameOf(Written()), length, {text.c_str(), static_cast<std::size_t>(text.length())});
}

}  // namespace orx
