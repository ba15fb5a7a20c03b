// A load of a file of SQL statements into an SQL database, made by the SQL
// dump loader (through pMakeSqlLoader) and run by the database when it is
// ready for it.
#pragma once

#include <cstdint>

#include "zshared/system/i_unknown.h"

namespace orx::zsql {

class I_SqlLoader : public I_Unknown {
public:
    // Replays the whole file on the calling thread.
    virtual void Run() = 0;
    // The statements handled, and those of them refused.
    virtual std::uint32_t get_StatementCount() const = 0;
    virtual std::uint32_t get_ErrorCount() const = 0;
};

}  // namespace orx::zsql
