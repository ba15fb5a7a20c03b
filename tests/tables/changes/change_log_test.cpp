// The change log: a scope undone puts every record it touched back (values,
// RecIDs, indexes, what the links see), whatever way the records changed:
// one by one with cascades into other tables, in sets, whole tables; a kept
// inner scope belongs to the enclosing one; a reopen reads the state put
// back. Seeded workloads over a parent table with a primary and a unique
// key and two children whose foreign keys cascade and restrict.
#include <random>

#include "database/database_fixture.h"
#include "links/database_state.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"
#include "tables/changes/change_log.h"
#include "tables/record_workload.h"

namespace orx::test {
namespace {

class ChangeLogTest : public DatabaseTest {
protected:
    // Syncs are counted, not waited for: the reopens read the files.
    void SetUp() override {
        DatabaseTest::SetUp();
        FaultPlan plan;
        plan.fakeSync = true;
        InstallFaultInjection(plan);
    }
    void Make(unsigned seed) {
        db = NewDatabase(("db" + std::to_string(seed)).c_str());
        db->Create();
        RecordWorkload::MakeTables(*db);
        workload = std::make_unique<RecordWorkload>(seed);
        Run(60);
    }
    void TearDown() override {
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        RemoveFaultInjection();
        DatabaseTest::TearDown();
    }
    ChangeLog& Log() { return *Imp(db).get_ChangeLog(); }
    I_TableEx* T(char const* name) { return db->get_Table(String(name)).get(); }

    void Run(int changes) {
        for (int i = 0; i < changes; ++i) {
            bool refused = false;
            RecordWorkload::Apply(*db, workload->Next(), refused);
        }
    }
    // Set changes: a subset of the parents deleted (their children
    // cascading), constant values written into a set, a whole table.
    void RunSets(std::mt19937& rng) {
        I_TableEx* parent = T("parent");
        smart_ptr<BitSet> some = parent->SelectAllRecords();
        if (some)
            some->ForEach([&](RecID r) {
                if (rng() % 3) some->Exclude(r);
            });
        ErrorOf([&] { parent->DeleteAllRecords(smart_ptr<Set>(some.get())); });
        I_TableEx* child = T("childc");
        I_FieldEx* cid = child->get_Field(String("cid"));
        cid->put_IsDirty(false);
        child->get_Field(String("pid"))->put_IsDirty(false);
        cid->get_Value(kValueAccessUpdate)->put_LLong(static_cast<long long>(rng() % 1000));
        cid->put_IsDirty(true);
        ErrorOf([&] { child->UpdateAllRecords(smart_ptr<Set>(child->SelectAllRecords().get())); });
        if (rng() % 2) ErrorOf([&] { T("childr")->DeleteAllRecords(nullptr); });
    }

    // Undoes the outermost scope or keeps it, as the seed picks: the tables
    // then hold what they held at `before`, or what they hold now.
    void UndoOrKeepOutermost(std::uint32_t outer, std::string const& before, std::mt19937& rng, int round) {
        std::string const done = DatabaseState(*db);
        if (rng() % 2) {
            Log().Undo(outer);
            EXPECT_EQ(DatabaseState(*db), before) << "round " << round;
        } else {
            Log().Keep(outer);
            EXPECT_EQ(DatabaseState(*db), done) << "round " << round;
        }
        EXPECT_EQ(Log().get_Depth(), 0u);
    }
    // A reopen reads back the tables as they were left; then closes.
    void ReopenAndClose() {
        std::string const last = DatabaseState(*db);
        db->Close();
        db->Open();
        EXPECT_EQ(DatabaseState(*db), last) << "after reopening";
        db->Close();
        db = nullptr;
    }

    smart_ptr<I_Database> db;
    std::unique_ptr<RecordWorkload> workload;
};

TEST_F(ChangeLogTest, AnUndoneScopePutsEveryRecordBack) {
    int changed = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Make(seed);
        std::mt19937 rng(seed);
        std::string const before = DatabaseState(*db);
        std::uint32_t const depth = Log().Open();
        EXPECT_EQ(depth, 1u);
        Run(40);
        if (seed % 2) RunSets(rng);
        Run(10);
        if (DatabaseState(*db) != before) ++changed;
        Log().Undo(depth);
        EXPECT_EQ(Log().get_Depth(), 0u);
        EXPECT_EQ(DatabaseState(*db), before);
        db->Close();
        db->Open();
        EXPECT_EQ(DatabaseState(*db), before) << "after reopening";
        // The tables take changes again where they stood.
        Run(20);
        db->Close();
        db = nullptr;
        if (HasFailure()) break;
    }
    // The scopes had something to undo.
    EXPECT_GE(changed, 35);
}

TEST_F(ChangeLogTest, AKeptInnerScopeBelongsToTheEnclosingOne) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Make(seed);
        std::mt19937 rng(seed + 100);
        std::string const start = DatabaseState(*db);
        std::uint32_t const outer = Log().Open();
        Run(15);
        std::uint32_t const inner = Log().Open();
        EXPECT_EQ(inner, 2u);
        Run(15);
        RunSets(rng);
        Log().Keep(inner);
        EXPECT_EQ(Log().get_Depth(), 1u);
        Run(10);
        std::string const kept = DatabaseState(*db);
        std::uint32_t const last = Log().Open();
        Run(15);
        Log().Undo(last);
        EXPECT_EQ(DatabaseState(*db), kept);
        Log().Undo(outer);
        EXPECT_EQ(DatabaseState(*db), start);
        db->Close();
        db = nullptr;
        if (HasFailure()) break;
    }
}

