#include "tables/derived/common_column_type.h"

#include <algorithm>

#include "zshared/values/field_types.h"

namespace orx {

namespace {

bool IsNumber(std::uint32_t type) {
    return type == kTypeBoolean || type == kTypeMoney || IsIntegerFieldType(type) || IsRealFieldType(type);
}

bool IsText(std::uint32_t type) { return type == kTypeString || type == kTypeVarChar || type == kTypeText; }

bool IsDated(std::uint32_t type) { return type == kTypeDate || type == kTypeTime || type == kTypeDateTime; }

bool IsEnumeration(std::uint32_t type) { return type == kTypeEnum8 || type == kTypeEnum16; }

// A value that a text beside it turns into its text: a number (a boolean
// too) or a date.
bool IsScalar(std::uint32_t type) { return IsNumber(type) || IsDated(type); }

}  // namespace

std::uint32_t CommonColumnType::WiderNumber(std::uint32_t a, std::uint32_t b) {
    if (a == b) return a;
    // Money is a real underneath: beside another number only a real holds both.
    if (IsRealFieldType(a) || IsRealFieldType(b) || a == kTypeMoney || b == kTypeMoney) return kTypeDouble;
    auto const isUnsigned = [](std::uint32_t t) {
        return t == kTypeBoolean || t == kTypeByte || t == kTypeUShort || t == kTypeUMedium || t == kTypeULong ||
               t == kTypeULLong;
    };
    if (a == kTypeULLong || b == kTypeULLong) return isUnsigned(a) && isUnsigned(b) ? kTypeULLong : kTypeDouble;
    return kTypeLLong;
}

CommonColumnType::EStep CommonColumnType::Take(std::uint32_t type, std::uint32_t maxLength) {
    if (!mStarted || (mType == kTypeEmpty && type != kTypeEmpty)) {
        mStarted = true;
        mType = type;
        mMaxLength = type == kTypeText ? 0 : maxLength;
        return kTaken;
    }
    if (type == kTypeEmpty) return kKept;
    std::uint32_t const wasType = mType, wasLength = mMaxLength;
    if (IsNumber(mType) && IsNumber(type)) {
        mType = WiderNumber(mType, type);
    } else if ((IsText(mType) && IsScalar(type)) || (IsScalar(mType) && IsText(type)) ||
               (IsNumber(mType) && IsDated(type)) || (IsDated(mType) && IsNumber(type))) {
        // Each value as its text, where a text read as a number would be 0,
        // a number cut to the texts' length and a date read as a number.
        mType = kTypeText;
        mMaxLength = 0;
    } else if (mType != type && (IsEnumeration(mType) || IsEnumeration(type))) {
        // An enumeration beside another kind of value: each value as its
        // text (an identifier as itself), where a text or a number read into
        // the enumeration would name no identifier and an identifier would
        // be cut to the texts' length.
        mType = kTypeText;
        mMaxLength = 0;
    } else if (IsText(mType) && IsText(type)) {
        if (type == kTypeText) mType = kTypeText;
        mMaxLength = mType == kTypeText ? 0 : std::max(mMaxLength, maxLength);
    }
    return mType == wasType && mMaxLength == wasLength ? kKept : kWidened;
}

}  // namespace orx
