// The files of the fields of an opened database are made and opened when a
// field is first used: what the host sees of the schema is there at once,
// values and indexes answer as after an eager open, a file that cannot be
// opened gives its coded error at the first use (again at each use), and a
// close writes nothing for the fields never used. Several threads may make
// the first use of one table's fields at the same time.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "database/database_fixture.h"
#include "indexes/i_index.h"
#include "storage/fields/fld_storage.h"
#include "storage/i_database_storage.h"
#include "storage/tables/i_table_storage.h"
#include "storage/tables/table_storage.h"
#include "storage/volume/i_volume.h"

namespace orx::test {
namespace {

constexpr int kTables = 4;
constexpr int kRecords = 30;

class DeferredFieldFiles : public DatabaseTest {
protected:
    static std::string TableName(int t) { return "T" + std::to_string(t); }

    // Kinds whose files differ: plain cells, an index, null bits, a VarChar
    // with its reference file, bits, segments.
    void MakeDatabase() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        for (int t = 1; t <= kTables; ++t) {
            smart_ptr<I_TableEx> table = db->CreateTable(String(TableName(t).c_str()));
            AddField(table.get(), "n", kTypeLong, kFieldIndexed);
            AddField(table.get(), "s", kTypeVarChar, kFieldNullable | kFieldIndexed);
            AddField(table.get(), "b", kTypeBoolean);
            AddField(table.get(), "x", kTypeText, kFieldNullable);
            for (int r = 1; r <= kRecords; ++r) {
                table->SetBlank(kValueAccessNew);
                Put(table.get(), "n", std::to_string(t * 1000 + r));
                Put(table.get(), "s", r % 7 == 0 ? "<null>" : Text(t, r));
                Put(table.get(), "b", r % 2 ? "1" : "0");
                Put(table.get(), "x", std::string(static_cast<std::size_t>(r * 40), static_cast<char>('a' + t)));
                table->AddRecord();
            }
        }
        db->Close();
    }

    static std::string Text(int t, int r) { return "text " + std::to_string(t) + "." + std::to_string(r); }

    smart_ptr<I_Database> Reopen() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Open();
        return db;
    }

    static FldStorage* Storage(I_TableEx* table, char const* field) {
        return dynamic_cast<FldStorage*>(table->get_Field(String(field))->get_Storage().get());
    }

    static I_TableEx* Table(smart_ptr<I_Database> const& db, int t) {
        return db->get_Table(String(TableName(t).c_str())).get();
    }

    // Every record of the table as an eager open would read it.
    static void ExpectRecords(I_TableEx* table, int t, std::string const& changed = std::string()) {
        for (RecID r = 1; r <= kRecords; ++r) {
            ASSERT_TRUE(table->put_RecID(r)) << r;
            int rr = static_cast<int>(r);
            EXPECT_EQ(Get(table, "n"), std::to_string(t * 1000 + rr));
            std::string s = rr % 7 == 0 ? "<null>" : Text(t, rr);
            if (r == 3 && !changed.empty()) s = changed;
            EXPECT_EQ(Get(table, "s"), s) << t << "." << r;
            EXPECT_EQ(Get(table, "b"), rr % 2 ? "1" : "0");
            EXPECT_EQ(Get(table, "x").size(), static_cast<std::size_t>(rr * 40));
        }
    }

