// Crash safety of a whole database around its commits and of the open that
// recovers from a crash. A child process runs the seeded record workload
// (a primary key, a unique indexed field, a compound index, a cascading and
// a restricting foreign key) with a flush every few changes, and the
// fault-injecting OS table ends it at a chosen write, truncate or sync, as
// a kill (the OS keeps every write) or as a power cut (only what was synced
// is sure; the seed picks which later writes survive, some torn). The
// parent reopens and checks that the tables hold what the last completed
// flush held, that every index answers as a scan does, that every pointer
// names a record that is there, and that the diagnose passes.
//
// Each test names the invariants it checks: J1 to J5 of the journal
// (storage/journal/rollback_journal.h), R1 to R4 of the recovering open
// (database/lifecycle/database_recovery.cpp).
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/diagnose_report.h"
#include "support/file_system_faults.h"
#include "tables/compound_index_check.h"
#include "tables/record_workload.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

namespace fs = std::filesystem;

constexpr int kFlushEvery = 12;
constexpr int kFlushes = 4;
// Points of the densely swept flush and of each recovering open; fewer
// under the sanitizers, where every fork costs more.
#ifdef ZK_SANITIZED
constexpr std::uint64_t kDensePoints = 12;
constexpr std::uint64_t kOpenPoints = 6;
#else
constexpr std::uint64_t kDensePoints = 30;
constexpr std::uint64_t kOpenPoints = 12;
#endif
// Calls from the first write of the index volume's file made anew, taken
// as its remaking: its length, header, segment map and files table, and a
// few after.
constexpr std::uint64_t kRemakingCalls = 8;

std::vector<RecID> Members(BitSet const* set) {
    std::vector<RecID> ids;
    if (set) set->ForEach([&](RecID r) { ids.push_back(r); });
    return ids;
}

class RecoveryCrash : public DatabaseTest {
protected:
    std::string File(char const* name) const { return (folder.path() / name).string(); }
    fs::path Saved() const { return folder.path() / "saved"; }

