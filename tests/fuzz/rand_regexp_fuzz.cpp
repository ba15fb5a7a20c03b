// RAND_REGEXP over arbitrary patterns and values: a pattern the parser
// refuses gives NULL, any other a text no longer than the length it
// announces; never a crash, a hang or a sanitizer report.
//
// Input: bytes 0 to 3 are the value (little-endian); the rest is the
// pattern's UTF-8 text.
#include <cstdlib>
#include <string>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "fuzz/support/fuzz_target.h"
#include "zshared/errors/exception.h"

namespace orx::fuzz {

ZK_FUZZ_TARGET(rand_regexp_fuzz) {
    StartKernel();
    register_standart_funcs();
    if (size < 4) return 0;
    std::int32_t value = static_cast<std::int32_t>(data[0] | (data[1] << 8) | (data[2] << 16) |
                                                   (static_cast<std::uint32_t>(data[3]) << 24));
    std::string pattern(reinterpret_cast<char const*>(data + 4), size - 4);
    try {
        smart_ptr<ArgumentList> list(new ArgumentList(2, kOwnItems));
        list->AddItem(smart_ptr<I_ENode>(new ENode_Str_UTF8(pattern.c_str())));
        list->AddItem(smart_ptr<I_ENode>(new ENode_Int(value)));
        smart_ptr<I_ENode> node(make_func("rand_regexp", list, nullptr).get());
        Environment env;
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        std::uint32_t announced = node->max_length(0);
        std::unique_ptr<String> text = node->str_val(0, -1);
        if (text && !node->is_null() && static_cast<std::uint32_t>(text->length()) > announced) std::abort();
        char16_t buffer[16];
        char16_t* end = node->str_val(0, buffer, 16);
        if (end < buffer || end > buffer + 15) std::abort();
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