    std::vector<std::string> ReadFiles() const {
        std::vector<std::string> bytes;
        for (char const* suffix : {"", ".dat", ".ind", ".blb"}) {
            std::ifstream in(Path() + suffix, std::ios::binary);
            bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return bytes;
    }
};

TEST_F(DeferredFieldFiles, OnlyTheFieldsUsedMakeTheirFilesAndTheirValuesAreThoseWritten) {
    MakeDatabase();
    {
        smart_ptr<I_Database> db = Reopen();
        ASSERT_EQ(db->get_TableCount(), static_cast<std::uint32_t>(kTables));
        // The schema is whole: every table and field, with its flags.
        for (int t = 1; t <= kTables; ++t) {
            I_TableEx* table = Table(db, t);
            ASSERT_NE(table, nullptr);
            EXPECT_EQ(table->get_FieldCount(), 4);
            EXPECT_EQ(table->get_RecordCount(), static_cast<RecID>(kRecords));
            EXPECT_TRUE(table->get_Field(String("n"))->get_Indexed());
            EXPECT_TRUE(table->get_Field(String("s"))->get_Nullable());
            for (char const* f : {"n", "s", "b", "x"}) EXPECT_TRUE(Storage(table, f)->get_FilesDeferred()) << f;
        }
        // Reading one table's record opens that table's fields only.
        ExpectRecords(Table(db, 2), 2);
        for (char const* f : {"n", "s", "b", "x"}) {
            EXPECT_FALSE(Storage(Table(db, 2), f)->get_FilesDeferred()) << f;
            EXPECT_TRUE(Storage(Table(db, 3), f)->get_FilesDeferred()) << f;
        }
        // A change to a table never read, and a record added to it.
        I_TableEx* t3 = Table(db, 3);
        ASSERT_TRUE(t3->put_RecID(3));
        Put(t3, "s", "changed");
        t3->UpdateRecord(3);
        t3->SetBlank(kValueAccessNew);
        Put(t3, "n", "7");
        t3->AddRecord();
        db->Close();
    }
    smart_ptr<I_Database> db = Reopen();
    for (int t = kTables; t >= 1; --t) ExpectRecords(Table(db, t), t, t == 3 ? "changed" : std::string());
    EXPECT_EQ(Table(db, 3)->get_RecordCount(), static_cast<RecID>(kRecords + 1));
    // The indexes of the fields made late answer as the values stand.
    I_TableEx* t3 = Table(db, 3);
    smart_ptr<I_Index> index = t3->get_Field(String("s"))->get_Storage()->get_IndexFile(false);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->get_RecordCount(), static_cast<std::uint32_t>(kRecords + 1));
    db->Close();
}

TEST_F(DeferredFieldFiles, AnIndexIsFoundByNameBeforeItsFieldIsUsed) {
    MakeDatabase();
    smart_ptr<I_Database> db = Reopen();
    I_TableEx* t1 = Table(db, 1);
    String name = t1->get_Field(String("n"))->get_IndexName();
    ASSERT_FALSE(name.isEmpty());
    ASSERT_TRUE(Storage(t1, "n")->get_FilesDeferred());
    smart_ptr<I_Index> index = Imp(db).get_Index(name);
    ASSERT_TRUE(index);
    EXPECT_EQ(index->get_RecordCount(), static_cast<std::uint32_t>(kRecords));
    EXPECT_FALSE(Storage(t1, "n")->get_FilesDeferred());
    EXPECT_EQ(index.get(), Storage(t1, "n")->get_IndexFile(false).get());
    // A name still held by a field not yet used is taken all the same.
    I_TableEx* t4 = Table(db, 4);
    String taken = t4->get_Field(String("s"))->get_IndexName();
    ASSERT_TRUE(Storage(t4, "s")->get_FilesDeferred());
    EXPECT_TRUE(Imp(db).get_Index(taken));
    EXPECT_FALSE(Imp(db).get_Index(String("no_such_index")));
    db->Close();
}

TEST_F(DeferredFieldFiles, ACloseWritesNothingForFieldsNeverUsed) {
    MakeDatabase();
    {
        // The first open after the make may settle what the make left.
        smart_ptr<I_Database> db = Reopen();
        db->Close();
    }
    std::vector<std::string> before = ReadFiles();
    {
        smart_ptr<I_Database> db = Reopen();
        ExpectRecords(Table(db, 1), 1);
        db->Close();
    }
    EXPECT_TRUE(ReadFiles() == before);
}

TEST_F(DeferredFieldFiles, AFileThatCannotOpenGivesItsCodedErrorAtEachUse) {
    MakeDatabase();
    std::uint32_t tableID = 0;
    std::uint16_t fieldID = 0;
    {
        // The null bits of T2.s go from the volume.
        smart_ptr<I_Database> db = Reopen();
        I_TableEx* t2 = Table(db, 2);
        tableID = t2->get_ID();
        fieldID = t2->get_Field(String("s"))->get_ID();
        FileOfBits* nulls = Storage(t2, "s")->get_NullFile();
        ASSERT_NE(nulls, nullptr);
        nulls->Close();
        nulls->ThrowOut();
        db->Close();
    }
    smart_ptr<I_Database> db = Reopen();
    // What the open of that file gives, asked of the volume itself.
    std::uint32_t expected = 0;
    try {
        smart_ptr<I_Volume> volume = Imp(db).get_Storage()->get_Volume(kSlotData, false);
        volume->MakeNewEmbeddedFile(TableFileName(tableID, kEmbeded_Nulls, fieldID))->Open();
        FAIL() << "the file opened";
    } catch (xException const& e) {
        expected = e.get_ErrorCode();
    }
    ASSERT_NE(expected, 0u);
    I_TableEx* t2 = Table(db, 2);
    for (int use = 0; use < 2; ++use) {
        try {
            t2->put_RecID(1);
            (void)Get(t2, "s");
            FAIL() << "read a field whose file is gone, use " << use;
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), expected) << use;
        }
        EXPECT_TRUE(Storage(t2, "s")->get_FilesDeferred()) << use;
    }
    // The other tables are whole.
    ExpectRecords(Table(db, 1), 1);
    ExpectRecords(Table(db, 4), 4);
    db->Close();
}

