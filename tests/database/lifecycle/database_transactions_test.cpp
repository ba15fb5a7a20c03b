// The database's transaction through the host API: a rollback puts back
// data, schema and indexes as they were at the start, also after pages
// went to disk inside the transaction; a commit lasts across a reopen; a
// close inside a transaction rolls back; what cannot be rolled back is
// refused at the start, saying why; a read-only transaction refuses every
// change and leaves nothing behind.
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "database/cloning/database_backuper.h"
#include "database/database_fixture.h"
#include "kernel/errors/error_codes.h"
#include "support/diagnose_report.h"
#include "support/error_of.h"
#include "support/file_system_faults.h"

namespace orx::test {
namespace {

// Every user table as its field names and its records (RecID and values).
using Snapshot = std::map<std::string, std::multiset<std::string>>;

// Walks the tables by number, from 1 to get_TableCount(), and keys them by name, so two snapshots
// are equal when names, fields and records agree, whatever order the tables or records come in.
Snapshot Take(I_Database& db) {
    Snapshot s;
    for (std::uint32_t i = 1; i <= db.get_TableCount(); ++i) {
        smart_ptr<I_TableEx> t = db.get_TableEx(i);
        std::string name = t->get_Name().toUtf8();
        std::string header = "fields:";
        for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) header += " " + t->get_FieldEx(f)->get_Name().toUtf8();
        auto& rows = s[name];
        // The field names go in as one more row. A table without records still has an entry with
        // one row, and an added or lost field makes two snapshots differ even if no record does.
        rows.insert(header);
        for (bool on = t->FirstRecord(); on; on = t->NextRecord()) {
            // The row starts with the RecID, so a record that came back with the right values
            // under another RecID counts as a difference. With RecID 7 and every field holding 7
            // as text, the row reads 7|7|7.
            std::string row = std::to_string(t->get_RecID());
            for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
                I_FieldEx* field = t->get_FieldEx(f);
                // A null is spelled out so that it differs from an empty string, which would
                // otherwise give the same row.
                row += "|" + (field->get_IsNull() ? std::string("<null>") : field->get_Value()->get_String().toUtf8());
            }
            rows.insert(row);
        }
    }
    return s;
}

// The code of the error the call throws (0 for none) and its text.
std::uint32_t ErrorAndText(std::function<void()> const& f, std::string* text) {
    // Catches xException alone. When nothing is thrown, the text stays as the caller passed it.
    // Anything of another type goes on to the test framework and fails the test there.
    try {
        f();
    } catch (xException const& e) {
        *text = e.get_ErrorString().toUtf8();
        return e.get_ErrorCode();
    }
    return 0;
}

std::string Show(Snapshot const& s) {
    std::string out;
    for (auto const& [name, rows] : s) {
        // One row of each table is the line with its field names, hence the minus one: 50 records
        // make a multiset of 51 rows.
        out += name + " (" + std::to_string(rows.size() - 1) + " records)\n";
    }
    return out;
}

