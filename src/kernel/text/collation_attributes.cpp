/*
 * Two tables drive this code: kCopyOrder pairs each attribute with its own bit and sets the order
 * of copying, while kNames is indexed by ICU's attribute number. CopyCollatorAttributes walks the
 * first table and passes over the attributes whose bit the caller's mask holds.
 */
#include "kernel/text/collation_attributes.h"

namespace orx {
namespace {

struct AttributeRow {
    UColAttribute attr;
    std::uint16_t bit;
};

// In copy order.
constexpr AttributeRow kCopyOrder[kCollationAttributeCount] = {
    {UCOL_ALTERNATE_HANDLING, 0x01},
    {UCOL_CASE_FIRST, 0x02},
    {UCOL_CASE_LEVEL, 0x04},
    {UCOL_FRENCH_COLLATION, 0x08},
    {UCOL_HIRAGANA_QUATERNARY_MODE, 0x10},
    {UCOL_NORMALIZATION_MODE, 0x20},
    {UCOL_NUMERIC_COLLATION, 0x40},
    {UCOL_STRENGTH, 0x80},
};

// The position is the attribute's number, so this order must follow ICU's enumeration and not
// kCopyOrder: CollationAttributeName(5) gives "Strength".
constexpr char const* kNames[kCollationAttributeCount] = {
    "FrenchCollation", "AlternateHandling", "CaseFirst",   "CaseLevel", "NormalizationMode",
    "Strength",        "HiraganaQuaternaryMode", "NumericCollation"};

}  // namespace

char const* CollationAttributeName(int attr) {
    return attr >= 0 && attr < kCollationAttributeCount ? kNames[attr] : nullptr;
}

bool IsCollationAttributeValue(UColAttribute attr, int value) {
    // The default is taken before the attribute is looked at, so it passes for a number the switch
    // doesn't know as well.
    if (value == UCOL_DEFAULT) return true;
    switch (attr) {
        case UCOL_ALTERNATE_HANDLING: return value == UCOL_NON_IGNORABLE || value == UCOL_SHIFTED;
        case UCOL_CASE_FIRST: return value == UCOL_OFF || value == UCOL_LOWER_FIRST || value == UCOL_UPPER_FIRST;
        case UCOL_STRENGTH:
            return value == UCOL_PRIMARY || value == UCOL_SECONDARY || value == UCOL_TERTIARY ||
                   value == UCOL_QUATERNARY || value == UCOL_IDENTICAL;
        case UCOL_FRENCH_COLLATION:
        case UCOL_CASE_LEVEL:
        case UCOL_NORMALIZATION_MODE:
        case UCOL_HIRAGANA_QUATERNARY_MODE:
        case UCOL_NUMERIC_COLLATION: return value == UCOL_OFF || value == UCOL_ON;
        default: return false;
    }
}

std::uint16_t CollationAttributeBit(UColAttribute attr) {
    for (AttributeRow const& row : kCopyOrder)
        if (row.attr == attr) return row.bit;
    return 0;
}

void CopyCollatorAttributes(I_Collator* from, I_Collator* to, std::uint16_t mask) {
    if (!from || !to) return;
    for (AttributeRow const& row : kCopyOrder) {
        // A set bit means the target keeps its own value. With mask 0x81 alternate handling and
        // strength stay as they are and the other six are copied.
        if (mask & row.bit) continue;
        // A fresh code each time: ICU skips every call made with a failed one.
        int err = 0;
        to->setAttribute(row.attr, from->getAttribute(row.attr, err), err);
    }
}

}  // namespace orx
