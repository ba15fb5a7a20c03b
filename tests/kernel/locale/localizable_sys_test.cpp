// The per-thread system language objects, their pool, and the hooks that
// install the string routines and language factories.
#include "kernel/locale/localizable_sys.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kernel/objects/backpointers.h"
#include "kernel/errors/exceptions.h"
#include "kernel/text/string_icu.h"
#include "kernel/locale/system_locale_name.h"
#include "zshared/strings/i_converter.h"
#include "zshared/strings/i_locale.h"
#include "zshared/strings/language_factories.h"
#include "zshared/strings/string.h"
#include "zshared/strings/string_routines.h"

namespace orx {

// A pooled item that counts its live instances.
struct PoolItem {
    // Shared by all PoolItem objects and atomic, since the pool test calls CheckOutObject from a
    // second thread as well.
    static inline std::atomic<int> sLive{0};
    PoolItem() { ++sLive; }
    // The destructor is private, so outside code can end an item only through Release; a PoolItem
    // on the stack would not compile.
    void Release() { delete this; }

private:
    ~PoolItem() { --sLive; }
};

// The specialization has to stand in namespace orx, ahead of the tests that use
// ObjectPool<PoolItem>; after a first use that instantiates the member it would be ill-formed.
template <>
PoolItem* ObjectPool<PoolItem>::MakeObject() {
    return new PoolItem();
}

namespace {

// A system object made outside the pool; it starts with one reference.
struct ReleaseObject {
    // Gives up the starting reference instead of deleting, so the object's own count decides when
    // it goes.
    void operator()(Localizable_Sys* p) const { p->Release(); }
};
using SysPtr = std::unique_ptr<Localizable_Sys, ReleaseObject>;
SysPtr NewSys() { return SysPtr(new Localizable_Sys()); }

// Copies by length, not up to the first zero, and yields a type that EXPECT_EQ compares by
// content.
std::u16string U(String const& s) {
    return std::u16string(s.c_str(), static_cast<size_t>(s.length()));
}

TEST(ObjectPool, ChecksOutTheFirstFreeObjectAndWaitsWhenFull) {
    {
        // A requested maximum of 0 is raised to 2, the smallest number this test can fill with a
        // and b.
        ObjectPool<PoolItem> pool(0);
        EXPECT_EQ(pool.get_MaxObjects(), 2u);
        PoolItem* a = pool.CheckOutObject();
        PoolItem* b = pool.CheckOutObject();
        EXPECT_NE(a, b);
        EXPECT_EQ(pool.get_InUseCount(), 2u);

        // Full: a third check-out waits for a check-in.
        auto waiter = std::async(std::launch::async, [&] { return pool.CheckOutObject(); });
        EXPECT_EQ(waiter.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
        // The check-in must come before get(), which would otherwise wait forever. The count in
        // use goes 2, 1, then 2 again as the waiter takes b, and no third object is made.
        pool.CheckInObject(b);
        EXPECT_EQ(waiter.get(), b);
        EXPECT_EQ(pool.get_ObjectCount(), 2u);

        // An object the pool does not know is ignored.
        PoolItem* stranger = new PoolItem();
        pool.CheckInObject(stranger);
        EXPECT_EQ(pool.get_InUseCount(), 2u);
        // The pool did not adopt the stranger, so the test has to release it; otherwise the live
        // count below would stay at 1.
        stranger->Release();
    }
    // Checked after the pool's scope ends: a and b were still checked out, and the pool's
    // destructor has to release them all the same.
    EXPECT_EQ(PoolItem::sLive.load(), 0);
}

TEST(ObjectPool, OneCheckOutMarksExactlyOneOfThreeFreeObjects) {
    ObjectPool<PoolItem> pool(10);
    PoolItem* items[3];
    // The loop variable is a reference to the pointer, so the array itself is filled.
    for (auto*& p : items) p = pool.CheckOutObject();
    for (auto* p : items) pool.CheckInObject(p);
    EXPECT_EQ(pool.get_InUseCount(), 0u);
    // With three free objects the first one made is handed out again. One in use and three in
    // total show that the call neither marked the others nor created a fourth.
    EXPECT_EQ(pool.CheckOutObject(), items[0]);
    EXPECT_EQ(pool.get_InUseCount(), 1u);
    EXPECT_EQ(pool.get_ObjectCount(), 3u);
}

TEST(LocalizableSys, EachLiveThreadHasItsOwnAndEndedThreadsGiveTheirsBack) {
    // The raw pointers from this lambda are only compared, never dereferenced, so it does not
    // matter that a thread may have ended by then.
    auto objectOf = [] { return GetLocalizableSys().get(); };
    I_Localizable* mine = objectOf();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(objectOf(), mine);
    // Objects left free by earlier threads are held aside, so that the
    // threads below see only each other's.
    auto* pool = ObjectPool<I_Localizable>::GetObjectPool(UINT64_MAX);
    std::vector<I_Localizable*> spare;
    // While fewer are in use than exist, a free object is there, so the check-out neither creates
    // one nor waits. With 3 objects and 1 in use, the loop runs twice.
    while (pool->get_InUseCount() < pool->get_ObjectCount())
        spare.push_back(pool->CheckOutObject());

    // The got promises carry each thread's pointer out; the release promises keep both threads
    // alive meanwhile. If A could end before B asked, B might receive A's object and the
    // inequality below would fail.
    std::promise<I_Localizable*> gotA, gotB;
    std::promise<void> releaseA, releaseB;
    std::thread a([&] {
        gotA.set_value(objectOf());
        releaseA.get_future().wait();
    });
    std::thread b([&] {
        gotB.set_value(objectOf());
        releaseB.get_future().wait();
    });
    I_Localizable* objA = gotA.get_future().get();
    I_Localizable* objB = gotB.get_future().get();
    EXPECT_NE(objA, objB);
    EXPECT_NE(objA, mine);
    EXPECT_NE(objB, mine);

    // A ends without releasing explicitly; its object goes back at exit.
    releaseA.set_value();
    // The join has to precede thread c: A's object is back in the pool only once the thread's exit
    // work is done.
    a.join();
    I_Localizable* objC = nullptr;
    std::thread c([&] { objC = objectOf(); });
    c.join();
    // B still holds its object and the spares are checked out, so A's is the only free one that c
    // can get.
    EXPECT_EQ(objC, objA);

    releaseB.set_value();
    b.join();
    // Without this the spares would stay marked as in use for the rest of the process.
    for (I_Localizable* p : spare) pool->CheckInObject(p);
}

TEST(LocalizableSys, AnExplicitReleaseChecksTheObjectIn) {
    I_Localizable* first = GetLocalizableSys().get();
    // Empties this thread's slot, so the next GetLocalizableSys has to go to the pool again;
    // getting the same pointer shows that the object was kept there.
    ReleaseLocalizableSys();
    EXPECT_EQ(tlsSysLocalizable.get(), nullptr);
    EXPECT_EQ(GetLocalizableSys().get(), first);
}

TEST(LocalizableSys, HoldsTheSystemDefaults) {
    smart_ptr<I_Localizable> sys = GetLocalizableSys();
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->QueryInterface(IID_I_Localizable), static_cast<void*>(sys.get()));
    EXPECT_EQ(sys->QueryInterface(1005), nullptr);
    EXPECT_EQ(sys->get_LocaleName().toUtf8(), GetSystemLocaleName());
    EXPECT_NE(sys->get_Collator(), nullptr);
    EXPECT_NE(sys->get_IOConverter(), nullptr);
    // A null converter means that text is kept as UTF-16 without conversion, which is why the
    // encoding name below is still reported.
    EXPECT_EQ(sys->get_StorageConverter(), nullptr);
    EXPECT_EQ(U(sys->get_StorageEncoding()), u"UTF-16");
    EXPECT_TRUE(sys->get_HasOwnSettings());
    EXPECT_TRUE(sys->get_HasOwnCollationAttribute(UCOL_STRENGTH));
    EXPECT_FALSE(sys->get_NeedSwap());
}

TEST(Localizable_Sys_Imp, LocaleChangeKeepsTheCollationAttributes) {
    SysPtr owner = NewSys();
    Localizable_Sys& sys = *owner;
    // Set before the locale so that the change has something to carry over. ICU's usual strength
    // is tertiary, so reading back primary cannot be a default.
    sys.put_CollationAttribute(UCOL_STRENGTH, UCOL_PRIMARY);
    sys.put_LocaleName("de_DE");
    EXPECT_EQ(sys.get_LocaleName().toUtf8(), "de_DE");
    EXPECT_EQ(sys.get_CollationAttribute(UCOL_STRENGTH), UCOL_PRIMARY);
    I_Collator* coll = sys.get_Collator();
    sys.put_LocaleName("de_DE");
    // Naming the current locale again must not rebuild the collator, or pointers such as coll
    // would go stale.
    EXPECT_EQ(sys.get_Collator(), coll);
    // An empty name on a system object goes back to the system locale.
    sys.put_LocaleName("");
    EXPECT_EQ(sys.get_LocaleName().toUtf8(), GetSystemLocaleName());
}

TEST(Localizable_Sys_Imp, EncodingSetters) {
    SysPtr owner = NewSys();
    Localizable_Sys& sys = *owner;
    try {
        sys.put_StorageEncoding("no-such-encoding");
        FAIL() << "an unknown encoding was accepted";
    } catch (xFeatureError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0xA000u);
        EXPECT_EQ(std::u16string(e.get_Arg(0)), u"Storage encoding no-such-encoding");
    }
    // A refused name leaves the earlier state: still no storage converter here, and still the
    // initial I/O converter below.
    EXPECT_EQ(sys.get_StorageConverter(), nullptr);
    EXPECT_THROW(sys.put_IOEncoding("no-such-encoding"), xFeatureError);
    EXPECT_NE(sys.get_IOConverter(), nullptr);

