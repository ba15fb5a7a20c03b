// Values written into a VarChar field of a table that has its records
// already (a field made later and filled record by record) take about as
// many pages as the same values written as the records were added.
#include <string>

#include "database/database_fixture.h"
#include "storage/fields/fld_storage_varchar.h"
#include "storage/varchar/varchar_file.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

std::uint32_t PagesOf(I_FieldEx* f) {
    return static_cast<VarCharStorage*>(f->get_Storage().get())->get_VarCharFile()->get_LogicalPageCount();
}

smart_ptr<I_PropertyContainer> MaxLength(long long n) {
    smart_ptr<PropertyContainer> c = new PropertyContainer;
    c->Add(new Prop_Simple(String("MaxLen"), n));
    return smart_ptr<I_PropertyContainer>(c.get());
}

std::string ValueOf(RecID id) { return std::string(20 + id * 7919 % 150, static_cast<char>('a' + id % 26)); }

TEST_F(DatabaseTest, AVarCharFieldFilledAfterItsRecordsPacksItsPages) {
    constexpr RecID kCount = 3000;
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "first", kTypeVarChar, 0, MaxLength(200));
    for (RecID id = 1; id <= kCount; ++id) {
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "first", ValueOf(id));
        t->AddRecord();
    }
    AddField(t.get(), "later", kTypeVarChar, 0, MaxLength(200));
    for (RecID id = 1; id <= kCount; ++id) {
        t->put_RecID(id);
        Put(t.get(), "later", ValueOf(id));
        t->UpdateRecord(id);
    }
    std::uint32_t inOrder = PagesOf(t->get_Field(String("first")));
    std::uint32_t later = PagesOf(t->get_Field(String("later")));
    EXPECT_LE(later, inOrder + inOrder / 20 + 2) << "written in order: " << inOrder;
    t = nullptr;
    db->Close();
    db = NewDatabase();
    db->Open();
    t = db->get_Table(String("T"));
    for (RecID id = 1; id <= kCount; ++id) {
        t->put_RecID(id);
        ASSERT_EQ(Get(t.get(), "later"), ValueOf(id)) << id;
        ASSERT_EQ(Get(t.get(), "first"), ValueOf(id)) << id;
    }
    t = nullptr;
    db->Close();
}

}  // namespace
}  // namespace orx::test