    static std::string ReadAll(std::string const& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteAll(std::string const& path, std::string const& text) {
        std::string tmp = path + ".tmp";
        std::ofstream(tmp) << text;
        fs::rename(tmp, path);
    }
    void ClearFolder() {
        for (auto const& e : fs::directory_iterator(folder.path())) fs::remove_all(e);
    }
    // Keeps the files a crash left (database, journal, states) aside, or
    // puts them back.
    void SaveFiles() {
        fs::remove_all(Saved());
        fs::create_directory(Saved());
        for (auto const& e : fs::directory_iterator(folder.path()))
            if (e.is_regular_file()) fs::copy_file(e.path(), Saved() / e.path().filename());
    }
    void RestoreFiles() {
        for (auto const& e : fs::directory_iterator(folder.path()))
            if (e.is_regular_file()) fs::remove(e.path());
        for (auto const& e : fs::directory_iterator(Saved())) fs::copy_file(e.path(), folder.path() / e.path().filename());
    }

    static void AddCompoundIndex(I_TableEx& t, char const* name, std::vector<char const*> const& fields) {
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> parts = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (char const* f : fields) parts->AddItem(t.get_Field(String(f)));
        t.CreateCompoundIndex(String(name), parts, false);
    }

    static void MakeTables(I_Database& db) {
        RecordWorkload::MakeTables(db);
        AddCompoundIndex(*db.get_Table(String("parent")), "vu", {"v", "u"});
    }

    // The first changes after a commit: a new table whose index files are
    // new files of the index volume, and records in it. Its field p points
    // at records of the table before (of itself at the first step).
    static void AddTableOfStep(I_Database& db, int step) {
        // An index made for records already there: only the index volume
        // changes.
        if (step > 1) db.get_Table(String("step") << (step - 1))->get_Field(String("s"))->put_Indexed(true);
        smart_ptr<I_TableEx> t = db.CreateTable(String("step") << step);
        AddField(t.get(), "n", kTypeLong, kFieldIndexed);
        AddField(t.get(), "s", kTypeVarChar);
        smart_ptr<I_TableEx> target = step > 1 ? db.get_Table(String("step") << (step - 1)) : t;
        smart_ptr<PropertyContainer> ptr = new PropertyContainer;
        ptr->Add(new Prop_Simple(String("OnDeletion"), static_cast<long long>(kOnDelete_SetNull)));
        ptr->Add(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(target.get())));
        AddField(t.get(), "p", kTypeObjectPtr, kFieldNullable | kFieldIndexed, smart_ptr<I_PropertyContainer>(ptr.get()));
        AddCompoundIndex(*t, ("sn" + std::to_string(step)).c_str(), {"s", "n"});
        for (int r = 1; r <= 25; ++r) {
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "n", std::to_string(r * step));
            Put(t.get(), "s", "s" + std::to_string(step) + "_" + std::to_string(r));
            // Records of the table before, or earlier ones of this table.
            bool none = r % 5 == 0 || (step == 1 && r == 1);
            Put(t.get(), "p", none ? "<null>" : std::to_string(1 + (r * 7) % (step > 1 ? 25 : r - 1)));
            t->AddRecord();
        }
    }

    // Every table as sorted rows of all its fields.
    static std::string State(I_Database& db) {
        std::map<std::string, std::vector<std::string>> tables;
        for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
            I_TableEx* t = db.get_TableEx(i).get();
            std::vector<std::string>& rows = tables[t->get_Name().toUtf8()];
            smart_ptr<BitSet> all = t->SelectAllRecords();
            for (RecID r : Members(all.get())) {
                t->put_RecID(r);
                std::string row;
                for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                    I_FieldEx* field = t->get_FieldEx(f);
                    row += (f > 1 ? "|" : "") +
                           (field->get_IsNull() ? std::string("<null>") : field->get_Value()->get_String().toUtf8());
                }
                rows.push_back(row);
            }
            std::sort(rows.begin(), rows.end());
        }
        std::string text;
        for (auto const& [name, rows] : tables)
            for (std::string const& row : rows) text += name + " " + row + "\n";
        return text;
    }

    // The workload. The state before each flush goes to "pending"; once the
    // flush is done it becomes "flushed". With `record`, the changing-call
    // count at the end of each flush, and of the close, goes to "ends".
    void Workload(FaultPlan const& plan, unsigned seed, bool record) {
        InstallFaultInjection(plan);
        std::ofstream ends;
        if (record) ends.open(File("ends"));
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        MakeTables(*db);
        db->Flush();
        WriteAll(File("flushed"), State(*db));
        if (record) ends << GetFaultCallCount() << std::endl;
        RecordWorkload work(seed);
        for (int i = 1; i <= kFlushes * kFlushEvery; ++i) {
            if (i % kFlushEvery == 1) AddTableOfStep(*db, i / kFlushEvery + 1);
            bool refused = false;
            RecordWorkload::Apply(*db, work.Next(), refused);
            if (i % kFlushEvery) continue;
            WriteAll(File("pending"), State(*db));
            db->Flush();
            fs::rename(File("pending"), File("flushed"));
            if (record) ends << GetFaultCallCount() << std::endl;
        }
        // The close flushes once more and deletes the journal.
        db->Close();
        if (record) ends << GetFaultCallCount() << std::endl;
        db = nullptr;
        ::_exit(0);
    }

    // The calls at the end of each flush of a run without faults.
    std::vector<std::uint64_t> CountCalls(unsigned seed) {
        ClearFolder();
        EXPECT_EQ(RunInChild([&] { Workload(CountOnlyFaults(), seed, true); }), 0);
        std::vector<std::uint64_t> ends;
        std::ifstream in(File("ends"));
        for (std::uint64_t n; in >> n;) ends.push_back(n);
        return ends;
    }

    // Ends the workload at call n; false when it ended before its first
    // flush (there is no database to open).
    bool CrashWorkloadAt(std::uint64_t n, bool powerCut, unsigned seed, std::uint64_t total) {
        ClearFolder();
        int code = RunInChild([&] { Workload(CrashAtCall(n, powerCut, seed + n), seed, false); });
        EXPECT_TRUE(IsCrashExit(code, n, total)) << "call " << n << " exit " << code;
        return fs::exists(File("flushed"));
    }

    // An open of the database in a child, ended at call n of it (the child
    // leaves without a close). Answers the child's exit code.
    int CrashOpenAt(std::uint64_t n, bool powerCut, std::uint64_t seed) {
        return OpenInChild(n ? CrashAtCall(n, powerCut, seed) : CountOnlyFaults());
    }

    // An open of the database in a child whose call n, and every changing
    // call after it, answers an I/O error: the open fails (exit 2), or it
    // got through before call n (exit 0). The child leaves without a close.
    int FailOpenAt(std::uint64_t n) {
        FaultPlan plan = CountOnlyFaults();
        plan.failAt = n;
        plan.action = EFaultAction::kError;
        return OpenInChild(plan);
    }

    int OpenInChild(FaultPlan const& plan) {
        return RunInChild([&] {
            InstallFaultInjection(plan);
            smart_ptr<I_Database> db = NewDatabase();
            // A forked child has none of the parent's worker threads: the
            // diagnose after a restore runs on this one.
            Imp(db).put_DiagnoseMTFlag(false);
            db->Open();
            // The calls of the open, and those of them that reached the
            // index volume's file (its remaking).
            std::uint64_t first = 0, last = 0;
            GetFaultCallRange("db.ind", first, last);
            std::ofstream(File("open_calls")) << GetFaultCallCount() << " " << first;
            ::_exit(0);
        });
    }

    // Every indexed field answers every value, and NULL, through its index
    // exactly as a scan does; every compound index holds every record under
    // its key.
    static void ExpectIndexesAgreeWithScans(I_Database& db, std::string const& when) {
        for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
            I_TableEx* t = db.get_TableEx(i).get();
            std::string table = t->get_Name().toUtf8();
            smart_ptr<BitSet> all = t->SelectAllRecords();
            for (std::uint16_t fi = 1; fi <= t->get_FieldCount(); ++fi) {
                I_FieldEx* f = t->get_FieldEx(fi);
                std::string name = f->get_Name().toUtf8();
                if (!f->get_Indexed()) continue;
                std::map<std::string, smart_ptr<I_Value>> values;
                for (RecID r : Members(all.get())) {
                    t->put_RecID(r);
                    if (!f->get_IsNull()) values.emplace(f->get_Value()->get_String().toUtf8(), f->get_Value()->Clone(true));
                }
                for (auto const& [text, v] : values) {
                    smart_ptr<BitSet> byIndex = f->FindValue(smart_ptr<I_Value const>(v), nullptr, kSearchUseIndex);
                    smart_ptr<BitSet> byScan = f->FindValue(smart_ptr<I_Value const>(v), nullptr, kSearchScan);
                    EXPECT_EQ(Members(byIndex.get()), Members(byScan.get()))
                        << when << ": " << table << "." << name << " = " << text;
                }
                EXPECT_EQ(Members(f->FindNulls(nullptr, kSearchUseIndex).get()),
                          Members(f->FindNulls(nullptr, kSearchScan).get()))
                    << when << ": " << table << "." << name << " IS NULL";
            }
            for (std::uint32_t i = 1; i <= t->get_CompoundIndexCount(); ++i)
                ExpectEveryRecordUnderItsKey(*t, *t->get_CompoundIndex(i), when.c_str());
        }
    }

    // Every pointer of a child table names a parent that is there, found by
    // a scan of the parents and through the key's index alike; every
    // ObjectPtr names a record of its target table.
    static void ExpectPointersFindTargets(I_Database& db, std::string const& when) {
        for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
            I_TableEx* t = db.get_TableEx(i).get();
            I_FieldEx* p = t->get_Field(String("p"));
            if (!p) continue;
            std::string name = t->get_Name().toUtf8();
            int step = std::stoi(name.substr(4));
            I_TableEx* target = step > 1 ? db.get_Table(String("step") << (step - 1)).get() : t;
            smart_ptr<BitSet> all = t->SelectAllRecords();
            for (RecID r : Members(all.get())) {
                t->put_RecID(r);
                if (p->get_IsNull()) continue;
                auto to = static_cast<RecID>(p->get_Value()->get_LLong());
                EXPECT_TRUE(target->get_RecordExists(to)) << when << ": " << name << " record " << r << " points at " << to;
            }
        }
        I_TableEx* parent = db.get_Table(String("parent")).get();
        std::map<long long, RecID> ids;
        smart_ptr<BitSet> parents = parent->SelectAllRecords();
        for (RecID r : Members(parents.get())) {
            parent->put_RecID(r);
            I_FieldEx* id = parent->get_Field(String("id"));
            if (!id->get_IsNull()) ids[id->get_Value()->get_LLong()] = r;
        }
        for (char const* table : {"childc", "childr"}) {
            I_TableEx* t = db.get_Table(String(table)).get();
            smart_ptr<BitSet> all = t->SelectAllRecords();
            for (RecID r : Members(all.get())) {
                t->put_RecID(r);
                I_FieldEx* pid = t->get_Field(String("pid"));
                if (pid->get_IsNull()) continue;
                long long key = pid->get_Value()->get_LLong();
                EXPECT_TRUE(ids.count(key)) << when << ": " << table << " record " << r << " names parent " << key;
                EXPECT_EQ(RecordWorkload::Find(*parent, "id", key), ids.count(key) ? ids[key] : 0u)
                    << when << ": " << table << " record " << r;
            }
        }
    }

    // Opens the database and checks it: the last completed flush (or the
    // one under way when its end was not noted), indexes, pointers,
    // diagnose. Answers whether the open restored from the journal.
    bool ReopenAndCheck(std::string const& when) {
        smart_ptr<I_Database> db = NewDatabase();
        try {
            db->Open();
        } catch (xException const& e) {
            ADD_FAILURE() << when << ": the open failed with 0x" << std::hex << e.get_ErrorCode() << " "
                          << e.get_ErrorString().toUtf8();
            return false;
        }
        bool restored = db->get_IsRestored();
        std::string state = State(*db);
        bool pending = fs::exists(File("pending")) && state == ReadAll(File("pending"));
        if (!pending) {
            EXPECT_EQ(state, ReadAll(File("flushed"))) << when;
        }
        ExpectIndexesAgreeWithScans(*db, when);
        ExpectPointersFindTargets(*db, when);
        EXPECT_EQ(orx::test::DiagnoseReport(*db), "") << when;
        db->Close();
        return restored;
    }

    // The crashed states a recovering open starts from: a flush cut short
    // by a kill and by a power cut (the journal holds pages to put back),
    // and the first change after a commit (only the index mark is set).
    struct Start {
        char const* what;
        std::uint64_t at;
        bool powerCut;
    };
    static std::vector<Start> StartsOf(std::vector<std::uint64_t> const& ends) {
        std::uint64_t mid = ends[2] + (ends[3] - ends[2]) * 2 / 3;
        return {
            {"a flush cut short", mid, false},
            {"a flush cut short by power", mid, true},
            {"the first change after a commit", ends[1] + 2, false},
        };
    }

    // The changing calls of a recovering open of the files as they are, and
    // the first of them that reached the index volume's file (0 when none
    // did).
    struct OpenCalls {
        std::uint64_t total = 0, firstOfIndexes = 0;
    };
    OpenCalls CountOpenCalls() {
        OpenCalls calls;
        EXPECT_EQ(CrashOpenAt(0, false, 0), 0);
        std::ifstream(File("open_calls")) >> calls.total >> calls.firstOfIndexes;
        return calls;
    }

    // Opens files whose journal was damaged and checks them: the open
    // refuses them with a coded error (a file it cannot read), or it
    // succeeds and the diagnose answers (quick and full) without throwing:
    // false when the files hold neither the last completed flush nor the one
    // under way; true only when every index agrees with the data and every
    // pointer finds its target. Answers whether it found the files sound.
    bool ReopenDamagedAndCheck(std::string const& when) {
        smart_ptr<I_Database> db = NewDatabase();
        try {
            db->Open();
        } catch (xException const&) {
            return false;
        }
        bool quick = false, sound = false;
        smart_ptr<String_Stream> report(new String_Stream);
        try {
            quick = db->Diagnose(nullptr, kVerbose_None);
            sound = db->Diagnose(smart_ptr<I_OStream>(report.get()), kVerbose_High);
        } catch (xException const& e) {
            ADD_FAILURE() << when << ": the diagnose threw 0x" << std::hex << e.get_ErrorCode() << " "
                          << e.get_ErrorString().toUtf8();
        }
        // Files that hold part of a flush may refuse a read of their
        // records with a coded error (a file record naming segments past
        // the volume's end, a page file whose header never came): that is
        // a state the diagnose must have found unsound.
        std::string state;
        bool readable = true;
        try {
            state = State(*db);
        } catch (xException const&) {
            readable = false;
        }
        bool whole = readable && (state == ReadAll(File("flushed")) ||
                                  (fs::exists(File("pending")) && state == ReadAll(File("pending"))));
        if (!whole) {
            EXPECT_FALSE(quick) << when << ": the files hold part of a flush";
            EXPECT_FALSE(sound) << when << ": the files hold part of a flush\n" << report->get_String().toUtf8();
        }
        if (sound) {
            ExpectIndexesAgreeWithScans(*db, when);
            ExpectPointersFindTargets(*db, when);
        }
        db->Close();
        return sound;
    }

    static std::string Where(char const* what, std::uint64_t n, bool powerCut) {
        return std::string(what) + " call " + std::to_string(n) + (powerCut ? " (power cut)" : " (kill)");
    }
};