// Each test starts from an open database with two tables: t with 50 records and an index on n, and
// u with a single record holding 7. The record counts the tests expect are worked out from these
// numbers.
class DatabaseTransactions : public DatabaseTest {
protected:
    smart_ptr<I_Database> db;

    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = db->CreateTable(String("t"));
        AddField(t.get(), "n", kTypeLong, kFieldIndexed | kFieldNullable);
        AddField(t.get(), "s", kTypeVarChar, kFieldNullable);
        AddField(t.get(), "txt", kTypeText, kFieldNullable);
        // Record r of the new table gets the value r in n, so RecID and n are equal from 1 to 50.
        // The lookups through FindN rely on this.
        for (int r = 1; r <= 50; ++r) Add(t.get(), r);
        smart_ptr<I_TableEx> u = db->CreateTable(String("u"));
        AddField(u.get(), "k", kTypeLong);
        Add(u.get(), 7);
        // The starting state is flushed here, before a test opens its transaction, so what a
        // rollback has to bring back is not itself part of unflushed work.
        db->Flush();
    }
    void TearDown() override {
        // A test may have closed the database itself or failed between a close and a reopen, so
        // the close depends on get_IsOpen().
        if (db && db->get_IsOpen()) db->Close();
        db = nullptr;
        DatabaseTest::TearDown();
    }

    // The transaction calls in these tests go through the implementation object, while data and
    // schema calls go through I_Database. Both act on the same database.
    Database_imp& imp() { return Imp(db); }
    smart_ptr<I_TableEx> T(char const* name) { return db->get_Table(String(name)); }

    // Builds a record from one number: every field gets n as text, except a kTypeText field, which
    // gets a long string. This works for any table of the fixture, also after a field was added,
    // because it goes by the table's present fields.
    static void Add(I_TableEx* t, int n) {
        t->SetBlank(kValueAccessNew);
        for (std::uint16_t f = 1; f <= t->get_FieldCount(); ++f) {
            I_FieldEx* field = t->get_FieldEx(f);
            // The long text has 300 + n characters of one letter picked by n % 26. For n = 30 that
            // is 330 times the letter e, since 30 % 26 is 4. Neighbouring records thus differ in
            // both length and content.
            std::string v = field->get_Type() == kTypeText ? std::string(300 + n, 'a' + n % 26) : std::to_string(n);
            field->get_Value(kValueAccessNew)->put_String(String::fromUtf8(v));
            // The null flag of the new record is cleared for each field, nullable or not, so
            // records made here hold a value everywhere.
            field->put_IsNull(false, kValueAccessNew);
        }
        t->AddRecord();
    }

    // The records whose indexed n holds the value, found through the index.
    static RecID FindN(I_TableEx* t, int n) {
        I_FieldEx* f = t->get_Field(String("n"));
        // The search value is cloned from the field's own value, so it has the field's type before
        // the number is put in as text.
        smart_ptr<I_Value> v = f->get_Value()->Clone();
        v->put_String(String::fromUtf8(std::to_string(n)));
        smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr);
        // Returns the RecID only for exactly one hit. No result, no hit and several hits all give
        // 0, so a stale second index entry for a value shows up as a failed lookup too.
        return found && found->get_Count() == 1 ? found->FindNext(0) : 0;
    }

    // Some of everything: records added, changed and deleted, a table made
    // and one dropped, a field added.
    void ChangeEverything() {
        // Leaves t with 79 records: 50 at the start, 30 added, one deleted. Only s and txt of
        // record 3 change, so its entry in the index on n stays valid.
        smart_ptr<I_TableEx> t = T("t");
        for (int r = 51; r <= 80; ++r) Add(t.get(), r);
        t->put_RecID(3);
        Put(t.get(), "s", "changed");
        // At 5000 characters this is far longer than the 303 characters record 3 began with, so
        // the rollback must restore a long text that has changed its size.
        Put(t.get(), "txt", std::string(5000, 'z'));
        t->UpdateRecord(3);
        t->DeleteRecord(10);
        smart_ptr<I_TableEx> v = db->CreateTable(String("v"));
        AddField(v.get(), "x", kTypeLong);
        Add(v.get(), 1);
        // Dropping u means that the rollback has to bring back a whole table with its record,
        // besides removing v, which was made in the same transaction.
        db->DropTable(T("u"));
        // The field is added after the records were written, so the change of schema falls on a
        // table that already has changed data in the same transaction.
        AddField(T("t").get(), "extra", kTypeLong, kFieldNullable);
    }

    bool Sound() { return db->Diagnose(nullptr, kVerbose_Low); }
};

