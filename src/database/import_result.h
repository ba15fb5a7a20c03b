// ImportResult: what an import into a cursor answers: the warnings and
// outputs it collected and the number of records it read.
#pragma once

#include "database/result_logs.h"

namespace orx {

class ImportResult : public ResultLogs {
public:
    using ResultLogs::ResultLogs;

    std::uint32_t get_AsULong() const { return mCount; }
    void put_AsULong(std::uint32_t n) { mCount = n; }

private:
    std::uint32_t mCount = 0;
};

}  // namespace orx