// J1, J2, J4, R1: a crash at any step of a flush, its journal syncs, the
// volume writes, the volume syncs and the commit, comes back to a completed
// flush; so does one inside the close, which ends with a flush. One flush
// is swept at some 30 points, the others and the close at 6 points spread
// over each; the points take turns at a kill and a power cut, each cut with
// a seed of its own.
TEST_F(RecoveryCrash, KillsAndPowerCutsInsideEveryStepOfAFlushReopenToACompletedFlush) {
    unsigned const seed = 5;
    std::vector<std::uint64_t> ends = CountCalls(seed);
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(kFlushes + 2));
    int restored = 0;
    for (int flush = 1; flush <= kFlushes + 1; ++flush) {
        // Each flush of the workload: from the first call after the changes
        // before it... its own calls are the last ones before its end. The
        // changes themselves write nothing until the cache must.
        std::uint64_t from = ends[flush - 1] + 1, to = ends[flush];
        std::vector<std::uint64_t> points;
        std::uint64_t step = std::max<std::uint64_t>(1, (to - from) / (flush == 2 ? kDensePoints : 6));
        for (std::uint64_t n = from; n <= to; n += step) points.push_back(n);
        points.push_back(to - 1);
        points.push_back(to);
        for (std::size_t i = 0; i < points.size(); ++i) {
            bool powerCut = i % 2;
            if (!CrashWorkloadAt(points[i], powerCut, seed, ends.back())) continue;
            restored += ReopenAndCheck(Where("flush", points[i], powerCut));
            if (HasFailure()) return;
        }
    }
    EXPECT_GT(restored, 0);
}

