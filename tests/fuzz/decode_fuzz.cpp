// DECODE, ENCODE and MD5 over arbitrary texts and passwords: any units
// (zero, lone surrogates) in both, every getter and every small room.
// Decoding what was encoded must give the text back.
//
// Input: byte 0 is the password's length in units; then the password's
// units and the text's units, two bytes each (little-endian).
#include <cstdlib>
#include <string>

#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "fuzz/support/fuzz_target.h"
#include "zshared/errors/exception.h"

namespace orx::fuzz {
namespace {

smart_ptr<I_ENode> Text(std::u16string const& units) {
    return smart_ptr<I_ENode>(new ENode_Str(units.c_str(), static_cast<int>(units.size())));
}

smart_ptr<I_ENode> Call(char const* name, std::u16string const& a, std::u16string const* b) {
    smart_ptr<ArgumentList> list(new ArgumentList(2, kOwnItems));
    list->AddItem(Text(a));
    if (b) list->AddItem(Text(*b));
    smart_ptr<I_ENode> node(make_func(name, list, nullptr).get());
    Environment env;
    if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
    return node;
}

std::u16string Whole(I_ENode& node) {
    std::unique_ptr<String> t = node.str_val(0, -1);
    if (!t || node.is_null()) return u"<null>";
    return std::u16string(t->c_str(), static_cast<std::size_t>(t->length()));
}

void Exercise(I_ENode& node) {
    for (int room : {0, 1, 2, 5, 9, 17, 40}) {
        std::u16string buffer(static_cast<std::size_t>(room > 0 ? room : 1), u'\xBEEF');
        char16_t* end = node.str_val(0, buffer.data(), room);
        if (room > 0 && (end < buffer.data() || end > buffer.data() + room - 1)) std::abort();
        (void)node.str_val(0, room);
    }
}

}  // namespace

ZK_FUZZ_TARGET(decode_fuzz) {
    StartKernel();
    register_standart_funcs();
    if (size < 1) return 0;
    std::u16string units;
    for (std::size_t i = 1; i + 1 < size; i += 2)
        units += static_cast<char16_t>(data[i] | (static_cast<unsigned>(data[i + 1]) << 8));
    std::size_t split = std::min<std::size_t>(data[0], units.size());
    std::u16string password = units.substr(0, split), text = units.substr(split);
    try {
        smart_ptr<I_ENode> decoded = Call("decode", text, &password);
        Exercise(*decoded);
        std::u16string plain = Whole(*decoded);
        smart_ptr<I_ENode> encoded = Call("encode", text, &password);
        Exercise(*encoded);
        std::u16string cipher = Whole(*encoded);
        if (cipher != u"<null>" && Whole(*Call("decode", cipher, &password)) != text) std::abort();
        if (plain != u"<null>" && Whole(*Call("encode", plain, &password)) != text) std::abort();
        smart_ptr<I_ENode> digest = Call("md5", text, nullptr);
        Exercise(*digest);
        if (Whole(*digest).size() != 32) std::abort();
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
