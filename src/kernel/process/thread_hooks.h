// Setting a thread up as a kernel thread and tearing it down again.
//
// The Ex forms are the hooks that start-up places in zshared for host
// threads; the Internal forms are what the task manager's workers run.
#pragma once

namespace orx {

// Marks the calling thread as a kernel thread and copies the log modes.
void ZephrineThreadInitEx();
void ZephrineThreadInitInternal();

// Frees the thread's client context, then ZephrineThreadShutDownInternal.
void ZephrineThreadShutDownEx();
// Frees the thread's copies of the log modes and clears its mark.
void ZephrineThreadShutDownInternal();

// Copies the process-wide log modes into the calling thread's copies.
void ZephrineThread_Synch_GTLS_Vars();

// Places ZephrineThreadInitEx / ZephrineThreadShutDownEx in zshared's slots
// (start-up does this; tests may too).
void InstallZephrineThreadHooks();

}  // namespace orx
