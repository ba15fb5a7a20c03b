/*
 * Keeps a per-thread mark and two shared hook slots, each copied to a local so the pointer tested
 * is the one called.
 */
#include "zshared/threads/kernel_thread.h"

namespace orx {

TLS_SimpleType_Var<bool> gIsThisZKernelThread;

ZephrineThreadHook pZephrineThreadInitEx = nullptr;
ZephrineThreadHook pZephrineThreadShutDownEx = nullptr;

void ZephrineThreadSetUp() {
    if (ZephrineThreadHook hook = pZephrineThreadInitEx) hook();
}

void ZephrineThreadTearDown() {
    if (ZephrineThreadHook hook = pZephrineThreadShutDownEx) hook();
}

}  // namespace orx
