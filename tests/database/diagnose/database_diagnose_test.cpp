// The diagnose of a database: the framing of its report at each level, a
// seeded index defect named in the report and found without a report on
// worker tasks and on one thread alike, seeded defects of key-value stores,
// the threaded form, a closed database; the same answers on worker tasks.
#include <atomic>
#include <fstream>
#include <thread>

#include "database/database_fixture.h"
#include "kernel/process/client_context.h"
#include "kernel/logs/logs.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "storage/i_database_storage.h"
#include "storage/volume/i_volume.h"
#include "support/error_of.h"
#include "zshared/threads/diagnose_lock.h"
#include "zshared/system/kernel_mode.h"
#include "zshared/streams/string_stream.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

std::string const kBanner(75, '*');

class DatabaseDiagnose : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        for (char const* name : {"A", "B"}) {
            smart_ptr<I_TableEx> t = db->CreateTable(String(name));
            AddField(t.get(), "k", kTypeLong, kFieldIndexed);
            AddField(t.get(), "s", kTypeVarChar, kFieldIndexed);
            for (int i = 0; i < 60; ++i) {
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "k", std::to_string(i % 7));
                Put(t.get(), "s", "v" + std::to_string(i));
                t->AddRecord();
            }
        }
    }
    void TearDown() override {
        pYieldFunction = nullptr;
        db = nullptr;
        DatabaseTest::TearDown();
    }
    Database_imp& D() { return Imp(db); }
    std::string Report(EVerboseLevel level, bool* ok) {
        smart_ptr<String_Stream> out(new String_Stream());
        *ok = db->Diagnose(smart_ptr<I_OStream>(out.get()), level);
        return out->get_String().toUtf8();
    }
    // Record 5 of a table leaves the index of one of its fields (B's k
    // unless said): the index is then out of step with the table.
    void DamageIndex(char const* table = "B", std::uint16_t field = 1) {
        smart_ptr<I_TableEx> t = db->get_Table(String(table));
        t->put_RecID(5);
        t->get_FieldEx(field)->DeleteFromIndex(5, false);
    }
    static smart_ptr<I_Value> Text(std::string const& text) {
        String s = String::fromUtf8(text);
        smart_ptr<I_Value> v(new Value_string(kTypeVarChar, static_cast<std::uint32_t>(s.length()) + 1, nullptr, true));
        v->put_String(s);
        return v;
    }
    static I_KeyValueEx* Ex(I_KeyValue* store) {
        return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
    }
    // The database's store "dbkv" keyed by texts, the table B's store
    // "tkv" keyed by its records; some values go to the segment file.
    void MakeStores() {
        I_KeyValueEx* own = Ex(db->CreateKeyValue(String("dbkv"), 0).get());
        I_KeyValueEx* table = Ex(db->get_Table(String("B"))->CreateKeyValue(String("tkv"), 0).get());
        for (int i = 1; i <= 40; ++i) {
            std::string value(i % 7 == 0 ? 3000 : 20 + i, static_cast<char>('a' + i % 26));
            own->Insert(String::fromUtf8("key-" + std::to_string(i)), Text(value));
            table->Insert(String::fromUtf8(std::to_string(i) + ".note"), Text(value));
        }
        db->Flush();
    }
    KeyValue_OnIndex_imp& Store(bool ofTable) {
        I_KeyValue* store = ofTable ? db->get_Table(String("B"))->get_KeyValue(String("tkv"))
                                    : db->get_KeyValue(String("dbkv")).get();
        return *dynamic_cast<KeyValue_OnIndex_imp*>(store);
    }
    // An index entry without its value: the slot that the index gives a key
    // is no longer marked in use (in the database's store unless said).
    void ForgetAValue(bool ofTable = false) {
        KeyValue_OnIndex_imp& kv = Store(ofTable);
        std::uint32_t slot = kv.FindSlot(*kv.KeyFromString(String(ofTable ? "9.note" : "key-9")));
        ASSERT_NE(slot, 0u);
        kv.get_SlotMap()->Set(slot, false);
    }
    // The last page of the value file overwritten behind the store's back,
    // through the volume.
    void DamageAValuePage() {
        KeyValue_OnIndex_imp& kv = Store(true);
        kv.Close();
        smart_ptr<I_Volume> volume = D().get_Storage()->get_Volume(kSlotData, false);
        smart_ptr<I_File> file = volume->MakeNewEmbeddedFile(kv.EmbeddedFileName(2));
        file->Open();
        std::uint64_t length = file->get_Length();
        ASSERT_GT(length, 8192u);
        // The last page, one of values.
        std::string noise(4096, '\xFF');
        file->Write(noise.data(), (length - 1) / 4096 * 4096, static_cast<std::uint32_t>(noise.size()));
        file->Close();
        // A store that finds the damage as it opens stays closed: the
        // diagnose names it all the same.
        ErrorOf([&] { kv.Open(); });
    }
    smart_ptr<I_Database> db;
};

