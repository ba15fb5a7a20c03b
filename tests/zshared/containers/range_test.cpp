// Value ranges: emptiness, membership at the bounds, intersection of single
// ranges and of range lists, conversion of the bounds, and the plan text.
#include <gtest/gtest.h>

#include "values/value_numeric.h"
#include "values/value_numeric_nullable.h"
#include "zshared/values/field_types.h"
#include "zshared/containers/range.h"

namespace orx {
namespace {

smart_ptr<I_Value const> L(int v) {
    smart_ptr<I_Value> x(new Value_long());
    x->put_Long(v);
    return x;
}

// The bound form: [lo, hi], (lo, hi) and the half-open mixes; INT_MIN/MAX
// stand for an open side.
constexpr int kOpen = 0x7fffffff;
smart_ptr<Range const> R(bool li, int lo, int hi, bool ri) {
    return smart_ptr<Range const>(
        new Range(li, lo == -kOpen ? nullptr : L(lo), hi == kOpen ? nullptr : L(hi), ri));
}

TEST(Range, EmptinessAndMembershipAtTheBounds) {
    struct Case {
        bool li;
        int lo, hi;
        bool ri;
        bool empty;
        int in[3], out[3];
    } const cases[] = {
        {true, 3, 7, true, false, {3, 5, 7}, {2, 8, 8}},
        {false, 3, 7, false, false, {4, 6, 6}, {3, 7, 2}},
        {true, 5, 5, true, false, {5, 5, 5}, {4, 6, 6}},
        {true, 5, 5, false, true, {}, {5, 4, 6}},
        {true, 7, 3, true, true, {}, {3, 5, 7}},
        {false, -kOpen, 0, true, false, {0, -100, -1}, {1, 2, 3}},
        {true, 10, kOpen, false, false, {10, 11, 1000}, {9, 0, -1}},
        {false, -kOpen, kOpen, false, false, {0, -5, 5}, {}},
    };
    for (auto const& c : cases) {
        auto r = R(c.li, c.lo, c.hi, c.ri);
        SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
        EXPECT_EQ(r->get_IsEmpty(), c.empty);
        if (!c.empty) {
            for (int v : c.in) EXPECT_TRUE(r->Contains(*L(v))) << v;
        }
        if (c.lo != -kOpen || c.hi != kOpen) {
            for (int v : c.out) EXPECT_FALSE(r->Contains(*L(v))) << v;
        }
    }
}

TEST(Range, NullValueLiesInNoRange) {
    Value_long_null null;
    null.put_IsNull(true);
    ASSERT_TRUE(null.get_IsNull());
    EXPECT_FALSE(R(false, -kOpen, kOpen, false)->Contains(null));
    EXPECT_FALSE(R(true, -kOpen, 5, true)->Contains(null));
}

TEST(Range, IntersectionTakesTheTighterBounds) {
    auto r = DoIntersection(*R(true, 3, 10, true), *R(false, 5, kOpen, false));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_String(), String("(5, 10]"));
    // Equal bounds stay included only when both include them.
    r = DoIntersection(*R(true, 3, 5, true), *R(true, 3, 5, false));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_String(), String("[3, 5)"));
    EXPECT_FALSE(DoIntersection(*R(true, 1, 5, false), *R(true, 5, 9, true)));
    EXPECT_FALSE(DoIntersection(*R(true, 1, 2, true), *R(true, 3, 4, true)));
    r = DoIntersection(*R(false, -kOpen, kOpen, false), *R(false, -kOpen, 4, true));
    EXPECT_EQ(r->get_String(), String("(-inf, 4]"));

    RangeList a{R(true, 1, 3, true), R(true, 10, 20, true)};
    RangeList b{R(true, 2, 12, true), R(true, 30, 40, true)};
    auto both = DoIntersection(a, b);
    ASSERT_TRUE(both);
    ASSERT_EQ(both->size(), 2u);
    EXPECT_EQ((*both)[0]->get_String(), String("[2, 3]"));
    EXPECT_EQ((*both)[1]->get_String(), String("[10, 12]"));
    EXPECT_FALSE(DoIntersection(RangeList{R(true, 1, 3, true)}, RangeList{R(true, 4, 5, true)}));
    EXPECT_FALSE(DoIntersection(RangeList{}, b));
}

TEST(Range, ConvertsBoundsIntoThePrototypesType) {
    Value_llong prototype;
    auto r = R(true, -kOpen, 42, false);
    auto c = Range::ConvertToType(r, prototype);
    EXPECT_EQ(c->get_Type(), prototype.get_Type());
    EXPECT_FALSE(c->get_Left());
    EXPECT_EQ(c->get_Right()->get_LLong(), 42);
    EXPECT_FALSE(c->get_RightIncluded());
    EXPECT_TRUE(c->get_LeftIncluded());  // flags keep their values, even on an open side
    // A range of the prototype's own type is passed through.
    EXPECT_EQ(Range::ConvertToType(c, prototype).get(), c.get());
    EXPECT_EQ(R(false, -kOpen, kOpen, false)->get_Type(), 0u);

    auto byCode = Range::ConvertToType(R(false, 7, 9, true), kTypeLLong);
    EXPECT_EQ(byCode->get_Type(), kTypeLLong);
    EXPECT_EQ(byCode->get_Left()->get_LLong(), 7);
    EXPECT_EQ(byCode->get_String(), String("(7, 9]"));
    auto same = R(true, 1, 2, true);
    EXPECT_EQ(Range::ConvertToType(same, 127).get(), same.get());  // no maker for that code
}

}  // namespace
}  // namespace orx
