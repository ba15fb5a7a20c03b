// The cores ParallelPartsFor takes as idle, set while one lives and put
// back after: tests that split their work over a pool of workers keep
// as many parts on a busy machine as on a quiet one.
#pragma once

#include <cstddef>

#include "tasks/parallel_parts.h"

namespace orx::test {

class IdleCoresScope {
public:
    // Every core idle by default.
    explicit IdleCoresScope(std::size_t idle = 1024) : mWas(gParallelParts_IdleCores.exchange(idle)) {}
    ~IdleCoresScope() { gParallelParts_IdleCores = mWas; }
    IdleCoresScope(IdleCoresScope const&) = delete;
    IdleCoresScope& operator=(IdleCoresScope const&) = delete;

private:
    std::size_t mWas;
};

}  // namespace orx::test
