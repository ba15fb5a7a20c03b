// The database object's lifecycle: Create, Open, Flush, Close and ThrowOut
// on disk and in memory, a second Create on a used object, the built-in
// types, tables with fields and records that survive a reopen, a flush
// with nothing changed that leaves every file alone, and a close that fails.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "kernel/logs/logs.h"
#include "storage/journal/rbj_constants.h"
#include "zshared/system/property_container.h"
#include "support/child_process.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"

namespace orx::test {
namespace {

TEST_F(DatabaseTest, DiskDatabaseIsCreatedClosedOpenedAndThrownOut) {
    smart_ptr<I_Database> db = NewDatabase();
    EXPECT_FALSE(db->get_Exists());
    db->Create();
    EXPECT_TRUE(db->get_IsOpen());
    EXPECT_TRUE(std::filesystem::exists(Path()));
    db->Close();
    EXPECT_FALSE(db->get_IsOpen());
    EXPECT_TRUE(db->get_Exists());
    db->Open();
    EXPECT_TRUE(db->get_IsOpen());
    EXPECT_FALSE(db->get_IsRestored());
    db->ThrowOut();
    EXPECT_FALSE(db->get_IsOpen());
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

// A database in memory keeps its records but no file, not even in the
// temporary folder; like every storage it needs a location to be made.
TEST_F(DatabaseTest, MemoryDatabaseLeavesNoFileBehind) {
    std::filesystem::path tmp = folder.path() / "tmp";
    std::filesystem::create_directory(tmp);
    char const* was = std::getenv("TMPDIR");
    std::string saved = was ? was : "";
    ::setenv("TMPDIR", tmp.c_str(), 1);
    {
        smart_ptr<I_Database> db = CreateDatabase(kStorage_RAM);
        EXPECT_EQ(ErrorOf([&] { db->Create(); }), 0x51501u);
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path("mem"))));
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "a", kTypeLong, kFieldIndexed);
        for (int i = 1; i <= 2; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "a", std::to_string(i));
            t->AddRecord();
        }
        ASSERT_TRUE(t->put_RecID(2));
        EXPECT_EQ(Get(t.get(), "a"), "2");
        db->Close();
    }
    if (was) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
    std::vector<std::string> left;
    for (auto const& dir : {folder.path(), tmp})
        for (auto const& entry : std::filesystem::directory_iterator(dir))
            if (entry.path() != tmp) left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(DatabaseTest, BuiltInTypesHaveTheirIDsInOrder) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    char const* names[] = {"Integer", "UInteger", "Real", "String", "Date", "Time", "DateTime", "Binary", "Money"};
    ASSERT_EQ(db->get_TypeCount(), 9u);
    for (int i = 0; i < 9; ++i) {
        smart_ptr<I_Type> t = db->GetTypeByID(i + 1);
        ASSERT_TRUE(t) << i + 1;
        EXPECT_EQ(t->get_TypeName(), String(names[i]));
    }
    EXPECT_EQ(db->GetTypeByID(9)->get_Category(), tcMoneyType);
    db->Close();
    db->Open();
    EXPECT_EQ(db->GetTypeByID(9)->get_TypeName(), String("Money"));
}

TEST_F(DatabaseTest, TableFieldsAndRecordsSurviveAReopen) {
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Person"));
        AddField(t.get(), "Name", kTypeVarChar, kFieldIndexed);
        AddField(t.get(), "Age", kTypeLong);
        for (int i = 1; i <= 3; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "Name", "p" + std::to_string(i));
            Put(t.get(), "Age", std::to_string(20 + i));
            t->AddRecord();
        }
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    ASSERT_EQ(db->get_TableCount(), 1u);
    smart_ptr<I_TableEx> t = db->get_Table(String("Person"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_ID(), 3u);
    EXPECT_EQ(t->get_FieldCount(), 2);
    EXPECT_EQ(t->get_RecordCount(), 3u);
    ASSERT_TRUE(t->put_RecID(2));
    EXPECT_EQ(Get(t.get(), "Name"), "p2");
    EXPECT_EQ(Get(t.get(), "Age"), "22");
    EXPECT_TRUE(t->get_Field(String("Name"))->get_Indexed());
}

