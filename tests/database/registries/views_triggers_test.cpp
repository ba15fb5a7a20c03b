// The database's registries of views and triggers: create, find by
// position, name and ID, drop, their schema items across a reopen, and the
// four database triggers, which fire in their order at open, close, log-on
// and log-off. Triggers come from a recording double set as the trigger
// factory, standing in for the SQL engine's.
#include <functional>
#include <string>
#include <vector>

#include "database/database_imp.h"
#include "database/i_view.h"
#include "kernel/objects/schema_storable_impl.h"
#include "database/trigger_hooks.h"
#include "kernel/process/client_context.h"
#include "database/database_fixture.h"
#include "database/recording_trigger.h"
#include "expressions/name_lists.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "schema/schema_doubles.h"
#include "support/error_of.h"
#include "zshared/containers/st_value_changer.h"

namespace orx::test {
namespace {

class ViewsAndTriggers : public DatabaseTest {
protected:
    // The run log and the trigger factory are globals shared by the tests, so the log is emptied
    // and the factory set before a test can make a trigger.
    void SetUp() override {
        DatabaseTest::SetUp();
        gRuns.clear();
        pCreateTriggerFactory = MakeRecording;
        db = NewDatabase();
        db->Create();
    }
    void TearDown() override {
        db = nullptr;
        DatabaseTest::TearDown();
        // The factory is reset last, after the database and its triggers are let go, so the
        // recording double does not leak into other tests.
        pCreateTriggerFactory = nullptr;
    }
    // The read-only flag is written between Close and Open, so the database opens under it. The
    // default writes false, which also undoes an earlier read-only reopen.
    void Reopen(bool readOnly = false) {
        db->Close();
        db->put_IsReadOnly(readOnly);
        db->Open();
    }
    // Uses the CreateTrigger overload without a table or view, which makes a trigger of the
    // database itself.
    smart_ptr<I_Trigger> DbTrigger(char const* name, ETriggerActionTime time, std::uint16_t events) {
        return db->CreateTrigger(String(name), String("BEGIN END"), true, time, events);
    }
    // Reaches the double's own fields, such as fail and sessionEnabled. The result is null if the
    // trigger came from another factory.
    static RecordingTrigger* Rec(smart_ptr<I_Trigger> const& t) { return dynamic_cast<RecordingTrigger*>(t.get()); }

