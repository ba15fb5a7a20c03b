// Arrays: growth, positions, and above all who disposes of what, in every
// ownership mode and item kind.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "values/array_forms.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {
namespace {

// A plain object that counts its live instances.
struct Tracked {
    // A running balance of constructions and destructions: an object deleted twice would push it
    // below the expected number just as a leak leaves it above.
    static inline int sLive = 0;
    explicit Tracked(int v = 0) : value(v) { ++sLive; }
    ~Tracked() { --sLive; }
    int value;
};

// A reference-counted object that counts its live instances.
class Shared : public I_Unknown {
    ORX_IMPLEMENT_REFCOUNT
public:
    static inline int sLive = 0;
    Shared() { ++sLive; }
    ~Shared() override { --sLive; }
    void* QueryInterface(unsigned int) const override { return nullptr; }
    std::uint32_t refs() const { return mRefCount.get(); }
};

using SharedPtr = smart_ptr<Shared>;
using Ptrs = ArrayOfPtrs<Tracked*>;
using Smarts = ArrayOfSmartPtrs<SharedPtr>;

// The checks sit in TearDown because the arrays are locals of the test body and are gone by then,
// so what their destructors did is included in the counts.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        Tracked::sLive = 0;
        Shared::sLive = 0;
    }
    void TearDown() override {
        EXPECT_EQ(Tracked::sLive, 0) << "a plain object leaked";
        EXPECT_EQ(Shared::sLive, 0) << "a shared object leaked";
    }

    // Five live objects, values 1..5, each also kept in `out` so that the
    // test can clean up what the array leaves alone.
    static void FillPtrs(Ptrs& a, std::vector<Tracked*>& out) {
        for (int i = 1; i <= 5; ++i) {
            out.push_back(new Tracked(i));
            a.AddItem(out.back());
        }
    }
    // Every object ends up with two references, one in out and one in the array. A later count of
    // 1 therefore means that the array has let go of it.
    static void FillSmarts(Smarts& a, std::vector<SharedPtr>& out) {
        for (int i = 0; i < 5; ++i) {
            out.push_back(SharedPtr(new Shared));
            a.AddItem(out.back());
        }
    }
};

// Growth happens when an item finds the array full. From 0 the first item brings the capacity to
// 10, item 11 to 20, item 21 to 40 and item 41 to 80; seen[k] holds the capacity after item k + 1.
// An array given a capacity doubles from that: 3, then 6 for the fourth item, then 12 for the
// seventh.
TEST_F(ArrayTest, GrowsByTenThenDoubles) {
    ArrayOfSimples<int> a(0, kNotOwnItems);
    EXPECT_EQ(a.get_Capacity(), 0u);
    std::vector<std::pair<int, std::uint32_t>> seen;
    for (int i = 1; i <= 41; ++i) {
        a.AddItem(i);
        seen.emplace_back(i, a.get_Capacity());
    }
    EXPECT_EQ(seen[0].second, 10u);
    EXPECT_EQ(seen[9].second, 10u);
    EXPECT_EQ(seen[10].second, 20u);
    EXPECT_EQ(seen[20].second, 40u);
    EXPECT_EQ(seen[40].second, 80u);
    for (std::uint32_t i = 1; i <= 41; ++i) EXPECT_EQ(a.get_ItemAt(i), static_cast<int>(i));

    ArrayOfSimples<int> b(3, kNotOwnItems);
    for (int i = 0; i < 3; ++i) b.AddItem(i);
    EXPECT_EQ(b.get_Capacity(), 3u);
    b.AddItem(3);
    EXPECT_EQ(b.get_Capacity(), 6u);
    b.InsertAfterAt(9, 0);
    b.InsertAfterAt(9, 0);
    b.InsertAfterAt(9, 0);
    EXPECT_EQ(b.get_Capacity(), 12u);
}

