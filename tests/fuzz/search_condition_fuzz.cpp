// Texts compiled as stored expressions are (calculated fields, defaults,
// checks): the grammar's search condition and the tree builder's
// over arbitrary UTF-8, then the tree prepared without tables and read.
// A text gives a tree or none, and a tree prepares or fails with a coded
// error; a crash, a hang or an escaped exception is a fault.
#include <string>

#include "expressions/environment.h"
#include "fuzz/support/fuzz_target.h"
#include "kernel/objects/compile_expression.h"
#include "zshared/errors/exception.h"
#include "zshared/strings/string.h"

namespace orx::fuzz {

ZK_FUZZ_TARGET(search_condition_fuzz) {
    StartKernel();
    // The compiler refuses longer texts itself; one byte more reaches that.
    if (size > kMaxExpressionTextBytes + 1) return 0;
    String text = String::fromUtf8(std::string_view(reinterpret_cast<char const*>(data), size));
    smart_ptr<I_ENode> node = ParseCommand_Alg(nullptr, text.c_str());
    if (!node) return 0;
    try {
        Environment env;
        if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
        (void)node->long_val(1);
        (void)node->double_val(1);
        (void)node->str_val(1, -1);
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
