/*
 * Joins part texts in order; a null part keeps its delimiter, so 12, null, abc with a dot gives
 * "12..abc".
 */
#include "values/compound_key_text.h"

#include <cstdint>

namespace orx {

String CompoundValueToKey(I_ValueCompound const* key, char16_t delimiter) {
    String text;
    if (!key) return text;
    for (std::uint32_t i = 1; i <= key->get_PartCount(); ++i) {
        if (i > 1) text << delimiter;
        if (I_Value* part = key->get_Part(i)) text << part->get_String();
    }
    return text;
}

}  // namespace orx