// Many short scopes in turn, most of one change (so of one table, whose
// emptied images the next scope takes again in place), some inside another,
// kept or undone by the seed: each undo puts back what its scope found,
// whatever scope used those images before it, and a kept one stays.
TEST_F(ChangeLogTest, ShortScopesInTurnUndoTheirOwnChangesOnly) {
    for (unsigned seed = 104500001; seed <= 104500012; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Make(seed);
        std::mt19937 rng(seed);
        for (int round = 0; round < 60 && !HasFailure(); ++round) {
            std::string const before = DatabaseState(*db);
            std::uint32_t const outer = Log().Open();
            Run(1 + static_cast<int>(rng() % 2));
            std::string const middle = DatabaseState(*db);
            if (rng() % 3 == 0) {
                std::uint32_t const inner = Log().Open();
                Run(1);
                if (rng() % 2) {
                    Log().Undo(inner);
                    EXPECT_EQ(DatabaseState(*db), middle) << "round " << round << ", the inner scope undone";
                } else {
                    Log().Keep(inner);
                }
            }
            UndoOrKeepOutermost(outer, before, rng, round);
        }
        ReopenAndClose();
        if (HasFailure()) break;
    }
}

// Scopes three deep as a row trigger's body makes them (the statement, the
// record's try, the body's statement), the enclosing ones having touched
// none of the tables the inner ones did when those are kept into them, or
// some of them by the seed, the outermost a transaction's by the seed: the
// undo of any of them puts back what it found, a kept one stays.
TEST_F(ChangeLogTest, ScopesKeptIntoOnesThatTouchedNoneOfTheirTablesUndoWithThem) {
    for (unsigned seed = 106900001; seed <= 106900012; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Make(seed);
        std::mt19937 rng(seed);
        for (int round = 0; round < 40 && !HasFailure(); ++round) {
            std::string const before = DatabaseState(*db);
            bool const transaction = rng() % 3 == 0;
            std::uint32_t outer = 1;
            if (transaction)
                ASSERT_TRUE(Log().OpenTransaction());
            else
                outer = Log().Open();
            if (rng() % 4 == 0) Run(1);
            std::string const opened = DatabaseState(*db);
            std::uint32_t const middle = Log().Open();
            if (rng() % 3 == 0) Run(1);
            std::uint32_t const inner = Log().Open();
            Run(1 + static_cast<int>(rng() % 2));
            Log().Keep(inner);
            if (rng() % 2) Run(1);
            if (rng() % 4 == 0) {
                Log().Undo(middle);
                EXPECT_EQ(DatabaseState(*db), opened) << "round " << round << ", the middle scope undone";
            } else {
                Log().Keep(middle);
            }
            UndoOrKeepOutermost(outer, before, rng, round);
        }
        ReopenAndClose();
        if (HasFailure()) break;
    }
}

TEST_F(ChangeLogTest, AKeptOutermostScopeKeepsItsChanges) {
    Make(7);
    std::uint32_t const depth = Log().Open();
    Run(30);
    std::string const after = DatabaseState(*db);
    Log().Keep(depth);
    EXPECT_EQ(Log().get_Depth(), 0u);
    EXPECT_EQ(DatabaseState(*db), after);
    // Nothing is logged outside a scope, so an undo of a closed depth does nothing.
    Run(10);
    std::string const later = DatabaseState(*db);
    Log().Undo(depth);
    EXPECT_EQ(DatabaseState(*db), later);
}

TEST_F(ChangeLogTest, AStatementScopeUndoesUnlessKept) {
    Make(3);
    std::string const before = DatabaseState(*db);
    {
        StChangeScope scope(&Imp(db));
        Run(25);
    }
    EXPECT_EQ(DatabaseState(*db), before);
    {
        StChangeScope scope(&Imp(db));
        Run(25);
        scope.Keep();
    }
    EXPECT_NE(DatabaseState(*db), before);
    EXPECT_EQ(Log().get_Depth(), 0u);
}

}  // namespace
}  // namespace orx::test
