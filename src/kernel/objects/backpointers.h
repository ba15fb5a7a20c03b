// The hooks that plug the kernel's ICU implementations into zshared: the
// string factory, the string routine pointers and the locale factories.
// They run once when the library is loaded; calling them again writes the
// same values.
#pragma once

extern "C" {
void InitBackpointers();
void InitBackpointersKernel();
}
