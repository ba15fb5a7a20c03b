// Indexes compare plain integer keys inline by the form their key value
// names; that order must be exactly the value's own index compares, for
// every integer class, in both byte orders and at the edges of each width.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "zshared/field_types.h"
#include "zshared/integer_key_order.h"
#include "zshared/value_factory.h"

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

}  // namespace
}  // namespace orx
