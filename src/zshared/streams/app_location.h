// The application's folder (the folder of the running executable) and
// folders taken relative to it, made ready for use. Kept as plain paths
// until disk location objects take over this role.
#pragma once

#include <cstdint>
#include <string>

namespace orx {

// Thrown (in an xException) when a folder cannot be made or used.
inline constexpr std::uint32_t kErrFolderNotAvailable = 0x59502;

// The folder of the running executable, without a trailing "/".
std::string GetAppLocationPath();
// Replaces the folder answered above; an empty path goes back to the
// executable's folder.
void SetAppLocationPath(std::string path);

// The folder `path` names, taken relative to the application's folder unless
// it is absolute, created with its parents when missing. Throws xException
// kErrFolderNotAvailable with the full path when it cannot be made or is not
// a folder.
std::string PrepareAppRelativeFolderPath(std::string const& path);

// `folder` + "/" + `name` (no doubled separator).
std::string JoinPath(std::string const& folder, std::string const& name);

}  // namespace orx