// The new item goes behind the given position, so 0 puts it in front, and a position past the end
// appends instead of leaving a gap. The array starts full with three items, so every case has to
// grow and shift in one call.
TEST_F(ArrayTest, InsertAfterAtPositions) {
    struct Case {
        std::uint32_t position;
        std::vector<int> expected;
    };
    Case const cases[] = {
        {0, {9, 1, 2, 3}},
        {1, {1, 9, 2, 3}},
        {2, {1, 2, 9, 3}},
        {3, {1, 2, 3, 9}},
        {100, {1, 2, 3, 9}},
    };
    for (Case const& c : cases) {
        ArrayOfSimples<int> a(3, kNotOwnItems);
        for (int i = 1; i <= 3; ++i) a.AddItem(i);
        a.InsertAfterAt(9, c.position);
        std::vector<int> got;
        for (std::uint32_t i = 1; i <= a.get_Count(); ++i) got.push_back(a.get_ItemAt(i));
        EXPECT_EQ(got, c.expected) << "position " << c.position;
    }
    ArrayOfSimples<int> empty(0, kNotOwnItems);
    empty.InsertAfterAt(5, 7);
    ASSERT_EQ(empty.get_Count(), 1u);
    EXPECT_EQ(empty.get_ItemAt(1), 5);
}

// Positions start at 1, which leaves 0 free as FindIndex's answer for "not found". Removing at 0
// or past the end, or removing a value that is not there, changes nothing. After the first 4 is
// taken out of {4, 7, 4, 8}, the rest is {7, 4, 8}, so the other 4 is found at 2.
TEST_F(ArrayTest, RemoveAndFindOnPlainValues) {
    ArrayOfSimples<int> a(10, kNotOwnItems);
    EXPECT_EQ(a.FindIndex(1), 0u);
    for (int v : {4, 7, 4, 8}) a.AddItem(v);
    a.RemoveItemAt(0, false);
    a.RemoveItemAt(5, false);
    EXPECT_EQ(a.get_Count(), 4u);
    a.RemoveItem(99, false);
    EXPECT_EQ(a.get_Count(), 4u);
    EXPECT_EQ(a.FindIndex(4), 1u);
    a.RemoveItem(4, false);  // first occurrence only
    ASSERT_EQ(a.get_Count(), 3u);
    EXPECT_EQ(a.get_ItemAt(1), 7);
    EXPECT_EQ(a.FindIndex(4), 2u);
    EXPECT_TRUE(a.Include(8));
    EXPECT_FALSE(a.Include(5));
}

TEST_F(ArrayTest, ClassItemsCompareByValue) {
    ArrayOfClasses<std::string> a(10, kNotOwnItems);
    a.AddItem("alpha");
    a.AddItem("beta");
    std::string probe = "beta";  // another object with the same text
    EXPECT_EQ(a.FindIndex(probe), 2u);
    a.RemoveItemAt(1, false);
    EXPECT_EQ(a.get_ItemAt(1), "beta");
    // The copy holds strings of its own, so writing through the reference that get_ItemAt returns
    // changes a and not the copy.
    ArrayOfClasses<std::string> copy(a);
    EXPECT_EQ(copy.get_ItemAt(1), "beta");
    a.get_ItemAt(1) = "gamma";
    EXPECT_EQ(copy.get_ItemAt(1), "beta");
}

// The match is by text and case counts. The list goes from {id, name} to {first, id, name} and,
// after the removal, {first, name}; shrinking the capacity to 1 then has to carry the string over
// intact.
TEST_F(ArrayTest, StringItemsAreFoundByText) {
    ArrayOfClasses<String> a(10, kNotOwnItems);
    a.AddItem(String(u"id"));
    a.AddItem(String(u"name"));
    EXPECT_EQ(a.FindIndex(String::fromUtf8("name")), 2u);
    EXPECT_EQ(a.FindIndex(String(u"Name")), 0u);
    a.InsertAfterAt(String(u"first"), 0);
    a.RemoveItem(String(u"id"), false);
    ASSERT_EQ(a.get_Count(), 2u);
    EXPECT_EQ(a.get_ItemAt(1), String(u"first"));
    EXPECT_EQ(a.get_ItemAt(2), String(u"name"));
    a.Resize(1);
    EXPECT_EQ(a.get_ItemAt(1), String(u"first"));
}