// One database object taken to another location opens and creates the
// files of that location: none of its volumes keeps the names of the files
// it used before (a reopen at B read B's schema over A's records), also
// after a create that failed for want of a folder. Mode 1 keeps every
// volume in the description file, mode 4 gives each a file of its own.
TEST_F(DatabaseTest, AnObjectMovedToAnotherLocationUsesThatLocationsFiles) {
    auto make = [&](char const* name, std::uint16_t mode, int records) {
        smart_ptr<I_Database> db = NewDatabase(name);
        db->put_Mode(mode);
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "a", kTypeVarChar);
        for (int i = 0; i < records; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "a", name);
            t->AddRecord();
        }
        db->Close();
    };
    make("A", 4, 5);
    make("B", 1, 3);
    make("C", 4, 2);
    auto show = [](smart_ptr<I_Database> const& db) {
        smart_ptr<I_TableEx> t = db->get_Table(String("T"));
        std::string text = std::to_string(t->get_RecordCount()) + " " + (t->FirstRecord() ? Get(t.get(), "a") : "-");
        t = nullptr;
        db->Close();
        return text;
    };
    smart_ptr<I_Database> db = NewDatabase("A");
    db->Open();
    EXPECT_EQ(show(db), "5 A");
    for (char const* name : {"B", "C", "A"}) {
        db->put_Location(CreateDiskLocation(String::fromUtf8(Path(name))));
        db->Open();
        EXPECT_EQ(show(db), std::to_string(std::string(name) == "A" ? 5 : std::string(name) == "B" ? 3 : 2) +
                                " " + name);
    }

    smart_ptr<I_Database> fresh = CreateDatabase(kStorage_Disk);
    fresh->put_Location(CreateDiskLocation(String::fromUtf8(Path("no/such/folder/D"))));
    EXPECT_NE(ErrorOf([&] { fresh->Create(); }), 0u);
    fresh->put_Location(CreateDiskLocation(String::fromUtf8(Path("D"))));
    fresh->Create();
    fresh->Close();
    EXPECT_TRUE(std::filesystem::exists(Path("D.dat")));
    EXPECT_FALSE(std::filesystem::exists(Path("no")));
    fresh->Open();
    EXPECT_EQ(fresh->get_TableCount(), 0u);
    fresh->Close();
    // A's files are what they were.
    db->put_Location(CreateDiskLocation(String::fromUtf8(Path("A"))));
    db->Open();
    EXPECT_EQ(show(db), "5 A");
}

// A flush commits only what changed: with nothing changed since the last
// one it writes, cuts and syncs nothing; the next change still commits.
TEST_F(DatabaseTest, FlushWithNothingChangedTouchesNoFile) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("Person"));
    AddField(t.get(), "Name", kTypeVarChar, kFieldIndexed);
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "Name", "p1");
    t->AddRecord();
    db->Flush();
    FaultPlan plan;
    plan.fakeSync = true;
    InstallFaultInjection(plan);
    db->Flush();
    db->Flush();
    std::uint64_t calls = GetFaultCallCount();
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "Name", "p2");
    t->AddRecord();
    db->Flush();
    std::uint64_t syncs = GetFaultSyncCount();
    RemoveFaultInjection();
    EXPECT_EQ(calls, 0u);
    EXPECT_GE(syncs, 2u);  // the journal before the pages, then the volume
    t = nullptr;
    db->Close();
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(db->get_Table(String("Person"))->get_RecordCount(), 2u);
    db->Close();
}

