// The diagnose of a database: the framing of its report at each level, a
// seeded index defect named in the report and found without a report on
// worker tasks and on one thread alike, the threaded form, a closed
// database.
#include <fstream>

#include "database/database_fixture.h"
#include "kernel/logs.h"
#include "support/error_of.h"
#include "zshared/kernel_mode.h"
#include "zshared/string_stream.h"

namespace orx::test {
namespace {

// The report frames each heading with this exact 75-character line, and the tests match it
// literally, so a change of width in the report fails them.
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
                // k repeats and s does not: with 60 rows, keys 0 to 3 occur nine times and 4 to 6
                // eight times, while s runs from v0 to v59. The indexes thus cover both duplicate
                // and unique keys.
                Put(t.get(), "k", std::to_string(i % 7));
                Put(t.get(), "s", "v" + std::to_string(i));
                t->AddRecord();
            }
        }
    }
    void TearDown() override {
        // The hook is a global, so it is cleared here as well, in case a test ends while it is
        // still set; otherwise it would carry over into the next test.
        pYieldFunction = nullptr;
        db = nullptr;
        DatabaseTest::TearDown();
    }
    Database_imp& D() { return Imp(db); }
    // Returns the report as UTF-8 text and passes the verdict of Diagnose back through ok, so a
    // test can check the two against each other.
    std::string Report(EVerboseLevel level, bool* ok) {
        smart_ptr<String_Stream> out(new String_Stream());
        *ok = db->Diagnose(smart_ptr<I_OStream>(out.get()), level);
        return out->get_String().toUtf8();
    }
    // Record 5 of table B leaves the index of its field k: the index is
    // then out of step with the table.
    void DamageIndex() {
        // Only table B is touched, which leaves A as the sound table to compare with.
        smart_ptr<I_TableEx> t = db->get_Table(String("B"));
        t->put_RecID(5);
        t->get_FieldEx(1)->DeleteFromIndex(5, false);
    }
    smart_ptr<I_Database> db;
};

TEST_F(DatabaseDiagnose, ASoundDatabaseAtEachLevel) {
    bool ok = false;
    std::string quiet = Report(kVerbose_None, &ok);
    EXPECT_TRUE(ok);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(quiet.rfind(kBanner + "\nDatabase:\n" + kBanner + "\n\n", 0), 0u) << quiet;
    std::string const verdict = "\nAll right!  ( Database: )\n\n";
    // This has to be an ASSERT: on a shorter report the unsigned subtraction below would wrap
    // around and substr would throw.
    ASSERT_GE(quiet.size(), verdict.size());
    EXPECT_EQ(quiet.substr(quiet.size() - verdict.size()), verdict) << quiet;
    EXPECT_EQ(quiet.find("Table: "), std::string::npos) << quiet;
    std::string low = Report(kVerbose_Low, &ok);
    EXPECT_TRUE(ok);
    // SetUp creates only A and B; sysItem shows that the report covers a table the test did not
    // add.
    for (char const* table : {"Table: A", "Table: B", "Table: sysItem"})
        EXPECT_NE(low.find(kBanner + "\n" + table + "\n" + kBanner), std::string::npos) << table << "\n" << low;
    EXPECT_NE(low.find("All right!  ( Table: A )"), std::string::npos) << low;
    // With a null stream there is no text, and the return value alone carries the verdict.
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
    // The flag is still false after the loop, so the checks that follow Reindex run with it off.
    for (bool threads : {true, false}) {
        D().put_DiagnoseMTFlag(threads);
        EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None)) << threads;
    }
    D().Reindex();
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    EXPECT_TRUE(Report(kVerbose_Low, &ok).find("Problems") == std::string::npos);
}

// Does no work; the test needs it only as a non-null value for pYieldFunction.
void Yield() {}

TEST_F(DatabaseDiagnose, ThreadedReportsToAFileAndClosedDatabases) {
    pYieldFunction = &Yield;
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    DamageIndex();
    EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None));
    // From here to the closing of the database the hook is off, so the report to disk runs without
    // it.
    pYieldFunction = nullptr;
    std::string path = Path("report.txt");
    EXPECT_FALSE(D().Diagnose(*CreateDiskLocation(String::fromUtf8(path)), kVerbose_Low));
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Problems found!  ( Table: B )"), std::string::npos) << text;
    db->Close();
    // A closed database must raise this error rather than return false, which would read as damage
    // found. It is checked with the hook off and then on.
    EXPECT_EQ(ErrorOf([&] { db->Diagnose(nullptr, kVerbose_None); }), 0x59505u);
    pYieldFunction = &Yield;
    EXPECT_EQ(ErrorOf([&] { db->Diagnose(nullptr, kVerbose_None); }), 0x59505u);
}

}  // namespace
}  // namespace orx::test
