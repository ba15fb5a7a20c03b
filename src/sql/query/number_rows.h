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
class I_Value;
}

namespace orx::zsql {

class I_Cursor;

class NumberRows {
public:
    // Whether every column of the cursor holds numbers (integers of every
    // width, booleans, reals).
    static bool Fits(I_Cursor& cursor);
    static bool IsRealType(std::uint32_t type);

    // A number as set operations compare it: its kind and its value's
    // bits (its ExactNumber form). Equal values give equal words whatever
    // their types, compared exactly: a real that holds an integer is that
    // integer, and an integer beyond the doubles' 53 bits is never rounded
    // to meet a real.
    enum Kind : std::uint64_t { kNull = 0, kInteger = 1, kReal = 2, kUnsigned = 3 };
    struct Cell {
        std::uint64_t kind;
        std::uint64_t bits;
    };
    // `real` tells the value's column holds reals (read as a double).
    static Cell NumberCell(I_Value const* value, bool real);

    explicit NumberRows(std::uint16_t columns) : mColumns(columns) {}

    // Appends the cursor's rows (it must fit and have the columns).
    void Read(I_Cursor& cursor);
    // Appends a cell, of a column of reals when `real`; a row is as many
    // cells in a row as the columns.
    void AppendCell(I_Value const* value, bool real);
    std::size_t get_Count() const { return mColumns ? mWords.size() / (2u * mColumns) : 0; }
    // Adds a record to the table holding the row's values.
    void AddRowTo(I_TableEx& table, std::size_t row) const;
    // The rows among the first `count` equal to no earlier row, in order.
    std::vector<std::size_t> FirstOfEach(std::size_t count) const;
    // For each row, the first row equal to it (itself when none before).
    std::vector<std::size_t> Groups() const;

private:
    std::uint64_t Hash(std::size_t row) const;
    bool Same(std::size_t a, std::size_t b) const;

    std::uint16_t mColumns;
    // Each cell a kind and its value's bits (see NumberCell).
    std::vector<std::uint64_t> mWords;
};

}  // namespace orx::zsql
