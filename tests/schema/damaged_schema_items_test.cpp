// Damaged items of types and sequences: a stored value that cannot be right
// is refused with a coded error when the object reads it, and the open
// leaves that object out while the database and its other objects open.
#include <gtest/gtest.h>

#include "schema/expect_error.h"
#include "schema/schema_fixture.h"
#include "schema/types/type_enum.h"

namespace orx::test {
namespace {

struct DamageCase {
    char const* name;
    bool isType;  // else a sequence
    SysItemKind property;
    char const* text;  // the damaged stored value
    std::uint32_t code;
};

class DamagedItems : public SchemaTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    I_SchemaStorable& Victim() {
        I_Unknown* object = GetParam().isType ? static_cast<I_Unknown*>(Ex().get_Type(String("colour")).get())
                                              : static_cast<I_Unknown*>(Ex().get_Sequence(String("ids")).get());
        return *static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID));
    }
};

TEST_P(DamagedItems, AreRefusedAndLeftOutAtOpen) {
    DamageCase const& c = GetParam();
    smart_ptr<I_Type> colour = Ex().CreateType(String("colour"), tcEnumeratedType);
    auto& e = *static_cast<I_Type_Enumerated*>(colour->QueryInterface(IID_I_Type_Enumerated));
    e.AddIdent(String("red"));
    e.AddIdent(String("green"));
    Ex().CreateType(String("sound"), tcEnumeratedType);
    Ex().CreateSequence(String("ids"), false, false, 1, 100, 1, false, 1);
    Ex().CreateSequence(String("other"), false, false, 1, 100, 1, false, 1);

    I_SchemaStorable& victim = Victim();
    victim.get_Schema()->SetProperty(victim.get_SchemaObjectID(), c.property, String::fromUtf8(c.text), false);
    EXPECT_EQ(Raised([&] { victim.ReadProperties(); }).code, c.code);

    colour = nullptr;
    Reopen();
    EXPECT_EQ(Ex().get_Type(String("colour")) == nullptr, c.isType);
    EXPECT_NE(Ex().get_Type(String("sound")), nullptr);
    EXPECT_EQ(Ex().get_Sequence(String("ids")) == nullptr, !c.isType);
    EXPECT_NE(Ex().get_Sequence(String("other")), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedItems,
    ::testing::Values(
        DamageCase{"WidthNeither8Nor16Bit", true, kProp_TypeEnumMaxIdentCount, "300", 0xA000},
        DamageCase{"NoLeadingSection", true, kProp_TypeEnumIdents, "red,green,", 0x62509},
        DamageCase{"UnclosedLocaleName", true, kProp_TypeEnumIdents, ":en:red,green,:fr", 0x62509},
        DamageCase{"UnfinishedIdentifier", true, kProp_TypeEnumIdents, ":en:red,gre", 0x62509},
        DamageCase{"EmptyIdentifier", true, kProp_TypeEnumIdents, ":en:red,,green,", 0x62509},
        DamageCase{"LocaleTwice", true, kProp_TypeEnumIdents, ":en:red,green,:fr:rouge,vert,:fr:r,v,", 0x96513},
        DamageCase{"DefaultTwice", true, kProp_TypeEnumIdents, ":en:red,green,:en:red,green,", 0x96513},
        DamageCase{"ShortTranslation", true, kProp_TypeEnumIdents, ":en:red,green,:fr:rouge,", 0x96514},
        DamageCase{"ZeroIncrement", false, kProp_SequenceIncrementValue, "0", 0x52507},
        DamageCase{"StartOutsideTheBounds", false, kProp_SequenceStartValue, "1000", 0x52506}),
    [](auto const& info) { return std::string(info.param.name); });

// The stored form of every sound list still reads back.
TEST_F(SchemaTest, EnumerationTextsWithoutIdentifiersReadBack) {
    smart_ptr<I_Type> t = Ex().CreateType(String("empty"), tcEnumeratedType);
    t = nullptr;
    Reopen();
    t = Ex().get_Type(String("empty"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(static_cast<I_Type_Enumerated*>(t->QueryInterface(IID_I_Type_Enumerated))->get_IdentCount(), 0u);
}

}  // namespace
}  // namespace orx::test
