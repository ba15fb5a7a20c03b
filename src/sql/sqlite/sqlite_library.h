// The SQLite library's version and its process-wide status counters.
#pragma once

#include <cstdint>

namespace orx::zsql {

char const* GetSqliteLibVersion();
// The current and the highest value of status counter `op` (sqlite3_status,
// without reset); a failing call throws xSqliteError 0x68502 with SQLite's text.
std::uint32_t GetSqliteCurrentStatus(int op);
std::uint32_t GetSqliteHighestStatus(int op);

}  // namespace orx::zsql
