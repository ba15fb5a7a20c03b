// The numeric base whose type follows the arguments.
#include "functions/enode_func_num.h"

#include "zshared/strings/number_text.h"

namespace orx {
namespace {

// Turns a numeric value into text by evaluating it once: TextOf calls the getter matching the
// result type and writes the digits into the caller's stack array. That evaluation leaves the null
// flag both str_val forms test next, so no other getter may run in between.
std::uint32_t TextOf(ENode_Func_Num& node, RecID id, char16_t* text) {
    char16_t* end;
    if (node.get_ResultType() == I_ENode::kInt) {
        long long v = node.llong_val(id);
        if (node.is_null()) return 0;
        end = u_lltou(v, text);
    } else {
        double v = node.double_val(id);
        if (node.is_null()) return 0;
        end = u_ftos(v, text);
    }
    return static_cast<std::uint32_t>(end - text);
}

}  // namespace

char16_t* ENode_Func_Num::str_val(RecID id, char16_t* buffer, int length) {
    char16_t text[kMaxNumberText];
    std::uint32_t n = TextOf(*this, id, text);
    if (mIsNull) {
        CopyTextToBuffer(nullptr, 0, buffer, length);
        return nullptr;
    }
    return CopyTextToBuffer(text, n, buffer, length);
}

std::unique_ptr<String> ENode_Func_Num::str_val(RecID id, int limit) {
    char16_t text[kMaxNumberText];
    std::uint32_t n = TextOf(*this, id, text);
    if (mIsNull) return nullptr;
    // A negative limit leaves the text whole; a limit of 3 cuts 12345 to 123.
    if (limit >= 0 && n > static_cast<std::uint32_t>(limit)) n = static_cast<std::uint32_t>(limit);
    return std::make_unique<String>(text, static_cast<int>(n));
}

std::uint32_t ENode_Func_Num::define_length(RecID id) {
    std::uint64_t sum = 0;
    // Children are numbered from 1. The sum is 64 bits wide so that long arguments reach the clamp
    // below without wrapping.
    for (std::uint32_t i = 1; i <= get_ChildCount(); ++i) sum += Arg(i)->max_length(id);
    // The text of any number fits in kMaxNumberText units.
    if (sum < kMaxNumberText) sum = kMaxNumberText;
    return sum > 0xFFFFFFFEu ? 0xFFFFFFFEu : static_cast<std::uint32_t>(sum);
}

}  // namespace orx
