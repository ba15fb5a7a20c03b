// Index styles: what a permanent style writes to the schema and reads back,
// that temporary styles and foreign settings stay in memory, and renaming
// in a read-only schema.
#include <gtest/gtest.h>

#include <map>

#include "indexes/index_style.h"
#include "kernel/errors/error_codes.h"
#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

// Properties by (object, kind): numbers and plain texts apart from long texts.
class StyleSchema : public I_Schema {
    ORX_IMPLEMENT_REFCOUNT
public:
    void* QueryInterface(unsigned int) const override { return nullptr; }
    // A missing entry and a stored 0 both return 0, so only `found` tells them apart. It may be
    // null, as in Number().
    long long GetPropertyAsLong(std::uint32_t id, SysItemKind kind, bool* found) const override {
        auto it = plain.find({id, kind});
        if (found) *found = it != plain.end();
        return it == plain.end() ? 0 : it->second.parseLLong();
    }
    String GetProperty(std::uint32_t id, SysItemKind kind) const override {
        auto it = plain.find({id, kind});
        return it == plain.end() ? String() : it->second;
    }
    String GetPropertyText(std::uint32_t id, SysItemKind kind) const override {
        auto it = text.find({id, kind});
        return it == text.end() ? String() : it->second;
    }
    // Numbers are kept as text in the same map as the plain strings, so GetProperty can read them
    // too. Setting 5 stores "5", which GetPropertyAsLong parses back to 5.
    void SetProperty(std::uint32_t id, SysItemKind kind, long long value, bool) override {
        plain[{id, kind}] = String() << value;
        ++writes;
    }
    void SetProperty(std::uint32_t id, SysItemKind kind, String const& value, bool) override {
        plain[{id, kind}] = value;
        ++writes;
    }
    // Long texts have a map of their own, so one (id, kind) pair can hold a plain value and a long
    // text without either replacing the other.
    void SetPropertyText(std::uint32_t id, SysItemKind kind, String const& value, bool) override {
        text[{id, kind}] = value;
        ++writes;
    }
    void DropElement(std::uint32_t) override {}
    // Clears the pair from both maps but leaves `writes` alone: that counter covers the three
    // setters, not removals.
    void DropProperty(std::uint32_t id, SysItemKind kind) override {
        plain.erase({id, kind});
        text.erase({id, kind});
    }
    bool get_IsOpen() const override { return true; }
    bool get_IsReadOnly() const override { return readOnly; }
    void IncreaseObjectsChangesCounter() override { ++changes; }

    // Gives 0 for a property that is absent as well as for one stored as 0, so a test expecting 0
    // accepts either outcome.
    long long Number(std::uint32_t id, SysItemKind kind) const { return GetPropertyAsLong(id, kind, nullptr); }

    std::map<std::pair<std::uint32_t, int>, String> plain, text;
    // Only reported through get_IsReadOnly: the setters here still store values, so a refusal has
    // to come from the style.
    bool readOnly = false;
    int writes = 0;
    int changes = 0;
};

// Every attached style uses this one object id, which is how a second style finds what the first
// one wrote.
constexpr std::uint32_t kObject = 40;

class IndexStyleTest : public ::testing::Test {
protected:
    // Takes a style fresh from `new` and holds it in the returned pointer. The style is given the
    // address of the fixture's own schema, which outlives the pointers local to a test body.
    smart_ptr<IndexStyle> Attach(IndexStyle* style) {
        smart_ptr<IndexStyle> s(style);
        s->put_SchemaObjectID(kObject);
        s->put_Schema(&schema);
        return s;
    }
    StyleSchema schema;
};

TEST_F(IndexStyleTest, PermanentStyleWithoutSettingsWritesDefaultsAndReadsBackEmpty) {
    smart_ptr<IndexStyle> style = Attach(new IndexStyle(nullptr, String("names"), false, 5));
    style->WriteProperties();
    EXPECT_EQ(schema.Number(kObject, kProp_IndexStyle_ID), 5);
    EXPECT_EQ(schema.GetProperty(kObject, kProp_IndexStyle_Name), String("names"));
    EXPECT_EQ(schema.Number(kObject, kProp_IndexStyle_IgnoreLength), 0);
    EXPECT_TRUE(schema.GetPropertyText(kObject, kProp_IndexStyle_IgnoreWords).isEmpty());

    // Built with id 0, so the 5 expected below can only have come from the schema.
    smart_ptr<IndexStyle> back = Attach(new IndexStyle(nullptr, String("names"), false, 0));
    back->ReadProperties();
    EXPECT_EQ(back->get_ID(), 5u);
    // The stored length 0 and empty word list must read back as no settings at all, not as two
    // settings with empty values.
    EXPECT_EQ(back->get_Count(), 0u);
}

