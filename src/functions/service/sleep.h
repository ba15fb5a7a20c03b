// SLEEP(inSec): halts the evaluating thread for inSec seconds, at most 600,
// and gives 1. A NULL argument gives NULL at once, a negative one sleeps 0
// seconds. Under a host server only a client that may administer the
// server sleeps; any other gets 0 at once. No lock is held while sleeping.
#pragma once

#include "expressions/cloneable.h"
#include <cstdint>

#include "expressions/functions/enode_func_typed.h"

namespace orx {

class ENode_Func_Sleep : public Cloneable<ENode_Func_Sleep, ENode_Func_Int> {
public:
    static constexpr std::int64_t kMaxSeconds = 600;

    ENode_Func_Sleep();
    std::uint32_t get_Family() const override { return kFamilyService; }
    int long_val(RecID id) override;
    long long llong_val(RecID id) override;

    // Whether the calling thread's client may sleep.
    static bool Restrictions();

    // What sleeps: the thread's own sleep unless a test installs another;
    // answers the one it replaced (null: the thread's own).
    using Sleeper = void (*)(std::int64_t seconds);
    static Sleeper put_Sleeper(Sleeper sleeper);

private:
    long long SleepFor(long long seconds);
};

}  // namespace orx
