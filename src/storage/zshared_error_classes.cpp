// Gives the foundation library's coded errors their kernel exception classes,
// so a handler catching xOSFileError or xAspectError sees failures of files
// and aspects. Installed at load, before any file can be used.
#include "kernel/errors/exceptions.h"
#include "zshared/errors/error_raiser.h"

namespace orx {

namespace {

template <class E>
[[noreturn]] void ThrowAs(std::uint32_t code, String const& a1, String const& a2) {
    if (a2.isEmpty()) throw E(code, a1);
    throw E(code, a1, a2);
}

void RaiseKernelError(EErrorKind kind, std::uint32_t code, String const& a1, String const& a2) {
    switch (kind) {
        case EErrorKind::kOSFile: ThrowAs<xOSFileError>(code, a1, a2);
        case EErrorKind::kAspect: ThrowAs<xAspectError>(code, a1, a2);
        case EErrorKind::kInsufficient: ThrowAs<xInsufficientError>(code, a1, a2);
        case EErrorKind::kEncryption: ThrowAs<xEncryptionError>(code, a1, a2);
        case EErrorKind::kInternal: ThrowAs<xInternalError>(code, a1, a2);
        case EErrorKind::kFeature: ThrowAs<xFeatureError>(code, a1, a2);
    }
    ThrowAs<xInternalError>(code, a1, a2);
}

struct Installer {
    Installer() { gpRaiseError = &RaiseKernelError; }
};
Installer const sInstaller;

}  // namespace
}  // namespace orx
