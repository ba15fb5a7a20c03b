// The engine's version as a short 8-bit text ("0.2.0"): what VERSION() shows.
#pragma once

namespace orx {

// At most 10 characters; the same text for the life of the process.
char const* GetKernelVersionString();

}  // namespace orx
