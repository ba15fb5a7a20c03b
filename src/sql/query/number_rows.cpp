/*
 * Holds numeric rows as a flat array of words, two per cell, so that equality is a byte comparison
 * and duplicates are found by hashing. Rows enter through Read or AppendCell, both by way of
 * NumberCell, which gives equal numbers equal words. Groups hashes the rows into an open-addressed
 * table, FirstOfEach picks the distinct rows from its answer, and AddRowTo turns a row back into
 * typed values in a table record.
 */
#include "sql/query/number_rows.h"

#include <bit>
#include <cstring>

#include "fields/i_field_ex.h"
#include "sql/i_cursor.h"
#include "tables/i_table_ex.h"
#include "values/exact_number.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"

namespace orx::zsql {

namespace {

bool IsReal(std::uint32_t type) { return IsRealFieldType(type); }

bool IsNumber(std::uint32_t type) { return type == kTypeBoolean || IsIntegerFieldType(type) || IsReal(type); }

// Shifts and multiplications carry the high bits down into the low ones, the only bits Groups
// keeps when it masks the hash to a slot.
std::uint64_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return h;
}

}  // namespace


bool NumberRows::IsRealType(std::uint32_t type) { return IsReal(type); }

NumberRows::Cell NumberRows::NumberCell(I_Value const* v, bool real) {
    // A missing value counts as NULL; the zero bits give NULL cells the same words, so Same takes
    // NULL as equal to NULL.
    if (!v || v->get_IsNull()) return {kNull, 0};
    ExactNumber const n = real                            ? ExactNumber::Real(v->get_Double())
                          : v->get_Type() == kTypeULLong ? ExactNumber::Unsigned(v->get_ULLong())
                                                         : ExactNumber::Signed(v->get_LLong());
    switch (n.kind) {
        case ExactNumber::kSigned: return {kInteger, n.bits};
        case ExactNumber::kUnsigned: return {kUnsigned, n.bits};
        default: return {kReal, n.bits};
    }
}

bool NumberRows::Fits(I_Cursor& cursor) {
    for (std::uint16_t i = 1; i <= cursor.get_FieldCount(); ++i) {
        I_FieldEx* f = cursor.get_FieldEx(i);
        if (!f || !IsNumber(f->get_Type())) return false;
    }
    return true;
}

void NumberRows::Read(I_Cursor& cursor) {
    std::uint16_t const n = mColumns;
    std::vector<I_FieldEx*> fields(n);
    std::vector<bool> real(n);
    for (std::uint16_t i = 0; i < n; ++i) {
        fields[i] = cursor.get_FieldEx(static_cast<std::uint16_t>(i + 1));
        real[i] = fields[i] && IsReal(fields[i]->get_Type());
    }
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord())
        for (std::uint16_t i = 0; i < n; ++i) {
            // A column without a field still gets a NULL cell, since skipping it would shift the
            // later cells into wrong columns.
            smart_ptr<I_Value> v = fields[i] ? fields[i]->get_Value() : nullptr;
            AppendCell(v.get(), real[i]);
        }
}

void NumberRows::AppendCell(I_Value const* value, bool real) {
    Cell const cell = NumberCell(value, real);
    mWords.push_back(cell.kind);
    mWords.push_back(cell.bits);
}

void NumberRows::AddRowTo(I_TableEx& table, std::size_t row) const {
    table.SetBlank(kValueAccessNew);
    // With 3 columns a row is 6 words, so row 2 starts at word 12.
    std::uint64_t const* cell = mWords.data() + row * 2u * mColumns;
    for (std::uint16_t i = 0; i < mColumns; ++i, cell += 2) {
        I_FieldEx* f = table.get_FieldEx(static_cast<std::uint16_t>(i + 1));
        smart_ptr<I_Value> target = f ? f->get_Value(kValueAccessNew) : nullptr;
        if (!target) continue;
        if (cell[0] == kNull)
            target->put_IsNull(true);
        else if (cell[0] == kInteger)
            target->put_LLong(static_cast<long long>(cell[1]));
        else if (cell[0] == kUnsigned)
            target->put_ULLong(cell[1]);
        else
            target->put_Double(std::bit_cast<double>(cell[1]));
    }
    table.AddRecord();
}

std::uint64_t NumberRows::Hash(std::size_t row) const {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    std::uint64_t const* w = mWords.data() + row * 2u * mColumns;
    // The hash so far feeds the next step, so the order of the words counts: (1, 2) and (2, 1)
    // usually hash apart.
    for (std::size_t i = 0; i < 2u * mColumns; ++i) h = Mix(h ^ (w[i] + i));
    return h;
}

bool NumberRows::Same(std::size_t a, std::size_t b) const {
    std::size_t const width = 2u * mColumns;
    return std::memcmp(mWords.data() + a * width, mWords.data() + b * width, width * sizeof(std::uint64_t)) == 0;
}

std::vector<std::size_t> NumberRows::Groups() const {
    std::size_t const count = get_Count();
    // The size stays a power of two, which the mask slots - 1 needs, and at least twice the rows,
    // so a probe always meets an empty slot. 20 rows want 40 slots: 16 grows to 32, then 64.
    std::size_t slots = 16;
    while (slots < count * 2) slots *= 2;
    // Open addressing over row numbers + 1 (0: an empty slot).
    std::vector<std::size_t> table(slots, 0);
    std::vector<std::size_t> group(count);
    for (std::size_t row = 0; row < count; ++row) {
        std::size_t at = static_cast<std::size_t>(Hash(row)) & (slots - 1);
        for (;;) {
            std::size_t const there = table[at];
            if (there == 0) {
                table[at] = row + 1;
                group[row] = row;
                break;
            }
            // Only the first row of a group is stored in the table, so the row found here is the
            // group's number.
            if (Same(there - 1, row)) {
                group[row] = there - 1;
                break;
            }
            at = (at + 1) & (slots - 1);
        }
    }
    return group;
}

std::vector<std::size_t> NumberRows::FirstOfEach(std::size_t count) const {
    // A row's group is the first row equal to it: within the first `count`
    // when the row is.
    std::vector<std::size_t> const group = Groups();
    std::vector<std::size_t> kept;
    // For rows A, B, A, C the groups are 0, 1, 0, 3, so a count of 3 keeps rows 0 and 1.
    for (std::size_t row = 0; row < group.size() && row < count; ++row)
        if (group[row] == row) kept.push_back(row);
    return kept;
}

}  // namespace orx::zsql