// An open that only reads and closes again syncs nothing: volumes nothing
// was written to since they were opened are not synced at the close (four
// syncs before), and the journal's fresh empty header guards nothing until
// the first change syncs it with the first copies (one sync before). A
// change after such an open still commits durably.
TEST_F(DatabaseTest, AnOpenThatOnlyReadsSyncsNoVolumeAtItsClose) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    {
        smart_ptr<I_TableEx> made = db->CreateTable(String("Person"));
        AddField(made.get(), "Name", kTypeVarChar, kFieldIndexed);
        AddField(made.get(), "Age", kTypeLong);
        made->SetBlank(kValueAccessNew);
        Put(made.get(), "Name", "p1");
        made->AddRecord();
    }
    db->Close();
    auto syncsOf = [&](std::function<void(I_Database&)> const& use) {
        FaultPlan plan;
        plan.fakeSync = true;
        InstallFaultInjection(plan);
        db = NewDatabase();
        db->Open();
        use(*db);
        db->Close();
        db = nullptr;
        std::uint64_t syncs = GetFaultSyncCount();
        RemoveFaultInjection();
        return syncs;
    };
    EXPECT_EQ(syncsOf([](I_Database& d) {
                  smart_ptr<I_TableEx> p = d.get_Table(String("Person"));
                  ASSERT_TRUE(p);
                  p->put_RecID(1);
                  EXPECT_EQ(Get(p.get(), "Name"), "p1");
              }),
              0u);
    EXPECT_GE(syncsOf([](I_Database& d) {
                  smart_ptr<I_TableEx> p = d.get_Table(String("Person"));
                  p->SetBlank(kValueAccessNew);
                  Put(p.get(), "Name", "p2");
                  p->AddRecord();
              }),
              3u);  // the journal, the volumes written, the empty header
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(db->get_Table(String("Person"))->get_RecordCount(), 2u);
    db->Close();
}

// A table made and committed writes its files' segments, map nodes and
// records in the volumes straight away: each of those pages is saved to
// the journal before it changes, and the saves of one file's making go
// durable in one sync (with the length the growth records), not one sync a
// page; the commit's storages write back with the caches, after one sync.
// What was made reopens.
TEST_F(DatabaseTest, MakingATableSavesItsVolumePagesBeforeOneSyncNotOneAPage) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    auto make = [&](char const* name) {
        smart_ptr<I_TableEx> t = db->CreateTable(String(name));
        for (int f = 0; f < 10; ++f) {
            std::string const field = "f" + std::to_string(f);
            AddField(t.get(), field.c_str(), f % 2 ? kTypeVarChar : kTypeLong, f < 2 ? kFieldIndexed : 0);
        }
        db->Flush();
    };
    make("warm");
    FaultPlan plan;
    plan.fakeSync = true;
    InstallFaultInjection(plan);
    make("Person");
    std::uint64_t const syncs = GetFaultSyncCount();
    RemoveFaultInjection();
    // 16 when each page's save synced before its write; 10 now.
    EXPECT_LE(syncs, 12u);
    db->Close();
    db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("Person"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_FieldCount(), 10u);
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "f1", "p1");
    t->AddRecord();
    db->Flush();
    t = nullptr;
    db->Close();
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(db->get_Table(String("Person"))->get_RecordCount(), 1u);
    db->Close();
}

// After the session's first commit set the flush mark, a commit of changed
// records syncs four times, as a rollback journal must: the saved pages,
// the header that covers them, the volume, and the empty header. The mark
// stays set between commits (J6) and the close clears it before the
// journal goes, so the files reopen with no flush taken for cut short.
TEST_F(DatabaseTest, ACommitSyncsFourTimesOnceTheFlushMarkIsSet) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("Person"));
    AddField(t.get(), "Name", kTypeVarChar);
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "Name", "p1");
    t->AddRecord();
    db->Flush();
    std::vector<std::uint64_t> syncs;
    for (int round = 0; round < 3; ++round) {
        FaultPlan plan;
        plan.fakeSync = true;
        InstallFaultInjection(plan);
        t->put_RecID(1);
        Put(t.get(), "Name", "p" + std::to_string(round + 2));
        t->UpdateRecord(1);
        db->Flush();
        syncs.push_back(GetFaultSyncCount());
        RemoveFaultInjection();
    }
    EXPECT_EQ(syncs, (std::vector<std::uint64_t>{4, 4, 4}));
    t = nullptr;
    db->Close();
    LogArrayPtr warnings(new LogArray(0, kNotOwnItems));
    gWarnings = warnings;
    db = NewDatabase();
    db->Open();
    gWarnings = nullptr;
    EXPECT_EQ(warnings->get_Count(), 0u);
    t = db->get_Table(String("Person"));
    t->put_RecID(1);
    EXPECT_EQ(Get(t.get(), "Name"), "p4");
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
    t = nullptr;
    db->Close();
}

