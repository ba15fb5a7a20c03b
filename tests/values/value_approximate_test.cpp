// Float and double values: precision and scale, text that reads back to the
// same number, NULL forms, and index comparisons in both byte orders.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "values/value_approximate.h"
#include "zshared/values/value_factory.h"

namespace orx {
namespace {

I_ValueApproximate* Approx(I_Value& v) {
    // QueryInterface returns void*, so the cast must name exactly the interface that was asked
    // for; a null answer stays null.
    return static_cast<I_ValueApproximate*>(v.QueryInterface(IID_I_ValueApproximate));
}

TEST(ValueApproximate, FactoryMakesFloatAndDoubleWithPrecisionAndScale) {
    // Passed by address: the call further down that leaves them out gets the default precision and
    // scale instead.
    std::uint16_t p = 9, s = 3;
    for (std::uint32_t code : {kTypeFloat, kTypeDouble, kTypeDouble2}) {
        smart_ptr<I_Value> v = internal::CreateValue(code, 0, &p, &s);
        ASSERT_TRUE(v) << code;
        // kTypeDouble2 is accepted as a request, but the value made reports kTypeDouble.
        EXPECT_EQ(v->get_Type(), code == kTypeFloat ? kTypeFloat : kTypeDouble);
        EXPECT_EQ(v->get_StorageSize(), code == kTypeFloat ? 4u : 8u);
        EXPECT_EQ(v->get_Category(), vcRealType);
        ASSERT_NE(Approx(*v), nullptr);
        EXPECT_EQ(Approx(*v)->get_Precision(), 9);
        EXPECT_EQ(Approx(*v)->get_Scale(), 3);
        // A clone made without the value still carries the precision.
        smart_ptr<I_Value> empty = v->Clone(false);
        EXPECT_EQ(Approx(*empty)->get_Precision(), 9);
    }
    smart_ptr<I_Value> d = internal::CreateValue(kTypeDouble);
    EXPECT_EQ(Approx(*d)->get_Precision(), gDoubleDefaultPrecision);
    EXPECT_EQ(Approx(*d)->get_Scale(), gDoubleDefaultScale);
}

TEST(ValueApproximate, TextReadsBackToTheSameNumber) {
    // Precision 15 and scale 2 must not round the text: -1.0 / 3.0 needs more than 15 digits to
    // read back exactly, and 123456789.125 has three decimals.
    double const doubles[] = {0.1, -1.0 / 3.0, 1e300, -2.5e-300, 123456789.125, 0.0};
    for (double x : doubles) {
        Value_double v(15, 2), back(15, 2);
        v.put_Double(x);
        back.put_String(v.get_String());
        EXPECT_EQ(back.get_Double(), x) << x;
    }
    Value_float f(7, 2), g(7, 2);
    f.put_Float(0.1f);
    g.put_String(f.get_String());
    EXPECT_EQ(g.get_Float(), 0.1f);
    // Text that is no number sets zero; the 0.1 read just before must not survive.
    g.put_String("not a number");
    EXPECT_EQ(g.get_Float(), 0.0f);
    char buf[4];
    // The result points at the terminator, just past the three characters of 0.1, so buf needs a
    // fourth byte.
    EXPECT_EQ(f.get_String(buf, 3), buf + 3);
    EXPECT_STREQ(buf, "0.1");
}

TEST(ValueApproximate, NullFormStartsNullAndCompareOrdersNullFirst) {
    Value_double_null n(15, 2);
    EXPECT_TRUE(n.get_IsNull());
    Value_double one(15, 2);
    one.put_Double(1);
    EXPECT_LT(n.Compare(one), 0);
    EXPECT_GT(one.Compare(n), 0);
    n.put_Double(2);
    EXPECT_FALSE(n.get_IsNull());
    EXPECT_GT(n.Compare(one), 0);
    // Clone(false) drops the value, so the clone is NULL again although n holds 2; Assign from a
    // non-nullable double then clears that state.
    smart_ptr<I_Value> c = n.Clone(false);
    EXPECT_TRUE(c->get_IsNull());
    c->Assign(one);
    EXPECT_EQ(c->get_Double(), 1.0);
}

TEST(ValueApproximate, IndexFormsCompareInBothByteOrders) {
    Value_double a(15, 2), b(15, 2);
    a.put_Double(-3.5);
    b.put_Double(2.25);
    // Both keys and the comparison must use the same swap flag, as the bytes do not say which
    // order they are in.
    for (bool swap : {false, true}) {
        unsigned char ka[8], kb[8];
        a.CopyToIndex(ka, swap);
        b.CopyToIndex(kb, swap);
        EXPECT_LT(a.CompareIndexValues(ka, kb, swap), 0);
        EXPECT_GT(a.CompareIndexValues(kb, ka, swap), 0);
        EXPECT_EQ(a.CompareToIndexValue(b, kb, 0, swap), 0);
        Value_double back(15, 2);
        back.CopyFromIndex(ka, swap);
        EXPECT_EQ(back.get_Double(), -3.5);
    }
    Value_double nan(15, 2);
    nan.put_Double(std::numeric_limits<double>::quiet_NaN());
    // With plain operators NaN is neither below nor above -3.5, so Compare has to give it a place
    // of its own, here above.
    EXPECT_GT(nan.Compare(a), 0);
    EXPECT_EQ(nan.get_LLong(), 0);
    a.put_Double(1e30);
    // 1e30 is beyond the range of long long, where a bare cast is undefined; the conversion stops
    // at the maximum, and NaN gives 0.
    EXPECT_EQ(a.get_LLong(), std::numeric_limits<long long>::max());
}

}  // namespace
}  // namespace orx
