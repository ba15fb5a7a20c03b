// The kernel-thread mark and the thread set-up slots that the kernel fills.
//
// A thread counts as a kernel thread while its mark is true; such threads
// keep their own copies of process-wide settings (see kernel/process/gtls_var.h).
// The host brackets a thread's work with the kernel by
// ZephrineThreadSetUp/ZephrineThreadTearDown (or StZephrineThread), which run
// the hooks that start-up installed; without hooks they do nothing.
#pragma once

#include "zshared/threads/tls_var.h"

namespace orx {

// True on threads set up for work with the kernel; absent or false elsewhere.
extern TLS_SimpleType_Var<bool> gIsThisZKernelThread;

inline bool IsThisZKernelThread() { return gIsThisZKernelThread.get_value(); }

using ZephrineThreadHook = void (*)();
// Filled by start-up: run when a thread is set up for, and ends, kernel work.
extern ZephrineThreadHook pZephrineThreadInitEx;
extern ZephrineThreadHook pZephrineThreadShutDownEx;

// Runs pZephrineThreadInitEx / pZephrineThreadShutDownEx when installed.
void ZephrineThreadSetUp();
void ZephrineThreadTearDown();

// Sets the calling thread up for the scope's lifetime.
class StZephrineThread : noncopyable {
public:
    StZephrineThread() { ZephrineThreadSetUp(); }
    ~StZephrineThread() { ZephrineThreadTearDown(); }
};

}  // namespace orx
