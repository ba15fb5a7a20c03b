// Custom properties: the value forms of one property, and properties of a
// database, a table, a field, a link, a type and a sequence set, read,
// replaced and removed, written with their owner and read back at open.
#include <gtest/gtest.h>

#include "schema/custom_properties.h"
#include "schema/expect_error.h"
#include "schema/schema_fixture.h"
#include "schema/stored_property.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

TEST(StoredProperty, EveryValueIsItsText) {
    smart_ptr<StoredProperty> p(new StoredProperty(String("colour")));
    EXPECT_EQ(p->get_Type(), 2u);
    p->put_Long(-7);
    EXPECT_EQ(p->get_String(), String("-7"));
    EXPECT_EQ(p->get_Long(), -7);
    p->put_Boolean(true);
    EXPECT_EQ(p->get_String(), String("1"));
    p->put_String(String("0"));
    EXPECT_FALSE(p->get_Boolean());
    p->put_String(u"2");
    EXPECT_TRUE(p->get_Boolean());
    EXPECT_EQ(p->Clone(), nullptr);
    EXPECT_EQ(p->get_I_Unknown(), nullptr);
    EXPECT_EQ(p->get_Collection(), nullptr);
    EXPECT_NE(p->QueryInterface(StoredProperty::kIID_Property), nullptr);
    EXPECT_NE(p->QueryInterface(I_SchemaStorable::kIID), nullptr);
}

// The objects that carry properties, each found again after a reopen.
enum Owner { kDatabase, kTable, kField, kLink, kType, kSequence };

class CustomProperties : public SchemaTest {
protected:
    void MakeOwners() {
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "f", kTypeLong);
        AddField(t.get(), "ptr", kTypeLong, kFieldNullable | kFieldIndexed);
        smart_ptr<I_TableEx> k = db->CreateTable(String("K"));
        AddField(k.get(), "id", kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique);
        smart_ptr<PropertyContainer> c = new PropertyContainer;
        c->Add(new Prop_Simple(String("Key"), smart_ptr<I_Unknown>(k->get_Field(String("id")))));
        c->Add(new Prop_Simple(String("Ptr"), smart_ptr<I_Unknown>(t->get_Field(String("ptr")))));
        ASSERT_NE(db->CreateLink(String("KT"), kLink_OnValues, smart_ptr<I_PropertyContainer const>(c.get()), false,
                                 true),
                  nullptr);
        Ex().CreateType(String("colour"), tcEnumeratedType);
        Ex().CreateSequence(String("s"), false, false, 1, 10, 1, false, 1);
    }
    I_SchemaStorable& OwnerOf(Owner o) {
        I_Unknown* object = nullptr;
        switch (o) {
            case kDatabase: return Storable();
            case kTable: object = db->get_Table(String("T")).get(); break;
            case kField: object = db->get_Table(String("T"))->get_Field(String("f")); break;
            case kLink: object = db->get_Link(String("KT")).get(); break;
            case kType: object = Ex().get_Type(String("colour")).get(); break;
            case kSequence: object = Ex().get_Sequence(String("s")).get(); break;
        }
        return *static_cast<I_SchemaStorable*>(object->QueryInterface(I_SchemaStorable::kIID));
    }
    void Set(Owner o, char const* name, char const* value) {
        String v = value ? String::fromUtf8(value) : String();
        SetCustomProperty(OwnerOf(o), String(name), value ? &v : nullptr);
    }
    std::string Read(Owner o, char const* name) {
        smart_ptr<StoredProperty> p = GetCustomProperty(OwnerOf(o), String(name));
        return p ? p->get_String().toUtf8() : "<none>";
    }
};

constexpr Owner kOwners[] = {kDatabase, kTable, kField, kLink, kType, kSequence};

TEST_F(CustomProperties, SetReplacedAndRemovedOnEveryKindOfOwner) {
    MakeOwners();
    for (Owner o : kOwners) {
        Set(o, "Author", "ann");
        Set(o, "Reviewed", "no");
    }
    Reopen();
    for (Owner o : kOwners) {
        SCOPED_TRACE(o);
        EXPECT_EQ(Read(o, "author"), "ann");
        EXPECT_EQ(Read(o, "Reviewed"), "no");
        Set(o, "Reviewed", "yes");
        Set(o, "Author", nullptr);
    }
    Reopen();
    for (Owner o : kOwners) {
        SCOPED_TRACE(o);
        EXPECT_EQ(Read(o, "Author"), "<none>");
        EXPECT_EQ(Read(o, "Reviewed"), "yes");
        EXPECT_EQ(OwnerOf(o).get_CustomProperties()->get_Count(), 1u);
    }
}

TEST_F(CustomProperties, LongValuesAndEmptyValuesReadBack) {
    MakeOwners();
    std::string longText(600, 'x');
    Set(kTable, "Notes", longText.c_str());
    Set(kTable, "Empty", "");
    Reopen();
    EXPECT_EQ(Read(kTable, "Notes"), longText);
    EXPECT_EQ(Read(kTable, "Empty"), "");
    Set(kTable, "Notes", "short");
    Reopen();
    EXPECT_EQ(Read(kTable, "Notes"), "short");
}

TEST_F(CustomProperties, PropertiesGoWithTheirOwner) {
    MakeOwners();
    Set(kType, "Author", "ann");
    Ex().DropType(Ex().get_Type(String("colour")));
    Reopen();
    // No orphaned item is read back for the database instead.
    EXPECT_EQ(Read(kDatabase, "Author"), "<none>");
    EXPECT_EQ(Storable().get_CustomProperties()->get_Count(), 0u);
}

TEST_F(CustomProperties, AReadOnlySchemaRefusesEveryChange) {
    MakeOwners();
    Set(kField, "Author", "ann");
    Reopen(true);
    EXPECT_RAISES(Set(kField, "Author", "bob"), 0x51503);
    EXPECT_RAISES(Set(kField, "Author", nullptr), 0x51503);
    EXPECT_RAISES(GetCustomProperty(OwnerOf(kField), String("Author"))->put_Long(1), 0x51503);
    EXPECT_EQ(Read(kField, "Author"), "ann");
}

}  // namespace
}  // namespace orx::test
