// Data types: the nine built-in types and the factory that makes each
// category's class, the refusals of built-in types, derived-type lists with
// their time stamps, and the shared checks on types and sequence bounds.
#include <gtest/gtest.h>

#include "kernel/objects/type_checks.h"
#include "schema/expect_error.h"
#include "schema/schema_doubles.h"
#include "schema/types/type_enum.h"
#include "schema/types/type_imp.h"

namespace orx::test {
namespace {

// Exercises type objects without a database: CreateTypeInstance and the Type_Enum constructor are
// given a null pointer in its place. A table of expected values drives the checks on the built-in
// types, and further tests cover their refusals and derived lists. The shared check functions are
// then fed small doubles, EnumOfMaximum for the width of an enumeration and ConsumerDouble for a
// user of a type. Refusals are compared by error code and, where given, by the arguments the error
// carries.
struct BuiltIn {
    TYPE_CATEGORY category;
    char const* name;
    std::uint32_t maxChars;
    char const* categoryName;
};

constexpr BuiltIn kBuiltIns[] = {
    {tcIntegerType, "Integer", 20, "vcIntegerType"},        {tcUIntegerType, "UInteger", 20, "vcUIntegerType"},
    {tcRealType, "Real", 40, "vcRealType"},                 {tcStringType, "String", 0xFFFFFFFF, "vcStringType"},
    {tcDateType, "Date", 11, "vcDateType"},                 {tcTimeType, "Time", 12, "vcTimeType"},
    {tcDateTimeType, "DateTime", 24, "vcDateTimeType"},     {tcBinaryType, "Binary", 0xFFFFFFFF, "vcBinaryType"},
    {tcMoneyType, "Money", 21, "vcMoneyType"},
};

TEST(BuiltInTypes, EachCategoryMakesItsClass) {
    for (BuiltIn const& b : kBuiltIns) {
        // The same ID 7 is passed for each category, which shows that the object keeps the
        // caller's ID instead of deriving one from its category.
        smart_ptr<I_Type> t = CreateTypeInstance(7, nullptr, b.category);
        SCOPED_TRACE(b.name);
        EXPECT_EQ(t->get_TypeName(), String(b.name));
        EXPECT_EQ(t->get_Category(), b.category);
        EXPECT_EQ(t->get_MaxChars(), b.maxChars);
        EXPECT_EQ(t->get_ID(), 7);
        EXPECT_TRUE(t->get_IsInstantiable());
        EXPECT_FALSE(t->get_IsFinal());
        EXPECT_TRUE(t->get_DefaultValue().isEmpty());
        EXPECT_EQ(t->get_BaseType(), nullptr);
        EXPECT_NE(t->QueryInterface(IID_I_ForeignPlugin), nullptr);
        EXPECT_TRUE(CheckTypeIsInternal(b.category));
        EXPECT_EQ(GetTypeCategoryName(t), String(b.categoryName));
    }
}

TEST(BuiltInTypes, CategoriesWithoutAClassAreRefused) {
    // Gaps in the category numbers: the factory has no class for these and raises instead of
    // returning null.
    for (std::uint32_t c : {0u, 9u, 10u, 13u, 14u}) {
        SCOPED_TRACE(c);
        EXPECT_RAISES(CreateTypeInstance(1, nullptr, static_cast<TYPE_CATEGORY>(c)), 0x96504);
    }
    EXPECT_EQ(CreateTypeInstance(1, nullptr, tcEnumeratedType)->get_Category(), tcEnumeratedType);
}

TEST(BuiltInTypes, RefuseEveryChange) {
    smart_ptr<I_Type> t = CreateTypeInstance(1, nullptr, tcIntegerType);
    EXPECT_RAISES(t->put_TypeName(String("Other")), 0x96508, "Integer");
    EXPECT_RAISES(t->put_IsInstantiable(false), 0x96508, "Integer");
    EXPECT_RAISES(t->put_IsFinal(true), 0x96508, "Integer");
    EXPECT_RAISES(t->put_DefaultValue(String("1")), 0x96508, "Integer");
    // A built-in type refuses a base of its own, yet it accepts derived types, as the next test
    // shows.
    EXPECT_RAISES(t->RegisterBaseType(CreateTypeInstance(2, nullptr, tcRealType)), 0x96508, "Integer");
    // This setter differs from those above: it raises nothing and simply has no effect.
    t->put_IsRemote(true);
    EXPECT_FALSE(t->get_IsRemote());
    EXPECT_EQ(t->get_TypeName(), String("Integer"));
    EXPECT_TRUE(t->get_IsInstantiable());
}

TEST(BuiltInTypes, DerivedTypesAreListedInOrderWithNewStamps) {
    smart_ptr<I_Type> base = CreateTypeInstance(1, nullptr, tcIntegerType);
    smart_ptr<I_Type> a = CreateTypeInstance(2, nullptr, tcRealType);
    smart_ptr<I_Type> b = CreateTypeInstance(3, nullptr, tcMoneyType);
    std::uint32_t stamp = base->get_TimeStamp();
    base->RegisterDerivedType(a);
    // The comparison is strict, so each registration must raise the stamp of the base, even when
    // two follow each other at once.
    EXPECT_GT(base->get_TimeStamp(), stamp);
    stamp = base->get_TimeStamp();
    base->RegisterDerivedType(b);
    EXPECT_GT(base->get_TimeStamp(), stamp);
    EXPECT_EQ(base->get_DerivedTypeCount(), 2u);
    EXPECT_EQ(base->get_DerivedType(1), a);
    // Positions run from 1 to the count; 0 and 3 lie just outside a list of two and give null, not
    // an error.
    EXPECT_EQ(base->get_DerivedType(0), nullptr);
    EXPECT_EQ(base->get_DerivedType(3), nullptr);
    // The error names the type that was not listed first, then the base.
    EXPECT_RAISES(base->UnRegisterDerivedType(CreateTypeInstance(4, nullptr, tcDateType)), 0x96507, "Date", "Integer");
    base->UnRegisterDerivedType(a);
    ASSERT_EQ(base->get_DerivedTypeCount(), 1u);
    // The list closes up: b moves from position 2 to 1 once a is gone.
    EXPECT_EQ(base->get_DerivedType(1), b);
}

TEST(TypeChecks, InternalCategoriesFollowTheMask) {
    for (std::uint32_t c = 0; c <= 16; ++c) {
        // Internal does not mean that a class exists: 14 passes this check although the factory
        // refuses it. Running to 16 covers values above 13, which all count as internal.
        bool internal = (c >= 1 && c <= 8) || c == 12 || c > 13;
        EXPECT_EQ(CheckTypeIsInternal(static_cast<TYPE_CATEGORY>(c)), internal) << c;
    }
}

// An enumeration that answers any maximum, for the category names.
class EnumOfMaximum : public I_Type, public I_Type_Enumerated {
    ORX_IMPLEMENT_REFCOUNT
public:
    explicit EnumOfMaximum(std::uint32_t max) : mMax(max) {}
    // With two bases the interface pointers differ, so each is cast to its own base before it
    // becomes a void pointer; callers cast it straight back to the interface they asked for. The
    // const_cast is needed because the method is const but hands out mutable interfaces.
    void* QueryInterface(unsigned int iid) const override {
        auto* self = const_cast<EnumOfMaximum*>(this);
        if (iid == IID_I_Type) return static_cast<I_Type*>(self);
        if (iid == IID_I_Type_Enumerated) return static_cast<I_Type_Enumerated*>(self);
        return nullptr;
    }
    TYPE_CATEGORY get_Category() const override { return tcEnumeratedType; }
    std::uint32_t get_MaxChars() const override { return 0; }
    String get_TypeName() const override { return String("e"); }
    String get_DefaultValue() const override { return String(); }
    String get_IdentAsString(std::uint16_t) const override { return String(); }
    std::uint16_t get_IdentAsLong(String const&) const override { return 0; }
    std::uint32_t get_MaxIdentCount() const override { return mMax; }

private:
    std::uint32_t mMax;
};

TEST(TypeChecks, EnumerationNamesFollowTheirWidth) {
    EXPECT_EQ(GetTypeCategoryName(smart_ptr<I_Type>(new EnumOfMaximum(255))), String("vcEnumeratedType8"));
    // Only the exact maxima 255 and 65535 add a width to the name; a value between them, such as
    // 1000, gets the plain one.
    EXPECT_EQ(GetTypeCategoryName(smart_ptr<I_Type>(new EnumOfMaximum(1000))), String("vcEnumeratedType"));
    EXPECT_EQ(GetTypeCategoryName(smart_ptr<I_Type>(new EnumOfMaximum(65535))), String("vcEnumeratedType16"));
    // A null type raises the same code as a category without a class.
    EXPECT_RAISES(GetTypeCategoryName(nullptr), 0x96504);
}

TEST(TypeChecks, ATypeWithAConsumerIsInUse) {
    smart_ptr<Type_Enum> t(new Type_Enum(10, nullptr));
    // The name is set because the error expected below reports it as its first argument.
    t->put_TypeName(String("colour"));
    // A second counted pointer to the same object, with the way to I_Type spelled out through
    // Type_Imp.
    smart_ptr<I_Type> type(static_cast<I_Type*>(static_cast<Type_Imp*>(t.get())));
    // No consumer is registered yet, so this must return quietly; an exception here would fail the
    // test.
    CheckTypeIsInUse(type);
    smart_ptr<ConsumerDouble> field(new ConsumerDouble(kObjectKind_Field, "field 'T.f'"));
    field->AddGoods(t.get());
    EXPECT_RAISES(CheckTypeIsInUse(type), 0x96509, "colour", "field 'T.f'");
}

// One call of CheckSequenceParams and its outcome: code 0 with no args means the values are
// accepted.
struct BoundsCase {
    long long min, max, increment, start;
    std::uint32_t code;
    std::vector<std::string> args;
};

TEST(TypeChecks, SequenceBoundsAreCheckedInOrder) {
    // Each refused row isolates one step of the order. {5, 1, 0, 9} breaks all three rules and
    // reports the increment; {5, 1, 1, 3} has reversed bounds and a start outside them and reports
    // the bounds. The accepted rows show that a range of one value and a negative increment are
    // allowed.
    BoundsCase const cases[] = {
        {1, 1, 1, 1, 0, {}},
        {1, 100, -3, 50, 0, {}},
        {5, 1, 0, 9, 0x52507, {"s", "0"}},  // the increment comes first
        {5, 1, 1, 3, 0x52505, {"s"}},
        {1, 10, 1, 11, 0x52506, {"s", "11"}},
        {1, 10, 1, 0, 0x52506, {"s", "0"}},
    };
    for (BoundsCase const& c : cases) {
        // Raised turns the outcome into a value, so accepted and refused rows share the same two
        // comparisons.
        RaisedError r = Raised([&] { CheckSequenceParams(String("s"), c.min, c.max, c.increment, c.start); });
        EXPECT_EQ(r.code, c.code) << c.min << " " << c.max << " " << c.increment << " " << c.start;
        EXPECT_EQ(r.args, c.args);
    }
}

}  // namespace
}  // namespace orx::test