TEST_F(DatabaseTransactions, RollbackPutsBackDataSchemaAndIndexesAsAtTheStart) {
    Snapshot before = Take(*db);
    imp().StartTransaction();
    EXPECT_TRUE(imp().get_InTransaction());
    ChangeEverything();
    // Proves that the changes took effect. Without it, the comparison after the rollback would
    // also pass if ChangeEverything had done nothing.
    ASSERT_NE(Take(*db), before);
    imp().Cancel();
    EXPECT_FALSE(imp().get_InTransaction());
    EXPECT_FALSE(db->get_IsRestored()) << "a rollback asked for is no crash recovery";
    EXPECT_EQ(Take(*db), before) << Show(Take(*db));
    smart_ptr<I_TableEx> t = T("t");
    ASSERT_TRUE(t);
    // Four kinds of entry are looked up: 1 and 50 are at the ends and were left alone, 3 was
    // updated and 10 was deleted. Each must lead back to the record with the same number.
    for (int n : {1, 3, 10, 50}) EXPECT_EQ(FindN(t.get(), n), static_cast<RecID>(n)) << n;
    // The value 60 was added inside the transaction, so after the rollback the index must not find
    // it.
    EXPECT_EQ(FindN(t.get(), 60), 0u);
    EXPECT_TRUE(Sound());
    // And so it stays on disk.
    db->Close();
    // The snapshot above could have come from memory. After the close and reopen it is read from
    // the files.
    db->Open();
    EXPECT_EQ(Take(*db), before);
    EXPECT_TRUE(Sound());
}

TEST_F(DatabaseTransactions, CommitKeepsTheChangesAcrossAReopen) {
    imp().StartTransaction();
    ChangeEverything();
    // The state is recorded while the transaction is still open, so the commit itself must not
    // alter what was visible inside it.
    Snapshot changed = Take(*db);
    imp().Commit();
    EXPECT_FALSE(imp().get_InTransaction());
    EXPECT_EQ(Take(*db), changed);
    db->Close();
    db->Open();
    EXPECT_EQ(Take(*db), changed);
    // A committed and closed database must open without any recovery, so the restored flag has to
    // be false.
    EXPECT_FALSE(db->get_IsRestored());
    EXPECT_TRUE(Sound());
}

TEST_F(DatabaseTransactions, ARollbackAfterPagesWentToDiskPutsThemBack) {
    // More than the 8 MiB cache: pages of the transaction are written back
    // to the volumes before the rollback.
    Snapshot before = Take(*db);
    imp().StartTransaction();
    smart_ptr<I_TableEx> t = T("t");
    // The journal's file keeps its length across commits: what shows that
    // pages went out is a write to it, which comes before any write-back.
    InstallFaultInjection(FaultPlan());
    // Ends with the first byte written to the journal. The text of add r has 1300 + r characters,
    // so about 3000 adds alone come to more than 8 Mi characters. The limit of 40000 just keeps
    // the loop finite.
    for (int r = 0; r < 40000 && GetFaultBytesWritten(".journal") == 0; ++r) Add(t.get(), 1000 + r);
    // The count is read while the injection is still installed, then kept for the assertion after
    // it has been removed.
    std::uint64_t journalled = GetFaultBytesWritten(".journal");
    RemoveFaultInjection();
    ASSERT_GT(journalled, 0u) << "no page went to disk";
    imp().Cancel();
    EXPECT_EQ(Take(*db), before);
    // The value 1500 belongs to the add with r = 500. The index must have no entry for it once the
    // pages are put back.
    EXPECT_EQ(FindN(T("t").get(), 1500), 0u);
    EXPECT_TRUE(Sound());
    // The next transaction starts from there.
    imp().StartTransaction();
    Add(T("t").get(), 99);
    imp().Commit();
    db->Close();
    db->Open();
    // The 50 records of the start plus the one with 99. A record surviving from the rolled back
    // transaction would make the count larger.
    EXPECT_EQ(T("t")->get_RecordCount(), 51u);
}

