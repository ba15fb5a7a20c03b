/*
 * Answers the engine version from a build-time macro, else 0.0.
 */
#include "zshared/system/kernel_version.h"

#ifndef ZK_VERSION_TEXT
#define ZK_VERSION_TEXT "0.0"
#endif

namespace orx {

char const* GetKernelVersionString() { return ZK_VERSION_TEXT; }

}  // namespace orx
