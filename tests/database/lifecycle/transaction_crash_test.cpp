// Crash safety of transactions: a child process commits a first state, then
// runs a transaction that commits, one past its change log's room that
// drops a table and rolls back (the files read anew), one larger than the
// page cache that makes a table, drops a view and an old table and rolls
// back in place, and one it never ends; the fault-injecting OS table ends
// it at a chosen write, truncate or sync, as a kill or as a power cut:
// inside a transaction, during its COMMIT, during its ROLLBACK. The parent
// reopens: the database holds the state of the last COMMIT that finished
// (during a COMMIT, the one before or that one), its index answers as a
// scan does, and the diagnose passes.
#include <fstream>

#include "database/database_fixture.h"
#include "database/i_view.h"
#include "support/child_process.h"
#include "support/crash_points.h"
#include "support/file_system_faults.h"
#include "tables/changes/change_log.h"

namespace orx::test {
namespace {

#ifdef ZK_SANITIZED
constexpr int kPointsPerPhase = 3;
#else
constexpr int kPointsPerPhase = 9;
#endif

// The phases of the workload, each ended by a recorded call count.
enum Phase {
    kFirstCommit,
    kInFirst,
    kFirstCommitting,
    kInSecond,
    kRollingBack,
    kInLarge,
    kRollingBackInPlace,
    kInThird,
    kPhases
};

// Records of the transaction rolled back in place: with their texts, more
// than the 8 MiB cache holds, so its pages go to disk before and during
// its rollback. The same under the sanitizers: fewer, the pages the cache
// lets go all wait in memory for the commit, and the phase makes no call.
constexpr int kLargeChange = 20000;

class TransactionCrash : public DatabaseTest {
protected:
    std::string Counts() const { return (folder.path() / "counts").string(); }

    static void Add(I_TableEx* t, int n, std::string const& text = {}) {
        t->SetBlank(kValueAccessNew);
        t->get_Field(String("n"))->get_Value(kValueAccessNew)->put_String(String::fromUtf8(std::to_string(n)));
        t->get_Field(String("n"))->put_IsNull(false, kValueAccessNew);
        std::string const s = text.empty() ? "v" + std::to_string(n) : text;
        t->get_Field(String("s"))->get_Value(kValueAccessNew)->put_String(String::fromUtf8(s));
        t->get_Field(String("s"))->put_IsNull(false, kValueAccessNew);
        t->AddRecord();
    }

    void Workload(FaultPlan const& plan, bool record) {
        InstallFaultInjection(plan);
        std::ofstream counts;
        if (record) counts.open(Counts());
        auto mark = [&] {
            if (record) counts << GetFaultCallCount() << std::endl;
        };
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        Database_imp& imp = Imp(db);
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        AddField(t.get(), "n", kTypeLong, kFieldIndexed);
        AddField(t.get(), "s", kTypeVarChar);
        for (int r = 1; r <= 20; ++r) Add(t.get(), r);
        db->CreateView(String("W"), String("SELECT n FROM T"), nullptr, nullptr, false);
        db->Flush();
        mark();  // kFirstCommit: state A from here
        imp.StartTransaction();
        for (int r = 21; r <= 50; ++r) Add(t.get(), r);
        t->put_RecID(1);
        Put(t.get(), "s", "changed");
        t->UpdateRecord(1);
        t->DeleteRecord(2);
        smart_ptr<I_TableEx> u = db->CreateTable(String("U"));
        AddField(u.get(), "n", kTypeLong);
        AddField(u.get(), "s", kTypeVarChar);
        for (int r = 1; r <= 5; ++r) Add(u.get(), r);
        mark();  // kInFirst
        imp.Commit();
        mark();  // kFirstCommitting: state B from here
        imp.StartTransaction();
        t = db->get_Table(String("T"));
        // Past the log's room: the rollback reads the files anew.
        imp.get_ChangeLog()->put_TransactionRoom(100);
        for (int r = 51; r <= 300; ++r) Add(t.get(), r);
        db->DropTable(db->get_Table(String("U")));
        mark();  // kInSecond
        imp.Cancel();
        imp.get_ChangeLog()->put_TransactionRoom(ChangeLog::kTransactionRoom);
        mark();  // kRollingBack
        imp.StartTransaction();
        t = db->get_Table(String("T"));
        // A table made and filled inside goes with the rollback in place.
        smart_ptr<I_TableEx> v = db->CreateTable(String("V"));
        AddField(v.get(), "n", kTypeLong, kFieldIndexed);
        AddField(v.get(), "s", kTypeVarChar);
        for (int r = 1; r <= 50; ++r) Add(v.get(), r);
        v = nullptr;
        for (int r = 1; r <= kLargeChange; ++r) Add(t.get(), 1000 + r, std::string(200, static_cast<char>('a' + r % 26)));
        for (int r = 3; r <= 48; r += 5) {
            t->put_RecID(r);
            Put(t.get(), "s", "undone");
            t->UpdateRecord(r);
        }
        t->DeleteRecord(5);
        // A view and a table that were there before go inside and come
        // back with it.
        db->DropView(db->get_View(String("W")));
        db->DropTable(db->get_Table(String("U")));
        mark();  // kInLarge
        std::uint32_t const reloads = imp.get_ReloadCount();
        imp.Cancel();
        // This one is undone in place: a run that read the files anew fails.
        if (imp.get_ReloadCount() != reloads) ::_exit(3);
        mark();  // kRollingBackInPlace
        imp.StartTransaction();
        t = db->get_Table(String("T"));
        for (int r = 301; r <= 320; ++r) Add(t.get(), r);
        t->DeleteRecord(3);
        db->Flush();
        mark();  // kInThird
        // Ends inside the transaction, without its close.
        ::_exit(0);
    }

