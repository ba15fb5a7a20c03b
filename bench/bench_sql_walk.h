// Reading a query's whole result in the SQL benchmarks, the same way on
// both sides: every column of every row through our cursor (row by row,
// or a run of rows at a time), and through sqlite3_step and the column
// getters (texts as texts, the rest as doubles). Each answers the rows
// read.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <vector>

#include "sql/i_cursor.h"
#include "fields/i_field_ex.h"

namespace orx::bench {

inline long long Walk(zsql::I_Cursor& cursor) {
    long long rows = 0;
    std::uint16_t const n = cursor.get_FieldCount();
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord(), ++rows)
        for (std::uint16_t i = 1; i <= n; ++i) benchmark::DoNotOptimize(cursor.get_FieldEx(i)->get_Value()->begin());
    return rows;
}

// The same a run of rows at a time (I_Cursor::ReadRun), as DuckDB's side
// reads its result a chunk at a time: each cell's bytes from the column
// runs; rows the cursor gives no run for, row by row.
inline long long WalkRuns(zsql::I_Cursor& cursor) {
    constexpr std::uint32_t kRunRows = 1024;
    long long rows = 0;
    std::uint16_t const n = cursor.get_FieldCount();
    std::vector<ColumnRun> runs;
    for (bool on = cursor.FirstRecord(); on; on = cursor.NextRecord()) {
        std::uint32_t const count = cursor.ReadRun(kRunRows, runs);
        if (count == 0) {
            for (std::uint16_t i = 1; i <= n; ++i) benchmark::DoNotOptimize(cursor.get_FieldEx(i)->get_Value()->begin());
            ++rows;
            continue;
        }
        for (std::uint32_t k = 0; k < count; ++k)
            for (ColumnRun const& run : runs) benchmark::DoNotOptimize(run.nulls[k] ? nullptr : run.Cell(k));
        rows += count;
    }
    return rows;
}

// Resets the statement after its last row.
inline long long Walk(sqlite3_stmt* st) {
    long long rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(st); ++i)
            if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                benchmark::DoNotOptimize(sqlite3_column_text(st, i));
            else
                benchmark::DoNotOptimize(sqlite3_column_double(st, i));
        ++rows;
    }
    sqlite3_reset(st);
    return rows;
}

}  // namespace orx::bench
