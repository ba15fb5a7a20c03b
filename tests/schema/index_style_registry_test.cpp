// Index styles of a database: permanent ones listed, written and read back,
// temporary ones their user's alone, exact name lookups, and a drop that
// detaches only the fields using the style.
#include <gtest/gtest.h>

#include "fields/text/string_field.h"
#include "indexes/index_style.h"
#include "schema/expect_error.h"
#include "schema/schema_fixture.h"

namespace orx::test {
namespace {

class IndexStyles : public SchemaTest {
protected:
    smart_ptr<I_IndexStyle> New(char const* name, bool temporary = false) {
        return Ex().CreateIndexStyle(String(name), temporary);
    }
};

TEST_F(IndexStyles, PermanentStylesAreListedAndReadBack) {
    smart_ptr<I_IndexStyle> s = New("Words");
    EXPECT_EQ(s->get_ID(), 1u);
    s->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(3)));
    EXPECT_RAISES(New("Words"), 0x84501, "Words");
    EXPECT_EQ(New("Other")->get_ID(), 2u);
    EXPECT_EQ(Ex().get_IndexStyleCount(), 2u);
    EXPECT_EQ(Ex().get_IndexStyle(String("Words")), s);
    // Names are exact.
    EXPECT_EQ(Ex().get_IndexStyle(String("words")), nullptr);
    Reopen();
    ASSERT_EQ(Ex().get_IndexStyleCount(), 2u);
    smart_ptr<I_IndexStyle> back = Ex().get_IndexStyle(String("Words"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_ID(), 1u);
    EXPECT_EQ(Ex().get_IndexStyle(1u), back);
    smart_ptr<I_Property> length = back->get_Property(String("IgnoreLength"));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length->get_LongValue(), 3);
    EXPECT_EQ(New("Third")->get_ID(), 3u);
}

TEST_F(IndexStyles, ATemporaryStyleIsNeverListed) {
    smart_ptr<I_IndexStyle> t = New("Mine", true);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_ID(), 0u);
    EXPECT_TRUE(t->get_IsTemporary());
    EXPECT_EQ(Ex().get_IndexStyleCount(), 0u);
    EXPECT_EQ(Ex().get_IndexStyle(String("Mine")), nullptr);
    Reopen(true);
    EXPECT_NE(New("Also", true), nullptr);
    EXPECT_RAISES(New("Permanent"), 0x51503);
}

TEST_F(IndexStyles, ADropDetachesOnlyTheFieldsThatUseTheStyle) {
    smart_ptr<I_IndexStyle> dropped = New("Dropped");
    smart_ptr<I_IndexStyle> kept = New("Kept");
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    auto* a = dynamic_cast<ZString*>(AddField(t.get(), "a", kTypeString, kFieldIndexed));
    auto* b = dynamic_cast<ZString*>(AddField(t.get(), "b", kTypeString, kFieldIndexed));
    ASSERT_TRUE(a && b);
    a->put_IndexStyle(dropped);
    b->put_IndexStyle(kept);
    Ex().DropIndexStyle(dropped);
    EXPECT_NE(a->get_IndexStyle().get(), static_cast<I_Unknown*>(dropped.get()));
    EXPECT_EQ(b->get_IndexStyle().get(), static_cast<I_Unknown*>(kept.get()));
    EXPECT_EQ(Ex().get_IndexStyleCount(), 1u);
    t = nullptr;
    Reopen();
    EXPECT_EQ(Ex().get_IndexStyle(String("Dropped")), nullptr);
    auto* back = dynamic_cast<ZString*>(db->get_Table(String("T"))->get_Field(String("b")));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_IndexStyle().get(), static_cast<I_Unknown*>(Ex().get_IndexStyle(String("Kept")).get()));
}

}  // namespace
}  // namespace orx::test