// J5, R2: right after a commit the first change (an index made for records
// already there, then a new table) writes the index volume's bookkeeping
// directly (a new file, its segments, the files table, the header) while
// nothing of the journal is on disk: the index mark must be on disk before
// that, and the next open rebuilds what the mark guards. The first stretch
// of calls after each commit, by kill and by power cut.
TEST_F(RecoveryCrash, KillsAndPowerCutsJustAfterACommitRebuildTheIndexesInChange) {
    for (unsigned seed : {7u, 19u}) {
        std::vector<std::uint64_t> ends = CountCalls(seed);
        ASSERT_GE(ends.size(), 3u);
        // Every call for the first seed, every third for the second; the
        // calls take turns at a kill and a power cut.
        std::uint64_t step = (seed == 7 ? 1 : 3) * kCrashStride;
        for (std::size_t commit = 1; commit <= 3; ++commit) {
            std::uint64_t last = std::min(ends[commit] + 24, ends[commit + 1]);
            for (std::uint64_t n = ends[commit] + 1; n <= last; n += step) {
                bool powerCut = (n / step) % 2;
                if (!CrashWorkloadAt(n, powerCut, seed, ends.back())) continue;
                ReopenAndCheck(Where("after a commit", n, powerCut));
                if (HasFailure()) return;
            }
        }
    }
}

