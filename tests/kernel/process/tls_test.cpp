// Thread-local variables, the kernel-thread mark, log-mode copies and the
// per-thread client context.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kernel/process/client_context.h"
#include "kernel/process/gtls_var.h"
#include "kernel/logs/log_modes.h"
#include "zshared/containers/st_value_changer.h"
#include "kernel/process/thread_hooks.h"
#include "kernel/process/tls_pooled_var.h"
#include "zshared/threads/kernel_thread.h"

namespace orx {
namespace {

// Checks thread-local variables, log modes with per-thread copies, and the client context by
// running lambdas on short-lived threads. OnThread joins before it returns, so locals captured by
// reference can be read without a lock and the thread's own end-of-life clean-up is over by then.
// An unmarked thread shares a mode's global value; a marked one works on its own copy, taken by
// the init hook and dropped by the matching shut-down on the same thread.
template <class F>
void OnThread(F f) {
    std::thread t(f);
    t.join();
}

// Puts the log modes back to 0 whatever a test did.
struct ModesReset {
    ~ModesReset() {
        // Uses set_global_value because set_value on a marked thread would reach only that
        // thread's copy.
        gWarningsMode.set_global_value(0);
        gTunesMode.set_global_value(0);
        gReportsMode.set_global_value(0);
    }
};

TEST(TlsVar, EachThreadSeesItsOwnCell) {
    TLS_SimpleType_Var<int> v;
    v.set_value(7);
    int seen = -1;
    OnThread([&] {
        seen = v.get_value();
        v.set_value(9);
        v.SafeRelease();
    });
    // The new thread had no cell yet and read 0, not the 7 stored by the test's thread.
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(v.get_value(), 7);
    v.SafeRelease();
    EXPECT_FALSE(v.has_value());
    EXPECT_EQ(v.get_value(), 0);
}

TEST(TlsVar, PooledObjectIsDestroyedOnRelease) {
    struct Counted {
        int* n;
        ~Counted() { ++*n; }
    };
    int destroyed = 0;
    TLS_Pooled_Var<Counted> v;
    // put takes ownership: the variable deletes the object on replacement or release.
    v.put(new Counted{&destroyed});
    v.put(new Counted{&destroyed});  // replaces and destroys the first
    EXPECT_EQ(destroyed, 1);
    v.SafeRelease();
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(v.get(), nullptr);
}

TEST(TlsGlobalVar, UnmarkedThreadsShareTheGlobalValue) {
    ModesReset reset;
    // On a marked thread the set_value below would change a private copy, and the other threads
    // would never see 1.
    ASSERT_FALSE(IsThisZKernelThread());
    gWarningsMode.set_value(1);
    unsigned short other = 0, hooked = 0;
    OnThread([&] { other = gWarningsMode.get_value(); });
    OnThread([&] {
        ZephrineThreadInitEx();
        hooked = gWarningsMode.get_value();
        ZephrineThreadShutDownEx();
    });
    EXPECT_EQ(other, 1);
    EXPECT_EQ(hooked, 1);  // copied at thread start
}

TEST(TlsGlobalVar, MarkedThreadWritesOnlyItsCopy) {
    ModesReset reset;
    gTunesMode.set_value(3);
    unsigned short inside = 99, sibling = 99;
    OnThread([&] {
        ZephrineThreadInitInternal();
        gTunesMode.set_value(0);
        inside = gTunesMode.get_value();
        // Started from a marked thread, yet the sibling inherits neither mark nor copy, so it
        // reads the global 3 and not 0.
        OnThread([&] { sibling = gTunesMode.get_value(); });
        ZephrineThreadShutDownInternal();
    });
    EXPECT_EQ(inside, 0);
    EXPECT_EQ(sibling, 3);
    EXPECT_EQ(gTunesMode.get_value(), 3);
}

TEST(TlsGlobalVar, MarkedButUnsynchronisedThreadReadsZero) {
    ModesReset reset;
    gWarningsMode.set_value(1);
    gTunesMode.set_value(1);
    gReportsMode.set_value(1);
    // 9 is neither the global 1 nor the expected 0, so a read that did not happen would show.
    unsigned short w = 9, t = 9, r = 9;
    OnThread([&] {
        // Sets the mark alone, without the init hook, so no copies are made. The modes then read 0
        // instead of falling back to the global 1.
        gIsThisZKernelThread.set_value(true);
        w = gWarningsMode.get_value();
        t = gTunesMode.get_value();
        r = gReportsMode.get_value();
        // No shut-down hook runs on this thread, so the mark is released by hand.
        gIsThisZKernelThread.SafeRelease();
    });
    EXPECT_EQ(w, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 0);
}

TEST(TlsGlobalVar, ShutDownFreesCopiesAndTheThreadReadsGlobalsAgain) {
    ModesReset reset;
    gReportsMode.set_value(2);
    // The start values are the opposite of what is expected, so an assignment that is skipped
    // fails the test.
    bool hadCopy = false, copyAfter = true, markAfter = true;
    unsigned short before = 0, after = 0;
    OnThread([&] {
        ZephrineThreadInitEx();
        // Goes to the thread's copy; the global stays 2, which is what the read after shut-down
        // returns.
        gReportsMode.set_value(5);
        before = gReportsMode.get_value();
        hadCopy = gReportsMode.has_thread_copy();
        ZephrineThreadShutDownEx();
        markAfter = IsThisZKernelThread();
        copyAfter = gReportsMode.has_thread_copy();
        after = gReportsMode.get_value();
    });
    EXPECT_TRUE(hadCopy);
    EXPECT_EQ(before, 5);
    EXPECT_FALSE(markAfter);
    EXPECT_FALSE(copyAfter);
    EXPECT_EQ(after, 2);
}

TEST(TlsGlobalVar, ZsharedSetUpRunsInstalledHooks) {
    ModesReset reset;
    // The hooks are process-wide pointers, so they are saved here and put back before the checks.
    auto savedInit = pZephrineThreadInitEx;
    auto savedEnd = pZephrineThreadShutDownEx;
    InstallZephrineThreadHooks();
    gWarningsMode.set_value(1);
    bool marked = false, unmarkedAfter = false;
    unsigned short mode = 0;
    OnThread([&] {
        {
            // The mark lasts as long as this object, hence the inner block: unmarkedAfter must be
            // read after its destructor has run.
            StZephrineThread scope;
            marked = IsThisZKernelThread();
            mode = gWarningsMode.get_value();
        }
        unmarkedAfter = !IsThisZKernelThread();
    });
    pZephrineThreadInitEx = savedInit;
    pZephrineThreadShutDownEx = savedEnd;
    EXPECT_TRUE(marked);
    EXPECT_EQ(mode, 1);
    EXPECT_TRUE(unmarkedAfter);
}

TEST(TlsGlobalVar, ValueChangerRestoresAlsoWhenAnExceptionLeaves) {
    ModesReset reset;
    gWarningsMode.set_value(3);
    {
        StValueChanger2 quiet(gWarningsMode, 0);
        EXPECT_EQ(gWarningsMode.get_value(), 0);
    }
    EXPECT_EQ(gWarningsMode.get_value(), 3);
    try {
        StValueChanger2 quiet(gWarningsMode, 0);
        // Unwinding destroys quiet before the handler is entered, so the mode is 3 again by then.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(gWarningsMode.get_value(), 3);

    unsigned short inside = 9, after = 9;
    OnThread([&] {
        ZephrineThreadInitEx();
        {
            StValueChanger2 quiet(gWarningsMode, 0);
            // Reads past the thread's copy, which is 0 at this moment, to the shared value 3.
            inside = gWarningsMode.get_global_value();
        }
        after = gWarningsMode.get_value();
        ZephrineThreadShutDownEx();
    });
    EXPECT_EQ(inside, 3);  // a kernel thread changes only its own copy
    EXPECT_EQ(after, 3);
}

// What the thread-end destructor of a variable was given.
std::atomic<int> gEndedCells{0};
// Receives the raw cell and must free it, as nobody else holds it by then. It runs on the ending
// thread, hence the atomic counter.
void CountEndedCell(void* cell) {
    delete static_cast<int*>(cell);
    ++gEndedCells;
}

TEST(TlsVar, AThreadEndFreesWhatTheThreadStillHolds) {
    TLS_Var v(&CountEndedCell);
    gEndedCells = 0;
    struct Case {
        char const* what;
        bool put;
        bool clearFirst;
        int ended;
    };
    for (Case c : {Case{"a cell left in place", true, false, 1}, Case{"a cell taken back first", true, true, 0},
                   Case{"no cell", false, false, 0}}) {
        SCOPED_TRACE(c.what);
        gEndedCells = 0;
        int* taken = nullptr;
        OnThread([&] {
            if (c.put) v.put_raw(new int(3));
            if (c.clearFirst) {
                taken = static_cast<int*>(v.get_raw());
                // With the slot emptied, the thread's end finds nothing to destroy and the count
                // stays 0. Ownership has passed to taken.
                v.put_raw(nullptr);
            }
        });
        // Deleted after the join; in the other two cases taken is null and this does nothing.
        delete taken;
        EXPECT_EQ(gEndedCells.load(), c.ended);
    }
}

TEST(ClientContext, OneRecordPerThread) {
    ClientContext* a = GetClientContext();
    EXPECT_EQ(a, GetClientContext());
    EXPECT_EQ(a->mClientKey, 0u);
    EXPECT_EQ(a->mClientHandler, nullptr);
    ClientContext* b = nullptr;
    OnThread([&] {
        b = GetClientContext();
        FreeCurrentClientContext();
    });
    // Compares addresses only, since b's record is already freed. As a is still alive, its address
    // cannot have been reused for b.
    EXPECT_NE(a, b);
    FreeCurrentClientContext();
}

TEST(ClientContext, ClearEmptiesBothFields) {
    ClientContext* c = GetClientContext();
    c->mClientKey = 42;
    // Clearing keeps the record and returns the same pointer, unlike FreeCurrentClientContext.
    EXPECT_EQ(ClearCurrentClientContext(), c);
    EXPECT_EQ(c->mClientKey, 0u);
    EXPECT_EQ(c->mClientHandler, nullptr);
    FreeCurrentClientContext();
}

TEST(ClientContext, ShutDownHookFreesTheRecord) {
    bool freedRecordIsGone = false;
    OnThread([&] {
        ZephrineThreadInitEx();
        GetClientContext()->mClientKey = 5;
        ZephrineThreadShutDownEx();
        // Looks at the raw slot, because GetClientContext would make a new record and hide the
        // result.
        freedRecordIsGone = tlsClientContext.get_raw() == nullptr;
    });
    EXPECT_TRUE(freedRecordIsGone);
}

// A host thread that never ran the thread hooks asks for its client (as a
// table's add does) and ends: its record goes with it, which the leak checker
// of the sanitized build sees.
TEST(ClientContext, AThreadEndedWithoutTheHooksLeavesNoRecord) {
    ClientContext* made = nullptr;
    OnThread([&] {
        made = GetClientContext();
        made->mClientKey = 7;
    });
    // Only the pointer value is tested; the record itself ended with its thread.
    EXPECT_NE(made, nullptr);
    FreeCurrentClientContext();
}

TEST(ClientContext, DumpSortOrderWithoutServerIsTheGlobal) {
    EXPECT_EQ(GetDumpSortOrder(), gDumpSortOrder);
    gDumpSortOrder = kDumpSortOrder_Name;
    EXPECT_EQ(GetDumpSortOrder(), kDumpSortOrder_Name);
    gDumpSortOrder = kDumpSortOrder_Creation;
    FreeCurrentClientContext();
}

TEST(ClientContext, CurrentDbIsProcessWide) {
    // A made-up address that the test only compares and never dereferences.
    auto* db = reinterpret_cast<I_Database*>(0x1000);
    SetCurrentDb(db);
    I_Database* seen = nullptr;
    OnThread([&] { seen = GetCurrentDb(); });
    EXPECT_EQ(seen, db);
    // Must be reset, or later code in the process would find the made-up pointer.
    SetCurrentDb(nullptr);
}

}  // namespace
}  // namespace orx