TEST_F(DatabaseTransactions, FlushesInsideATransactionCommitNothing) {
    Snapshot before = Take(*db);
    imp().StartTransaction();
    ChangeEverything();
    // Both kinds of flush are tried, that of the whole database and that of one table. If either
    // ended or committed the transaction, the snapshot after the rollback would show the changes.
    db->Flush();
    T("t")->Flush();
    imp().Cancel();
    EXPECT_EQ(Take(*db), before);
}

TEST_F(DatabaseTransactions, ACloseInsideATransactionRollsBack) {
    Snapshot before = Take(*db);
    imp().StartTransaction();
    ChangeEverything();
    db->Close();
    // The end of the transaction is checked on the closed database, before the reopen could reset
    // any state.
    EXPECT_FALSE(imp().get_InTransaction());
    db->Open();
    EXPECT_EQ(Take(*db), before);
    EXPECT_TRUE(Sound());
}

TEST_F(DatabaseTransactions, ManyTransactionsInTurn) {
    // Each round commits or rolls back; the model follows the commits.
    Snapshot model = Take(*db);
    // Even rounds commit and odd ones roll back, six of each, so a rollback runs on top of
    // committed work and a commit on top of a rollback.
    for (int round = 0; round < 12; ++round) {
        imp().StartTransaction();
        smart_ptr<I_TableEx> t = T("t");
        for (int r = 0; r < 5; ++r) Add(t.get(), 100 * round + r);
        // Tables are made in rounds 1, 4, 7 and 10. Those of 4 and 10 are committed and stay,
        // while those of 1 and 7 must vanish with the rollback.
        if (round % 3 == 1) db->CreateTable(String("r") << round);
        t->DeleteRecord(t->get_PhysicalRecordCount());
        if (round % 2 == 0) {
            imp().Commit();
            model = Take(*db);
        } else {
            imp().Cancel();
        }
        // Fatal on purpose of order: each later round builds on this state, so after a first
        // mismatch the following comparisons would mean nothing.
        ASSERT_EQ(Take(*db), model) << "round " << round;
        // True for rounds 3, 7 and 11, which are all odd. Each reopen therefore comes right after
        // a rollback and shows that the files hold the last committed state.
        if (round % 4 == 3) {
            db->Close();
            db->Open();
            ASSERT_EQ(Take(*db), model) << "reopened after round " << round;
        }
    }
    EXPECT_TRUE(Sound());
}

TEST_F(DatabaseTransactions, WhatCannotRollBackIsRefusedAtTheStart) {
    struct Case {
        char const* what;
        std::function<smart_ptr<I_Database>()> make;
        char const* says;
    };
    // The cases open the fixture's files through database objects of their own, so the fixture's
    // object lets go of them first.
    db->Close();
    std::vector<Case> cases = {
        {"a database in memory",
         [&] {
             smart_ptr<I_Database> m = NewDatabase("m", kStorage_RAM);
             m->put_Location(CreateDiskLocation(String::fromUtf8(Path("m"))));
             m->Create();
             return m;
         },
         "in memory"},
        {"a read-only database",
         [&] {
             smart_ptr<I_Database> r = NewDatabase();
             r->put_IsReadOnly(true);
             r->Open();
             return r;
         },
         "read-only"},
        {"a database without its journal",
         [&] {
             smart_ptr<I_Database> j = NewDatabase();
             j->Open();
             Imp(j).put_Journaled(false);
             return j;
         },
         "journal is switched off"},
        {"a temporary table",
         [&] {
             smart_ptr<I_Database> j = NewDatabase();
             j->Open();
             j->CreateTable(String("tmp"), kTableKindTemporary);
             return j;
         },
         "table tmp lives only in memory"},
        {"a table in memory",
         [&] {
             smart_ptr<I_Database> j = NewDatabase();
             j->Open();
             j->CreateTable(String("ram"), kTableKindUser, kStorage_RAM);
             return j;
         },
         "table ram lives only in memory"},
        {"a closed database", [&] { return NewDatabase(); }, "not open"},
    };
    for (Case const& c : cases) {
        smart_ptr<I_Database> d = c.make();
        std::string text;
        std::uint32_t code = ErrorAndText([&] { Imp(d).StartTransaction(); }, &text);
        // All cases give the same code, so only the text tells the reasons apart. This is why each
        // case carries a piece of the message it expects.
        EXPECT_EQ(code, 0xA000u) << c.what;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
        EXPECT_FALSE(Imp(d).get_InTransaction()) << c.what;
        // The last case hands over a database that was never opened, and closing is left out for
        // it.
        if (d->get_IsOpen()) d->Close();
    }
    // Opening the fixture's database again also shows that the refused starts left its files in a
    // state that can be opened.
    db->Open();
}

