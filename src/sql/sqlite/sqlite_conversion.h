// The conversion of an SQLite database into a database of this engine that
// already exists at a location: tables with their fields, primary keys,
// indexes and records, then CHECK constraints, foreign keys as links on
// values, views and triggers (their SQLite text carried over).
//
// All or nothing: the target's files are copied aside before the first
// change, and a conversion that fails part-way puts them back, so the
// target is as before it. The log "Log_ConvertSQLiteToZDB.txt" beside the
// target names each step, and a failure's SQLite object and reason. A
// failure is xSqliteError 0x68503 (the step with its object, the reason).
#pragma once

#include <cstdint>
#include <functional>

#include "sql/sqlite/i_sqlite.h"
#include "zshared/streams/i_location.h"

namespace orx {

// Told (i, n) before the i-th of n tables is copied.
using ConvertProgress = std::function<void(std::int32_t, std::int32_t)>;

void ConvertSQLiteToZDB(smart_ptr<zsql::I_SqliteDatabase> source, smart_ptr<I_Location> location,
                        ConvertProgress const& progress = {});

}  // namespace orx