    // Switching between two single-byte code pages takes effect.
    sys.put_StorageEncoding("ISO-8859-1");
    I_Converter* latin = sys.get_StorageConverter();
    ASSERT_NE(latin, nullptr);
    sys.put_StorageEncoding("windows-1251");
    ASSERT_NE(sys.get_StorageConverter(), nullptr);
    char out[4];
    int err = 0;
    // U+0416 has no place in ISO-8859-1, so the byte 0xC6 can come only from the new converter.
    int n = sys.get_StorageConverter()->fromUChars(out, 4, u"\u0416", 1, &err);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(static_cast<unsigned char>(out[0]), 0xC6u);  // Cyrillic Zhe in windows-1251
    // The same encoding again changes nothing.
    I_Converter* cyr = sys.get_StorageConverter();
    sys.put_StorageEncoding("windows-1251");
    EXPECT_EQ(sys.get_StorageConverter(), cyr);

    // The alias is recognized as native UTF-16, and the windows-1251 converter is dropped for
    // null.
    sys.put_StorageEncoding("utf16");
    EXPECT_EQ(sys.get_StorageConverter(), nullptr);
    sys.put_IOEncoding("UTF-16");
    EXPECT_EQ(sys.get_IOConverter(), nullptr);
    EXPECT_EQ(U(sys.get_IOEncoding()), u"UTF-16");
}

TEST(Localizable_Sys_Imp, ConversionsReturnThePositionAfterTheText) {
    SysPtr owner = NewSys();
    Localizable_Sys& sys = *owner;
    sys.put_IOEncoding("ISO-8859-1");
    char16_t units[8];
    char16_t* end = sys.ConvertToUnicode("caf\xE9", 4, units, 8);
    EXPECT_EQ(end, units + 4);
    // Building the string from a bare pointer relies on the zero written at units[4], after the
    // four converted units.
    EXPECT_EQ(std::u16string(units), u"caf\u00E9");

    // Too small: the buffer's end, without a terminating zero.
    units[2] = u'#';
    end = sys.ConvertToUnicode("caf\xE9", 4, units, 2);
    EXPECT_EQ(end, units + 2);
    EXPECT_EQ(units[2], u'#');

    char bytes[8];
    char* bend = sys.ConvertFromUnicode(u"caf\u00E9", 4, bytes, 8);
    EXPECT_EQ(bend, bytes + 4);
    EXPECT_STREQ(bytes, "caf\xE9");
}

TEST(Localizable_Sys_Imp, ChildrenAreRegisteredByPointer) {
    SysPtr owner = NewSys();
    Localizable_Sys& sys = *owner;
    SysPtr childOwner = NewSys();
    Localizable_Sys& child = *childOwner;
    sys.AddLocalizable(&child);
    EXPECT_EQ(sys.get_ChildCount(), 1u);
    sys.RemoveLocalizable(&child);
    // The second removal finds nothing and must be harmless; the count stays 0 instead of wrapping
    // round.
    sys.RemoveLocalizable(&child);
    EXPECT_EQ(sys.get_ChildCount(), 0u);
}

TEST(InitBackpointers, InstallsTheFactoryAndTheRoutines) {
    // Must come first, because the string calls below depend on the routines it installs.
    InitBackpointers();
    EXPECT_EQ(String::sFactory, GetStringFactoryICU());
    EXPECT_NE(internal::pGetLocalizableSys, nullptr);
    EXPECT_NE(internal::pCreateLocale, nullptr);

    EXPECT_EQ(zu_strlen(u"hello"), 5);
    EXPECT_EQ(zu_strcmp(u"abc", "abc"), 0);
    EXPECT_LT(zu_strcmp("abc", u"abd"), 0);
    EXPECT_EQ(zu_stricmp(u"HeLLo", u"hello"), 0);
    EXPECT_EQ(zu_stricmp(u"HeLLo", "hellO"), 0);
    // The strings differ only at index 3, outside the three characters compared.
    EXPECT_EQ(zu_strncmp(u"abcX", "abcY", 3), 0);
    EXPECT_EQ(zu_toupper(u'a'), u'A');
    EXPECT_EQ(zu_toupper(u'1'), u'1');
    EXPECT_TRUE(zu_isalpha(U'\u00E9'));
    EXPECT_TRUE(zu_isdigit('7'));
    EXPECT_TRUE(zu_isspace(' '));
    char16_t const text[] = u"a/b/c";
    EXPECT_EQ(zu_strchr(text, u'/'), text + 1);
    EXPECT_EQ(zu_strrchr(text, u'/'), text + 3);

    // Collation with no collator uses the system one: a before B.
    EXPECT_LT(zu_strcoll(u"a", -1, u"B", -1), 0);
    // The plain comparison goes by code unit, 0x61 against 0x42, so the order is the reverse of
    // the collated one.
    EXPECT_GT(zu_strcmp(u"a", u"B"), 0);
    EXPECT_LT(zu_strcoll(String("a"), String("B")), 0);

    // Invariant-character copies: a null source writes nothing at all.
    char bytes[8] = "#######";
    zu_u2a(nullptr, bytes, 3, true);
    EXPECT_STREQ(bytes, "#######");
    // With true a zero follows the three characters, at bytes[3]. The call below passes false, so
    // just two units change and the old # marks remain.
    zu_u2a(u"abc", bytes, 3, true);
    EXPECT_STREQ(bytes, "abc");
    char16_t units[8] = u"#######";
    zu_a2u("xyz", units, 2, false);
    EXPECT_EQ(std::u16string(units), u"xy#####");

    // Default code page: -1 converts to the zero; too small a buffer gives
    // the full needed length.
    char cp[16];
    EXPECT_EQ(FromUnicodeToDefaultCP(u"hello", -1, cp, 16), 5);
    EXPECT_EQ(std::string(cp, 5), "hello");
    // A result above the capacity, here 5 against 2, is how a caller learns that the text did not
    // fit.
    EXPECT_EQ(FromUnicodeToDefaultCP(u"hello", -1, cp, 2), 5);
    EXPECT_EQ(FromDefaultCPToUnicode("hello", -1, units, 8), 5);

    int markLen = 0, err = 0;
    // Three signature bytes and four letters make the length 7. The t also ends the last hex
    // escape; a letter from a to f there would be read as part of it.
    char const bom[] = "\xEF\xBB\xBFtext";
    char const* name = zu_detectUnicodeSignature(bom, 7, &markLen, &err);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "UTF-8");
    EXPECT_EQ(markLen, 3);
    EXPECT_EQ(zu_detectUnicodeSignature("text", 4, &markLen, &err), nullptr);

    // Calling again writes the same values.
    auto strlenBefore = pzu_strlen;
    InitBackpointersKernel();
    EXPECT_EQ(pzu_strlen, strlenBefore);
}

}  // namespace
}  // namespace orx
