// Indexes compare plain integer keys inline by the form their key value
// names; that order must be exactly the value's own index compares, for
// every integer class, in both byte orders and at the edges of each width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "zshared/values/field_types.h"
#include "zshared/containers/integer_key_order.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

struct Kind {
    std::uint32_t type;
    IntegerKeyOrder order;  // kAny: the class orders its keys itself
};

Kind const kKinds[] = {
    {kTypeBoolean, IntegerKeyOrder::kU8},  {kTypeByte, IntegerKeyOrder::kU8},
    {kTypeShort, IntegerKeyOrder::kI16},   {kTypeUShort, IntegerKeyOrder::kU16},
    {kTypeMedium, IntegerKeyOrder::kI32},  {kTypeUMedium, IntegerKeyOrder::kU32},
    {kTypeLong, IntegerKeyOrder::kI32},    {kTypeULong, IntegerKeyOrder::kU32},
    {kTypeLLong, IntegerKeyOrder::kI64},   {kTypeULLong, IntegerKeyOrder::kU64},
    {kTypeDate, IntegerKeyOrder::kI32},    {kTypeTime, IntegerKeyOrder::kU32},
    {kTypeDateTime, IntegerKeyOrder::kI64}, {kTypeObjectPtr, IntegerKeyOrder::kU32},
    {kTypeFloat, IntegerKeyOrder::kAny},   {kTypeDouble, IntegerKeyOrder::kAny},
};

// Key bytes at the edges of a width (zero, one, the sign bit, all bits) and
// a few at random, each 8 bytes of which a key uses the first `width`.
std::vector<std::vector<unsigned char>> KeyBytes() {
    std::vector<std::vector<unsigned char>> keys = {
        {0, 0, 0, 0, 0, 0, 0, 0},
        {1, 0, 0, 0, 0, 0, 0, 0},
        {0, 0, 0, 0, 0, 0, 0, 1},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0x7F, 0x7F, 0x7F},
        {0, 0x80, 0, 0x80, 0, 0, 0, 0x80},
        {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
        {0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F},
    };
    std::mt19937 rng(5);
    for (int i = 0; i < 8; ++i) {
        std::vector<unsigned char> k(8);
        for (auto& b : k) b = static_cast<unsigned char>(rng());
        keys.push_back(k);
    }
    return keys;
}

TEST(IntegerKeyOrder, InlineOrderIsTheValuesOwnIndexOrder) {
    auto const keys = KeyBytes();
    for (Kind const& kind : kKinds) {
        for (std::uint32_t flags : {0u, internal::kValueNullable}) {
            SCOPED_TRACE(testing::Message() << "type " << kind.type << " flags " << flags);
            smart_ptr<I_Value> base = internal::CreateValue(kind.type, flags);
            ASSERT_TRUE(base);
            ASSERT_EQ(base->get_IntegerKeyOrder(), kind.order);
            if (kind.order == IntegerKeyOrder::kAny) continue;
            smart_ptr<I_Value> test = base->Clone(false);
            for (bool swap : {false, true}) {
                for (auto const& a : keys) {
                    test->CopyFromIndex(a.data(), swap);
                    unsigned char native[8];
                    test->CopyToIndex(native, false);
                    for (auto const& b : keys) {
                        EXPECT_EQ(CompareIntegerKeys(kind.order, a.data(), swap, b.data(), swap),
                                  base->CompareIndexValues(a.data(), b.data(), swap));
                        EXPECT_EQ(CompareIntegerKeys(kind.order, test->begin(), false, b.data(), swap),
                                  base->CompareToIndexValue(*test, b.data(), 0, swap));
                        EXPECT_EQ(CompareIntegerKeys(kind.order, native, false, b.data(), swap),
                                  base->CompareToIndexValue(*test, b.data(), 0, swap));
                    }
                }
            }
        }
    }
}

// The key points compare numbers made of the keys: for every integer class
// and byte order, two keys' numbers order as the keys do, and a value's
// number orders against a key's as the value does.
TEST(IntegerKeyOrder, KeyWordsOrderAsTheKeys) {
    auto const keys = KeyBytes();
    for (Kind const& kind : kKinds) {
        if (kind.order == IntegerKeyOrder::kAny) continue;
        SCOPED_TRACE(testing::Message() << "type " << kind.type);
        smart_ptr<I_Value> base = internal::CreateValue(kind.type, 0);
        smart_ptr<I_Value> test = base->Clone(false);
        for (bool swap : {false, true}) {
            for (auto const& a : keys) {
                std::uint64_t wa = IntegerKeyWord(kind.order, a.data(), swap);
                test->CopyFromIndex(a.data(), swap);
                std::uint64_t wt = IntegerKeyWord(kind.order, test->begin(), false);
                for (auto const& b : keys) {
                    std::uint64_t wb = IntegerKeyWord(kind.order, b.data(), swap);
                    auto order = [](std::uint64_t x, std::uint64_t y) { return x == y ? 0 : (x < y ? -1 : 1); };
                    EXPECT_EQ(order(wa, wb), base->CompareIndexValues(a.data(), b.data(), swap)) << "swap " << swap;
                    EXPECT_EQ(order(wt, wb), base->CompareToIndexValue(*test, b.data(), 0, swap)) << "swap " << swap;
                }
            }
        }
    }
}

// The in-page search over keys that lie a stride apart: the first key not
// below the test, as the value's own compares count it, for every width, in
// both byte orders, over sorted runs with repeats, of one key and of none.
TEST(IntegerKeyOrder, LowerBoundOverStridedKeysIsTheValuesOwn) {
    auto const keys = KeyBytes();
    for (Kind const& kind : kKinds) {
        if (kind.order == IntegerKeyOrder::kAny) continue;
        SCOPED_TRACE(testing::Message() << "type " << kind.type);
        smart_ptr<I_Value> base = internal::CreateValue(kind.type, 0);
        smart_ptr<I_Value> test = base->Clone(false);
        std::uint32_t width = base->get_ByteLengthForIndex();
        std::uint32_t stride = width + 4;  // a count after each key, as on a page
        for (bool swap : {false, true}) {
            // Every key twice, in the value's order.
            std::vector<std::vector<unsigned char>> sorted(keys);
            sorted.insert(sorted.end(), keys.begin(), keys.end());
            std::stable_sort(sorted.begin(), sorted.end(), [&](auto const& a, auto const& b) {
                return base->CompareIndexValues(a.data(), b.data(), swap) < 0;
            });
            for (std::uint32_t count : {0u, 1u, 7u, static_cast<std::uint32_t>(sorted.size())}) {
                std::vector<char> page(std::size_t(count) * stride + 8, '\x5A');
                for (std::uint32_t i = 0; i < count; ++i) std::memcpy(&page[std::size_t(i) * stride], sorted[i].data(), width);
                for (auto const& probe : keys) {
                    test->CopyFromIndex(probe.data(), swap);
                    std::uint32_t expected = 0;
                    while (expected < count &&
                           base->CompareToIndexValue(*test, &page[std::size_t(expected) * stride], 0, swap) > 0)
                        ++expected;
                    EXPECT_EQ(IntegerKeyLowerBound(kind.order, test->begin(), page.data(), stride, count, swap),
                              expected)
                        << "count " << count << " swap " << swap;
                }
            }
        }
    }
}

}  // namespace
}  // namespace orx
