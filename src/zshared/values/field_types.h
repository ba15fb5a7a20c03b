// Field type codes: the numbers by which fields, values and the SQL type
// syntax name a data type. They are stored in database files, so they never
// change.
#pragma once

#include <cstdint>

namespace orx {

inline constexpr std::uint32_t kTypeEmpty = 0;
inline constexpr std::uint32_t kTypeBoolean = 2;
inline constexpr std::uint32_t kTypeByte = 3;
inline constexpr std::uint32_t kTypeShort = 4;
inline constexpr std::uint32_t kTypeUShort = 5;
inline constexpr std::uint32_t kTypeMedium = 6;
inline constexpr std::uint32_t kTypeUMedium = 7;
inline constexpr std::uint32_t kTypeLong = 8;
inline constexpr std::uint32_t kTypeULong = 9;
inline constexpr std::uint32_t kTypeLLong = 10;
inline constexpr std::uint32_t kTypeULLong = 11;
inline constexpr std::uint32_t kTypeFloat = 12;
inline constexpr std::uint32_t kTypeDouble = 13;
inline constexpr std::uint32_t kTypeDouble2 = 15;   // a second code for double
inline constexpr std::uint32_t kTypeDate = 16;
inline constexpr std::uint32_t kTypeTime = 17;
inline constexpr std::uint32_t kTypeDateTime = 18;
inline constexpr std::uint32_t kTypeString = 19;
inline constexpr std::uint32_t kTypeVarChar = 20;
inline constexpr std::uint32_t kTypeFixedBinary = 21;
inline constexpr std::uint32_t kTypeVarBinary = 22;
inline constexpr std::uint32_t kTypeBLOB = 23;
inline constexpr std::uint32_t kTypeText = 24;
inline constexpr std::uint32_t kTypePicture = 25;
inline constexpr std::uint32_t kTypeRecID = 28;
inline constexpr std::uint32_t kTypeOID = 29;
inline constexpr std::uint32_t kTypeObjectPtr = 30;
inline constexpr std::uint32_t kTypeEnum8 = 33;
inline constexpr std::uint32_t kTypeEnum16 = 34;
inline constexpr std::uint32_t kTypeMoney = 37;
inline constexpr std::uint32_t kTypeVariant = 38;
inline constexpr std::uint32_t kTypeArray = 39;

// Whether values of the type are integers (every width, signed or not),
// and whether they are reals.
constexpr bool IsIntegerFieldType(std::uint32_t type) { return type >= kTypeByte && type <= kTypeULLong; }
constexpr bool IsRealFieldType(std::uint32_t type) {
    return type == kTypeFloat || type == kTypeDouble || type == kTypeDouble2;
}

}  // namespace orx
