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

}  // namespace

std::uint16_t CollationAttributeBit(UColAttribute attr) {
    for (AttributeRow const& row : kCopyOrder)
        if (row.attr == attr) return row.bit;
    return 0;
}

void CopyCollatorAttributes(I_Collator* from, I_Collator* to, std::uint16_t mask) {
    if (!from || !to) return;
    for (AttributeRow const& row : kCopyOrder) {
        if (mask & row.bit) continue;
        // A fresh code each time: ICU skips every call made with a failed one.
        int err = 0;
        to->setAttribute(row.attr, from->getAttribute(row.attr, err), err);
    }
}

}  // namespace orx