// Records added grow the fields' files, so their write-back also changes
// the files' records in the volume and overwrites the bytes of their
// segments past their ends: those old bytes join the journal's copies
// before its one sync, and a text field's new page no longer writes its
// page list out before the commit, so a commit of adds syncs as often as a
// commit of an update, a page of them too. Files that take new segments
// still journal the volume's length on the way (one flush of the journal
// more), the copies of the map nodes and header they change made durable
// by that same flush.
TEST_F(DatabaseTest, ACommitOfAddedRecordsSyncsAsOftenAsAnUpdate) {
    struct Case {
        char const* what;
        char const* name;
        int adds;
        std::vector<std::uint64_t> syncs;
    };
    for (Case const& c : {Case{"one record", "one", 1, {4, 4, 4}}, Case{"a page of records", "page", 300, {4, 4, 4}},
                          Case{"new segments", "segments", 5000, {6, 6, 6}}}) {
        SCOPED_TRACE(c.what);
        smart_ptr<I_Database> db = NewDatabase(c.name);
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Person"));
        AddField(t.get(), "Name", kTypeVarChar);
        AddField(t.get(), "Age", kTypeLong);
        t->SetBlank(kValueAccessNew);
        Put(t.get(), "Name", "p0");
        t->AddRecord();
        db->Flush();
        std::vector<std::uint64_t> syncs;
        int next = 1;
        for (int round = 0; round < 3; ++round) {
            FaultPlan plan;
            plan.fakeSync = true;
            InstallFaultInjection(plan);
            for (int i = 0; i < c.adds; ++i, ++next) {
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "Name", "p" + std::to_string(next));
                Put(t.get(), "Age", std::to_string(next % 90));
                t->AddRecord();
            }
            db->Flush();
            syncs.push_back(GetFaultSyncCount());
            RemoveFaultInjection();
        }
        EXPECT_EQ(syncs, c.syncs);
        t = nullptr;
        db->Close();
        db = NewDatabase(c.name);
        db->Open();
        t = db->get_Table(String("Person"));
        ASSERT_EQ(t->get_RecordCount(), static_cast<std::uint32_t>(next));
        t->put_RecID(static_cast<std::uint32_t>(next));
        EXPECT_EQ(Get(t.get(), "Name"), "p" + std::to_string(next - 1));
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
        t = nullptr;
        db->Close();
    }
}

