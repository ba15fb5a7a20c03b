// A cursor's export and import of delimited text: the cursor is the table,
// so its records are what is written and its read-only rule decides whether
// records may come in; an import with a result collects its warnings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "database/i_database.h"
#include "features/i_importer.h"
#include "database/import_result.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/logs.h"
#include "sql/cursor.h"
#include "sql/sql_test_support.h"
#include "support/error_of.h"
#include "support/temp_folder.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/i_value.h"

namespace orx::zsql::test {
namespace {

using orx::test::TempFolder;

// Unlike the fixture of the cursor tests, this one puts the cursor on T itself, so what comes in
// through the cursor can be counted on t.
class CursorTransfer : public SqlTest {
protected:
    void SetUp() override {
        SqlTest::SetUp();
        ex = static_cast<I_SqlDatabaseEx*>(db->QueryInterface(I_SqlDatabaseEx::kIID));
        t = db->get_BaseDatabase()->get_Table(String("T"));
        // Three records to start from; the counts in the import tests build on them.
        for (int v : {10, 20, 30}) {
            t->SetBlank(kValueAccessNew);
            t->get_Field(String("f"))->get_Value(kValueAccessNew)->put_LLong(v);
            t->AddRecord();
        }
    }
    void TearDown() override {
        // Lets go of the table before the base class ends the database.
        t = nullptr;
        SqlTest::TearDown();
    }
    smart_ptr<Cursor> Over(ELockType lock) {
        smart_ptr<Cursor> c(new Cursor(ex, t, kServerSide, lock, kScrollable, String("q")));
        c->Init();
        return c;
    }
    // Names a file inside the test's own folder, whether it exists yet or is to be written.
    smart_ptr<I_Location> At(std::string const& name) {
        return smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8((folder.path() / name).string())).get());
    }

    TempFolder folder;
    I_SqlDatabaseEx* ex = nullptr;
    smart_ptr<I_TableEx> t;
};

TEST_F(CursorTransfer, AnExportWritesTheCursorsRecords) {
    smart_ptr<Cursor> c = Over(kReadOnly);
    // The result is the number of records written, here all three.
    EXPECT_EQ(c->Export(0, At("out.txt"), nullptr), 3u);
    // Read as binary so that the line ends arrive as they were written; text mode on Windows would
    // turn each \r\n into \n.
    std::ifstream in(folder.path() / "out.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "10\r\n20\r\n30\r\n");
    EXPECT_EQ(orx::test::ErrorOf([&] { c->Export(2, At("out.dbf"), nullptr); }), 0xA501u);
}

TEST_F(CursorTransfer, AnImportAddsUpToTheLimitThroughTheCursor) {
    folder.Write("in.txt", "1\n2\n3\n4\n5\n");
    smart_ptr<Cursor> c = Over(kNoLocks);
    // Stops after two of the five lines: 3 + 2 = 5 records.
    EXPECT_EQ(c->Import(0, At("in.txt"), nullptr, 2), 2u);
    EXPECT_EQ(t->get_RecordCount(), 5u);
    // The file is read from its start again, not from where the limit stopped: 5 + 5 = 10.
    EXPECT_EQ(c->Import(0, At("in.txt"), nullptr, 0), 5u);  // 0: no limit
    EXPECT_EQ(t->get_RecordCount(), 10u);
}

TEST_F(CursorTransfer, AReadOnlyCursorTakesNoRecords) {
    folder.Write("in.txt", "1\n2\n");
    smart_ptr<Cursor> c = Over(kReadOnly);
    // The refusal does not come out as an error: the import runs to its end, counts 0 records and
    // reports each line in the result.
    smart_ptr<ImportResult> r = c->Import(1, 0, At("in.txt"), nullptr, 0);
    EXPECT_EQ(r->get_AsULong(), 0u);
    EXPECT_EQ(t->get_RecordCount(), 3u);
    // Each refused line is a warning of the result.
    std::string all;
    // Warnings are counted from 1. They are joined so that the search does not depend on which one
    // holds the text.
    for (std::uint32_t i = 1; i <= r->get_Warnings()->get_Count(); ++i) all += r->get_Warnings()->get_ItemAt(i).toUtf8();
    EXPECT_NE(all.find("Exception catched during import of the record at line"), std::string::npos) << all;
}

TEST_F(CursorTransfer, AnImportWithAResultCollectsItsWarningsOnly) {
    folder.Write("in.txt", "1\n2\n");
    smart_ptr<Cursor> c = Over(kNoLocks);
    smart_ptr<ImportResult> r = c->Import(1, 0, At("in.txt"), nullptr, 0);
    EXPECT_EQ(r->get_AsULong(), 2u);
    // The import may have left warnings of its own, so the later checks compare with this count
    // and not with 0.
    std::uint32_t before = r->get_Warnings()->get_Count();
    // Afterwards, and after a failed import, warnings go elsewhere.
    LogWarning("after the import", "x");
    EXPECT_EQ(r->get_Warnings()->get_Count(), before);
    // Fails by throwing, so no new result comes back and r is still the first one. The collecting
    // of warnings has to end on this path as well.
    EXPECT_NE(orx::test::ErrorOf([&] { c->Import(1, 1, At("in.txt"), nullptr, 0); }), 0u);
    LogWarning("after a failed import", "x");
    EXPECT_EQ(r->get_Warnings()->get_Count(), before);
}

}  // namespace
}  // namespace orx::zsql::test
