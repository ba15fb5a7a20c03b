// ColumnRefusals: what a field's record buffer answers when a host gives it
// a value that does not fit the column (zshared/values/i_value_column.h):
// the data exception an SQL statement gives for the same value, with the
// same text, so the host and SQL refuse alike and nothing is written. A
// column of a table outside the schema (a query's result) refuses nothing,
// unless it shares a stored column's cells (an updatable cursor's column),
// which it refuses for: its value otherwise converts as the value classes do.
#pragma once

#include "fields/i_field_ex.h"
#include "zshared/values/i_value_column.h"

namespace orx {

// The column as the refusals name it: "table.field" ("field" alone for a
// field outside any table).
String ColumnNameOf(I_FieldEx const& column);

class ColumnRefusals final : public I_ValueColumn {
public:
    explicit ColumnRefusals(I_FieldEx const& column) : mColumn(column) {}

    void RefuseInteger(long long bits, bool isUnsigned, std::uint32_t type) const override;
    void RefuseReal(double value, std::uint32_t type) const override;
    void RefuseNumberText(String const& text, std::uint32_t type) const override;
    void RefuseLongText(String const& text, std::uint32_t length) const override;

private:
    I_FieldEx const& Written() const;
    bool Refuses() const;

    I_FieldEx const& mColumn;
};

}  // namespace orx
