// Helpers of the expression tests: dumps as text, the text of a node, the
// exception a call throws with its arguments.
#pragma once

#include <functional>
#include <string>

#include "expressions/enode.h"
#include "expressions/i_node.h"
#include "zshared/errors/exception.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"
#include "zshared/streams/string_stream.h"
#include "values/array_forms.h"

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

namespace orx::test {

// A leaf whose value a test sets, that counts how often it was read.
class Probe : public ENode {
public:
    explicit Probe(std::uint32_t resultType = kInt, long long value = 0, bool isNull = false)
        : ENode(9), value(value), text(), null(isNull) {
        mResultType = resultType;
    }
    long long llong_val(RecID) override { return ++reads, mIsNull = null, null ? 0 : value; }
    int long_val(RecID id) override { return static_cast<int>(llong_val(id)); }
    double double_val(RecID) override { return ++reads, mIsNull = null, null ? 0.0 : dbl; }
    char16_t* str_val(RecID, char16_t* buffer, int length) override {
        ++reads;
        mIsNull = null;
        return CopyTextToBuffer(text.c_str(), null ? 0 : static_cast<std::uint32_t>(text.length()), buffer, length);
    }
    std::unique_ptr<String> str_val(RecID, int limit) override {
        ++reads;
        mIsNull = null;
        if (null) return nullptr;
        String t = text;
        if (limit >= 0 && t.length() > limit) t.truncate(limit);
        return std::make_unique<String>(t);
    }
    std::uint32_t setup_length_type() override { return mLengthType = perRecord ? 2 : 1; }
    std::uint32_t define_length(RecID) override { return length; }

    long long value;
    double dbl = 0;
    String text;
    bool null;
    int reads = 0;
    std::uint32_t length = 0;
    bool perRecord = false;
};

template <class... T>
smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> ArgList(T... nodes) {
    smart_ptr<ArrayOfSmartPtrs<smart_ptr<I_ENode>>> list(new ArrayOfSmartPtrs<smart_ptr<I_ENode>>(10, kOwnItems));
    (list->AddItem(smart_ptr<I_ENode>(nodes)), ...);
    return list;
}

}  // namespace orx::test
