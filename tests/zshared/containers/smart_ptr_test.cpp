// Reference counting rules of smart_ptr and the ownership rules of MemPtr.
#include <gtest/gtest.h>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/mem_ptr.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {
namespace {

// Number of Counted objects alive. The tests compare it with exact values, so each must leave it
// at 0 for those that follow.
int gLive = 0;

class Counted : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
    Counted() { ++gLive; }
    ~Counted() override { --gLive; }
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::uint32_t count() const { return mRefCount.get(); }
};

TEST(SmartPtr, SelfAssignmentKeepsObjectAlive) {
    smart_ptr<Counted> p(new Counted);
    // The pointer holds the only reference. If assignment released it before adding the new one,
    // the object would be gone before it could be taken again.
    p = p;
    EXPECT_EQ(p->count(), 1u);
    p = p.get();
    EXPECT_EQ(p->count(), 1u);
    EXPECT_EQ(gLive, 1);
    p = nullptr;
    EXPECT_EQ(gLive, 0);
    EXPECT_EQ(p.get(), nullptr);
}

TEST(SmartPtr, MoveBehavesAsCopy) {
    smart_ptr<Counted> a(new Counted);
    // The source of a move keeps its pointer and its reference, so code must not expect it to be
    // null afterwards. Three holders remain at the end.
    smart_ptr<Counted> b(std::move(a));
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(b->count(), 2u);
    smart_ptr<Counted> c;
    c = std::move(b);
    EXPECT_EQ(c->count(), 3u);
}

TEST(SmartPtr, ConvertsDerivedToBase) {
    smart_ptr<Counted> d(new Counted);
    smart_ptr<I_Unknown const> base = d;
    EXPECT_EQ(d->count(), 2u);
}

TEST(MemPtr, AllocateZeroesAndZeroFrees) {
    MemPtr<unsigned int> m;
    m.Allocate(4);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(m[i], 0u);
    m.Allocate(0);
    EXPECT_EQ(m.get(), nullptr);
    EXPECT_EQ(m.count(), 0u);
}

TEST(MemPtr, GrowNeverShrinksAndKeepsOldElements) {
    MemPtr<char> m;
    m.Allocate(2);
    m[0] = 'a';
    m[1] = 'b';
    // A smaller request is ignored and leaves the count at 2.
    m.Grow(1);
    EXPECT_EQ(m.count(), 2u);
    m.Grow(5);
    ASSERT_EQ(m.count(), 5u);
    EXPECT_EQ(m[0], 'a');
    EXPECT_EQ(m[1], 'b');
    EXPECT_EQ(m[4], 0);
}

TEST(MemPtr, AllocateReleasesEverySmartPointerOnce) {
    {
        MemPtr<smart_ptr<Counted>> m;
        m.Allocate(3);
        smart_ptr<Counted> shared(new Counted);
        for (unsigned i = 0; i < 3; ++i) m[i] = shared;
        EXPECT_EQ(shared->count(), 4u);
        // A new Allocate discards the old elements: their three references go, 4 - 3 = 1, and the
        // two new slots start out null.
        m.Allocate(2);
        EXPECT_EQ(shared->count(), 1u);
        EXPECT_EQ(m[0].get(), nullptr);
    }
    EXPECT_EQ(gLive, 0);
}

struct Two : I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
    void* QueryInterface(unsigned int) const override { return nullptr; }
};

TEST(InterfaceTable, AdjustsPointerAndAddsNoReference) {
    Two t;
    // Each row pairs an interface id with a byte offset, and a zero row ends the table. The offset
    // 16 is only added to the address; the result is compared and not used as an object.
    InterfaceEntry rows[] = {{7, 0}, {9, 16}, {0, 0}};
    EXPECT_EQ(InterfaceTableQueryInterface(&t, rows, 7), &t);
    EXPECT_EQ(InterfaceTableQueryInterface(&t, rows, 9), reinterpret_cast<char*>(&t) + 16);
    EXPECT_EQ(InterfaceTableQueryInterface(&t, rows, 8), nullptr);
}

}  // namespace
}  // namespace orx
