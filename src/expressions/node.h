// Node: the reference-counted base of every tree node (expression,
// statement, clause, plan and EXPLAIN nodes). It gives I_Node its defaults:
// a placeholder dump line, no copy, and an Add that ignores its text.
//
// Copying a tree that shares a subtree between several parents keeps the
// sharing through the node registry (zshared/containers/node_registry.h): a copy
// constructor asks the registry for each child before copying it.
#pragma once

#include "expressions/i_node.h"
#include "zshared/system/i_unknown.h"
#include "zshared/strings/string.h"

namespace orx {

class Node : public I_Node {
public:
    Node() = default;
    // A copy starts with a reference count of 0.
    Node(Node const&) : I_Unknown(), I_Node() {}
    Node& operator=(Node const&) = delete;
    ~Node() override = default;

    std::uint32_t AddRef() const override { return mNodeRefCount.Increment(); }
    std::uint32_t Release() const override {
        std::uint32_t n = mNodeRefCount.Decrement();
        if (n == 0) delete this;
        return n;
    }
    void* QueryInterface(unsigned int iid) const override;

    // Writes the line "Dummy Node (ops?)".
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override { return nullptr; }
    virtual void Add(String const& text);

private:
    RefCount mNodeRefCount;
};

}  // namespace orx