    smart_ptr<I_Database> db;
};

TEST_F(ViewsAndTriggers, DatabaseTriggersFireInTheirOrder) {
    DbTrigger("up", kTriggerAfter, kTriggerDB_StartUp);
    DbTrigger("on", kTriggerAfter, kTriggerDB_Logon);
    DbTrigger("down", kTriggerBefore, kTriggerDB_Shutdown);
    DbTrigger("off", kTriggerBefore, kTriggerDB_Logoff);
    // The database is already open and its client logged on, so making the start-up and log-on
    // triggers must not fire them late.
    EXPECT_TRUE(gRuns.empty());
    db->Close();
    // The event sets the order, not the order of creation: shutdown runs before log-off at close,
    // and start-up before log-on at open.
    EXPECT_EQ(gRuns, (std::vector<std::string>{"down:0", "off:0"}));
    gRuns.clear();
    db->Open();
    EXPECT_EQ(gRuns, (std::vector<std::string>{"up:0", "on:0"}));
    EXPECT_EQ(db->get_TriggerCount(), 4u);
    gRuns.clear();
    // Called directly, these two fire the log-on and log-off triggers alone, without start-up or
    // shutdown.
    db->OnClientLogOn();
    db->OnClientLogOff();
    EXPECT_EQ(gRuns, (std::vector<std::string>{"on:0", "off:0"}));

    // Under a host server the server runs log-on and log-off for its clients.
    gRuns.clear();
    ClientContext* cc = GetClientContext();
    ClientContext saved = *cc;
    // A client handler that is not null marks a host server. The address of the saved context
    // serves as such a value, and since the copy was taken first, restoring it also removes the
    // mark.
    cc->mClientHandler = reinterpret_cast<I_ClientHandler*>(&saved);
    db->Close();
    db->Open();
    *cc = saved;
    EXPECT_EQ(gRuns, (std::vector<std::string>{"down:0", "up:0"}));

    // A dropped trigger no longer fires, and its slot takes another.
    gRuns.clear();
    // Found by another case, as trigger names ignore case.
    db->DropTrigger(db->get_Trigger(String("DOWN")));
    EXPECT_EQ(db->get_TriggerCount(), 3u);
    // The shutdown slot holds one trigger, so this would be refused with 0x91506 had the drop not
    // emptied it.
    DbTrigger("down2", kTriggerBefore, kTriggerDB_Shutdown);
    db->Close();
    EXPECT_EQ(gRuns, (std::vector<std::string>{"down2:0", "off:0"}));
}

TEST_F(ViewsAndTriggers, ATriggerThatFailsAtCloseStillLetsTheDatabaseClose) {
    // The flag makes the double raise an error when it runs, here from inside Close.
    Rec(DbTrigger("down", kTriggerBefore, kTriggerDB_Shutdown))->fail = true;
    EXPECT_EQ(ErrorOf([&] { db->Close(); }), 0xA000u);
    // Close reports the error but must still finish its work; otherwise the Open below would meet
    // a database that is half open.
    EXPECT_FALSE(db->get_IsOpen());
    db->Open();
}

// One trigger to try on a database that already has two. A code of 0 means that it is accepted,
// and then the text is empty.
struct DbTriggerCase {
    ETriggerActionTime time;
    std::uint16_t events;
    std::uint32_t code;
    char const* text;  // the second argument of the error
};

class DbTriggerChecks : public ViewsAndTriggers, public ::testing::WithParamInterface<DbTriggerCase> {};

TEST_P(DbTriggerChecks, RefusedWithTheirTexts) {
    // These two fill the slots for after start-up and before log-off, so a case with the same time
    // and event is refused as taken.
    DbTrigger("up", kTriggerAfter, kTriggerDB_StartUp);
    DbTrigger("off", kTriggerBefore, kTriggerDB_Logoff);
    DbTriggerCase c = GetParam();
    std::string text;
    // Both start as an accepted case expects them, so the same two checks below serve for accepted
    // and refused triggers.
    std::uint32_t code = 0;
    try {
        DbTrigger("t", c.time, c.events);
    } catch (xException const& e) {
        code = e.get_ErrorCode();
        // The first argument is the name of the refused trigger and the second the time or event
        // at fault. Only the error for a taken slot has the database's name as a third.
        EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), "t");
        text = String(e.get_Arg(1)).toUtf8();
        if (code == 0x91506) {
            EXPECT_EQ(String(e.get_Arg(2)).toUtf8(), db->get_Name().toUtf8());
        }
    }
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(text, c.text);
    // A refused trigger is not registered.
    EXPECT_EQ(db->get_TriggerCount(), c.code ? 2u : 3u);
}

// Builds the name of each case, as in AfterStartUp. Googletest wants these names unique and made
// of letters and digits, so two cases must not share both time and events.
std::string DbTriggerName(::testing::TestParamInfo<DbTriggerCase> const& i) {
    // Indexed by the value of the action time, so the order here must follow the enumeration.
    char const* const times[] = {"NoTime", "Before", "After", "InsteadOf"};
    std::string events;
    // The first pair spells out its type so that the rest can be plain braces. An event missing
    // from this list adds no word to the name.
    for (auto [bit, word] : {std::pair{kTriggerInsert, "Insert"}, {kTriggerDB_StartUp, "StartUp"},
                             {kTriggerDB_Shutdown, "Shutdown"}, {kTriggerDB_Logon, "Logon"},
                             {kTriggerDB_Logoff, "Logoff"}, {kTriggerDDL_Grant, "Grant"}})
        if (i.param.events & bit) events += word;
    return std::string(times[i.param.time]) + events;
}

