// Four-character type and creator codes of database files. They mean
// something only on systems that keep such codes; elsewhere files carry
// them as plain numbers.
#pragma once

#include <atomic>
#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kUnknownMacCode = 0x3F3F3F3F;  // "????"

// Default type codes of the volume files, by kind.
extern std::atomic<std::uint32_t> gDescription;
extern std::atomic<std::uint32_t> gMainDataFile;
extern std::atomic<std::uint32_t> gBlobsDataFile;
extern std::atomic<std::uint32_t> gIndexDataFile;
extern std::atomic<std::uint32_t> gTmpDataFile;

// The application's creator code, given to new files.
class ResourceManager {
public:
    static std::uint32_t get_Signature();
    static void put_Signature(std::uint32_t signature);
};

}  // namespace orx