// R1, R2, R3: a crash inside the open that recovers, and again inside the
// next one, still leads to the same recovery: the third open holds the last
// completed flush, with indexes rebuilt and agreeing with the data. The
// crashed states come from kills and power cuts in the middle of a flush
// (the journal holds pages to put back) and right after a commit (only the
// index mark is set).
TEST_F(RecoveryCrash, KillsAndPowerCutsTwiceInsideTheRecoveringOpenLeadToTheSameRecovery) {
    unsigned const seed = 23;
    std::vector<std::uint64_t> ends = CountCalls(seed);
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(kFlushes + 2));
    std::mt19937_64 random(seed);
    for (Start const& start : StartsOf(ends)) {
        ASSERT_TRUE(CrashWorkloadAt(start.at, start.powerCut, seed, ends.back()));
        SaveFiles();
        OpenCalls calls = CountOpenCalls();
        ASSERT_GT(calls.total, 0u) << start.what;
        std::uint64_t step = std::max<std::uint64_t>(1, calls.total / kOpenPoints);
        for (std::uint64_t n = 1; n <= calls.total; n += step)
            for (bool powerCut : {false, true}) {
                RestoreFiles();
                std::string when = std::string(start.what) + ", then the open: " + Where("", n, powerCut);
                EXPECT_TRUE(IsCrashExit(CrashOpenAt(n, powerCut, random()), n, calls.total)) << when;
                // A second crash, at some call of the next recovering open.
                // That open may be shorter: it may also end before the crash.
                std::uint64_t again = 1 + random() % calls.total;
                int code = CrashOpenAt(again, !powerCut, random());
                EXPECT_TRUE(code == 0 || code == FaultPlan{}.exitCode) << when << ", again at " << again;
                ReopenAndCheck(when + ", again at " + std::to_string(again));
                if (HasFailure()) return;
            }
    }
}

