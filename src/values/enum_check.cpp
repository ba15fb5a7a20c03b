/*
 * Checks enumeration numbers and turns texts into them, with 0 standing for no identifier. Reading
 * a text tries the type's identifiers first and a decimal number second; GetEnumValueAsInt wraps
 * LookUpEnumValue and turns its false into an exception.
 */
#include "values/enum_check.h"

#include "zshared/errors/exception.h"

namespace orx {

namespace {

String TypeNameOf(I_Type_Enumerated const& type) {
    auto* asType = static_cast<I_Type*>(type.QueryInterface(IID_I_Type));
    return asType != nullptr ? asType->get_TypeName() : String();
}

// A text of decimal digits only (surrounding blanks allowed) that fits in
// 16 bits; -1 otherwise.
int ParseSmallNumber(String const& text) {
    char16_t const* p = text.c_str();
    while (*p == u' ') ++p;
    if (*p < u'0' || *p > u'9') return -1;
    long n = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
        n = n * 10 + (*p - u'0');
        // Tested after each digit so that n cannot overflow on a long text: 65535 passes, 65536
        // gives -1.
        if (n > 0xFFFF) return -1;
    }
    while (*p == u' ') ++p;
    return *p == 0 ? static_cast<int>(n) : -1;
}

}  // namespace

void CheckValue(std::uint16_t inNumber, smart_ptr<I_Type_Enumerated> inType) {
    if (!inType) throw xException(kErrNoEnumeratedType, String());
    if (inNumber == 0) return;
    if (!inType->get_IdentAsString(inNumber).isEmpty()) return;
    String number;
    number << static_cast<unsigned int>(inNumber);
    throw xException(kErrValueNotInEnumeration, number, TypeNameOf(*inType));
}

bool LookUpEnumValue(String const& inText, I_Type_Enumerated const& inType, std::uint32_t& outNumber) {
    outNumber = 0;
    if (inText.isEmpty()) return true;
    // A result of 0 counts as not found, so digits that are themselves an identifier win over
    // their plain numeric reading.
    if (std::uint16_t n = inType.get_IdentAsLong(inText); n != 0) {
        outNumber = n;
        return true;
    }
    int number = ParseSmallNumber(inText);
    // "0" passes without a lookup, while "7" passes only if the type has an identifier for 7. On
    // refusal outNumber keeps the 0 set at the start.
    if (number < 0 || (number != 0 && inType.get_IdentAsString(static_cast<std::uint16_t>(number)).isEmpty()))
        return false;
    outNumber = static_cast<std::uint32_t>(number);
    return true;
}

std::uint32_t GetEnumValueAsInt(String const& inText, smart_ptr<I_Type_Enumerated> inType) {
    if (!inType) throw xException(kErrNoEnumeratedType, String());
    std::uint32_t number = 0;
    if (!LookUpEnumValue(inText, *inType, number))
        throw xException(kErrValueNotInEnumeration, inText, TypeNameOf(*inType));
    return number;
}

}  // namespace orx