    int RunChild(FaultPlan const& plan, bool record) {
        return RunInChild([&] { Workload(plan, record); });
    }

    // 'A': 20 records; 'B': 49 records (2 deleted, 1 changed) and U.
    static std::string StateOf(I_Database& db) {
        smart_ptr<I_TableEx> t = db.get_Table(String("T"));
        if (!t) return "no T";
        if (db.get_Table(String("V"))) return "V, made by a transaction rolled back, is there";
        if (!db.get_View(String("W"))) return "the view W, dropped by a transaction rolled back, is missing";
        bool hasU = db.get_Table(String("U")) != nullptr;
        RecID count = t->get_RecordCount();
        char state = count == 20 && !hasU ? 'A' : count == 49 && hasU ? 'B' : '?';
        if (state == '?') return "T has " + std::to_string(count) + (hasU ? " with U" : " without U");
        for (int r = 1; r <= (state == 'A' ? 20 : 50); ++r) {
            bool exists = t->put_RecID(r);
            if (state == 'B' && r == 2) {
                if (exists) return "record 2 is back";
                continue;
            }
            if (!exists) return "record " + std::to_string(r) + " is missing";
            std::string s = Get(t.get(), "s");
            std::string want = state == 'B' && r == 1 ? "changed" : "v" + std::to_string(r);
            if (s != want) return "record " + std::to_string(r) + " holds " + s;
            // The index answers as the record says.
            I_FieldEx* n = t->get_Field(String("n"));
            smart_ptr<I_Value> v = n->get_Value()->Clone();
            smart_ptr<BitSet> found = n->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
            if (!found || found->get_Count() != 1) return "the index misses " + std::to_string(r);
        }
        return std::string(1, state);
    }

    // The calls that end each phase, from a run that only counts.
    std::vector<std::uint64_t> PhaseEnds() {
        EXPECT_EQ(RunChild(CountOnlyFaults(), true), 0);
        std::vector<std::uint64_t> ends;
        std::ifstream in(Counts());
        for (std::uint64_t n; in >> n;) ends.push_back(n);
        return ends;
    }

    // Ends runs at points spread over each phase from `first` to `last`
    // (a kill, or a power cut), reopens and checks what each left; answers
    // the runs made.
    int Sweep(int first, int last, bool powerLoss) {
        std::vector<std::uint64_t> const ends = PhaseEnds();
        EXPECT_EQ(ends.size(), static_cast<std::size_t>(kPhases));
        if (ends.size() != static_cast<std::size_t>(kPhases)) return 0;
        // What each phase may leave: inside the first transaction A, during
        // its commit A or B, after it B.
        auto allowed = [](int phase) -> std::string {
            switch (phase) {
                case kInFirst: return "A";
                case kFirstCommitting: return "AB";
                default: return "B";
            }
        };
        int runs = 0;
        for (int phase = first; phase <= last; ++phase) {
            std::uint64_t const from = ends[phase - 1] + 1, to = ends[phase];
            if (from > to) {
                // The BEGIN after a rollback in place has nothing to commit,
                // and the last transaction's changes stay in the cache; so
                // do the small ones' changes, their writes in place waiting
                // in memory for the commit's flush of their copies.
                EXPECT_TRUE(phase == kInThird || phase == kInFirst || phase == kInSecond)
                    << "phase " << phase << " makes no call";
                continue;
            }
            for (int i = 0; i < kPointsPerPhase; ++i) {
                std::uint64_t at = from + (to - from) * static_cast<std::uint64_t>(i) / (kPointsPerPhase - 1);
                for (auto const& e : std::filesystem::directory_iterator(folder.path())) std::filesystem::remove_all(e);
                int code = RunChild(CrashAtCall(at, powerLoss, at), false);
                EXPECT_TRUE(IsCrashExit(code, at, ends.back())) << "call " << at << " exit " << code;
                smart_ptr<I_Database> db = NewDatabase();
                EXPECT_NO_THROW(db->Open()) << "phase " << phase << ", call " << at;
                if (!db->get_IsOpen()) continue;
                std::string state = StateOf(*db);
                EXPECT_NE(allowed(phase).find(state), std::string::npos)
                    << "phase " << phase << ", call " << at << ": " << state;
                EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_Low)) << "phase " << phase << ", call " << at;
                db->Close();
                ++runs;
            }
        }
        return runs;
    }
};

TEST_F(TransactionCrash, AKilledProcessReopensToTheLastCommit) {
    // Every phase but the three that write nothing to the files.
    EXPECT_GE(Sweep(kInFirst, kPhases - 1, false), (kPhases - 4) * kPointsPerPhase);
}

// A power cut inside the transactions that roll back (the one read anew
// and the one undone in place): the reopen finds the commit before them.
TEST_F(TransactionCrash, APowerCutInsideARollbackReopensToTheLastCommit) {
    EXPECT_GE(Sweep(kInSecond, kRollingBackInPlace, true), 3 * kPointsPerPhase);
}

}  // namespace
}  // namespace orx::test