// R1, R2, R3: the recovering open remakes the index volume (its file
// thrown out, made anew at its length, its header, map and files table
// written) under the index mark. A kill or a power cut at every call of that
// remaking, and at calls spread over the rest of the open, leaves files the
// next open recovers from: the index volume a crash left half made, whatever
// its header holds, is made anew again. ZK_CRASH_SWEEP_ALL=1 takes every call
// of the open.
TEST_F(RecoveryCrash, KillsAndPowerCutsAtEveryCallOfTheIndexVolumesRemakingLeadToTheSameRecovery) {
    unsigned const seed = 29;
    bool const all = std::getenv("ZK_CRASH_SWEEP_ALL") != nullptr;
    std::vector<std::uint64_t> ends = CountCalls(seed);
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(kFlushes + 2));
    std::mt19937_64 random(seed);
    int crossed = 0;
    for (Start const& start : StartsOf(ends)) {
        ASSERT_TRUE(CrashWorkloadAt(start.at, start.powerCut, seed, ends.back()));
        SaveFiles();
        OpenCalls calls = CountOpenCalls();
        ASSERT_GT(calls.total, 0u) << start.what;
        std::uint64_t step = all ? 1 : std::max<std::uint64_t>(1, calls.total / kOpenPoints) * kCrashStride;
        for (std::uint64_t n = 1; n <= calls.total; ++n) {
            // The file thrown out, made at its length, its header, map and
            // files table written: the first calls that reach it.
            bool remaking = calls.firstOfIndexes && n >= calls.firstOfIndexes && n < calls.firstOfIndexes + kRemakingCalls;
            if (!remaking && n % step != 0) continue;
            crossed += remaking;
            for (bool powerCut : {false, true}) {
                RestoreFiles();
                std::string when = std::string(start.what) + ", then the open: " + Where("", n, powerCut);
                EXPECT_TRUE(IsCrashExit(CrashOpenAt(n, powerCut, random()), n, calls.total)) << when;
                ReopenAndCheck(when);
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(crossed, 0);
}

// R1: a recovering open that fails (a write or a sync of it answers an I/O
// error, at any of its calls) neither commits nor deletes what says a
// recovery is needed: the journal and the index mark stay as the failure
// left them, and the next open comes back to the same recovery.
TEST_F(RecoveryCrash, ARecoveringOpenThatFailsLeavesTheSameRecoveryToTheNextOpen) {
    unsigned const seed = 31;
    std::vector<std::uint64_t> ends = CountCalls(seed);
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(kFlushes + 2));
    for (Start const& start : StartsOf(ends)) {
        ASSERT_TRUE(CrashWorkloadAt(start.at, start.powerCut, seed, ends.back()));
        SaveFiles();
        OpenCalls calls = CountOpenCalls();
        ASSERT_GT(calls.total, 0u) << start.what;
        std::uint64_t step = std::max<std::uint64_t>(1, calls.total / kOpenPoints) * kCrashStride;
        std::vector<std::uint64_t> points;
        for (std::uint64_t n = 1; n <= calls.total; n += step) points.push_back(n);
        // The remaking of the index volume, its first calls each.
        for (std::uint64_t n = calls.firstOfIndexes; n && n <= calls.firstOfIndexes + 3; ++n) points.push_back(n);
        int failed = 0;
        for (std::uint64_t n : points) {
            RestoreFiles();
            std::string when = std::string(start.what) + ", then an open failing at call " + std::to_string(n);
            int code = FailOpenAt(n);
            EXPECT_TRUE(code == 0 || code == 2) << when << " exit " << code;
            failed += code == 2;
            ReopenAndCheck(when);
            if (HasFailure()) return;
        }
        EXPECT_GT(failed, 0) << start.what;
    }
}

// R4: a journal damaged or cut after a crash in the middle of a flush (a
// kill or a power cut at points over the part of each flush that writes
// the volumes) restores nothing it cannot trust, and the open says so.
// Whatever the files hold, the open gives them and the diagnose answers
// (it never throws); when they hold neither the last completed flush nor
// the one under way, or a pointer names a record that is not there, it
// answers false. ZK_CRASH_SWEEP_ALL=1 takes every flush and more points.
TEST_F(RecoveryCrash, ADamagedOrCutJournalRestoresNothingAndTheDiagnoseSaysSo) {
    enum Kind { kGone, kCut, kCutToHalf, kFlip, kZeroHeader };
    struct Damage {
        char const* name;
        Kind kind;
        std::uint64_t at;  // the length of a cut, the byte of a flip
    };
    static constexpr Damage kDamages[] = {
        {"the journal gone", kGone, 0},
        {"cut to nothing", kCut, 0},
        {"cut inside its header page", kCut, 1000},
        {"cut a byte short of its header page", kCut, 4095},
        {"cut to its header page", kCut, 4096},
        {"cut to half", kCutToHalf, 0},
        {"its header page zeroed", kZeroHeader, 0},
        {"its sign changed", kFlip, 0},
        {"its length changed", kFlip, 7},
        {"its service page count changed", kFlip, 15},
        {"its valid byte changed", kFlip, 23},
        {"its name changed", kFlip, 32},
        {"its checksum changed", kFlip, 4088},
        {"its first service page changed", kFlip, 4096 + 40},
    };
    constexpr std::uint64_t kPage = 4096;
    bool const all = std::getenv("ZK_CRASH_SWEEP_ALL") != nullptr;
    unsigned const seed = 37;
    std::vector<std::uint64_t> ends = CountCalls(seed);
    ASSERT_EQ(ends.size(), static_cast<std::size_t>(kFlushes + 2));
    std::mt19937_64 random(seed);
    int tried = 0, reported = 0;
    for (int flush = 2; flush <= kFlushes + 1; flush += all ? 1 : 2) {
        // The volumes are written in the later part of a flush, after the
        // journal is synced; the commit's last calls end it (the empty
        // header, its sync, and the cut of a long file; the flush mark stays
        // set between commits). Crashes there leave the files holding part of
        // the flush.
        std::uint64_t from = ends[flush - 1] + 1, to = ends[flush] - 3;
        std::vector<std::uint64_t> points;
        for (int part = all ? 4 : 7; part <= (all ? 10 : 9); ++part) points.push_back(from + (to - from) * part / 10);
        for (std::size_t i = 0; i < points.size(); ++i) {
            bool powerCut = (i + flush) % 2;
            if (!CrashWorkloadAt(points[i], powerCut, seed, ends.back())) continue;
            SaveFiles();
            for (Damage const& d : kDamages) {
                RestoreFiles();
                std::string journal = File("db.journal");
                if (!fs::exists(journal)) continue;
                std::uint64_t length = fs::file_size(journal);
                if (d.kind == kGone) {
                    fs::remove(journal);
                } else if (d.kind == kCut || d.kind == kCutToHalf) {
                    std::uint64_t cut = d.kind == kCut ? d.at : length / kPage / 2 * kPage;
                    if (cut >= length) continue;
                    fs::resize_file(journal, cut);
                } else {
                    std::uint64_t at = d.kind == kFlip ? d.at : 0;
                    std::uint64_t n = d.kind == kFlip ? 1 : kPage;
                    if (at + n > length) continue;
                    std::fstream f(journal, std::ios::in | std::ios::out | std::ios::binary);
                    std::string bytes(n, '\0');
                    f.seekg(static_cast<std::streamoff>(at));
                    f.read(bytes.data(), static_cast<std::streamsize>(n));
                    for (char& c : bytes) c = d.kind == kFlip ? static_cast<char>(c ^ (1 + random() % 255)) : '\0';
                    f.seekp(static_cast<std::streamoff>(at));
                    f.write(bytes.data(), static_cast<std::streamsize>(n));
                }
                ++tried;
                reported += !ReopenDamagedAndCheck(Where("flush", points[i], powerCut) + ", then " + d.name);
                if (HasFailure()) return;
            }
        }
    }
    EXPECT_GT(tried, 0);
    EXPECT_GT(reported, 0);
}

}  // namespace
}  // namespace orx::test