TEST_F(DatabaseTransactions, TransactionOperationsOutOfTurn) {
    EXPECT_EQ(ErrorOf([&] { imp().Cancel(); }), 0xA000u) << "ROLLBACK without a transaction";
    // COMMIT without one commits what is there.
    Add(T("u").get(), 8);
    imp().Commit();
    imp().StartTransaction();
    EXPECT_EQ(ErrorOf([&] { imp().StartTransaction(); }), 0xA000u) << "BEGIN inside a transaction";
    // The refused second start must not end or replace the transaction that is already running.
    EXPECT_TRUE(imp().get_InTransaction());
    imp().Cancel();
    db->Close();
    db->Open();
    // The records are 7 from the fixture and 8 from the commit made without a transaction. The
    // later rollback had no changes and must not reach back to them.
    EXPECT_EQ(T("u")->get_RecordCount(), 2u);
}

TEST_F(DatabaseTransactions, MaintenanceThatCommitsIsRefusedInsideATransaction) {
    imp().StartTransaction();
    // This uncommitted record is the probe: if one of the operations below committed on its way,
    // it would survive the rollback and u would count 2 records.
    Add(T("u").get(), 8);
    std::vector<std::pair<char const*, std::function<void()>>> cases = {
        {"compact", [&] { imp().Compact(); }},
        {"defragment", [&] { imp().Defragment(); }},
        {"journal off", [&] { imp().put_Journaled(false); }},
        {"read-only", [&] { db->put_IsReadOnly(true); }},
        {"backup", [&] { DatabaseBackuper(&imp(), String()).Execute(); }},
    };
    for (auto const& [what, run] : cases) EXPECT_EQ(ErrorOf(run), 0xA000u) << what;
    EXPECT_TRUE(imp().get_InTransaction());
    imp().Cancel();
    EXPECT_EQ(T("u")->get_RecordCount(), 1u);
    // The backup has to be refused before it creates its folder, so a refusal leaves no trace on
    // disk either.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "Backup"));
}

TEST_F(DatabaseTransactions, AReadOnlyTransactionRefusesEveryChangeAndKeepsNothing) {
    Snapshot before = Take(*db);
    // The mode is set while no transaction is running. It takes effect with the next start and
    // ends with that transaction.
    imp().put_TransactionReadOnly(true);
    EXPECT_TRUE(imp().get_TransactionReadOnly()) << "set for the next transaction";
    imp().StartTransaction();
    EXPECT_TRUE(imp().get_ChangesRefused());
    smart_ptr<I_TableEx> t = T("t");
    std::vector<std::pair<char const*, std::function<void()>>> changes = {
        {"add", [&] { Add(t.get(), 500); }},
        {"update",
         [&] {
             t->put_RecID(2);
             Put(t.get(), "s", "no");
             t->UpdateRecord(2);
         }},
        {"delete", [&] { t->DeleteRecord(4); }},
        {"create table", [&] { db->CreateTable(String("w")); }},
    };
    for (auto const& [what, run] : changes) EXPECT_EQ(ErrorOf(run), kErrDatabaseReadOnly) << what;
    // Reads go on.
    EXPECT_EQ(FindN(T("t").get(), 5), 5u);
    // Ends with a commit and not a rollback: even then, nothing of the refused changes may be
    // kept.
    imp().Commit();
    EXPECT_FALSE(imp().get_TransactionReadOnly()) << "the mode lasts one transaction";
    EXPECT_EQ(Take(*db), before) << Show(Take(*db));
    EXPECT_TRUE(Sound());
    // Changes are taken again.
    Add(T("t").get(), 501);
    db->Close();
    db->Open();
    // The 50 records of the fixture plus the one with 501. The refused add of 500 and the refused
    // delete of record 4 leave no mark on the count.
    EXPECT_EQ(T("t")->get_RecordCount(), 51u);
}

