// Databases used from several threads: every call a host makes holds the
// process's serialisation, so threads that change, search, count, sort and
// walk one database beside each other leave indexes that agree with the
// records; a second database on a thread of its own, threaded opens, drops
// and releases of tables, and maintenance calls made while the caller holds
// the serialisation take their turns too.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "database/cloning/database_backuper.h"
#include "database/database_fixture.h"
#include "kernel/objects/database_serial.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "storage/fields/i_fld_storage.h"
#include "tables/derived/table_indirect.h"
#include "values/sort_order.h"
#include "zshared/system/kernel_mode.h"
#include "zshared/system/property_container.h"
#include "zshared/threads/thread_count.h"
#include "zshared/values/value_string.h"

namespace orx::test {
namespace {

using namespace std::chrono_literals;

#ifdef ZK_SANITIZED
// The tests of one fault scale by kOps; the stress run shares 4 x kOps calls
// among its threads.
constexpr int kOps = 70;
constexpr int kSeeds = 2;
#else
constexpr int kOps = 400;
constexpr int kSeeds = 8;
#endif
constexpr int kKeys = 60;  // values of the unique field: adds collide often

void NoYield() {}

// Sets the host's yield function for a scope, so that open, diagnose and
// reindex run on threads of their own.
struct StYield {
    StYield() { pYieldFunction = &NoYield; }
    ~StYield() { pYieldFunction = nullptr; }
};

// Fails the test and ends the process when `work` has not returned within
// the time: a call that waits for its own thread never would.
void WithinTime(std::chrono::seconds limit, char const* what, std::function<void()> const& work) {
    std::atomic<bool> done{false};
    std::thread watch([&] {
        auto until = std::chrono::steady_clock::now() + limit;
        while (!done.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
        if (!done.load()) {
            std::fprintf(stderr, "%s did not return within %lld s: it waits for itself\n", what,
                         static_cast<long long>(limit.count()));
            std::fflush(stderr);
            std::_Exit(3);
        }
    });
    try {
        work();
    } catch (...) {
        done = true;
        watch.join();
        throw;
    }
    done = true;
    watch.join();
}

// Paces a thread that makes tables beside the rounds of the test's own
// thread: it makes at most kMadePerRound tables a round. Unpaced, how many
// it made was a matter of timing (thousands while a loaded machine slowed
// the rounds), and each table whose index took a record keeps that index's
// current page locked in the shared cache until a commit: enough of them
// filled the cache with locked pages ("No free page in the cache").
class Pace {
public:
    static constexpr int kMadePerRound = 4;

    void NextRound() {
        {
            std::lock_guard lock(mMutex);
            ++mRounds;
        }
        mTurn.notify_all();
    }
    void Stop() {
        {
            std::lock_guard lock(mMutex);
            mStopped = true;
        }
        mTurn.notify_all();
    }
    // Waits until the maker may make its table number `made`; false once stopped.
    bool MayMake(int made) {
        std::unique_lock lock(mMutex);
        mTurn.wait(lock, [&] { return mStopped || made < (mRounds + 1) * kMadePerRound; });
        return !mStopped;
    }

private:
    std::mutex mMutex;
    std::condition_variable mTurn;
    int mRounds = 0;
    bool mStopped = false;
};

// Runs `work` on the maker's thread: a kernel error there fails the test
// instead of ending the process.
void OnMakerThread(std::function<void()> const& work) {
    try {
        work();
    } catch (std::exception const& e) {
        ADD_FAILURE() << "the maker thread failed: " << e.what();
    }
}

smart_ptr<I_Value> Text(std::string const& text) {
    String s = String::fromUtf8(text);
    smart_ptr<I_Value> v(new Value_string(kTypeVarChar, 40, nullptr, true));
    v->put_String(s);
    return v;
}

// Holds the database's serialisation for a scope: several calls in one piece.
std::unique_lock<DatabaseSerial> Hold(smart_ptr<I_Database> const& db) {
    return std::unique_lock<DatabaseSerial>(*dynamic_cast<I_DatabaseEx*>(db.get())->get_Mutex());
}

I_KeyValueEx* Store(I_KeyValue* store) {
    return store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
}

class DatabaseThreads : public DatabaseTest {
public:
    using DatabaseTest::AddField;
    using DatabaseTest::Put;

protected:
    void TearDown() override {
        pYieldFunction = nullptr;
        SetOptimalThreadCountOverride(0);
        DatabaseTest::TearDown();
    }

    // P(k unique, v indexed, s VarChar indexed), C(n indexed), a binary
    // link P-C and a key-value store of the database.
    smart_ptr<I_Database> MakeShared(char const* name) {
        smart_ptr<I_Database> db = NewDatabase(name);
        db->Create();
        smart_ptr<I_TableEx> p = db->CreateTable(String("P"));
        AddField(p.get(), "k", kTypeLong, kFieldIndexed | kFieldUnique | kFieldNullable);
        AddField(p.get(), "v", kTypeLong, kFieldIndexed | kFieldNullable);
        smart_ptr<PropertyContainer> length = new PropertyContainer;
        length->Add(new Prop_Simple(String("MaxLength"), 24LL));
        AddField(p.get(), "s", kTypeVarChar, kFieldIndexed | kFieldNullable, length);
        smart_ptr<I_TableEx> c = db->CreateTable(String("C"));
        AddField(c.get(), "n", kTypeLong, kFieldIndexed | kFieldNullable);
        db->CreateLink(String("PC"), kLink_Binary, BinaryLink(p.get(), c.get()), false, true);
        db->CreateKeyValue(String("kv"), 0);
        return db;
    }

    // Every indexed field of every user table answers, through its index,
    // exactly the records a scan of its values gives; unique fields hold
    // no value twice.
    static void ExpectIndexesAgreeWithScans(I_Database& db) {
        for (std::uint32_t t = 1; t <= db.get_TableCount(); ++t) {
            smart_ptr<I_TableEx> table = db.get_TableEx(t);
            SCOPED_TRACE(table->get_Name().toUtf8());
            for (std::uint16_t i = 1; i <= table->get_FieldCount(); ++i) {
                I_FieldEx* f = table->get_FieldEx(i);
                if (!f->get_Indexed()) continue;
                SCOPED_TRACE(f->get_Name().toUtf8());
                std::map<std::string, std::set<RecID>> byValue;
                std::uint32_t nonNull = 0;
                smart_ptr<I_Value> v = f->get_Value()->Clone(false);
                for (RecID r = 1; r <= table->get_PhysicalRecordCount(); ++r) {
                    if (!table->get_RecordExists(r)) continue;
                    f->ReadValue(r, v.get());
                    if (v->get_IsNull()) continue;
                    ++nonNull;
                    byValue[v->get_String().toUtf8()].insert(r);
                }
                smart_ptr<I_Index> index = f->get_Storage()->get_IndexFile(false);
                ASSERT_TRUE(index);
                // The index holds the records with a value (it only counts NULLs).
                Range everything(false, nullptr, nullptr, false);
                smart_ptr<BitSet> inIndex = index->FindAsBitSet(everything, table->get_PhysicalRecordCount());
                EXPECT_EQ(inIndex ? inIndex->get_Count() : 0, nonNull);
                for (auto const& [text, records] : byValue) {
                    if (f->get_Unique()) {
                        EXPECT_EQ(records.size(), 1u) << text;
                    }
                    v->put_String(String::fromUtf8(text));
                    smart_ptr<BitSet> found = f->FindValue(v, nullptr, kSearchUseIndex);
                    std::set<RecID> got;
                    if (found) {
                        smart_ptr<SetIterator> it = found->MakeNewIterator();
                        for (RecID r = it->First(); r; r = it->Next()) got.insert(r);
                    }
                    EXPECT_EQ(got, records) << text;
                }
            }
        }
    }

    // A quiet walk of the store gives each key once, in ascending order,
    // and as many as it counts.
    static void ExpectStoreWalksWhole(I_KeyValueEx& store) {
        smart_ptr<I_KeyValueIterator> it = store.MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        std::uint32_t n = 0;
        std::string last;
        for (bool on = it->First(key, value); on; on = it->Next(key, value), ++n) {
            std::string k = key->get_String().toUtf8();
            if (n) {
                EXPECT_LT(last, k);
            }
            last = k;
        }
        EXPECT_EQ(n, store.get_PairCount());
    }
};

// ---- the faults one by one -------------------------------------------------------------

// One thread adds and changes records with unique and indexed values while
// another searches them: the searches take their turns, so the index
// refuses no sound add and accepts no duplicate.
TEST_F(DatabaseThreads, FieldSearchesTakeTheirTurnsBesideChanges) {
    smart_ptr<I_Database> db = MakeShared("db");
    smart_ptr<I_TableEx> p = db->get_Table(String("P"));
    I_FieldEx* k = p->get_Field(String("k"));
    I_FieldEx* v = p->get_Field(String("v"));
    smart_ptr<I_Value> probeK = k->get_Value()->Clone(false);
    smart_ptr<I_Value> probeV = v->get_Value()->Clone(false);
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    std::thread searcher([&] {
        for (int i = 0; !stop.load(); ++i) {
            probeK->put_Long(i % 500);
            probeV->put_Long(i % 7);
            k->FindValue(probeK, nullptr);
            v->FindValue(probeV, nullptr);
            k->ValueExists(probeK, nullptr, nullptr);
        }
    });
    for (int i = 0; i < (kOps * 3); ++i) {
        auto hold = Hold(db);  // the record buffer is the table's: fill and add in one piece
        p->SetBlank(kValueAccessNew);
        Put(p.get(), "k", std::to_string(i));
        Put(p.get(), "v", std::to_string(i % 7));
        try {
            p->AddRecord();
        } catch (xException const&) {
            ++refused;
        }
    }
    stop = true;
    searcher.join();
    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(p->get_RecordCount(), static_cast<RecID>(kOps * 3));
    ExpectIndexesAgreeWithScans(*db);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// Counts of tables, fields and links read storage: they take their turns
// beside a thread that makes tables.
TEST_F(DatabaseThreads, CountsTakeTheirTurnsBesideNewTables) {
    smart_ptr<I_Database> db = MakeShared("db");
    smart_ptr<I_TableEx> p = db->get_Table(String("P"));
    smart_ptr<I_Link> link = db->get_Link(String("PC"));
    I_FieldEx* s = p->get_Field(String("s"));
    for (int i = 0; i < 20; ++i) {
        auto hold = Hold(db);
        p->SetBlank(kValueAccessNew);
        Put(p.get(), "k", std::to_string(i));
        p->AddRecord();
    }
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> sum{0};
    std::thread counter([&] {
        while (!stop.load()) {
            sum += p->get_RecordCount() + p->get_PhysicalRecordCount() + s->get_Size() + link->get_Count();
            sum += p->get_RecordExists(3) ? 1 : 0;
        }
    });
    for (int i = 0; i < kOps / 2; ++i) {
        smart_ptr<I_TableEx> t = db->CreateTable(String::fromUtf8("T" + std::to_string(i)));
        AddField(t.get(), "x", kTypeLong, kFieldIndexed);
    }
    stop = true;
    counter.join();
    EXPECT_GT(sum.load(), 0u);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// A table dropped by one thread and let go of by it afterwards releases its
// files while another thread makes tables in the same volume.
TEST_F(DatabaseThreads, DroppedTablesAreReleasedInTurn) {
    smart_ptr<I_Database> db = MakeShared("db");
    Pace pace;
    int made = 0;
    std::thread maker([&] {
        OnMakerThread([&] {
            for (; pace.MayMake(made); ++made) {
                smart_ptr<I_TableEx> t = db->CreateTable(String::fromUtf8("M" + std::to_string(made)));
                AddField(t.get(), "x", kTypeLong, kFieldIndexed);
            }
        });
    });
    for (int i = 0; i < kOps / 2; ++i) {
        smart_ptr<I_TableEx> t = db->CreateTable(String::fromUtf8("D" + std::to_string(i)));
        AddField(t.get(), "x", kTypeLong, kFieldIndexed);
        AddField(t.get(), "y", kTypeVarChar, 0);
        {
            auto hold = Hold(db);
            t->SetBlank(kValueAccessNew);
            Put(t.get(), "x", "1");
            t->AddRecord();
        }
        db->DropTable(t);
        t = nullptr;  // the last reference: the table and its files go here
        pace.NextRound();
    }
    pace.Stop();
    maker.join();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    db->Close();
    db->Open();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// A host that keeps a compound index (as CreateCompoundIndex gave it) past
// its drop lets go of it later on its own thread: the index's pages leave
// the shared page cache in turn, beside a thread that makes tables. Either
// the index alone is dropped, or the table with it.
TEST_F(DatabaseThreads, DroppedIndexesAreReleasedInTurn) {
    smart_ptr<I_Database> db = MakeShared("db");
    Pace pace;
    int made = 0;
    std::thread maker([&] {
        OnMakerThread([&] {
            for (; pace.MayMake(made); ++made) {
                smart_ptr<I_TableEx> t = db->CreateTable(String::fromUtf8("M" + std::to_string(made)));
                AddField(t.get(), "x", kTypeLong, kFieldIndexed);
                auto hold = Hold(db);
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "x", std::to_string(made));
                t->AddRecord();
            }
        });
    });
    for (int i = 0; i < kOps / 2; ++i) {
        bool wholeTable = i % 2 != 0;
        SCOPED_TRACE(wholeTable ? "the table dropped" : "the index dropped");
        smart_ptr<I_TableEx> t = db->CreateTable(String::fromUtf8("D" + std::to_string(i)));
        AddField(t.get(), "a", kTypeLong, 0);
        AddField(t.get(), "b", kTypeLong, 0);
        smart_ptr<ArrayOfPtrs<I_FieldEx*>> parts = new ArrayOfPtrs<I_FieldEx*>(2, kNotOwnItems);
        for (char const* f : {"a", "b"}) parts->AddItem(t->get_Field(String(f)));
        smart_ptr<I_Index> index = t->CreateCompoundIndex(String("ab"), parts, false);
        ASSERT_TRUE(index);
        {
            auto hold = Hold(db);
            for (int r = 0; r < 3; ++r) {
                t->SetBlank(kValueAccessNew);
                Put(t.get(), "a", std::to_string(r));
                Put(t.get(), "b", std::to_string(i));
                t->AddRecord();
            }
        }
        if (wholeTable)
            db->DropTable(t);
        else
            t->DropCompoundIndex(index.get());
        t = nullptr;
        index = nullptr;  // the last reference: its pages go here
        pace.NextRound();
    }
    pace.Stop();
    maker.join();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    db->Close();
    db->Open();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// With a yield function set, open, diagnose and reindex run on a thread of
// their own; a caller that holds the serialisation (several calls in one
// piece) gets them on its own thread instead of a worker that would wait
// for it.
TEST_F(DatabaseThreads, MaintenanceUnderTheCallersHoldDoesNotWaitForItself) {
    smart_ptr<I_Database> db = MakeShared("db");
    smart_ptr<I_TableEx> p = db->get_Table(String("P"));
    StYield yield;
    for (bool mt : {false, true}) {
        SCOPED_TRACE(mt);
        Imp(db).put_DiagnoseMTFlag(mt);
        WithinTime(60s, "Diagnose under the caller's hold", [&] {
            auto hold = Hold(db);
            EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
        });
    }
    WithinTime(60s, "Reindex under the caller's hold", [&] {
        auto hold = Hold(db);
        Imp(db).Reindex();
        EXPECT_EQ(p->get_RecordCount(), 0u);
    });
    db->Close();
    WithinTime(60s, "Open under the caller's hold", [&] {
        auto hold = Hold(db);
        db->Open();
        EXPECT_TRUE(db->get_Table(String("P")));
    });
    // Without a hold they still run on a thread of their own.
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    Imp(db).Reindex();
}

// ---- all of it at once ------------------------------------------------------------------

struct StressCase {
    unsigned seed;
    unsigned threads;
};

// What one thread of the stress run does, by its own seeded dice. The
// record buffer of a table is shared by all threads: a thread holds the
// serialisation while it fills one and adds or updates; everything else is
// one call at a time, as a host would make it.
class StressWorker {
public:
    StressWorker(smart_ptr<I_Database> db, unsigned seed, int self, std::filesystem::path backups)
        : mDb(std::move(db)), mRng(seed * 7919u + static_cast<unsigned>(self)), mSelf(self),
          mBackups(std::move(backups)) {
        mP = mDb->get_Table(String("P"));
        mC = mDb->get_Table(String("C"));
        mLink = mDb->get_Link(String("PC"));
        mStore = Store(mDb->get_KeyValue(String("kv")).get());
        mK = mP->get_Field(String("k"));
        mV = mP->get_Field(String("v"));
        mS = mP->get_Field(String("s"));
        mN = mC->get_Field(String("n"));
        mProbeK = mK->get_Value()->Clone(false);
        mProbeV = mV->get_Value()->Clone(false);
        mProbeS = mS->get_Value()->Clone(false);
        mOrder = new SortOrder;
        mOrder->AddKey(mV, kOrderAscending);
    }

    void Run(int ops) {
        for (int i = 0; i < ops; ++i) {
            int dice = Roll(1000);
            try {
                Step(dice, i);
            } catch (xException const& e) {
                // Refusals are coded: a duplicate key, a record another
                // thread deleted, a pair already linked.
                if (e.get_ErrorCode() == 0) ++failures;
            }
        }
    }

    std::atomic<int> failures{0};
    std::atomic<int> repeatedKeys{0};
    std::atomic<int> badDiagnoses{0};

private:
    int Roll(int n) { return static_cast<int>(mRng() % static_cast<unsigned>(n)); }
    RecID SomeRecord(I_TableEx* t) {
        RecID n = t->get_PhysicalRecordCount();
        return n ? 1 + static_cast<RecID>(mRng() % n) : 0;
    }

    void Step(int dice, int i) {
        // The first thread makes each long call once at the start; later
        // the dice make a few more of the cheaper ones.
        if (mSelf == 0 && i < 5) {
            switch (i) {
                case 0: return Diagnose(0);
                case 1: return Diagnose(1);
                case 2: return static_cast<void>(Maintenance());
                case 3: return Backup();
                default: return mDb->Flush();
            }
        }
        if (dice < 160) return AddP();
        if (dice < 240) return UpdateP();
        if (dice < 290) return mP->DeleteRecord(SomeRecord(mP.get()));
        if (dice < 420) return Search();
        if (dice < 480) return Counts();
        if (dice < 530) return Sort();
        if (dice < 610) return Links();
        if (dice < 780) return KeyValues();
        if (dice < 850) return AddC();
        if (dice < 880) return ResultTable();
        if (dice < 900) return mDb->Flush();
        if (dice < 906) return Diagnose(i);
        if (dice < 908) return static_cast<void>(Maintenance());
        if (dice < 950) return DropAndRelease(i);
        Search();
    }

    void AddP() {
        auto hold = Hold(mDb);
        mP->SetBlank(kValueAccessNew);
        PutValues();
        mP->AddRecord();
    }
    void UpdateP() {
        auto hold = Hold(mDb);
        RecID r = SomeRecord(mP.get());
        if (!r || !mP->put_RecID(r)) return;
        PutValues();
        mP->UpdateRecord(r);
    }
    void PutValues() {
        DatabaseThreads::Put(mP.get(), "k", Roll(5) ? std::to_string(Roll(kKeys)) : "<null>");
        DatabaseThreads::Put(mP.get(), "v", std::to_string(Roll(20)));
        DatabaseThreads::Put(mP.get(), "s", Roll(4) ? "w" + std::to_string(Roll(30)) : "<null>");
    }
    void AddC() {
        {
            auto hold = Hold(mDb);
            mC->SetBlank(kValueAccessNew);
            DatabaseThreads::Put(mC.get(), "n", std::to_string(Roll(10)));
            mC->AddRecord();
        }
        if (Roll(3) == 0) mC->DeleteRecord(SomeRecord(mC.get()));
    }
    void Search() {
        mProbeK->put_Long(Roll(kKeys));
        mProbeV->put_Long(Roll(20));
        mProbeS->put_String(String::fromUtf8("w" + std::to_string(Roll(30))));
        smart_ptr<BitSet> a = mK->FindValue(mProbeK, nullptr);
        smart_ptr<BitSet> b = mV->FindValue(mProbeV, nullptr, Roll(2) ? kSearchUseIndex : kSearchScan);
        mS->FindValue(mProbeS, nullptr);
        mK->FindSingleValue(mProbeK, nullptr);
        mV->ValueExists(mProbeV, b, nullptr);
        mN->FindNulls(nullptr);
        smart_ptr<Range> range(new Range(true, mProbeV, nullptr, false));
        mV->FindRange(range, nullptr);
        mS->FindDistinct(nullptr);
    }
    void Counts() {
        volatile std::uint64_t sum = mP->get_RecordCount() + mC->get_PhysicalRecordCount() + mLink->get_Count() +
                                     mV->get_Size() + mStore->get_PairCount() + mP->get_IndexSize();
        (void)sum;
        mP->get_RecordExists(SomeRecord(mP.get()));
    }
    void Sort() {
        smart_ptr<ArraySet> sorted = mP->Sort(nullptr, mOrder);
        (void)sorted;
        smart_ptr<BitSet> all = mP->SelectAllRecords();
        if (all) mP->Sort(smart_ptr<Set>(all.get()), mOrder);
    }
    void Links() {
        RecID pair[2] = {SomeRecord(mP.get()), SomeRecord(mC.get())};
        if (!pair[0] || !pair[1]) return;
        switch (Roll(4)) {
            case 0: mLink->LinkRecords(pair); break;
            case 1: mLink->UnlinkRecords(pair); break;
            case 2: mLink->FindLinked(pair[0], mP.get(), mC.get(), kFromParentToChild); break;
            default: mLink->FindLinked(pair[1], mC.get(), mP.get(), kFromChildToParent); break;
        }
    }
    void KeyValues() {
        if (Roll(4) != 0) {
            std::string key = "k" + std::to_string(Roll(400));
            if (Roll(3) == 0)
                mStore->Delete(String::fromUtf8(key));
            else
                mStore->Upsert(String::fromUtf8(key), Text(std::to_string(Roll(1000))));
            return;
        }
        // A walk of a few steps while the others change the store.
        smart_ptr<I_KeyValueIterator> it = mStore->MakeNewIterator();
        I_Value* key = nullptr;
        I_Value* value = nullptr;
        std::string last;
        int steps = 0;
        for (bool on = it->First(key, value); on && steps < 40; on = it->Next(key, value), ++steps) {
            std::string k = key->get_String().toUtf8();
            if (steps && k <= last) ++repeatedKeys;
            last = k;
            if (steps % 8 == 0) std::this_thread::yield();
        }
    }
    void ResultTable() {
        smart_ptr<Table_Indirect> r;
        {
            auto hold = Hold(mDb);  // a result table is made from its original in one piece
            r = new Table_Indirect(mP, String::fromUtf8("R" + std::to_string(mSelf)), -1000 - mSelf, 4);
            r->AppendAllOriginalFields();
            r->put_Where(nullptr);
        }
        for (bool on = r->FirstRecord(); on; on = r->NextRecord()) r->get_RecordCount();
    }
    void Diagnose(int i) {
        bool ok;
        if (i % 2) {
            auto hold = Hold(mDb);
            ok = mDb->Diagnose(nullptr, kVerbose_None);
        } else {
            ok = mDb->Diagnose(nullptr, kVerbose_None);
        }
        if (!ok) ++badDiagnoses;
    }
    bool Maintenance() {
        Database_imp& db = *dynamic_cast<Database_imp*>(mDb.get());
        if (Roll(2)) {
            auto hold = Hold(mDb);
            db.Reindex();
        } else {
            db.Reindex();
        }
        return true;
    }
    void Backup() {
        DatabaseBackuper backup(dynamic_cast<Database_imp*>(mDb.get()),
                                String::fromUtf8(mBackups.string()));
        backup.Execute();
    }
    void DropAndRelease(int i) {
        smart_ptr<I_TableEx> t =
            mDb->CreateTable(String::fromUtf8("X" + std::to_string(mSelf) + "_" + std::to_string(i)));
        DatabaseThreads::AddField(t.get(), "x", kTypeLong, kFieldIndexed);
        {
            auto hold = Hold(mDb);
            t->SetBlank(kValueAccessNew);
            DatabaseThreads::Put(t.get(), "x", std::to_string(i));
            t->AddRecord();
        }
        if (Roll(2)) t->get_Field(String("x"))->FindValue(mProbeV, nullptr);
        mDb->DropTable(t);
    }

    smart_ptr<I_Database> mDb;
    std::mt19937 mRng;
    int mSelf;
    std::filesystem::path mBackups;
    smart_ptr<I_TableEx> mP, mC;
    smart_ptr<I_Link> mLink;
    I_KeyValueEx* mStore;
    I_FieldEx *mK, *mV, *mS, *mN;
    smart_ptr<I_Value> mProbeK, mProbeV, mProbeS;
    smart_ptr<SortOrder> mOrder;
};

class DatabaseThreadsStress : public DatabaseThreads, public ::testing::WithParamInterface<StressCase> {};

std::vector<StressCase> StressCases() {
    unsigned many = GetOptimalThreadCount() + 2;
    std::vector<StressCase> cases;
    for (unsigned seed = 1; seed <= kSeeds; ++seed)
        for (unsigned threads : {2u, many}) cases.push_back({seed, threads});
    return cases;
}

// A second database, on its own thread, opened on a thread of its own each
// time, changed, searched and closed again.
void SecondDatabase(smart_ptr<I_Database> db, unsigned seed, std::atomic<bool> const& stop, std::atomic<int>& bad) {
    std::mt19937 rng(seed);
    for (int round = 0; !stop.load() || round < 2; ++round) {
        db->Open();
        smart_ptr<I_TableEx> t = db->get_Table(String("P"));
        I_FieldEx* k = t->get_Field(String("k"));
        smart_ptr<I_Value> probe = k->get_Value()->Clone(false);
        for (int i = 0; i < 20; ++i) {
            {
                auto hold = Hold(db);
                t->SetBlank(kValueAccessNew);
                DatabaseThreads::Put(t.get(), "k", std::to_string(round * 100 + i));
                t->AddRecord();
            }
            probe->put_Long(static_cast<int>(rng() % 200));
            k->FindValue(probe, nullptr);
        }
        if (!db->Diagnose(nullptr, kVerbose_None)) ++bad;
        db->Close();
    }
}

TEST_P(DatabaseThreadsStress, IndexesAgreeWithTheRecordsAfterwards) {
    StressCase c = GetParam();
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << ", " << c.threads << " threads");
    smart_ptr<I_Database> db = MakeShared("db");
    smart_ptr<I_Database> second = MakeShared("second");
    second->Close();
    std::filesystem::path backups = folder.path() / "backups";
    std::filesystem::create_directory(backups);
    std::vector<std::unique_ptr<StressWorker>> workers;
    for (unsigned i = 0; i < c.threads; ++i)
        workers.push_back(std::make_unique<StressWorker>(db, c.seed, static_cast<int>(i), backups));
    std::atomic<bool> stop{false};
    std::atomic<int> secondBad{0};
    {
        StYield yield;
        std::thread other(SecondDatabase, second, c.seed, std::cref(stop), std::ref(secondBad));
        std::vector<std::thread> threads;
        // The same work in all, shared by however many threads.
        int ops = kOps * 4 / static_cast<int>(c.threads);
        for (auto& w : workers) threads.emplace_back([&w, ops] { w->Run(ops); });
        for (auto& t : threads) t.join();
        stop = true;
        other.join();
    }
    for (auto& w : workers) {
        EXPECT_EQ(w->failures.load(), 0);
        EXPECT_EQ(w->repeatedKeys.load(), 0);
        EXPECT_EQ(w->badDiagnoses.load(), 0);
    }
    EXPECT_EQ(secondBad.load(), 0);
    workers.clear();
    ExpectIndexesAgreeWithScans(*db);
    ExpectStoreWalksWhole(*Store(db->get_KeyValue(String("kv")).get()));
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    db->Close();
    db->Open();
    ExpectIndexesAgreeWithScans(*db);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    second->Open();
    ExpectIndexesAgreeWithScans(*second);
    EXPECT_TRUE(second->Diagnose(nullptr, kVerbose_None));
}

INSTANTIATE_TEST_SUITE_P(Seeds, DatabaseThreadsStress, ::testing::ValuesIn(StressCases()),
                         [](testing::TestParamInfo<StressCase> const& info) {
                             return "Seed" + std::to_string(info.param.seed) + "Threads" +
                                    std::to_string(info.param.threads);
                         });

}  // namespace
}  // namespace orx::test