// The first two cases meet a slot already taken (0x91506). The next two are accepted. An event
// that does not go with its time, or is no database event, gives 0x91505 and its name followed by
// a space. A time that is none or INSTEAD OF gives 0x91504 and the name of the time.
INSTANTIATE_TEST_SUITE_P(
    Cases, DbTriggerChecks,
    ::testing::Values(DbTriggerCase{kTriggerAfter, kTriggerDB_StartUp, 0x91506, "DB_StartUp"},
                      DbTriggerCase{kTriggerBefore, kTriggerDB_Logoff, 0x91506, "DB_LogOff"},
                      DbTriggerCase{kTriggerAfter, kTriggerDB_Logon, 0, ""},
                      DbTriggerCase{kTriggerBefore, kTriggerDB_Shutdown, 0, ""},
                      DbTriggerCase{kTriggerBefore, kTriggerDB_StartUp, 0x91505, "DB_StartUp "},
                      DbTriggerCase{kTriggerAfter, kTriggerDB_Shutdown, 0x91505, "DB_Shutdown "},
                      DbTriggerCase{kTriggerAfter, kTriggerInsert, 0x91505, "Insert "},
                      DbTriggerCase{kTriggerBefore, kTriggerDDL_Grant, 0x91505, "DDL_Grant "},
                      DbTriggerCase{kTriggerTimeNone, kTriggerDB_Logon, 0x91504, "Unknown"},
                      DbTriggerCase{kTriggerInsteadOf, kTriggerDB_Logon, 0x91504, "InsteadOf"}),
    DbTriggerName);

TEST_F(ViewsAndTriggers, TriggersAreFoundAndRefusedByName) {
    smart_ptr<I_Trigger> a = DbTrigger("Alpha", kTriggerAfter, kTriggerDB_Logon);
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    // A trigger of a table goes through another overload but into the same registry, so positions
    // and IDs run on across both kinds.
    smart_ptr<I_Trigger> b =
        db->CreateTrigger(String("Beta"), t, true, String("x"), true, kTriggerAfter, kTriggerInsert);
    EXPECT_EQ(db->get_Trigger(1u), a);
    EXPECT_EQ(db->get_Trigger(2u), b);
    EXPECT_FALSE(db->get_Trigger(3u));
    EXPECT_EQ(db->get_Trigger(String("alpha")), a);
    EXPECT_EQ(db->GetTriggerByID(b->get_ID()), b);
    // The table made in between does not use up a trigger ID.
    EXPECT_EQ(b->get_ID(), a->get_ID() + 1);
    // The table also finds its trigger by event and time, and returns a plain pointer, hence the
    // get().
    EXPECT_EQ(t->get_Trigger(kTriggerInsert, kTriggerAfter, true), b.get());
    // The start-up slot is free, so only the name can be the reason for these two refusals: taken
    // apart from case, then malformed.
    EXPECT_EQ(ErrorOf([&] { DbTrigger("ALPHA", kTriggerAfter, kTriggerDB_StartUp); }), 0x91502u);
    EXPECT_EQ(ErrorOf([&] { DbTrigger("#x", kTriggerAfter, kTriggerDB_StartUp); }), 0x91503u);
    // The switch of the session must reach the triggers of the database and of its tables alike.
    db->put_CurrentSession_TriggersEnabled(false);
    EXPECT_FALSE(Rec(a)->sessionEnabled);
    EXPECT_FALSE(Rec(b)->sessionEnabled);
    db->DropTrigger(b);
    // A drop has to clear both places, the table's slot and the database's registry; a slot left
    // behind would still point at the dropped trigger.
    EXPECT_EQ(t->get_Trigger(kTriggerInsert, kTriggerAfter, true), nullptr);
    EXPECT_FALSE(db->get_Trigger(String("Beta")));

    // Without the SQL engine's factory no trigger is made.
    pCreateTriggerFactory = nullptr;
    EXPECT_EQ(ErrorOf([&] { DbTrigger("gamma", kTriggerAfter, kTriggerDB_StartUp); }), 0xA000u);
}

