/*
 * Both counter getters go through one helper that reads a counter's current and highest values
 * together, and each returns its own half as unsigned.
 */
#include "sql/sqlite/sqlite_library.h"

#include <sqlite3.h>

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

namespace {

void Status(int op, int& current, int& highest) {
    int rc = sqlite3_status(op, &current, &highest, 0);
    // The text comes from the result code alone, as this call involves no connection to ask.
    if (rc != SQLITE_OK) throw xSqliteError(0x68502, sqlite3_errstr(rc));
}

}  // namespace

char const* GetSqliteLibVersion() { return sqlite3_libversion(); }

std::uint32_t GetSqliteCurrentStatus(int op) {
    int current = 0, highest = 0;
    Status(op, current, highest);
    return static_cast<std::uint32_t>(current);
}

std::uint32_t GetSqliteHighestStatus(int op) {
    int current = 0, highest = 0;
    Status(op, current, highest);
    return static_cast<std::uint32_t>(highest);
}

}  // namespace orx::zsql
