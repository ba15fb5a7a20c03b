// Type and creator codes.
#include "zshared/streams/mac_file_types.h"

namespace orx {

// Each code is atomic on its own; a reader of several may see some old and some new.
std::atomic<std::uint32_t> gDescription{kUnknownMacCode};
std::atomic<std::uint32_t> gMainDataFile{kUnknownMacCode};
std::atomic<std::uint32_t> gBlobsDataFile{kUnknownMacCode};
std::atomic<std::uint32_t> gIndexDataFile{kUnknownMacCode};
std::atomic<std::uint32_t> gTmpDataFile{kUnknownMacCode};

namespace {
// Internal to this file, so the two ResourceManager accessors are the only way to it.
std::atomic<std::uint32_t> gSignature{kUnknownMacCode};
}

std::uint32_t ResourceManager::get_Signature() { return gSignature; }
void ResourceManager::put_Signature(std::uint32_t signature) { gSignature = signature; }

}  // namespace orx
