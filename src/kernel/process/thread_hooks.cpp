#include "kernel/process/thread_hooks.h"

#include "kernel/process/client_context.h"
#include "kernel/logs/log_modes.h"
#include "zshared/threads/kernel_thread.h"

namespace orx {

void ZephrineThread_Synch_GTLS_Vars() {
    gWarningsMode.SynchWithGlobal();
    gTunesMode.SynchWithGlobal();
    gReportsMode.SynchWithGlobal();
}

void ZephrineThreadInitInternal() {
    gIsThisZKernelThread.set_value(true);
    ZephrineThread_Synch_GTLS_Vars();
}

void ZephrineThreadInitEx() { ZephrineThreadInitInternal(); }

void ZephrineThreadShutDownInternal() {
    // The copies are released while the mark still routes SafeRelease to them.
    gWarningsMode.SafeRelease();
    gTunesMode.SafeRelease();
    gReportsMode.SafeRelease();
    // Dropping the cell reads as false and leaves nothing behind at thread exit.
    gIsThisZKernelThread.SafeRelease();
}

void ZephrineThreadShutDownEx() {
    FreeCurrentClientContext();
    ZephrineThreadShutDownInternal();
}

void InstallZephrineThreadHooks() {
    pZephrineThreadInitEx = &ZephrineThreadInitEx;
    pZephrineThreadShutDownEx = &ZephrineThreadShutDownEx;
}

}  // namespace orx
