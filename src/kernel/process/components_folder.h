// The components folder: where the kernel finds zresources/ and the like.
//
// By default the folder that holds the loaded libzkernel.so; the environment
// variable ZKERNEL_COMPONENTS names another one. The folder is looked up
// only while none is known, and shutdown forgets it.
#pragma once

#include <string>

namespace orx {

inline constexpr char kComponentsFolderEnv[] = "ZKERNEL_COMPONENTS";

// Looks the folder up when none is known yet (start-up does this).
void FindZComponents();
// The known folder (looked up on first use), without a trailing "/".
std::string GetComponentsPath();
// Sets the folder explicitly; an empty path forgets it.
void SetComponentsPath(std::string path);
void ClearComponentsPath();

// The components folder followed by `relative` (which starts with "/").
std::string ComponentsRelativePath(std::string const& relative);

}  // namespace orx
