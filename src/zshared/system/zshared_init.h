// Preparing the foundation library for the kernel at start-up.
#pragma once

namespace orx {

// Installs the foundation's defaults that the kernel relies on (the string
// body factory). `forServer` is the host's mode; it changes nothing yet.
void Init_ZephrineDlls(bool forServer);

}  // namespace orx
