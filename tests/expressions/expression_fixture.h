// Helpers of the expression tests: dumps as text, the text of a node, the
// exception a call throws with its arguments.
#pragma once

#include <functional>
#include <string>

#include "expressions/enode.h"
#include "expressions/i_node.h"
#include "zshared/exception.h"
#include "zshared/smart_ptr.h"
#include "zshared/string.h"
#include "zshared/string_stream.h"

namespace orx::test {

// The dump of a node, tabs for indentation.
inline std::string DumpOf(I_Node& node) {
    smart_ptr<String_Stream> stream(new String_Stream);
    node.Dump(*stream);
    return stream->get_String().toUtf8();
}

inline std::string DumpOf(smart_ptr<I_ENode> const& node) {
    auto* n = static_cast<I_Node*>(node->QueryInterface(IID_I_Node));
    return n ? DumpOf(*n) : std::string();
}

// The String form of the node's text (no limit), "<null>" for none.
inline std::string TextOf(I_ENode& node, int limit = -1) {
    std::unique_ptr<String> text = node.str_val(0, limit);
    return text ? text->toUtf8() : std::string("<null>");
}

struct Thrown {
    std::uint32_t code = 0;
    std::string args[4];
};

// The code and the arguments of the xException f throws (code 0 for none).
inline Thrown ThrownBy(std::function<void()> const& f) {
    Thrown t;
    try {
        f();
    } catch (xException const& e) {
        t.code = e.get_ErrorCode();
        for (int i = 0; i < 4; ++i)
            if (char16_t const* a = e.get_Arg(i)) t.args[i] = String(a).toUtf8();
    }
    return t;
}

template <class T>
smart_ptr<I_ENode> Node(T* node) {
    return smart_ptr<I_ENode>(node);
}

}  // namespace orx::test
