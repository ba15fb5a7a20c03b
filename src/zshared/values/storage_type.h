// Where a database keeps its volumes.
#pragma once

#include <cstdint>

namespace orx {

enum EStorageType : std::uint32_t {
    kStorage_Default = 0,  // taken as disk files
    kStorage_Disk = 1,
    kStorage_RAM = 2,
};

}  // namespace orx