// An object is deleted on removal only if the array owns its items and the caller did not ask to
// keep it. In every case the later items move down, so position 2 then holds the object with value
// 3.
TEST_F(ArrayTest, RemoveItemAtOnPointersHonoursOwnershipAndKeep) {
    struct Case {
        Ownership ownership;
        bool keep;
        bool deleted;
    };
    Case const cases[] = {
        {kOwnItems, false, true},
        {kOwnItems, true, false},
        {kNotOwnItems, false, false},
        {kNotOwnItems, true, false},
        {static_cast<Ownership>(7), false, true},  // any non-zero mode owns
    };
    for (Case const& c : cases) {
        std::vector<Tracked*> objects;
        {
            Ptrs a(10, c.ownership);
            FillPtrs(a, objects);
            a.RemoveItemAt(2, c.keep);
            EXPECT_EQ(Tracked::sLive, c.deleted ? 4 : 5);
            ASSERT_EQ(a.get_Count(), 4u);
            EXPECT_EQ(a.get_ItemAt(2)->value, 3);
            // With a non-owning array the test deletes all five, the removed one included. The
            // array still holds four of the pointers at this moment, which is fine because its
            // destructor does not touch them.
            if (c.ownership == kNotOwnItems) {
                for (Tracked* t : objects) delete t;
            } else if (c.keep) {
                delete objects[1];  // the caller took it over
            }
        }
        EXPECT_EQ(Tracked::sLive, 0);
    }
}

TEST_F(ArrayTest, RemoveItemAtOnSmartPtrsDropsExactlyOneReference) {
    for (Ownership o : {kOwnItems, kNotOwnItems}) {
        for (bool keep : {false, true}) {
            // First, middle and last position, because the items behind the gap are moved down one
            // by one. After removing at 1 or 3, a copy of the last pointer left in the vacated
            // slot would give objects[4] three references instead of two.
            for (std::uint32_t index : {1u, 3u, 5u}) {
                std::vector<SharedPtr> objects;
                Smarts a(10, o);
                FillSmarts(a, objects);
                for (auto& p : objects) ASSERT_EQ(p->refs(), 2u);
                a.RemoveItemAt(index, keep);
                for (std::uint32_t i = 0; i < 5; ++i)
                    EXPECT_EQ(objects[i]->refs(), i + 1 == index ? 1u : 2u)
                        << "own " << o << " keep " << keep << " index " << index;
            }
        }
    }
}

TEST_F(ArrayTest, ResizeDisposesOfWhatNoLongerFits) {
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kOwnItems);
        FillPtrs(a, objects);
        // Items past the new capacity are disposed of, so shrinking to 2 deletes objects 3 to 5 in
        // an owning array. Shrinking to 0 also gives up the storage, and the next item starts the
        // growth again at 10.
        a.Resize(2);
        EXPECT_EQ(a.get_Count(), 2u);
        EXPECT_EQ(a.get_Capacity(), 2u);
        EXPECT_EQ(Tracked::sLive, 2);
        EXPECT_EQ(a.get_ItemAt(2)->value, 2);
        a.Resize(0);
        EXPECT_EQ(Tracked::sLive, 0);
        EXPECT_EQ(a.get_Count(), 0u);
        EXPECT_EQ(a.get_Capacity(), 0u);
        a.AddItem(new Tracked(1));  // usable again
        EXPECT_EQ(a.get_Capacity(), 10u);
    }
    for (Ownership o : {kOwnItems, kNotOwnItems}) {
        std::vector<SharedPtr> objects;
        Smarts a(10, o);
        FillSmarts(a, objects);
        // Smart pointers give up their references here in both ownership modes, because the slots
        // that held them no longer exist.
        a.Resize(2);
        EXPECT_EQ(objects[0]->refs(), 2u);
        EXPECT_EQ(objects[1]->refs(), 2u);
        for (int i = 2; i < 5; ++i) EXPECT_EQ(objects[i]->refs(), 1u);
        a.Resize(8);  // growing keeps every item
        EXPECT_EQ(a.get_Count(), 2u);
        EXPECT_EQ(a.get_ItemAt(2), objects[1]);
    }
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kNotOwnItems);
        FillPtrs(a, objects);
        // A non-owning array merely forgets the plain pointers that no longer fit; all five
        // objects stay alive and are left to the test.
        a.Resize(1);
        EXPECT_EQ(Tracked::sLive, 5);
        for (Tracked* t : objects) delete t;
    }
}

