// DumpResult: what a load of an SQL dump answers: the warnings and outputs
// it collected and the counts of statements that ran and that failed.
#pragma once

#include <cstdint>

#include "kernel/logs.h"
#include "zshared/i_unknown.h"

namespace orx {

class DumpResult : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit DumpResult(std::uint16_t flags)
        : mFlags(flags), mWarnings(new LogArray(10, kOwnItems)), mOutputs(new LogArray(10, kOwnItems)) {}

    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::uint16_t get_Flags() const { return mFlags; }
    LogArrayPtr const& get_Warnings() const { return mWarnings; }
    LogArrayPtr const& get_Outputs() const { return mOutputs; }
    std::uint32_t get_SuccessfulCount() const { return mSuccessful; }
    void put_SuccessfulCount(std::uint32_t n) { mSuccessful = n; }
    std::uint32_t get_FailedCount() const { return mFailed; }
    void put_FailedCount(std::uint32_t n) { mFailed = n; }

private:
    std::uint16_t mFlags;
    LogArrayPtr mWarnings;
    LogArrayPtr mOutputs;
    std::uint32_t mSuccessful = 0;
    std::uint32_t mFailed = 0;
};

}  // namespace orx
