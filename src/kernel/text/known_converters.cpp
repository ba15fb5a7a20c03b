/*
 * Decides by trial opening whether ICU knows an encoding, and reads a converter's canonical name
 * for comparison.
 */
#include "kernel/text/known_converters.h"

#include <strings.h>

#include "kernel/errors/exceptions.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

constexpr std::uint32_t kUnknownEncodingError = 0xA000;

}  // namespace

bool IsUtf16Name(char const* name) {
    return strcasecmp(name, "UTF-16") == 0 || strcasecmp(name, "UTF16") == 0;
}

bool IsKnownEncoding(char const* name) {
    if (!name || !*name) return false;
    return IsUtf16Name(name) || Converter_ICU(name).getType() != -1;
}

Converter_ICU* MakeKnownConverter(char const* name) {
    // A null or empty name opens ICU's default converter instead of being refused as unknown.
    auto* conv = new Converter_ICU(name);
    if (conv->getType() == -1) {
        delete conv;
        throw xFeatureError(kUnknownEncodingError, String("Storage encoding ") << name);
    }
    return conv;
}

char const* CanonicalName(I_Converter* conv) {
    auto* icu = dynamic_cast<Converter_ICU*>(conv);
    if (!icu || !icu->get_Imp()) return "";
    UErrorCode status = U_ZERO_ERROR;
    // The name belongs to the converter and lives only as long as it does.
    char const* name = ucnv_getName(icu->get_Imp(), &status);
    return U_SUCCESS(status) && name ? name : "";
}

}  // namespace orx
