/*
 * Shows rows of ready values as a table, with compound keys turned into text. The first row alone
 * decides which columns exist and their base types, while the later rows count only towards the
 * length of text and binary columns. MakeFields records each column's position in mSources, and
 * LoadRecord uses it through SourceOf to copy the current row's values into the fields. Both turn
 * keys into text with the same function and delimiter rule, so the lengths measured fit the texts
 * shown.
 */
#include "tables/derived/table_on_values.h"

#include <algorithm>

#include "database/i_database_ex.h"
#include "fields/i_field_ex.h"
#include "values/compound_key_text.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/system/property_container.h"

namespace orx {
namespace {

// The limit is inclusive: a length of 2044 stays VarChar and 2045 becomes a text column.
constexpr std::uint32_t kLongestVarChar = 2044;

// The column type a value of the first row makes; 0 for none.
std::uint32_t ColumnTypeOf(std::uint32_t code) {
    // Codes fall into groups: 30 becomes kTypeLLong, 7 stays 7, 22 becomes kTypeVarBinary, 24
    // becomes kTypeVarChar, and 42 gives 0, which makes no column.
    if (code == 1 || (code >= 28 && code <= 36)) return kTypeLLong;
    if ((code >= 2 && code <= 18) || code == 23 || (code >= 25 && code <= 27) || (code >= 37 && code <= 39))
        return code;
    if (code == 21 || code == 22) return kTypeVarBinary;
    if (code == 19 || code == 20 || code == 24 || code == 40 || code == 41 || code == 99) return kTypeVarChar;
    return 0;
}

// Accepts null, so LoadRecord can pass on what ItemOf gives before testing it.
I_ValueCompound* AsCompound(I_Value const* value) {
    return value ? static_cast<I_ValueCompound*>(value->QueryInterface(IID_I_ValueCompound)) : nullptr;
}

}  // namespace

TableOnValues::TableOnValues(I_DatabaseEx* db, smart_ptr<Rows> rows, String name, smart_ptr<ColumnNames> names)
    : TableOnValues_imp(db, std::move(name), std::move(names)), mRows(std::move(rows)) {
    Populate(mRows ? mRows->get_Count() : 0);
}

TableOnValues::~TableOnValues() {
    // The columns go before the rows whose values they showed.
    mRecord = nullptr;
}

void TableOnValues::MakeFields() {
    if (mRowCount == 0) return;
    Row const* first = mRows->get_ItemAt(1).get();
    if (!first) return;
    char16_t delimiter = mDatabase ? mDatabase->get_KeyDelimiter() : u'.';
    // The longest value of one position over all rows (keys as their texts).
    auto longest = [&](std::uint32_t i) {
        // If the first row has a text of 2 characters and a later one 6, the result is 6. Rows too
        // short to reach the position are passed over.
        std::uint32_t n = 0;
        for (std::uint32_t r = 1; r <= mRows->get_Count(); ++r) {
            Row const* row = mRows->get_ItemAt(r).get();
            I_Value const* v = row && i <= row->get_Count() ? row->get_ItemAt(i).get() : nullptr;
            if (!v) continue;
            I_ValueCompound const* key = AsCompound(v);
            n = std::max(n, key ? CompoundValueToKey(key, delimiter).length() : v->get_Length());
        }
        return n;
    };
    for (std::uint32_t i = 1; i <= first->get_Count(); ++i) {
        I_Value const* value = first->get_ItemAt(i).get();
        if (!value) continue;
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        std::uint32_t code = value->get_Type();
        // A compound key shows as its text.
        std::uint32_t type = AsCompound(value) ? kTypeVarChar : ColumnTypeOf(code);
        if (type == 0) continue;
        if (type == kTypeVarChar || type == kTypeVarBinary) {
            // Code 99 takes the full VarChar limit without measuring the rows.
            std::uint32_t length = code == 99 ? kLongestVarChar : longest(i);
            // A text no VarChar holds shows in a text column of any length.
            if (type == kTypeVarChar && length > kLongestVarChar)
                type = kTypeText;
            else
                props->Add(new Prop_MaxLen(length));
        }
        if (type == kTypeArray)
            if (auto* array = static_cast<I_ValueArray*>(value->QueryInterface(IID_I_ValueArray))) {
                props->Add(new Prop_ArrayItemType(array->get_ItemsType()));
                props->Add(new Prop_ArrayItemCount(array->get_DimSize()));
            }
        MakeColumn(i, type, smart_ptr<I_PropertyContainer>(props.get()));
        // A skipped position leaves a gap here, so a column's number may be lower than the
        // position it shows.
        mSources.push_back(i);
    }
}

void TableOnValues::LoadRecord() {
    char16_t delimiter = mDatabase ? mDatabase->get_KeyDelimiter() : u'.';
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t c = 1; c <= count; ++c) {
        I_FieldEx* field = get_FieldEx(c);
        smart_ptr<I_Value> target = field ? field->get_Value() : nullptr;
        if (!target) continue;
        I_Value const* value = ItemOf(mRows.get(), mCurrentRow, SourceOf(c));
        I_ValueCompound const* key = AsCompound(value);
        // A missing value and a key that is itself NULL both show as NULL; the key is tested
        // before any text is made from it.
        if (!value || (key && value->get_IsNull())) {
            target->put_IsNull(true);
        } else if (key) {
            target->put_String(CompoundValueToKey(key, delimiter));
            // Clears the null mark that an earlier row may have left on the field's value.
            target->put_IsNull(false);
        } else {
            target->Assign(*value);
        }
    }
}

}  // namespace orx
