// Dropping a field of each type from a database table that holds records:
// the field and its files go, the other fields keep their values across a
// close and open, and only an ObjectPtr field is taken for a link.
#include "database/database_fixture.h"
#include "fields/i_fld_blob.h"
#include "links/i_link.h"

namespace orx::test {
namespace {

struct DropCase {
    char const* name;
    std::uint32_t type;
    std::uint16_t flags;
    std::vector<std::string> values;  // one a record; empty: none given
};

std::vector<DropCase> const kDropCases{
    {"Boolean", kTypeBoolean, 0, {"1", "0", "1"}},
    {"Byte", kTypeByte, kFieldIndexed, {"7", "7", "255"}},
    {"Long", kTypeLong, kFieldIndexed | kFieldUnique, {"-5", "6", "7"}},
    {"LLong", kTypeLLong, 0, {"12", "-1", "0"}},
    {"Double", kTypeDouble, kFieldIndexed, {"1.5", "2", "1.5"}},
    {"Money", kTypeMoney, kFieldIndexed, {"12.5", "-3.25", "0"}},
    {"Date", kTypeDate, 0, {"2024-02-29", "1999-12-31", "2000-01-01"}},
    {"DateTime", kTypeDateTime, kFieldNullable, {"2001-01-01 00:00:00", "<null>", "2001-01-01 00:00:01"}},
    {"String", kTypeString, kFieldIndexed, {"alpha", "beta", "alpha"}},
    {"VarChar", kTypeVarChar, kFieldIndexed, {"a longer text", std::string(300, 'v'), ""}},
    {"FixedBinary", kTypeFixedBinary, 0, {"AB", "CD", ""}},
    {"VarBinary", kTypeVarBinary, 0, {"ABCD", "", "00"}},
    {"BLOB", kTypeBLOB, 0, {"blob one", std::string(5000, 'b'), ""}},
    {"Text", kTypeText, 0, {"some text", std::string(3000, 't'), "<null>"}},
    {"TextIndexed", kTypeText, kFieldIndexed, {"indexed text", "", "more"}},
    {"Picture", kTypePicture, 0, {"not a picture", "", ""}},
    {"ObjectPtr", kTypeObjectPtr, kFieldIndexed, {}},
};

class FieldDrop : public DatabaseTest, public ::testing::WithParamInterface<DropCase> {
protected:
    // BLOB and picture data go in through the field's BLOB face.
    static void PutValue(I_TableEx* t, DropCase const& c, std::string const& value) {
        I_FieldEx* f = t->get_Field(String("f"));
        auto* blob = static_cast<I_FldBlob*>(f->QueryInterface(I_FldBlob::kIID));
        if (c.type == kTypeBLOB || c.type == kTypePicture)
            blob->WriteData(value.data(), static_cast<std::uint32_t>(value.size()));
        else
            Put(t, "f", value);
    }
};

TEST_P(FieldDrop, OnlyAnObjectPtrFieldAnswersAsALink) {
    DropCase const& c = GetParam();
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    I_FieldEx* f = AddField(t.get(), "f", c.type, c.flags);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->QueryInterface(I_Link::kIID) != nullptr, c.type == kTypeObjectPtr);
    db->Close();
}

TEST_P(FieldDrop, TheFieldGoesAndTheRestStays) {
    DropCase const& c = GetParam();
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "k", kTypeLong, kFieldIndexed);
        AddField(t.get(), "f", c.type, c.flags);
        AddField(t.get(), "after", kTypeVarChar);
        for (int i = 1; i <= 3; ++i) {
            Put(t.get(), "k", std::to_string(i));
            if (!c.values.empty()) PutValue(t.get(), c, c.values[i - 1]);
            Put(t.get(), "after", "v" + std::to_string(i));
            t->AddRecord();
        }
        db->Close();
        db->Open();
        t = db->get_Table(String("T"));
        t->DropField(t->get_Field(String("f")));
        EXPECT_EQ(t->get_FieldCount(), 2);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_Field(String("f")), nullptr);
    EXPECT_EQ(t->get_FieldCount(), 2);
    EXPECT_EQ(db->get_LinkCount(), 0u);
    ASSERT_EQ(t->get_RecordCount(), 3u);
    for (std::uint32_t r = 1; r <= 3; ++r) {
        ASSERT_TRUE(t->put_RecID(r));
        EXPECT_EQ(Get(t.get(), "k"), std::to_string(r));
        EXPECT_EQ(Get(t.get(), "after"), "v" + std::to_string(r));
    }
    // A new field of the dropped name can be made (not unique: the three
    // records would all hold its empty value).
    I_FieldEx* again = AddField(t.get(), "f", c.type, static_cast<std::uint16_t>(c.flags & ~kFieldUnique));
    ASSERT_NE(again, nullptr);
    db->Close();
}

// The field is made with a link target (which only an ObjectPtr field
// takes), its table gets a binary link and a pointer field to X, and X is
// dropped with every link to it: the field still drops (no other field or
// link is taken for one), and the table opens again whole.
TEST_P(FieldDrop, GoesAfterTheLinksOfItsTableWentWithAnotherTable) {
    DropCase const& c = GetParam();
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> x = db->CreateTable(String("X"));
        AddField(x.get(), "a", kTypeLong);
        for (int i = 1; i <= 3; ++i) {
            Put(x.get(), "a", std::to_string(i));
            x->AddRecord();
        }
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "k", kTypeLong, kFieldIndexed);
        smart_ptr<PropertyContainer> target = new PropertyContainer;
        target->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(x.get())));
        AddField(t.get(), "f", c.type, c.flags, smart_ptr<I_PropertyContainer>(target.get()));
        AddField(t.get(), "p", kTypeObjectPtr, kFieldIndexed | kFieldNullable,
                 smart_ptr<I_PropertyContainer>(target.get()));
        for (int i = 1; i <= 3; ++i) {
            Put(t.get(), "k", std::to_string(i));
            if (!c.values.empty()) PutValue(t.get(), c, c.values[i - 1]);
            t->AddRecord();
        }
        db->CreateLink(String("tx"), kLink_Binary, BinaryLink(t.get(), x.get()), false, true);
        db->DropTable(x);
        x = nullptr;
        EXPECT_EQ(db->get_Link(String("tx")), nullptr);
        t->DropField(t->get_Field(String("f")));
        EXPECT_EQ(t->get_Field(String("f")), nullptr);
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->get_Field(String("f")), nullptr);
    EXPECT_EQ(db->get_Link(String("tx")), nullptr);
    ASSERT_EQ(t->get_RecordCount(), 3u);
    for (std::uint32_t r = 1; r <= 3; ++r) {
        ASSERT_TRUE(t->put_RecID(r));
        EXPECT_EQ(Get(t.get(), "k"), std::to_string(r));
    }
    db->Close();
}

INSTANTIATE_TEST_SUITE_P(Types, FieldDrop, ::testing::ValuesIn(kDropCases),
                         [](auto const& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orx::test