TEST_F(DatabaseDiagnose, ASoundDatabaseAtEachLevel) {
    bool ok = false;
    std::string quiet = Report(kVerbose_None, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(quiet.rfind(kBanner + "\nDatabase:\n" + kBanner + "\n\n", 0), 0u) << quiet;
    std::string const verdict = "\nAll right!  ( Database: )\n\n";
    ASSERT_GE(quiet.size(), verdict.size());
    EXPECT_EQ(quiet.substr(quiet.size() - verdict.size()), verdict) << quiet;
    EXPECT_EQ(quiet.find("Table: "), std::string::npos) << quiet;
    std::string low = Report(kVerbose_Low, &ok);
    EXPECT_TRUE(ok);
    for (char const* table : {"Table: A", "Table: B", "Table: sysItem"})
        EXPECT_NE(low.find(kBanner + "\n" + table + "\n" + kBanner), std::string::npos) << table << "\n" << low;
    EXPECT_NE(low.find("All right!  ( Table: A )"), std::string::npos) << low;
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    D().put_DiagnoseMTFlag(false);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

TEST_F(DatabaseDiagnose, ADamagedIndexIsNamedAndFoundBothWays) {
    DamageIndex();
    bool ok = true;
    std::string quiet = Report(kVerbose_None, &ok);
    EXPECT_FALSE(ok);
    // The sound table stays silent; the damaged one shows up with its field.
    EXPECT_EQ(quiet.find("Table: A"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("Problems found!  ( Table: B )"), std::string::npos) << quiet;
    EXPECT_NE(quiet.find("Problems found!  ( Database: )"), std::string::npos) << quiet;
    std::string detail = Report(kVerbose_VeryHigh, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(detail.find("Field: k"), std::string::npos) << detail;
    for (bool threads : {true, false}) {
        D().put_DiagnoseMTFlag(threads);
        EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None)) << threads;
    }
    D().Reindex();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    EXPECT_TRUE(Report(kVerbose_Low, &ok).find("Problems") == std::string::npos);
}

// Seeded defects of key-value stores, each named by the database's
// diagnose under the store's own heading (a table's store inside its
// table's section) while a sound store passes.
enum class StoreDefect { kKeyWithoutValue, kValuePageDamaged };

class StoreDiagnose : public DatabaseDiagnose, public ::testing::WithParamInterface<StoreDefect> {};

TEST_P(StoreDiagnose, TheDatabaseNamesTheDamagedStore) {
    MakeStores();
    bool ok = false;
    std::string sound = Report(kVerbose_Low, &ok);
    EXPECT_TRUE(ok) << sound;
    EXPECT_NE(sound.find("All right!  ( KeyValue: dbkv )"), std::string::npos) << sound;
    EXPECT_NE(sound.find("All right!  ( KeyValue: tkv )"), std::string::npos) << sound;
    bool ofTable = GetParam() == StoreDefect::kValuePageDamaged;
    if (ofTable)
        DamageAValuePage();
    else
        ForgetAValue();
    std::string quiet = Report(kVerbose_None, &ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(quiet.find(ofTable ? "Problems found!  ( KeyValue: tkv )" : "Problems found!  ( KeyValue: dbkv )"),
              std::string::npos)
        << quiet;
    EXPECT_EQ(quiet.find(ofTable ? "KeyValue: dbkv" : "KeyValue: tkv"), std::string::npos) << quiet;
    if (ofTable) {
        EXPECT_NE(quiet.find("Problems found!  ( Table: B )"), std::string::npos) << quiet;
    }
    EXPECT_NE(quiet.find("Problems found!  ( Database: )"), std::string::npos) << quiet;
    if (!ofTable) {
        std::string detail = Report(kVerbose_VeryHigh, &ok);
        EXPECT_NE(detail.find("which is not in use"), std::string::npos) << detail;
    }
    EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None));
    // Without the store the database is sound again.
    if (ofTable)
        db->get_Table(String("B"))->DropKeyValue(&Store(true));
    else
        db->DropKeyValue(smart_ptr<I_KeyValue>(&Store(false)));
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

INSTANTIATE_TEST_SUITE_P(Defects, StoreDiagnose,
                         ::testing::Values(StoreDefect::kKeyWithoutValue, StoreDefect::kValuePageDamaged),
                         [](auto const& info) {
                             return info.param == StoreDefect::kKeyWithoutValue ? "KeyWithoutValue" : "ValuePageDamaged";
                         });

void Yield() {}

TEST_F(DatabaseDiagnose, ThreadedReportsToAFileAndClosedDatabases) {
    pYieldFunction = &Yield;
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    DamageIndex();
    EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None));
    pYieldFunction = nullptr;
    std::string path = Path("report.txt");
    EXPECT_FALSE(D().Diagnose(*CreateDiskLocation(String::fromUtf8(path)), kVerbose_Low));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Problems found!  ( Table: B )"), std::string::npos) << text;
    db->Close();
    EXPECT_EQ(ErrorOf([&] { db->Diagnose(nullptr, kVerbose_None); }), 0x59505u);
    pYieldFunction = &Yield;
    EXPECT_EQ(ErrorOf([&] { db->Diagnose(nullptr, kVerbose_None); }), 0x59505u);
}