// A commit empties the journal's header but keeps the file's length (the
// most the recent commits reached, within bounds), so the next commits'
// writes allocate nothing and their syncs change no file size; a run of
// commits that need far less cuts it back. The copies left past the empty
// header are of pages as they were before the last commit: a crash at any
// call of the next flush, with or without a power cut, reopens to the last
// commit or to the new one, never to those stale copies, whether they lie
// within the least length kept or past it.
TEST_F(DatabaseTest, ACommitKeepsTheJournalsLengthButNeverItsOldCopies) {
    constexpr int kRecords = 3000;
    constexpr int kNotes = 5000;
    std::string const journal = Path("kept") + ".journal";
    auto name = [](char tag, int i) { return std::string(1, tag) + std::to_string(i); };
    auto setAll = [&](I_TableEx* t, char tag, int upTo) {
        for (int i = 1; i <= upTo; ++i) {
            t->put_RecID(static_cast<RecID>(i));
            Put(t, "Name", name(tag, i));
            t->UpdateRecord(static_cast<RecID>(i));
        }
    };
    auto note = [](char tag, int i) { return std::string(300, tag) + std::to_string(i); };
    // Rewriting every note saves more pages than the least length kept holds.
    auto setNotes = [&](I_TableEx* big, char tag) {
        for (int i = 1; i <= kNotes; ++i) {
            big->put_RecID(static_cast<RecID>(i));
            Put(big, "Note", note(tag, i));
            big->UpdateRecord(static_cast<RecID>(i));
        }
    };
    auto build = [&](bool withNotes) {
        smart_ptr<I_Database> db = NewDatabase("kept");
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("Person"));
        AddField(t.get(), "Name", kTypeVarChar, kFieldIndexed);
        for (int i = 1; i <= kRecords; ++i) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "Name", name('a', i));
            t->AddRecord();
        }
        if (withNotes) {
            smart_ptr<PropertyContainer> len(new PropertyContainer);
            len->Add(smart_ptr<I_Property>(new Prop_MaxLen(400)));
            smart_ptr<I_TableEx> big = db->CreateTable(String("Big"));
            AddField(big.get(), "Note", kTypeVarChar, 0, smart_ptr<I_PropertyContainer>(len.get()));
            for (int i = 1; i <= kNotes; ++i) {
                big->SetBlank(kValueAccessNew);
                Put(big.get(), "Note", note('a', i));
                big->AddRecord();
            }
        }
        db->Flush();
        t = nullptr;
        db->Close();
    };
    {
        build(true);
        smart_ptr<I_Database> db = NewDatabase("kept");
        db->Open();
        smart_ptr<I_TableEx> t = db->get_Table(String("Person"));
        setAll(t.get(), 'b', kRecords);
        db->Flush();
        std::uint64_t kept = std::filesystem::file_size(journal);
        EXPECT_GT(kept, 4096u) << "the commit cut the journal back";
        EXPECT_LE(kept, gRBJLengthKept);
        // A commit saving more than the least length keeps what it reached.
        smart_ptr<I_TableEx> big = db->get_Table(String("Big"));
        setNotes(big.get(), 'b');
        db->Flush();
        big = nullptr;
        std::uint64_t const reached = std::filesystem::file_size(journal);
        EXPECT_GT(reached, gRBJLengthKept) << "the long commit's journal was cut back";
        EXPECT_LE(reached, gRBJLengthKeptMost);
        // Commits that need far less keep it, until enough of them in a row
        // give the room back.
        for (std::uint32_t i = 1; i <= gRBJSmallCommitsBeforeCut; ++i) {
            t->put_RecID(1);
            Put(t.get(), "Name", name('d', static_cast<int>(i)));
            t->UpdateRecord(1);
            db->Flush();
            EXPECT_EQ(std::filesystem::file_size(journal),
                      i < gRBJSmallCommitsBeforeCut ? reached : gRBJLengthKept)
                << "after small commit " << i;
        }
        t = nullptr;
        db->Close();
    }
    // The crash trials: every call of the third flush of a session whose
    // second flush left the copies of the 'a' pages behind its header; with
    // the notes rewritten too, they reach past the least length kept.
    constexpr int kChanged = 40;
    for (bool withNotes : {false, true}) {
        SCOPED_TRACE(withNotes ? "stale copies past the least length kept" : "stale copies within it");
        int completed = 0, crashed = 0;
        for (std::uint64_t at = 1; completed == 0 && at < 400; ++at) {
            SCOPED_TRACE("call " + std::to_string(at));
            build(withNotes);
            bool powerCut = at % 2 == 1;
            int code = RunInChild([&] {
                smart_ptr<I_Database> db = NewDatabase("kept");
                db->Open();
                smart_ptr<I_TableEx> t = db->get_Table(String("Person"));
                setAll(t.get(), 'b', kRecords);
                if (withNotes) setNotes(db->get_Table(String("Big")).get(), 'b');
                db->Flush();
                if (std::filesystem::file_size(journal) <= (withNotes ? gRBJLengthKept : 4096)) _exit(4);
                setAll(t.get(), 'c', kChanged);
                FaultPlan plan;
                plan.failAt = at;
                plan.powerLoss = powerCut;
                plan.seed = at;
                plan.fakeSync = true;
                InstallFaultInjection(plan);
                db->Flush();
                _exit(0);
            });
            ASSERT_TRUE(code == 0 || code == 86) << code;
            ++(code == 0 ? completed : crashed);
            smart_ptr<I_Database> db = NewDatabase("kept");
            db->Open();
            smart_ptr<I_TableEx> t = db->get_Table(String("Person"));
            ASSERT_EQ(t->get_RecordCount(), static_cast<std::uint32_t>(kRecords));
            // All of the third flush or none of it; nothing of before the second.
            t->put_RecID(1);
            char tag = Get(t.get(), "Name")[0];
            ASSERT_TRUE(tag == 'b' || tag == 'c') << Get(t.get(), "Name");
            if (code == 0) {
                EXPECT_EQ(tag, 'c');
            }
            for (int i = 1; i <= kRecords; ++i) {
                t->put_RecID(static_cast<RecID>(i));
                ASSERT_EQ(Get(t.get(), "Name"), name(i <= kChanged ? tag : 'b', i));
            }
            if (withNotes) {
                smart_ptr<I_TableEx> big = db->get_Table(String("Big"));
                for (int i = 1; i <= kNotes; ++i) {
                    big->put_RecID(static_cast<RecID>(i));
                    ASSERT_EQ(Get(big.get(), "Note"), note('b', i));
                }
            }
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low));
            t = nullptr;
            db->Close();
            std::filesystem::remove(Path("kept"));
            for (char const* ext : {".dat", ".blb", ".ind", ".journal"}) std::filesystem::remove(Path("kept") + ext);
        }
        EXPECT_EQ(completed, 1) << "the flush never completed within the calls tried";
        EXPECT_GT(crashed, 8) << "the flush made fewer calls than a commit makes";
    }
}