TEST_F(ArrayTest, SetItemsCount) {
    {
        ArrayOfSimples<int> a(2, kNotOwnItems);
        a.AddItem(5);
        // Raising the count past the capacity makes room for exactly the count asked for, 7, and
        // not a doubled size. The existing item stays and the new ones read as 0.
        a.SetItemsCount(7);
        EXPECT_EQ(a.get_Capacity(), 7u);
        EXPECT_EQ(a.get_Count(), 7u);
        EXPECT_EQ(a.get_ItemAt(1), 5);
        for (std::uint32_t i = 2; i <= 7; ++i) EXPECT_EQ(a.get_ItemAt(i), 0);
    }
    {
        std::vector<SharedPtr> objects;
        Smarts a(10, kOwnItems);
        for (int i = 0; i < 3; ++i) {
            objects.push_back(SharedPtr(new Shared));
            a.AddItem(objects.back());
        }
        a.SetItemsCount(1);
        EXPECT_EQ(objects[0]->refs(), 2u);
        EXPECT_EQ(objects[1]->refs(), 1u);
        EXPECT_EQ(objects[2]->refs(), 1u);
    }
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kOwnItems);
        FillPtrs(a, objects);
        // Unlike Resize, lowering the count leaves the capacity as it was, while the owned items
        // past the new count are still deleted.
        a.SetItemsCount(3);
        EXPECT_EQ(Tracked::sLive, 3);
        EXPECT_EQ(a.get_Capacity(), 10u);
    }
}

// A removal leaves the last item's pointer behind in the vacated slot; raising
// the count again must not turn that stale copy into a second item.
TEST_F(ArrayTest, SetItemsCountNeverExposesStaleSlots) {
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kOwnItems);
        FillPtrs(a, objects);
        a.RemoveItemAt(1, false);  // slot 5 still points at the object now in slot 4
        // The removal left four live objects. Raising the count to 5 must show an empty item in
        // the fifth slot; with the old pointer still in it, the object would be listed twice and
        // later deleted twice. Lowering to 2 then deletes items 3 and 4 and passes over the null,
        // which leaves two alive.
        a.SetItemsCount(5);
        EXPECT_EQ(a.get_ItemAt(5), nullptr);
        a.SetItemsCount(2);  // disposes of items 3..5, a null among them
        EXPECT_EQ(Tracked::sLive, 2);
        a.SetItemsCount(4);
        EXPECT_EQ(a.get_ItemAt(3), nullptr);
        EXPECT_EQ(a.get_ItemAt(4), nullptr);
    }
    EXPECT_EQ(Tracked::sLive, 0);
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kNotOwnItems);
        FillPtrs(a, objects);
        a.SetItemsCount(1);
        a.SetItemsCount(3);  // forgotten items do not come back
        EXPECT_EQ(a.get_ItemAt(2), nullptr);
        for (Tracked* t : objects) delete t;
    }
    {
        std::vector<SharedPtr> objects;
        Smarts a(10, kNotOwnItems);
        FillSmarts(a, objects);
        a.SetItemsCount(2);  // a non-owning array keeps the references in its spare slots
        EXPECT_EQ(objects[4]->refs(), 2u);
        a.SetItemsCount(5);  // ... until they are exposed again as empty items
        EXPECT_EQ(objects[4]->refs(), 1u);
        EXPECT_EQ(a.get_ItemAt(5), nullptr);
    }
}

TEST_F(ArrayTest, DisposeItemsAndDestruction) {
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kNotOwnItems);
        FillPtrs(a, objects);
        // Disposal empties the array and gives up its storage in either mode; ownership decides
        // only whether the objects are deleted along with it.
        a.DisposeItems();
        EXPECT_EQ(Tracked::sLive, 5);
        EXPECT_EQ(a.get_Count(), 0u);
        EXPECT_EQ(a.get_Capacity(), 0u);
        for (Tracked* t : objects) delete t;
    }
    {
        std::vector<Tracked*> objects;
        Ptrs a(10, kOwnItems);
        FillPtrs(a, objects);
        a.AddItem(nullptr);  // a null item is skipped
        a.DisposeItems();
        EXPECT_EQ(Tracked::sLive, 0);
    }
    {
        std::vector<Tracked*> objects;
        { Ptrs a(10, kOwnItems); FillPtrs(a, objects); }
        EXPECT_EQ(Tracked::sLive, 0);
    }
    {
        // Even a non-owning array drops its references when destroyed, since each slot is itself a
        // smart pointer. Ownership matters for plain pointers, which have nothing to release them.
        std::vector<SharedPtr> objects;
        { Smarts a(10, kNotOwnItems); FillSmarts(a, objects); }
        for (auto& p : objects) EXPECT_EQ(p->refs(), 1u);
    }
}

