// The typed function bases.
#include "expressions/functions/enode_func_typed.h"

#include "values/value_numeric.h"
#include "zshared/strings/number_text.h"

namespace orx {
namespace {

// Gives the function bases their text and integer forms of the one value a derived class computes.
// Each text accessor evaluates first and tests mIsNull afterwards, because the evaluation sets
// that flag. Only then is the number formatted into a stack buffer and copied out. A NULL goes to
// a caller's buffer as zero units of text, and comes back from the String forms as a null pointer.
std::unique_ptr<String> NumberText(char16_t const* text, char16_t const* end, int limit) {
    int n = static_cast<int>(end - text);
    // A negative limit keeps the whole text. Limit 3 cuts 12345 to 123, and limit 0 gives an empty
    // String, not null.
    if (limit >= 0 && n > limit) n = limit;
    return std::make_unique<String>(text, n);
}

}  // namespace

char16_t* ENode_Func_Int::str_val(RecID id, char16_t* buffer, int length) {
    long long v = llong_val(id);
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    char16_t text[kMaxNumberText];
    char16_t* end = u_lltou(v, text);
    return CopyTextToBuffer(text, static_cast<std::uint32_t>(end - text), buffer, length);
}

std::unique_ptr<String> ENode_Func_Int::str_val(RecID id, int limit) {
    long long v = llong_val(id);
    if (mIsNull) return nullptr;
    char16_t text[kMaxNumberText];
    return NumberText(text, u_lltou(v, text), limit);
}

// The NULL flag stays as double_val left it.
long long ENode_Func_Double::llong_val(RecID id) { return value_detail::FromFloating<long long>(double_val(id)); }

char16_t* ENode_Func_Double::str_val(RecID id, char16_t* buffer, int length) {
    double v = double_val(id);
    if (mIsNull) return CopyTextToBuffer(nullptr, 0, buffer, length);
    char16_t text[kMaxNumberText];
    char16_t* end = u_ftos(v, text);
    return CopyTextToBuffer(text, static_cast<std::uint32_t>(end - text), buffer, length);
}

std::unique_ptr<String> ENode_Func_Double::str_val(RecID id, int limit) {
    double v = double_val(id);
    if (mIsNull) return nullptr;
    char16_t text[kMaxNumberText];
    return NumberText(text, u_ftos(v, text), limit);
}

}  // namespace orx
