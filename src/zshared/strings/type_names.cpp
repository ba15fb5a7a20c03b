/*
 * Translates field type codes to display names and back by scanning one shared table, so both
 * directions use the same spelling. A second code for double is folded into the first before the
 * lookup, and reading its name back therefore gives the first code. Unknown input yields an empty
 * String or 0, not an exception.
 */
#include "zshared/strings/type_names.h"

#include <iterator>

#include "zshared/values/field_types.h"

namespace orx {

namespace {

struct TypeName {
    std::uint32_t code;
    char16_t const* name;
};

constexpr TypeName kNames[] = {
    {kTypeBoolean, u"Boolean"},       {kTypeByte, u"Byte"},
    {kTypeShort, u"Short"},           {kTypeUShort, u"UShort"},
    {kTypeMedium, u"Medium"},         {kTypeUMedium, u"UMedium"},
    {kTypeLong, u"Long"},             {kTypeULong, u"ULong"},
    {kTypeLLong, u"LLong"},           {kTypeULLong, u"ULLong"},
    {kTypeFloat, u"Float"},           {kTypeDouble, u"Double"},
    {kTypeDate, u"Date"},             {kTypeTime, u"Time"},
    {kTypeDateTime, u"DateTime"},     {kTypeString, u"String"},
    {kTypeVarChar, u"VarChar"},       {kTypeFixedBinary, u"FixedBinary"},
    {kTypeVarBinary, u"VarBinary"},   {kTypeBLOB, u"BLOB"},
    {kTypeText, u"Text"},             {kTypePicture, u"Picture"},
    {kTypeRecID, u"RecID"},           {kTypeOID, u"OID"},
    {kTypeObjectPtr, u"ObjectPtr"},   {kTypeEnum8, u"Enum8"},
    {kTypeEnum16, u"Enum16"},         {kTypeMoney, u"Money"},
    {kTypeVariant, u"Variant"},       {kTypeArray, u"Array"},
};

}  // namespace

// The locale parameter is unnamed because the result does not depend on it.
String TypeCode2String(std::uint32_t inCode, char const*) {
    // The second code of double shares the name of the first.
    if (inCode == kTypeDouble2) inCode = kTypeDouble;
    for (TypeName const& t : kNames)
        if (t.code == inCode) return String(t.name);
    return String();
}

std::uint32_t String2TypeCode(String const& inName, char const*) {
    if (inName.isEmpty()) return 0;
    // The comparison ignores case, so "ulong" finds kTypeULong. Each step builds a temporary
    // String, up to thirty for an unknown name.
    for (TypeName const& t : kNames)
        if (inName.caseCompare(String(t.name)) == 0) return t.code;
    return 0;
}

}  // namespace orx
