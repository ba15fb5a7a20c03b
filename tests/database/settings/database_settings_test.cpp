// Database settings: the date-time format and its century rule, the
// journal switch, the identifier case rule with its uniqueness check, the
// key delimiter and schema version that persist, the change counter and
// the counts.
#include "database/database_fixture.h"
#include "database/i_schema.h"
#include "kernel/process/client_context.h"
#include "kernel/logs/logs.h"
#include "database/fake_client.h"
#include "support/error_of.h"

namespace orx::test {
namespace {

// Each test starts on a newly created, open database and reaches its settings through D(), which
// gives the implementation object behind db. SetUp runs the base fixture first and TearDown runs
// it last, so the database is made and released while the base fixture is still set up.
class DatabaseSettings : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        db = nullptr;
        DatabaseTest::TearDown();
    }
    Database_imp& D() { return Imp(db); }
    // Closes and opens the same object, so db stays valid across it. The tests fetch their tables
    // again by name afterwards instead of using pointers taken before.
    void Reopen() {
        db->Close();
        db->Open();
    }
    smart_ptr<I_Database> db;
};

TEST(DateFormat, TwoDigitYearsFallInTheirCentury) {
    DTFormat f;
    // With the default bound of 20, years 0 to 20 fall in the 2000s and 21 to 99 in the 1900s, so
    // 20 gives 2020 and 21 gives 1921. From 100 on a year is taken as written.
    struct Case {
        std::int32_t written, meant;
    } const cases[] = {{21, 1921}, {20, 2020}, {0, 2000}, {99, 1999}, {100, 100}, {1985, 1985}};
    for (Case c : cases) EXPECT_EQ(f.ExpandYear(c.written), c.meant) << c.written;
    // A bound of 0 switches the expansion off: 21 stays the year 21.
    f.mCenturyBound = 0;
    EXPECT_EQ(f.ExpandYear(21), 21);
}

TEST(DateFormat, PartsFollowTheOrderAndSeparator) {
    // The refused rows cover a wrong separator, month 13, a missing day and a trailing character.
    // Their y, m and d are fillers, since the parts are compared only where ok is true. In the
    // accepted kMDY row, "21" also passes through the century rule and becomes 1921.
    struct Case {
        EDateFormat order;
        char16_t sep;
        char const* text;
        bool ok;
        std::int32_t y, m, d;
    } const cases[] = {
        {kYMD, u'-', "2024-03-05", true, 2024, 3, 5}, {kMDY, u'/', "03/05/21", true, 1921, 3, 5},
        {kDMY, u'.', "05.03.20", true, 2020, 3, 5},   {kDMY, u'.', "05-03-20", false, 0, 0, 0},
        {kYMD, u'-', "2024-13-01", false, 0, 0, 0},   {kYMD, u'-', "2024-01", false, 0, 0, 0},
        {kYMD, u'-', "2024-01-02x", false, 0, 0, 0},
    };
    for (Case const& c : cases) {
        DTFormat f;
        f.mDateFormat = c.order;
        f.mDateSep = c.sep;
        std::int32_t y = 0, m = 0, d = 0;
        EXPECT_EQ(f.ParseDate(c.text, y, m, d), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(y, c.y) << c.text;
            EXPECT_EQ(m, c.m) << c.text;
            EXPECT_EQ(d, c.d) << c.text;
        }
    }
    DTFormat f;
    f.mDateFormat = kDMY;
    f.mDateSep = u'/';
    // Formatting pads day and month to two digits and writes the year in full.
    EXPECT_EQ(f.FormatDate(1921, 3, 5), "05/03/1921");
}

TEST_F(DatabaseSettings, AClientOfItsOwnFormatChangesOnlyItsOwn) {
    char16_t before = D().get_DateSep();
    FakeClient client;
    {
        // While this object lives, the client is the current one and the date settings go to its
        // own format. The inner block ends its life, so the checks below read the database's
        // format again.
        StClient as(&client);
        D().put_DateSep(u'#');
        D().put_CenturyBound(50);
        EXPECT_EQ(D().get_DateSep(), u'#');
    }
    EXPECT_EQ(client.format.mDateSep, u'#');
    EXPECT_EQ(client.format.mCenturyBound, 50);
    EXPECT_EQ(D().get_DateSep(), before);
    // The database still has its bound of 20; the 50 went to the client alone.
    EXPECT_EQ(D().get_CenturyBound(), 20);
    client.ownFormat = false;
    StClient as(&client);
    D().put_TimeSep(u'.');
    EXPECT_EQ(D().get_TimeSep(), u'.');
}

TEST_F(DatabaseSettings, ReadOnlyCannotBeClearedUnderASlaveServer) {
    db->put_IsReadOnly(true);
    EXPECT_TRUE(db->get_IsReadOnly());
    FakeClient client;
    client.slave = true;
    {
        StClient as(&client);
        // The refusal depends on the current client: the same call succeeds below, once the block
        // has ended.
        EXPECT_EQ(ErrorOf([&] { db->put_IsReadOnly(false); }), 0xA000u);
    }
    EXPECT_TRUE(db->get_IsReadOnly());
    db->put_IsReadOnly(false);
    EXPECT_FALSE(db->get_IsReadOnly());
}