TEST_F(ViewsAndTriggers, ViewsKeepTheirTextAndTheirTriggers) {
    smart_ptr<I_View> v = db->CreateView(String("Recent"), String("create or replace view Recent AS SELECT 1"),
                                         nullptr, nullptr, false);
    ASSERT_TRUE(v);
    // The words before VIEW are put in capitals, while VIEW itself and the rest stay as written.
    EXPECT_EQ(v->get_Text().toUtf8(), "CREATE OR REPLACE view Recent AS SELECT 1");
    EXPECT_EQ(db->CreateView(String("Plain"), String("CREATE VIEW Plain AS SELECT 2"), nullptr, nullptr, false)
                  ->get_Text()
                  .toUtf8(),
              "CREATE VIEW Plain AS SELECT 2");
    // A text that starts at VIEW gets CREATE put in front. The last argument makes this view
    // temporary, which matters at the reopen below.
    smart_ptr<I_View> tmp = db->CreateView(String("Tmp"), String("view Tmp as select 3"), nullptr, nullptr, true);
    EXPECT_EQ(tmp->get_Text().toUtf8(), "CREATE view Tmp as select 3");
    EXPECT_EQ(db->get_ViewCount(), 3u);
    EXPECT_EQ(db->get_View(String("RECENT")), v);
    EXPECT_EQ(db->get_View(2u)->get_Name().toUtf8(), "Plain");
    EXPECT_EQ(db->GetViewByID(tmp->get_ID()), tmp);
    // Names ignore case here too, so recent is taken; 1x is refused as a name because it starts
    // with a digit.
    EXPECT_EQ(ErrorOf([&] { db->CreateView(String("recent"), String("x"), nullptr, nullptr, false); }), 0x88502u);
    EXPECT_EQ(ErrorOf([&] { db->CreateView(String("1x"), String("x"), nullptr, nullptr, false); }), 0x88503u);

    // A view takes INSTEAD OF triggers only, one per event.
    smart_ptr<I_Trigger> ins = db->CreateTrigger(String("ins"), v, true, String("x"), true, kTriggerInsteadOf,
                                                 kTriggerInsert | kTriggerUpdate);
    smart_ptr<I_Trigger> del =
        db->CreateTrigger(String("del"), v, true, String("x"), true, kTriggerInsteadOf, kTriggerDelete);
    // The view counts filled slots: two from ins and one from del. The database counts trigger
    // objects, so its 3 further down is ins, del and dbtrig.
    EXPECT_EQ(v->get_TriggerCount(), 3u);
    EXPECT_EQ(ErrorOf([&] {
                  db->CreateTrigger(String("b"), v, true, String("x"), true, kTriggerBefore, kTriggerInsert);
              }),
              0x91504u);
    // The update slot is already held by ins, though that trigger was made for insert as well.
    EXPECT_EQ(ErrorOf([&] {
                  db->CreateTrigger(String("u2"), v, true, String("x"), true, kTriggerInsteadOf, kTriggerUpdate);
              }),
              0x91506u);
    DbTrigger("dbtrig", kTriggerAfter, kTriggerDB_Logon);
    EXPECT_EQ(db->get_TriggerCount(), 3u);
    // Dropping the view takes ins and del with it and leaves only dbtrig.
    db->DropView(v);
    EXPECT_EQ(db->get_TriggerCount(), 1u);
    EXPECT_FALSE(db->get_Trigger(String("ins")));
    EXPECT_FALSE(db->get_View(String("Recent")));

    // The persistent views come back with the schema; the temporary one goes.
    std::int32_t plainID = db->get_View(String("Plain"))->get_ID();
    Reopen();
    ASSERT_EQ(db->get_ViewCount(), 1u);
    EXPECT_EQ(db->get_View(1u)->get_Text().toUtf8(), "CREATE VIEW Plain AS SELECT 2");
    EXPECT_EQ(db->get_View(1u)->get_ID(), plainID);
    // The test's own pointer keeps the temporary view object alive, so its ID can still be read
    // after the reopen.
    EXPECT_GT(db->CreateView(String("Later"), String("VIEW Later AS SELECT 4"), nullptr, nullptr, false)->get_ID(),
              tmp->get_ID());

}