// A persistent sequence writes its next value into the schema at the flush
// (and the close) rather than at every number: what a flush committed
// survives a crash after it, what was handed out later goes with the rest
// of the unflushed work, and a close keeps the last number.
TEST_F(DatabaseTest, SequenceValuesGoWithTheFlushAndTheClose) {
    auto next = [](smart_ptr<I_Database> const& db) {
        return Imp(db).get_Sequence(String("ids"))->get_NextValue();
    };
    ASSERT_EQ(RunInChild([&] {
                  smart_ptr<I_Database> db = NewDatabase();
                  db->Create();
                  Imp(db).CreateSequence(String("ids"), false, false, 1, 1000000, 1, false, 1);
                  db->Flush();
                  for (int i = 1; i <= 5; ++i)
                      if (next(db) != i) _exit(3);
                  db->Flush();
                  for (int i = 6; i <= 8; ++i) next(db);
                  _exit(0);  // no close: the numbers after the flush were never committed
              }),
              0);
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    EXPECT_EQ(next(db), 6);
    EXPECT_EQ(next(db), 7);
    db->Close();
    db = NewDatabase();
    db->Open();
    EXPECT_EQ(next(db), 8);
    db->Close();
}

// A close whose writes fail (a full or failing disk) reports the error;
// the database object is then released without touching the registries it
// no longer has, and the files open again at their last commit.
TEST_F(DatabaseTest, AFailedCloseReleasesTheObjectAndKeepsTheLastCommit) {
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = db->CreateTable(String("Person"));
    AddField(t.get(), "Name", kTypeVarChar);
    db->CreateKeyValue(String("kv"), 0);
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "Name", "p1");
    t->AddRecord();
    db->Flush();
    t->SetBlank(kValueAccessNew);
    Put(t.get(), "Name", "p2");
    t->AddRecord();
    t = nullptr;
    FaultPlan plan;
    plan.failAt = 1;
    plan.action = EFaultAction::kError;
    InstallFaultInjection(plan);
    EXPECT_NE(ErrorOf([&] { db->Close(); }), 0u);
    db = nullptr;
    RemoveFaultInjection();
    db = NewDatabase();
    db->Open();
    t = db->get_Table(String("Person"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->get_RecordCount(), 1u);
    t = nullptr;
    db->Close();
}

}  // namespace
}  // namespace orx::test
