// What a dump holds and how its text ends its lines, as the dump and load
// operations of a database take them.
#pragma once

#include <cstdint>

namespace orx {

// 1 the structure, 2 the structure and the records, 3 the records.
enum EDumpData : std::uint32_t {
    kDumpStructure = 1,
    kDumpStructureAndRecords = 2,
    kDumpRecords = 3,
};

// The line end of written text: 0, 1 and 3 a line feed, 2 CR LF.
enum OS_Type : std::uint32_t {
    kOsDefault = 0,
    kOsMac = 1,
    kOsWindows = 2,
    kOsUnix = 3,
};

// The dump kinds: 1 an SQL dump, 2 an XML dump.
inline constexpr std::uint8_t kDumpKindSql = 1;
inline constexpr std::uint8_t kDumpKindXml = 2;

}  // namespace orx
