/*
 * Maps value type codes to SQL keywords and back by scanning one constant table from the top in
 * both directions. The first match wins, so the order of the entries matters where a keyword
 * occurs twice.
 */
#include "zshared/strings/sql_type_names.h"

#include <algorithm>
#include <cctype>

#include "zshared/values/field_types.h"

namespace orx {

namespace {

struct TypeName {
    std::uint32_t code;
    char const* name;
};

// DOUBLE stands for two codes: both print the same keyword, but reading it back gives kTypeDouble,
// the earlier entry.
constexpr TypeName kTypeNames[] = {
    {kTypeBoolean, "BOOLEAN"},         {kTypeByte, "BYTE"},          {kTypeShort, "SHORT"},
    {kTypeUShort, "USHORT"},           {kTypeMedium, "MEDIUM"},      {kTypeUMedium, "UMEDIUM"},
    {kTypeLong, "LONG"},               {kTypeULong, "ULONG"},        {kTypeLLong, "LLONG"},
    {kTypeULLong, "ULLONG"},           {kTypeFloat, "FLOAT"},        {kTypeDouble, "DOUBLE"},
    {kTypeDouble2, "DOUBLE"},          {kTypeDate, "DATE"},          {kTypeTime, "TIME"},
    {kTypeDateTime, "DATETIME"},       {kTypeString, "STRING"},      {kTypeVarChar, "VARCHAR"},
    {kTypeFixedBinary, "FIXEDBINARY"}, {kTypeVarBinary, "VARBINARY"}, {kTypeBLOB, "BLOB"},
    {kTypeText, "TEXT"},               {kTypePicture, "PICTURE"},    {kTypeObjectPtr, "OBJECTPTR"},
    {kTypeMoney, "MONEY"},             {kTypeVariant, "VARIANT"},
};

}  // namespace

char const* GetInternalTypeCodeString(std::uint32_t code) {
    for (TypeName const& t : kTypeNames)
        if (t.code == code) return t.name;
    return "";
}

std::uint32_t SqlTypeNameToCode(std::string const& name) {
    std::string upper(name);
    // The table is in upper case, so "varchar" must be raised to match. The lambda takes unsigned
    // char because toupper is undefined for negative values other than EOF.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    for (TypeName const& t : kTypeNames)
        if (upper == t.name) return t.code;
    // The whole text has to match; "VARCHAR(10)" gives 0.
    return 0;
}

}  // namespace orx