TEST_F(DatabaseSettings, JournalSwitchHoldsUntilClose) {
    EXPECT_TRUE(D().get_Journaled());
    D().put_Journaled(false);
    EXPECT_FALSE(D().get_Journaled());
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "v", kTypeLong);
    Put(t.get(), "v", "5");
    t->AddRecord();
    db->Flush();
    D().put_Journaled(true);
    EXPECT_TRUE(D().get_Journaled());
    Reopen();
    EXPECT_TRUE(D().get_Journaled());
    // The record added while the journal was off is still there after the reopen.
    EXPECT_EQ(db->get_Table(String("T"))->get_RecordCount(), 1u);
    db->Close();
    D().put_Journaled(false);  // only a warning
    EXPECT_FALSE(D().get_Journaled());
}

TEST_F(DatabaseSettings, CaseInsensitiveNamesThatClashAreRefusedAndNothingChanges) {
    D().put_IdentsCaseSensitive(true);
    smart_ptr<I_TableEx> upper = db->CreateTable(String("T"));
    smart_ptr<I_TableEx> lower = db->CreateTable(String("t"));
    // "T" and "t" would become one name. The refusal must leave the flag and both tables as they
    // were, and the reopen below checks that the stored state did not change either.
    EXPECT_EQ(ErrorOf([&] { D().put_IdentsCaseSensitive(false); }), 0x70506u);
    EXPECT_TRUE(D().get_IdentsCaseSensitive());
    EXPECT_EQ(db->get_Table(String("T")), upper);
    EXPECT_EQ(db->get_Table(String("t")), lower);
    Reopen();
    EXPECT_TRUE(D().get_IdentsCaseSensitive());
    EXPECT_TRUE(db->get_Table(String("t")));
    // With "t" dropped no names clash and the switch goes through. A lookup of "t" then finds the
    // table that still spells its name "T".
    db->DropTable(db->get_Table(String("t")));
    D().put_IdentsCaseSensitive(false);
    EXPECT_EQ(db->get_Table(String("t"))->get_Name(), String("T"));
    Reopen();
    EXPECT_FALSE(D().get_IdentsCaseSensitive());
    EXPECT_TRUE(db->get_Table(String("t")));
}

TEST_F(DatabaseSettings, FieldNamesThatClashBlockTheSwitchToo) {
    D().put_IdentsCaseSensitive(true);
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "a", kTypeLong);
    // The clash is inside one table, whose own name is unique, so the check has to look at field
    // names as well.
    AddField(t.get(), "A", kTypeLong);
    EXPECT_NE(ErrorOf([&] { D().put_IdentsCaseSensitive(false); }), 0u);
    EXPECT_TRUE(D().get_IdentsCaseSensitive());
}

TEST_F(DatabaseSettings, KeyDelimiterAndSchemaVersionPersist) {
    EXPECT_EQ(D().get_KeyDelimiter(), u'.');
    std::uint64_t before = D().get_SchemaChangesCounter(false);
    D().put_KeyDelimiter(u'/');
    std::uint64_t after = D().get_SchemaChangesCounter(false);
    EXPECT_GT(after, before);
    D().put_KeyDelimiter(u'/');  // the same again writes nothing
    EXPECT_EQ(D().get_SchemaChangesCounter(false), after);
    EXPECT_EQ(D().get_SchemaVersion(), 1);
    D().put_SchemaVersion(7);
    Reopen();
    EXPECT_EQ(D().get_KeyDelimiter(), u'/');
    EXPECT_EQ(D().get_SchemaVersion(), 7);
    // Neither the new schema version nor the reopen moved the counter; the changed delimiter did.
    EXPECT_EQ(D().get_SchemaChangesCounter(false), after);
}

TEST_F(DatabaseSettings, ReadOnlyDatabaseRefusesStoredSettings) {
    Reopen();
    // The flag is set before the close and open, so the database is opened as read-only. Both
    // setters then fail with 0x51503, and the old values still read back.
    db->put_IsReadOnly(true);
    db->Close();
    db->Open();
    EXPECT_EQ(ErrorOf([&] { D().put_KeyDelimiter(u';'); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { D().put_IdentsCaseSensitive(true); }), 0x51503u);
    EXPECT_EQ(D().get_KeyDelimiter(), u'.');
    EXPECT_FALSE(D().get_IdentsCaseSensitive());
}

TEST_F(DatabaseSettings, FlagsAndCounts) {
    EXPECT_TRUE(D().get_ReindexMTFlag());
    EXPECT_TRUE(D().get_DiagnoseMTFlag());
    EXPECT_FALSE(D().get_IsRemote());
    EXPECT_FALSE(D().get_NeedSwap());
    D().put_DiagnoseMTFlag(false);
    EXPECT_FALSE(D().get_DiagnoseMTFlag());
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "k", kTypeLong, kFieldIndexed);
    AddField(t.get(), "v", kTypeLong);
    // Only "k" was added with kFieldIndexed, so two fields give one index.
    EXPECT_EQ(D().get_IndexCount(), 1u);
    EXPECT_EQ(db->get_TableCount(), 1u);
    EXPECT_EQ(D().get_TransactionCount(), 0u);
    EXPECT_FALSE(D().StartTransaction());
    // Create made new volumes: a fresh one reports its own byte order.
    db->Close();
    // Set and read back while the database is closed.
    db->put_BigEndian(true);
    EXPECT_TRUE(db->get_BigEndian());
}

}  // namespace
}  // namespace orx::test
