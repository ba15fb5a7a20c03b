// print_array: node dumps in order, a marker line for each null item, and no
// reference left behind, also when a dump throws.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "expressions/i_node.h"
#include "values/print_array.h"
#include "zshared/streams/memory_stream.h"

namespace orx {
namespace {

// The common base of the test items; only Node answers the node interface.
class Item : public virtual I_Unknown {
public:
    // Gives the tests each object's reference count, so they can tell whether print_array kept a
    // reference.
    virtual std::uint32_t refs() const = 0;
};

class Node final : public Item, public I_Node {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit Node(std::string text, bool throws = false) : mText(std::move(text)), mThrows(throws) {}
    // Hands back a plain pointer and adds no reference, so a caller must take its own if it keeps
    // the object.
    void* QueryInterface(unsigned int iid) const override {
        auto* self = const_cast<Node*>(this);
        if (iid == IID_I_Node) return static_cast<I_Node*>(self);
        if (iid == 1) return static_cast<I_Unknown*>(self);
        return nullptr;
    }
    void Dump(I_OStream& stream) override {
        // Throws before the first write, so a failing item leaves no partial line in the stream.
        if (mThrows) throw std::runtime_error("dump failed");
        stream.WriteIndent();
        stream.put(mText.c_str(), -1);
        stream.put('\n');
    }
    smart_ptr<I_Node> Clone() override { return nullptr; }
    std::uint32_t refs() const override { return mRefCount.get(); }

private:
    std::string mText;
    bool mThrows;
};

class NotANode final : public Item {
    ORX_IMPLEMENT_REFCOUNT
public:
    // Answers null to every query: a non-null item that has no node interface, for which
    // print_array is expected to write neither a dump nor the marker.
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::uint32_t refs() const override { return mRefCount.get(); }
};

using Items = ArrayOfSmartPtrs<smart_ptr<Item>>;

std::string Text(Memory_Stream const& s) {
    // Built from pointer and size, so the stream's bytes need no terminating zero.
    return std::string(reinterpret_cast<char const*>(s.get_Data()), s.get_Bytes().size());
}

TEST(PrintArray, EmptyArrayWritesNothing) {
    smart_ptr<Memory_Stream> out(new Memory_Stream);
    Items items(10, kOwnItems);
    print_array(*out, items);
    EXPECT_EQ(out->get_ByteSize(), 0u);
}

TEST(PrintArray, WritesDumpsInOrderWithAMarkerForNullItems) {
    smart_ptr<Item> first(new Node("first"));
    smart_ptr<Item> other(new NotANode);
    smart_ptr<Item> second(new Node("second"));
    Items items(10, kOwnItems);
    items.AddItem(first);
    items.AddItem(nullptr);
    items.AddItem(other);
    items.AddItem(second);

    smart_ptr<Memory_Stream> out(new Memory_Stream);
    // One indent level puts a tab before each dump through WriteIndent; the marker line is
    // expected without it.
    out->IndentRight();
    print_array(*out, items);
    EXPECT_EQ(Text(*out),
              "\tfirst\n"
              "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n"
              "\tsecond\n");
    // One reference is the local pointer's and one the array's; a count of 3 would mean
    // print_array kept one.
    EXPECT_EQ(first->refs(), 2u);
    EXPECT_EQ(other->refs(), 2u);
    EXPECT_EQ(second->refs(), 2u);
}

TEST(PrintArray, ThrowingDumpPassesThroughAndGivesReferencesBack) {
    smart_ptr<Item> good(new Node("good"));
    smart_ptr<Item> bad(new Node("bad", true));
    Items items(2, kOwnItems);
    items.AddItem(good);
    items.AddItem(bad);
    smart_ptr<Memory_Stream> out(new Memory_Stream);
    EXPECT_THROW(print_array(*out, items), std::runtime_error);
    // Output written before the exception stays in the stream.
    EXPECT_EQ(Text(*out), "good\n");
    EXPECT_EQ(good->refs(), 2u);
    // The throwing item matters most here: its reference must be given back while the exception
    // unwinds.
    EXPECT_EQ(bad->refs(), 2u);
}

}  // namespace
}  // namespace orx
