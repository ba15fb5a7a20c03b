// The JSON functions over arbitrary texts, paths and delimiters: every
// function, every getter and a few small rooms. Text that is not JSON gives
// NULL; no crash, hang or sanitizer report. A text the functions take as
// valid must read back through the library's own parser from every
// compact and indented text they print.
//
// Input: byte 0 splits the rest into the JSON text and the path; byte 1
// picks the delimiter ("," "." "" "/" or the path's first unit).
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/environment.h"
#include "expressions/functions/func_factory.h"
#include "fuzz/support/fuzz_target.h"
#include "zshared/errors/exception.h"

namespace orx::fuzz {
namespace {

smart_ptr<I_ENode> Text(std::string const& utf8) { return smart_ptr<I_ENode>(new ENode_Str_UTF8(utf8.c_str())); }

smart_ptr<I_ENode> Call(char const* name, std::initializer_list<smart_ptr<I_ENode>> args) {
    smart_ptr<ArgumentList> list(new ArgumentList(4, kOwnItems));
    for (auto const& a : args) list->AddItem(a);
    smart_ptr<I_ENode> node(make_func(name, list, nullptr).get());
    Environment env;
    if (smart_ptr<I_ENode> r = node->Preprocess(&env)) node = r;
    return node;
}

std::string Read(I_ENode& node) {
    for (int room : {0, 1, 3, 16}) {
        char16_t buffer[16];
        char16_t* end = node.str_val(0, buffer, room);
        if (room > 0 && (end < buffer || end > buffer + room - 1)) std::abort();
    }
    std::unique_ptr<String> t = node.str_val(0, -1);
    return t && !node.is_null() ? t->toUtf8() : std::string();
}

void MustParse(std::string const& text) {
    if (!text.empty() && nlohmann::json::parse(text, nullptr, false).is_discarded()) std::abort();
}

}  // namespace

ZK_FUZZ_TARGET(json_fuzz) {
    StartKernel();
    register_standart_funcs();
    if (size < 2) return 0;
    std::string rest(reinterpret_cast<char const*>(data + 2), size - 2);
    std::size_t split = std::min<std::size_t>(data[0], rest.size());
    std::string json = rest.substr(split), path = rest.substr(0, split);
    static char const* const kDelimiters[] = {",", ".", "", "/"};
    std::string delimiter = data[1] % 5 < 4 ? kDelimiters[data[1] % 5] : path.substr(0, 1);
    try {
        (void)Call("json_length", {Text(json)})->llong_val(0);
        std::string type = Read(*Call("json_typeof", {Text(json)}));
        std::string formatted = Read(*Call("json_format", {Text(json)}));
        if (!type.empty()) MustParse(formatted);
        (void)Read(*Call("json_extract_path", {Text(json), Text(path), Text(delimiter)}));
        MustParse(Read(*Call("json_insert", {Text(json), Text(path), Text("[1,\"x\"]"), Text(delimiter)})));
        MustParse(Read(*Call("json_set", {Text(json), Text(path), Text(path), smart_ptr<I_ENode>(new ENode_Int(data[1] & 1)),
                                          Text(delimiter)})));
        MustParse(Read(*Call("json_build_object", {Text(path), Text(json)})));
        MustParse(Read(*Call("json_build_array", {Text(json), Text(path)})));
        smart_ptr<I_ENode> array = Call("json_to_array", {Text(json)});
        (void)Read(*array);
        MustParse(Read(*Call("array_to_json", {array})));
    } catch (xException const&) {
    }
    return 0;
}

}  // namespace orx::fuzz
