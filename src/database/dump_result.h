// DumpResult: what a load of an SQL dump answers: the warnings and outputs
// it collected and the counts of statements that ran and that failed.
#pragma once

#include "database/result_logs.h"

namespace orx {

class DumpResult : public ResultLogs {
public:
    using ResultLogs::ResultLogs;

    std::uint32_t get_SuccessfulCount() const { return mSuccessful; }
    void put_SuccessfulCount(std::uint32_t n) { mSuccessful = n; }
    std::uint32_t get_FailedCount() const { return mFailed; }
    void put_FailedCount(std::uint32_t n) { mFailed = n; }

private:
    std::uint32_t mSuccessful = 0;
    std::uint32_t mFailed = 0;
};

}  // namespace orx