// The diagnose without a report checks the user tables' fields on worker
// tasks while the diagnosing thread keeps the database; with the flag off
// it checks them on that thread. Both must find the same problems, and a
// report (always written on one thread) must not depend on the flag.
class DiagnoseOnTasks : public DatabaseDiagnose {
protected:
#ifdef ZK_SANITIZED
    static constexpr int kRecords = 60;
#else
    static constexpr int kRecords = 400;
#endif
    void SetUp() override {
        DatabaseDiagnose::SetUp();
        AddTables();
        MakeStores();
    }
    // Tables C and D beside A and B: more fields than workers per batch,
    // nulls, a compound index.
    void AddTables() {
        for (char const* name : {"C", "D"}) {
            smart_ptr<I_TableEx> t = db->CreateTable(String(name));
            AddField(t.get(), "k", kTypeLong, kFieldIndexed);
            AddField(t.get(), "s", kTypeVarChar, kFieldIndexed);
            AddField(t.get(), "d", kTypeDouble, kFieldIndexed | kFieldNullable);
            AddField(t.get(), "t", kTypeString, kFieldIndexed);
            AddField(t.get(), "x", kTypeLong);
            for (int i = 0; i < kRecords; ++i) {
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "k", std::to_string(i % 13));
                Put(t.get(), "s", "s" + std::to_string(i));
                Put(t.get(), "d", i % 5 == 0 ? "<null>" : std::to_string(i) + ".5");
                Put(t.get(), "t", "t" + std::to_string(i % 31));
                Put(t.get(), "x", std::to_string(i));
                t->AddRecord();
            }
            smart_ptr<ArrayOfPtrs<I_FieldEx*>> parts = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
            for (char const* f : {"s", "k"}) parts->AddItem(t->get_Field(String(f)));
            t->CreateCompoundIndex(String("sk") << name, parts, false);
        }
        db->Flush();
    }
    bool Quiet(bool onTasks) {
        D().put_DiagnoseMTFlag(onTasks);
        return db->Diagnose(nullptr, kVerbose_None);
    }
};

