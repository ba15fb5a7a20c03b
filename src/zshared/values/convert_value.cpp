/*
 * Converts one value into another through the I_Value accessors, the target's category choosing
 * the route: number, raw bytes or text. ConvertNotNull does that work and lets exceptions through;
 * the entry points around it differ in how they treat failure. ConvertValue turns an xException
 * into false, AssignValue swallows whatever is thrown, and AssignBoundValue rethrows after
 * restoring the NULL state.
 */
#include "zshared/values/convert_value.h"

#include "zshared/errors/exception.h"

namespace orx {

namespace {

bool IsNumericCategory(VALUE_CATEGORY c) {
    switch (c) {
        case vcIntegerType:
        case vcUIntegerType:
        case vcRealType:
        case vcEnumType:
        case vcMoneyType:
            return true;
        default:
            return false;
    }
}

void ConvertToNumber(I_Value const& source, I_Value& target) {
    switch (source.get_Category()) {
        case vcIntegerType: target.put_LLong(source.get_LLong()); break;
        case vcUIntegerType:
        case vcEnumType: target.put_ULLong(source.get_ULLong()); break;
        case vcRealType:
        case vcMoneyType: target.put_Double(source.get_Double()); break;
        // A source of any other category reaches the numeric target as text, which the target's
        // put_String has to read.
        default: target.put_String(source.get_String()); break;
    }
}

void ConvertToBytes(I_Value const& source, I_Value& target) {
    char const* p = source.begin();
    // The explicit end carries the length, so a zero byte inside the data does not cut the copy
    // short.
    target.put_String(p, p + source.get_Length());
}

// Fills a target from a source that is not NULL; failures propagate.
void ConvertNotNull(I_Value const& source, I_Value& target) {
    VALUE_CATEGORY to = target.get_Category();
    if (IsNumericCategory(to))
        ConvertToNumber(source, target);
    else if (to == vcBinaryType && source.get_Category() == vcBinaryType)
        ConvertToBytes(source, target);
    else
        target.put_String(source.get_String());
}

}  // namespace

bool ConvertValue(I_Value const& source, I_Value& target) {
    try {
        if (source.get_IsNull()) {
            target.put_IsNull(true);
            return true;
        }
        ConvertNotNull(source, target);
        return true;
    } catch (xException const&) {
        return false;
    }
}

void AssignValue(I_Value const& source, I_Value& target) noexcept {
    try {
        if (source.get_IsNull()) {
            target.put_IsNull(true);
        } else {
            target.put_IsNull(false);
            ConvertValue(source, target);
        }
    } catch (...) {
        // The caller has no one to tell; the target keeps what it got.
    }
}

void AssignBoundValue(I_Value const& source, I_Value& target) {
    if (source.get_IsNull()) {
        target.put_IsNull(true);
        return;
    }
    bool const wasNull = target.get_IsNull();
    // NULL is cleared before the conversion, so a failed step must set it again if the target was
    // NULL on entry.
    target.put_IsNull(false);
    try {
        ConvertNotNull(source, target);
    } catch (...) {
        if (wasNull) target.put_IsNull(true);
        throw;
    }
}

}  // namespace orx
