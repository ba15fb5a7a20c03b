// A database opened read-only by a fresh database object: every change of
// its records is refused with 0x51503, and its files keep every byte.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "database/database_fixture.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

class ReadOnlyOpen : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "a", kTypeLong, kFieldIndexed);
        AddField(t.get(), "s", kTypeVarChar);
        for (int i = 1; i <= 3; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "a", std::to_string(i));
            Put(t.get(), "s", "text " + std::to_string(i));
            t->AddRecord();
        }
        // Closed here, so that the test starts from finished files and a database object that has
        // not seen the records being made.
        db->Close();
    }

    // Whole contents by file name, to be compared from before the open and after the close; an
    // empty file gives an empty entry.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (auto const& entry : std::filesystem::directory_iterator(folder.path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            files[entry.path().filename().string()] = bytes.str();
        }
        return files;
    }
};

// Read-only is asked for after the location is set, or before it.
class ReadOnlyOpenOrder : public ReadOnlyOpen, public ::testing::WithParamInterface<bool> {};

TEST_P(ReadOnlyOpenOrder, RefusesEveryRecordChangeAndWritesNothing) {
    auto before = Files();
    smart_ptr<I_Database> db;
    if (GetParam()) {
        db = CreateDatabase(kStorage_Default);
        db->put_IsReadOnly(true);
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path())));
    } else {
        db = NewDatabase();
        db->put_IsReadOnly(true);
    }
    db->Open();
    // Checked first, so that a request lost in Open shows up here and not as a row of changes that
    // went through.
    ASSERT_TRUE(db->get_IsReadOnly());
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    ASSERT_TRUE(t);
    struct Change {
        char const* what;
        std::function<void()> run;
    };
    // Each change runs whole inside ErrorOf, so the code may come from any call in it. They share
    // t by reference and run one after another on the same table, which is let go after the last.
    Change const changes[] = {
        {"add", [&] {
             t->SetBlank(kValueAccessNew);
             Put(t.get(), "a", "9");
             t->AddRecord();
         }},
        {"add without statement triggers", [&] { t->AddRecord_WithOut_OnEachStatement_Triggers_ex(); }},
        {"update", [&] {
             t->put_RecID(2);
             Put(t.get(), "a", "20");
             t->UpdateRecord(2);
         }},
        {"delete", [&] { t->DeleteRecord(1); }},
        {"update all", [&] {
             t->put_RecID(2);
             Put(t.get(), "a", "30");
             t->UpdateAllRecords(smart_ptr<Set>(t->SelectAllRecords().get()));
         }},
        {"delete all", [&] { t->DeleteAllRecords(smart_ptr<Set>(t->SelectAllRecords().get())); }},
        {"truncate", [&] { t->Truncate(); }},
    };
    for (auto const& c : changes) EXPECT_EQ(ErrorOf(c.run), 0x51503u) << c.what;
    EXPECT_EQ(t->get_RecordCount(), 3u);
    // Both update cases aimed at this record, with 20 and 30; fetching it again has to give the
    // stored 2.
    t->put_RecID(2);
    EXPECT_EQ(Get(t.get(), "a"), "2");
    EXPECT_EQ(Get(t.get(), "s"), "text 2");
    t = nullptr;
    db->Close();
    db = nullptr;
    // Read after the close, so that a write made by the close itself would show too.
    auto after = Files();
    // Compared before the loop, since after[name] adds an empty entry for a name that is missing
    // and would change the size; a file newly made shows here.
    ASSERT_EQ(after.size(), before.size());
    for (auto const& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << name << " changed";
}

INSTANTIATE_TEST_SUITE_P(Order, ReadOnlyOpenOrder, ::testing::Bool(),
                         [](auto const& info) { return info.param ? "BeforeLocation" : "AfterLocation"; });

}  // namespace
}  // namespace orx::test