TEST_F(DeferredFieldFiles, AHintThatACellIsReadSoonOpensNoFile) {
    MakeDatabase();
    smart_ptr<I_Database> db = Reopen();
    I_TableEx* t1 = Table(db, 1);
    char const* const fields[] = {"n", "s", "b", "x"};
    RecID const ids[] = {0, 1, kRecords, kRecords + 1, 0xFFFFFFFF};
    for (char const* f : fields)
        for (RecID id : ids) t1->get_Field(String(f))->PrefetchCell(id);
    for (char const* f : fields) EXPECT_TRUE(Storage(t1, f)->get_FilesDeferred()) << f;
    // Once open, a hint past the records reads nothing and changes nothing.
    ExpectRecords(t1, 1);
    for (char const* f : fields)
        for (RecID id : ids) t1->get_Field(String(f))->PrefetchCell(id);
    ExpectRecords(t1, 1);
    EXPECT_EQ(t1->get_RecordCount(), static_cast<RecID>(kRecords));
    db->Close();
}

// Threads below and above the machine's count make the first use of one
// table's fields together: each field's files are made once, and every
// thread reads what was written.
class DeferredFieldFilesThreads : public DeferredFieldFiles {
protected:
    static constexpr int kFields = 12;

    void MakeWideTable() {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> table = db->CreateTable(String("W"));
        for (int f = 0; f < kFields; ++f)
            AddField(table.get(), ("f" + std::to_string(f)).c_str(), f % 2 ? kTypeVarChar : kTypeLong,
                     f % 3 == 0 ? kFieldIndexed : kFieldNullable);
        for (int r = 1; r <= kRecords; ++r) {
            table->SetBlank(kValueAccessNew);
            for (int f = 0; f < kFields; ++f)
                Put(table.get(), ("f" + std::to_string(f)).c_str(), std::to_string(f * 100 + r));
            table->AddRecord();
        }
        db->Close();
    }
};

TEST_F(DeferredFieldFilesThreads, ThreadsUsingOneTableFirstAllReadItsValues) {
    MakeWideTable();
    unsigned machine = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned threads : {2u, machine + 3}) {
        smart_ptr<I_Database> db = Reopen();
        I_TableEx* table = db->get_Table(String("W")).get();
        DatabaseSerial& serial = *Imp(db).get_Mutex();
        std::vector<FldStorage*> storages;
        for (int f = 0; f < kFields; ++f) storages.push_back(Storage(table, ("f" + std::to_string(f)).c_str()));
        std::atomic<int> wrong{0};
        std::atomic<unsigned> started{0};
        std::vector<std::thread> workers;
        for (unsigned i = 0; i < threads; ++i)
            workers.emplace_back([&, i] {
                // All start together and take the fields in one order, so
                // first uses meet.
                ++started;
                while (started.load() < threads) std::this_thread::yield();
                for (int k = 0; k < kFields; ++k) {
                    int f = k;
                    std::string name = "f" + std::to_string(f);
                    // The storage's files from outside the serial: the opener
                    // takes it itself.
                    if (!storages[static_cast<std::size_t>(f)]->get_File()) ++wrong;
                    std::lock_guard lock(serial);
                    RecID r = 1 + (i + static_cast<unsigned>(k)) % kRecords;
                    table->put_RecID(r);
                    if (Get(table, name.c_str()) != std::to_string(f * 100 + static_cast<int>(r))) ++wrong;
                }
            });
        for (auto& w : workers) w.join();
        EXPECT_EQ(wrong.load(), 0) << threads;
        db->Close();
    }
}

TEST_F(DeferredFieldFilesThreads, ADiagnoseOnTasksOpensTheFieldsSideBySide) {
    MakeWideTable();
    smart_ptr<I_Database> db = Reopen();
    Imp(db).put_DiagnoseMTFlag(true);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    I_TableEx* table = db->get_Table(String("W")).get();
    for (RecID r = 1; r <= kRecords; ++r) {
        ASSERT_TRUE(table->put_RecID(r));
        for (int f = 0; f < kFields; ++f)
            EXPECT_EQ(Get(table, ("f" + std::to_string(f)).c_str()), std::to_string(f * 100 + static_cast<int>(r)));
    }
    db->Close();
}

}  // namespace
}  // namespace orx::test