// What the view keeps beside its stored text: the query and column names
// handed to it, the count of the query's reads, and a material table that
// goes from the database when the view forgets it.
TEST_F(ViewsAndTriggers, AViewKeepsItsQueryColumnsAndMaterialTable) {
    // Empty name lists serve as nodes for both roles, since the test only compares pointers and
    // nothing evaluates them.
    smart_ptr<I_Node> query(new ColumnName_List());
    smart_ptr<I_Node> columns(new ColumnName_List());
    smart_ptr<I_View> v = db->CreateView(String("V"), String("VIEW V (a) AS SELECT 1"), columns.get(), query.get(), false);
    EXPECT_EQ(v->get_ColumnNameList(), columns);
    EXPECT_EQ(v->get_Statistics().Get(0), 0);
    EXPECT_EQ(v->get_Query(), query);
    // Read twice on purpose: slot 0 of the statistics counts calls of get_Query, so it goes from 0
    // to 2. Another read before the check below would change that number.
    EXPECT_EQ(v->get_Query(), query);
    EXPECT_EQ(v->get_Statistics().Get(0), 2);
    EXPECT_FALSE(v->get_PreprocessedQuery());
    v->put_PreprocessedQuery(query);

    // A consumer compiled from the view hears of an emptied query.
    smart_ptr<ConsumerDouble> reader(new ConsumerDouble(kObjectKind_View, "reader"));
    // Ties the reader to the view as a consumer to its goods; through this tie the view can reset
    // it.
    reader->AddGoods(static_cast<I_Goods*>(v->QueryInterface(I_Goods::kIID)));
    smart_ptr<I_TableEx> rows = db->CreateTable(String("rows_of_v"));
    v->put_MaterialView(rows);
    EXPECT_EQ(v->get_MaterialView(), rows.get());
    // An empty query clears all that was derived from it: the preprocessed query, the material
    // table, which is also dropped from the database, and the consumers, which are reset once.
    v->put_Query(nullptr);
    EXPECT_FALSE(v->get_Query());
    EXPECT_FALSE(v->get_PreprocessedQuery());
    EXPECT_FALSE(v->get_MaterialView());
    EXPECT_FALSE(db->get_Table(String("rows_of_v")));
    EXPECT_EQ(reader->mResets, 1);

    // A new text forgets the query and the column names.
    v->put_Query(query);
    v->put_Text(String("VIEW V AS SELECT 2"));
    EXPECT_FALSE(v->get_Query());
    EXPECT_FALSE(v->get_ColumnNameList());
    EXPECT_EQ(v->get_Text().toUtf8(), "CREATE VIEW V AS SELECT 2");
}

// Texts of up to 503 characters stay in the schema item's property, longer
// ones go to the text storage: both come back as written; "REPLACE" counts
// only before "VIEW"; a rename to the view's own name writes nothing.
TEST_F(ViewsAndTriggers, ViewTextsComeBackAfterAReopen) {
    // Makes a text of exactly the length asked for. For 503 the start has 35 characters, then come
    // 467 of x and the closing quote. The length must exceed that of the start, because the
    // subtraction is unsigned. REPLACE stands inside the literal, where it must not change the
    // stored CREATE.
    auto textOf = [](std::size_t length) {
        std::string t = "CREATE VIEW w" + std::to_string(length) + " AS SELECT 'REPLACE";
        t += std::string(length - t.size() - 1, 'x') + "'";
        return t;
    };
    // 503 and 504 lie on either side of the limit, and 5000 is far beyond it.
    for (std::size_t length : {503u, 504u, 5000u}) {
        std::string const text = textOf(length);
        ASSERT_EQ(text.size(), length);
        db->CreateView(String::fromUtf8("w" + std::to_string(length)), String::fromUtf8(text), nullptr, nullptr, false);
    }
    smart_ptr<I_View> mixed = db->CreateView(String("Mixed"), String("create or replace view Mixed AS SELECT 1"),
                                             nullptr, nullptr, false);
    std::int32_t const id = mixed->get_ID();
    // The new name differs only in case, so it counts as the view's own: no error, and the old
    // spelling stays.
    mixed->put_Name(String("MIXED"));
    EXPECT_EQ(mixed->get_Name().toUtf8(), "Mixed");
    Reopen();
    for (std::size_t length : {503u, 504u, 5000u}) {
        smart_ptr<I_View> w = db->get_View(String::fromUtf8("w" + std::to_string(length)));
        ASSERT_TRUE(w) << length;
        EXPECT_EQ(w->get_Text().toUtf8(), textOf(length));
        // The views were made without a query, and loading the text does not build one.
        EXPECT_FALSE(w->get_Query());
    }
    ASSERT_TRUE(db->get_View(String("Mixed")));
    EXPECT_EQ(db->get_View(String("Mixed"))->get_ID(), id);
    EXPECT_EQ(db->get_View(String("Mixed"))->get_Text().toUtf8(), "CREATE OR REPLACE view Mixed AS SELECT 1");
}

TEST_F(ViewsAndTriggers, ReadOnlyDatabaseTakesOnlyTemporaryViews) {
    // Made while the database is still writable, so that there is a persistent view whose drop can
    // be refused.
    db->CreateView(String("P"), String("VIEW P AS SELECT 1"), nullptr, nullptr, false);
    Reopen(true);
    EXPECT_EQ(ErrorOf([&] { db->CreateView(String("V"), String("x"), nullptr, nullptr, false); }), 0x51503u);
    // A temporary view is allowed, as the read-only rule guards what would be stored.
    EXPECT_TRUE(db->CreateView(String("T"), String("x"), nullptr, nullptr, true));
    EXPECT_EQ(ErrorOf([&] { db->DropView(db->get_View(String("P"))); }), 0x51503u);
    EXPECT_EQ(ErrorOf([&] { DbTrigger("t", kTriggerAfter, kTriggerDB_Logon); }), 0x51503u);
}