TEST_F(IndexStyleTest, SettingsAreWrittenAtOnceAndReadBack) {
    smart_ptr<IndexStyle> style = Attach(new IndexStyle(nullptr, String("s"), false, 2));
    // No WriteProperties call follows: Add itself has to store the value.
    style->Add(new Prop_IgnoreLength(3));
    EXPECT_EQ(schema.Number(kObject, kProp_IndexStyle_IgnoreLength), 3);
    style->Add(new Prop_IgnoreWords(String("the a of")));
    EXPECT_EQ(schema.GetPropertyText(kObject, kProp_IndexStyle_IgnoreWords), String("the a of"));

    // Taken before the read, so that a ReadProperties which stored its values again would show as
    // a higher count.
    int writes = schema.writes;
    smart_ptr<IndexStyle> back = Attach(new IndexStyle(nullptr, String("s"), false, 0));
    back->ReadProperties();
    EXPECT_EQ(schema.writes, writes) << "reading writes nothing back";
    ASSERT_EQ(back->get_Count(), 2u);
    // Lookups ignore letter case: the string index asks in lower case.
    ASSERT_TRUE(back->get_Property(String("ignorelength")));
    EXPECT_EQ(back->get_Property(u"IGNORELENGTH")->get_LongValue(), 3);
    EXPECT_EQ(back->get_Property(String("ignorewords"))->get_StringValue(), String("the a of"));

    style->Remove(String("ignoreLength"));
    EXPECT_EQ(schema.Number(kObject, kProp_IndexStyle_IgnoreLength), 0);
    // IgnoreLength is already gone, so this shows that Clear also empties the stored long text.
    style->Clear();
    EXPECT_EQ(style->get_Count(), 0u);
    EXPECT_TRUE(schema.GetPropertyText(kObject, kProp_IndexStyle_IgnoreWords).isEmpty());
}

TEST_F(IndexStyleTest, ASettingGivenAgainReplacesTheOldOne) {
    smart_ptr<IndexStyle> style = Attach(new IndexStyle(nullptr, String("s"), false, 2));
    style->Add(new Prop_IgnoreLength(3));
    style->Add(new Prop_IgnoreLength(5));
    EXPECT_EQ(style->get_Count(), 1u);
    EXPECT_EQ(style->get_Property(String("IgnoreLength"))->get_LongValue(), 5);
    EXPECT_EQ(schema.Number(kObject, kProp_IndexStyle_IgnoreLength), 5);
}

TEST_F(IndexStyleTest, OtherSettingsStayInMemory) {
    smart_ptr<IndexStyle> style = Attach(new IndexStyle(nullptr, String("s"), false, 2));
    style->Add(new Prop_Simple(String("byWords"), 1LL));
    EXPECT_TRUE(style->get_Property(String("bywords")));
    // A length entry is tolerated because it may be written as 0; an entry of another kind would
    // mean the foreign setting reached the schema.
    for (auto const& [key, value] : schema.plain)
        EXPECT_TRUE(key.second == kProp_IndexStyle_IgnoreLength) << "unexpected kind " << key.second;
    EXPECT_EQ(schema.Number(kObject, kProp_IndexStyle_IgnoreLength), 0);
}

TEST_F(IndexStyleTest, TemporaryStyleWritesNothing) {
    smart_ptr<IndexStyle> style = Attach(new IndexStyle(nullptr, String("tmp"), true, 9));
    style->WriteProperties();
    style->put_Name(String("tmp2"));
    style->Add(new Prop_IgnoreLength(2));
    style->Remove(String("IgnoreLength"));
    EXPECT_EQ(schema.writes, 0);
    // A lower bound for the four calls above: changes are announced even though nothing is stored,
    // and the exact number is left open.
    EXPECT_GE(schema.changes, 3);
    EXPECT_EQ(style->get_Name(), String("tmp2"));
    EXPECT_TRUE(style->get_IsTemporary());
}

TEST_F(IndexStyleTest, RenameWritesTheNameOrIsRefusedWhenReadOnly) {
    smart_ptr<IndexStyle> style = Attach(new IndexStyle(nullptr, String("old"), false, 1));
    style->put_Name(String("new"));
    EXPECT_EQ(schema.GetProperty(kObject, kProp_IndexStyle_Name), String("new"));

    schema.readOnly = true;
    try {
        style->put_Name(String("other"));
        // FAIL records the failure and returns from the test, so the checks below run only after
        // the exception was caught.
        FAIL() << "renaming in a read-only schema must fail";
    } catch (xDBError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), kErrDatabaseReadOnly);
    }
    // The refused rename must leave the old name in memory too.
    EXPECT_EQ(style->get_Name(), String("new"));

    // While the schema is read the style is not live: the name is taken.
    style->put_DbOpening(true);
    // The schema is still read-only here, so the opening flag alone lets the name through.
    style->put_Name(String("read"));
    EXPECT_EQ(style->get_Name(), String("read"));
}

TEST_F(IndexStyleTest, DetachedStyleAndInterfaces) {
    // Not passed through Attach, so it has no schema: the calls below must work without one, and
    // ReadProperties must keep the setting already added.
    smart_ptr<IndexStyle> style(new IndexStyle(nullptr, String("free"), false, 3));
    style->Add(new Prop_IgnoreLength(4));
    style->put_Name(String("free2"));
    style->WriteProperties();
    style->ReadProperties();
    EXPECT_EQ(style->get_Count(), 1u);
    EXPECT_FALSE(style->CreateElementInstance());
    EXPECT_TRUE(style->QueryInterface(I_IndexStyle::kIID));
    EXPECT_TRUE(style->QueryInterface(I_SchemaStorable::kIID));
    EXPECT_TRUE(style->QueryInterface(IID_I_ForeignPlugin));
    // An id the style does not know gives null.
    EXPECT_FALSE(style->QueryInterface(1));
}

}  // namespace
}  // namespace orx
