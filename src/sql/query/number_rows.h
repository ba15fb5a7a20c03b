// NumberRows: the rows of query results whose every column holds numbers,
// kept as set operations compare them (NULL equal to NULL, numbers by value
// whatever their type: an integral real equals that integer) in two words
// a cell, so that a UNION finds its distinct rows through a hash of the
// words rather than a text key and a copied value per cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orx {
class I_TableEx;
}

namespace orx::zsql {

class I_Cursor;

class NumberRows {
public:
    // Whether every column of the cursor holds numbers (integers of every
    // width, booleans, reals).
    static bool Fits(I_Cursor& cursor);
    static bool IsNumberType(std::uint32_t type);
    static bool IsRealType(std::uint32_t type);

    explicit NumberRows(std::uint16_t columns) : mColumns(columns) {}

    // Appends the cursor's rows (it must fit and have the columns).
    void Read(I_Cursor& cursor);
    std::size_t get_Count() const { return mColumns ? mWords.size() / (2u * mColumns) : 0; }
    // Adds a record to the table holding the row's values.
    void AddRowTo(I_TableEx& table, std::size_t row) const;
    // The rows equal to no earlier row, in order.
    std::vector<std::size_t> FirstOfEach() const;
    // For each row, the first row equal to it (itself when none before).
    std::vector<std::size_t> Groups() const;

private:
    std::uint64_t Hash(std::size_t row) const;
    bool Same(std::size_t a, std::size_t b) const;

    std::uint16_t mColumns;
    // Each cell a kind (0 NULL, 1 integer, 2 real) and its value's bits.
    std::vector<std::uint64_t> mWords;
};

}  // namespace orx::zsql
