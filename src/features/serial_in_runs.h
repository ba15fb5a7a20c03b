// StSerialInRuns: the serialisation of the databases held across a long
// walk in runs. Every call under it nests (a count, not a lock), and other
// threads get their turn between the runs.
#pragma once

#include <cstdint>

#include "kernel/objects/database_serial.h"

namespace orx {

class StSerialInRuns : noncopyable {
public:
    explicit StSerialInRuns(std::uint32_t run) : mRun(run) {}
    ~StSerialInRuns() {
        if (mHeld) DatabaseSerial::Any().unlock();
    }
    // Called once a step: lets go and takes the serialisation again at the
    // first step of each run; true then.
    bool Step() {
        if (mSteps++ % mRun != 0) return false;
        if (mHeld) DatabaseSerial::Any().unlock();
        mHeld = false;
        DatabaseSerial::Any().lock();
        mHeld = true;
        return true;
    }

private:
    std::uint32_t mRun;
    std::uint32_t mSteps = 0;
    bool mHeld = false;
};

}  // namespace orx