enum class Seeded { kNone, kFieldIndex, kLaterFieldOfLastTable, kTableStore, kDatabaseStore };

class DiagnoseOnTasksFinds : public DiagnoseOnTasks, public ::testing::WithParamInterface<Seeded> {};

TEST_P(DiagnoseOnTasksFinds, WhatOneThreadFinds) {
    switch (GetParam()) {
        case Seeded::kNone: break;
        case Seeded::kFieldIndex: DamageIndex(); break;
        case Seeded::kLaterFieldOfLastTable: DamageIndex("D", 4); break;
        case Seeded::kTableStore: ForgetAValue(true); break;
        case Seeded::kDatabaseStore: ForgetAValue(false); break;
    }
    bool const sound = GetParam() == Seeded::kNone;
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Quiet(true), sound) << round;
        EXPECT_EQ(Quiet(false), sound) << round;
    }
    for (EVerboseLevel level : {kVerbose_None, kVerbose_Low, kVerbose_Normal, kVerbose_High, kVerbose_VeryHigh}) {
        bool okOn = !sound, okOff = sound;
        D().put_DiagnoseMTFlag(true);
        std::string on = Report(level, &okOn);
        D().put_DiagnoseMTFlag(false);
        std::string off = Report(level, &okOff);
        EXPECT_EQ(okOn, sound) << level;
        EXPECT_EQ(okOff, sound) << level;
        EXPECT_EQ(on, off) << level;
        if (level == kVerbose_Low) {
            // Every table's section, in the order of the tables.
            std::size_t at = 0;
            for (char const* table : {"( Table: A )", "( Table: B )", "( Table: C )", "( Table: D )"}) {
                std::size_t next = on.find(table, at);
                EXPECT_NE(next, std::string::npos) << table << "\n" << on;
                if (next != std::string::npos) at = next;
            }
        }
    }
    EXPECT_FALSE(gKernelInDiagnoseMTMode.load());
}

INSTANTIATE_TEST_SUITE_P(Defects, DiagnoseOnTasksFinds,
                         ::testing::Values(Seeded::kNone, Seeded::kFieldIndex, Seeded::kLaterFieldOfLastTable,
                                           Seeded::kTableStore, Seeded::kDatabaseStore),
                         [](auto const& info) {
                             switch (info.param) {
                                 case Seeded::kNone: return "Sound";
                                 case Seeded::kFieldIndex: return "FieldIndex";
                                 case Seeded::kLaterFieldOfLastTable: return "LaterFieldOfLastTable";
                                 case Seeded::kTableStore: return "TableStore";
                                 default: return "DatabaseStore";
                             }
                         });

// Two clients diagnose the database on tasks while a third reindexes it:
// each waits for the others (the diagnosing thread keeps the database for
// its whole pass, tasks included), and every diagnose finds it sound.
TEST_F(DiagnoseOnTasks, ClientsWaitForADiagnoseOnTasks) {
    D().put_DiagnoseMTFlag(true);
#ifdef ZK_SANITIZED
    int const rounds = 3;
#else
    int const rounds = 10;
#endif
    std::atomic<int> failures{0};
    // Each thread is a client of its own, whose context goes as it ends.
    auto diagnose = [&] {
        for (int i = 0; i < rounds; ++i)
            if (!db->Diagnose(nullptr, kVerbose_None)) ++failures;
        FreeCurrentClientContext();
    };
    std::thread first(diagnose);
    std::thread second(diagnose);
    std::thread client([&] {
        for (int i = 0; i < rounds; ++i) D().Reindex();
        FreeCurrentClientContext();
    });
    first.join();
    second.join();
    client.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(gKernelInDiagnoseMTMode.load());
}

}  // namespace
}  // namespace orx::test
