// The coded failures of volumes, segment maps and embedded files, in one
// place so every check of a damaged file raises the same error.
#pragma once

#include <cstdint>

#include "zshared/strings/string.h"

namespace orx {

inline constexpr std::uint32_t kErrVolumeOpen = 0x59504;     // already open
inline constexpr std::uint32_t kErrVolumeClosed = 0x59505;   // not open
inline constexpr std::uint32_t kErrVolumeWrite = 0x59506;    // cannot write / read overrun
inline constexpr std::uint32_t kErrVolumeDamaged = 0x59509;  // not a volume or damaged
inline constexpr std::uint32_t kErrBadSegment = 0x99000;
inline constexpr std::uint32_t kErrNoFileRecord = 0x99507;
inline constexpr std::uint32_t kErrReadPastEnd = 0x99518;
inline constexpr std::uint32_t kErrTreeCorrupted = 0x9952A;
inline constexpr std::uint32_t kErrNotSupported = 0xA000;

[[noreturn]] void ThrowVolumeError(std::uint32_t code, String const& path);
// The file is not a volume or its header, map or files table is damaged.
[[noreturn]] void ThrowVolumeDamaged(String const& path, char const* what);
// Every segment number a map link can hold is in use.
[[noreturn]] void ThrowVolumeFull(String const& path);
[[noreturn]] void ThrowTreeCorrupted(char const* source, char const* function, char const* text);
[[noreturn]] void ThrowInternal(std::uint32_t code, char const* source, char const* function,
                                String const& arg = String());
[[noreturn]] void ThrowFeature(char const* text);

}  // namespace orx
