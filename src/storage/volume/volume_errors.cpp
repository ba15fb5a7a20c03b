/*
 * Builds and throws the exception for each kind of failure: volume failures carry the volume's
 * path, tree and internal ones the source and function that noticed them, and none of the
 * functions returns.
 */
#include "storage/volume/volume_errors.h"

#include "kernel/errors/exceptions.h"

namespace orx {

void ThrowVolumeError(std::uint32_t code, String const& path) { throw xOSFileError(code, path); }

void ThrowVolumeDamaged(String const& path, char const* what) {
    throw xOSFileError(kErrVolumeDamaged, path, String(what));
}

void ThrowVolumeFull(String const& path) {
    // Shares its code with other write failures, so the text tells them apart.
    throw xOSFileError(kErrVolumeWrite, path, String("volume full"));
}

void ThrowTreeCorrupted(char const* source, char const* function, char const* text) {
    throw xInternalError(kErrTreeCorrupted, String(source), String(function), String(text));
}

void ThrowInternal(std::uint32_t code, char const* source, char const* function, String const& arg) {
    throw xInternalError(code, String(source), String(function), arg);
}

void ThrowFeature(char const* text) { throw xFeatureError(kErrNotSupported, String(text)); }

}  // namespace orx