TEST_F(ViewsAndTriggers, AViewOfAClosedDatabaseIsMadeButNotRegistered) {
    db->Close();
    smart_ptr<I_View> v = db->CreateView(String("V"), String("VIEW V AS SELECT 1"), nullptr, nullptr, false);
    EXPECT_TRUE(v);
    // The caller gets a usable object, but the registry of the closed database does not count it.
    EXPECT_EQ(db->get_ViewCount(), 0u);
}

// A table and a view never both hold a name the statements could reach
// afterwards: a view is not made or renamed over a table's name (0x88502,
// 0x51508, as ALTER TABLE ... RENAME refuses a view's). The host's table
// check gives a view of the name as a warning, only while warnings are on,
// and makes the table. What a refusal leaves stays across a reopen.
TEST_F(ViewsAndTriggers, TablesAndViewsMeetOverANameAsTheirChecksSay) {
    db->CreateTable(String("T"));
    smart_ptr<I_View> v = db->CreateView(String("V"), String("CREATE VIEW V AS SELECT 1"), nullptr, nullptr, false);
    db->CreateView(String("W"), String("CREATE VIEW W AS SELECT 2"), nullptr, nullptr, false);
    LogArrayPtr warnings(new LogArray(0, kNotOwnItems));
    // Makes this array the place where warnings go, so the cases below can count them.
    InitQueryOptions(warnings, nullptr, nullptr);
    // The cases run in order on one database and build on each other: the table W made by the
    // fourth is looked for at the end.
    struct Case {
        char const* what;
        std::function<void()> run;
        std::uint32_t code;
        char const* warning;
    } const cases[] = {
        {"a view renamed to a table's name", [&] { v->put_Name(String("t")); }, 0x51508, nullptr},
        {"a view renamed to another view's name", [&] { v->put_Name(String("w")); }, 0x88502, nullptr},
        {"a view made over a table's name",
         [&] { db->CreateView(String("T"), String("CREATE VIEW T AS SELECT 3"), nullptr, nullptr, false); }, 0x88502,
         nullptr},
        {"a table made over a view's name", [&] { db->CreateTable(String("W")); }, 0,
         "CreateTable : Table name is unique but it will be hiden by the view with name W"},
        {"a table made over a view's name, warnings off",
         [&] {
             // Holds the warnings mode at 0. It has to be a named object in the same scope, so
             // that it lives until CreateTable is done.
             StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
             db->CreateTable(String("V"));
         },
         0, nullptr},
    };
    for (Case const& c : cases) {
        std::uint32_t const before = warnings->get_Count();
        EXPECT_EQ(ErrorOf(c.run), c.code) << c.what;
        if (c.warning) {
            // Positions in the log start at 1, so the new warning is at the old count plus one.
            // The assertion stops the test before that item is read if nothing was added.
            ASSERT_EQ(warnings->get_Count(), before + 1) << c.what;
            EXPECT_EQ(warnings->get_ItemAt(before + 1).toUtf8(), c.warning);
        } else {
            EXPECT_EQ(warnings->get_Count(), before) << c.what;
        }
    }
    // Takes the array out of use before the local pointer to it ends.
    InitQueryOptions(nullptr, nullptr, nullptr);
    // The test's pointer is let go before the reopens; from here on the views are looked up
    // afresh.
    v = nullptr;
    // The first round checks what the refusals left in memory, the second what the reopen read
    // back.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(db->get_View(String("V"))) << round;
        EXPECT_EQ(db->get_View(String("V"))->get_Name().toUtf8(), "V");
        // The view refused over the table's name must not appear, while W exists as a view and as
        // a table at once.
        EXPECT_FALSE(db->get_View(String("T")));
        EXPECT_EQ(db->get_ViewCount(), 2u);
        EXPECT_TRUE(db->get_Table(String("W")));
        Reopen();
    }
}

}  // namespace
}  // namespace orx::test