TEST_F(DatabaseTransactions, TheModeCannotChangeOnceTheTransactionChangedOrRefusedSomething) {
    imp().StartTransaction();
    Add(T("u").get(), 2);
    // One change has already been made, so the transaction can no longer become read-only. It goes
    // on as a writable one, and its commit keeps the record.
    EXPECT_EQ(ErrorOf([&] { imp().put_TransactionReadOnly(true); }), 0xA000u);
    EXPECT_FALSE(imp().get_ChangesRefused());
    imp().Commit();
    EXPECT_EQ(T("u")->get_RecordCount(), 2u);

    // A refused change may have left part of itself in memory: the
    // transaction stays read-only and its end reads the files again.
    imp().StartTransaction();
    // Setting the mode after the start is allowed here because the transaction has not changed or
    // refused anything yet.
    imp().put_TransactionReadOnly(true);
    EXPECT_EQ(ErrorOf([&] { Add(T("u").get(), 3); }), kErrDatabaseReadOnly);
    EXPECT_EQ(ErrorOf([&] { imp().put_TransactionReadOnly(false); }), 0xA000u);
    imp().Commit();
    // Still the records 7 and 2. The refused 3 must not appear, although the transaction was ended
    // by a commit.
    EXPECT_EQ(T("u")->get_RecordCount(), 2u);
    EXPECT_TRUE(Sound());
}

TEST_F(DatabaseTransactions, AChangeAfterARollbackKeepsTheIndexOfATableWithoutRecordsInStep) {
    // A table without records keeps its fields' files waiting; the
    // rollback rebuilds the indexes, and its first change must find its
    // index in step (not throw it out and count the change twice).
    for (bool withValue : {false, true}) {
        smart_ptr<I_TableEx> e = db->CreateTable(String("e") << (withValue ? 1 : 0));
        AddField(e.get(), "id", kTypeLong, kFieldNullable);
        AddField(e.get(), "a", kTypeLong, kFieldNullable | kFieldIndexed);
        String const name = e->get_Name();
        // The reference is given up before the close, so the table used after the reopen is one
        // fetched from the reopened database.
        e = nullptr;
        db->Flush();
        db->Close();
        db->Open();
        imp().StartTransaction();
        // The change is made in another table. The rollback thus has something to undo while the
        // table without records is itself untouched.
        Add(T("u").get(), 9);
        imp().Cancel();
        // Fetched by name after the rollback, so the first change to the table is made on the
        // object the database has then.
        e = db->get_Table(name);
        e->SetBlank(kValueAccessNew);
        Put(e.get(), "id", "342");
        // In the first pass the indexed field stays as SetBlank left it, in the second it holds 5.
        // Both ways of entering the first record in the index are covered.
        if (withValue) Put(e.get(), "a", "5");
        e->AddRecord();
        // An empty report means no findings. Comparing the text, and not just a yes or no, makes a
        // failure print what the diagnosis found.
        EXPECT_EQ(orx::test::DiagnoseReport(*db, kVerbose_Low), "") << withValue;
    }
}

}  // namespace
}  // namespace orx::test