// A copy shares the plain pointers with its source but never owns them, even when the source does.
// Removing from the copy and shrinking it must therefore delete nothing: five objects are still
// alive afterwards, and the original deletes them when it goes.
TEST_F(ArrayTest, CopyNeverOwns) {
    std::vector<Tracked*> objects;
    Ptrs a(10, kOwnItems);
    FillPtrs(a, objects);
    {
        Ptrs copy(a);
        EXPECT_EQ(copy.get_Ownership(), kNotOwnItems);
        EXPECT_EQ(copy.get_Count(), 5u);
        EXPECT_EQ(copy.get_Capacity(), 10u);
        EXPECT_EQ(copy.get_ItemAt(3), objects[2]);
        copy.RemoveItemAt(1, false);
        copy.Resize(1);
    }
    EXPECT_EQ(Tracked::sLive, 5);

    std::vector<SharedPtr> shared;
    Smarts s(10, kOwnItems);
    FillSmarts(s, shared);
    {
        Smarts copy(s);
        // Three references each: the test's vector, the source array and the copy. The third is
        // gone again once the copy's scope ends.
        for (auto& p : shared) EXPECT_EQ(p->refs(), 3u);
    }
    for (auto& p : shared) EXPECT_EQ(p->refs(), 2u);
}

TEST_F(ArrayTest, TextBuffersAreFreedAsArrays) {
    // These pointers come from new[], so an owning array has to release them with delete[],
    // whereas Tracked objects come from plain new and need plain delete.
    ArrayOfPtrs<char16_t*> a(2, kOwnItems);
    a.AddItem(new char16_t[16]());
    a.AddItem(new char16_t[3]());
    a.RemoveItemAt(1, false);
    // The rest goes with the array; ASan reports a mismatched delete.
}

TEST_F(ArrayTest, ReferenceCountAndInterfaces) {
    auto* raw = new ArrayOfSimples<int>(0, kNotOwnItems);
    // A new array starts with a count of 0, so the first AddRef returns 1. QueryInterface does not
    // add a reference: the AddRef after the three queries returns 2. The pointer must not be used
    // after the Release that returns 0.
    EXPECT_EQ(raw->AddRef(), 1u);
    EXPECT_EQ(raw->QueryInterface(1), static_cast<I_Unknown*>(raw));
    EXPECT_EQ(raw->QueryInterface(2), nullptr);
    EXPECT_EQ(raw->QueryInterface(1451), nullptr);
    EXPECT_EQ(raw->AddRef(), 2u);
    EXPECT_EQ(raw->Release(), 1u);
    EXPECT_EQ(raw->Release(), 0u);  // deleted; ASan would see a leak otherwise

    smart_ptr<Smarts> held(new Smarts(1, kOwnItems));
    held->AddItem(SharedPtr(new Shared));
    // Dropping the only reference deletes the array, and with it the only reference to the object
    // inside.
    held = nullptr;
    EXPECT_EQ(Shared::sLive, 0);
}

// Only the reference count is thread-safe; that much must hold under load.
TEST(ArrayRefCount, IsAtomicAcrossThreads) {
    smart_ptr<ArrayOfSimples<int>> shared(new ArrayOfSimples<int>(0, kNotOwnItems));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                smart_ptr<ArrayOfSimples<int>> copy(shared);
                ASSERT_GE(copy->AddRef(), 2u);
                copy->Release();
            }
        });
    }
    for (auto& th : threads) th.join();
    // Once the threads are joined, only shared holds the array, so one more reference must make
    // exactly 2. An increment or decrement lost between threads would leave another number here.
    EXPECT_EQ(shared->AddRef(), 2u);
    shared->Release();
}

}  // namespace
}  // namespace orx
