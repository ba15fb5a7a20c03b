// ResultLogs: the part of a load's or an import's answer that collects the
// warnings and outputs written while it ran.
#pragma once

#include <cstdint>

#include "kernel/logs/logs.h"
#include "zshared/system/i_unknown.h"

namespace orx {

class ResultLogs : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit ResultLogs(std::uint16_t flags)
        : mFlags(flags), mWarnings(new LogArray(10, kOwnItems)), mOutputs(new LogArray(10, kOwnItems)) {}

    void* QueryInterface(unsigned int) const override { return nullptr; }

    std::uint16_t get_Flags() const { return mFlags; }
    LogArrayPtr const& get_Warnings() const { return mWarnings; }
    LogArrayPtr const& get_Outputs() const { return mOutputs; }

private:
    std::uint16_t mFlags;
    LogArrayPtr mWarnings;
    LogArrayPtr mOutputs;
};

}  // namespace orx
