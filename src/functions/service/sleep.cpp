// SLEEP.
#include "functions/service/sleep.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "expressions/functions/func_factory.h"
#include "kernel/process/client_context.h"

namespace orx {
namespace {

// Atomic, so one thread may swap it while others evaluate; null stands for the thread's own sleep.
std::atomic<ENode_Func_Sleep::Sleeper> sSleeper{nullptr};

}  // namespace

ENode_Func_Sleep::ENode_Func_Sleep() {
    put_Name("Sleep");
    put_ArgLimits(1, 1);
    put_Descriptions("inSec",
                     "This function using for debugging. Returns 1 if function was successfully completed, otherwise "
                     "0.\nThis function has the following restrictions:\n1) The maximum sleep time is 10 minutes. If "
                     "the received number is more than 10 minutes, it is reduced to 10 minutes\n2) Only admin can use "
                     "it if he is in under server");
    put_Volatility(kVolatile);
}

ENode_Func_Sleep::Sleeper ENode_Func_Sleep::put_Sleeper(Sleeper sleeper) { return sSleeper.exchange(sleeper); }

bool ENode_Func_Sleep::Restrictions() {
    // A thread without a client handler may sleep; with one, the answer is whether its
    // get_Server() is non-null.
    I_ClientHandler* client = GetCurrentClientHandler();
    if (!client) return true;
    return client->get_Server() != nullptr;
}

long long ENode_Func_Sleep::SleepFor(long long seconds) {
    // A negative count is no time at all, never a huge unsigned one.
    if (seconds < 0) seconds = 0;
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    // Loaded once into s, so a swap between the test and the call cannot make it null. An
    // installed sleeper is also called with 0, where the thread's own sleep is skipped.
    if (Sleeper s = sSleeper.load()) s(seconds);
    else if (seconds > 0) std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 1;
}

int ENode_Func_Sleep::long_val(RecID id) {
    // The check precedes the argument, so a refused call gives a non-null 0 without evaluating
    // inSec.
    if (!Restrictions()) {
        mIsNull = false;
        return 0;
    }
    int seconds = Arg(1)->long_val(id);
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    return static_cast<int>(SleepFor(seconds));
}

long long ENode_Func_Sleep::llong_val(RecID id) {
    if (!Restrictions()) {
        mIsNull = false;
        return 0;
    }
    long long seconds = Arg(1)->llong_val(id);
    // Asked after the read, since is_null() tells of the latest evaluation; a NULL count returns
    // before any sleep.
    mIsNull = Arg(1)->is_null();
    if (mIsNull) return 0;
    return SleepFor(seconds);
}

namespace {
ENode_Func* make_sleep() { return new ENode_Func_Sleep; }
}  // namespace

ORX_REGISTER_FUNC("sleep", make_sleep);

}  // namespace orx
